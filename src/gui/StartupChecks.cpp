/*
 * Runs the checks of a GUI start, each on a fresh Settings so it sees what is stored at that
 * moment. The questions go through askBeforeTheRun, or a box built the same way, and are executed
 * modally with no parent window. dnsStackRecoveryIsNecessary turns the stored DNS recovery
 * preference, or the user's answer, into a yes or no, and may store that answer.
 * connectAtLaunchIfNecessary looks up the model's default site, stores it with the default cipher
 * selection, builds connection parameters for the default tunnel type and starts the VPN through
 * GuiVpnStartup.
 */
#include "gui/StartupChecks.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/TunnelType.h"
#include "gui/GuiLogging.h"
#include "gui/GuiVpnStartup.h"
#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QCheckBox>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

const QString StartupChecks::NOT_WRITABLE_TEXT = QStringLiteral(
    "OrvalVPN is not able to write its preferences.\nPlease check the writable permissions of your config file:\n");
const QString StartupChecks::NOT_WRITABLE_INFORMATIVE_TEXT = QStringLiteral("Do you want OrvalVPN try to fix it?");
const QString StartupChecks::RECOVERY_FAILED_TEXT = QStringLiteral("The recovery process failed.");
const QString StartupChecks::DNS_UNCLEAN_TEXT =
    QStringLiteral("OrvalVPN was shut down unclean.\nDNS configuration was changed and not reset.");
const QString StartupChecks::DNS_UNCLEAN_INFORMATIVE_TEXT =
    QStringLiteral("OrvalVPN should recover to the original DNS state!\n(Closing this window will not recover and "
                   "forget the recovery infomation)");
const QString StartupChecks::DNS_RECOVER_BUTTON_TEXT = QStringLiteral("Yes, recover DNS");
const QString StartupChecks::DNS_FORGET_BUTTON_TEXT = QStringLiteral("No, forget recovery infomation");
const QString StartupChecks::DNS_CHECK_BOX_TEXT = QStringLiteral("Save my decision");

namespace {

// The questions before the run have the process to themselves: the
// application's loop has not started, no window, tray or connection exists
// that could go while they wait, so they wait in a loop of their own.
int askBeforeTheRun(const QString &text, QMessageBox::StandardButtons buttons, MessageBoxFactory::iconType icon,
                    const QString &informativeText, QMessageBox::StandardButton closeResult)
{
    // The closer is a local that lives exactly as long as the modal exec below, and is handed to
    // the factory with the box's buttons and close result.
    NullEventMessageCloser closer;
    return MessageBoxFactory::getInstance()
        ->getMessageBox(nullptr, text, buttons, icon, informativeText, QString(), closeResult, 0, &closer)
        ->exec();
}

} // namespace

StartupChecks::StartupChecks(UserStatistics &statistics)
    : m_statistics(statistics)
{
}

void StartupChecks::checkIfPreferenceFileIsWritable()
{
    Settings settings;
    qCDebug(lcGui) << "Configfile stored in: " << settings.fileName();
    // The file name is logged before this check, so the log shows the path whether or not it is
    // writable.
    if (settings.isPreferenceFileWritable())
        return;

    qCDebug(lcGui) << "The config file is not writable!";
    // The file's path is appended to the question, so the user sees which file to check; No is
    // passed as the close result.
    const int answer = askBeforeTheRun(NOT_WRITABLE_TEXT + settings.fileName(), QMessageBox::Yes | QMessageBox::No,
                                       MessageBoxFactory::Question, NOT_WRITABLE_INFORMATIVE_TEXT, QMessageBox::No);
    // Any answer other than Yes leaves the file as it is, and the start goes on.
    if (answer != QMessageBox::Yes) {
        qCDebug(lcGui) << "Default action: the user will check the preference file permission";
        return;
    }
    qCDebug(lcGui) << "Try to recover the preference file writable permission";
    // Only a failed recovery is reported; a successful one says nothing, and neither case asks
    // again.
    if (!settings.recoverPreferenceFilePermission()) {
        askBeforeTheRun(RECOVERY_FAILED_TEXT, QMessageBox::Ok, MessageBoxFactory::NoIcon, QString(),
                        QMessageBox::NoButton);
    }
}

bool StartupChecks::dnsStackRecoveryIsNecessary()
{
    Settings settings;
    // No stored DNS stack names means the last run left nothing to restore, so no preference is
    // read and nothing is asked.
    if (settings.getDnsStackNames().isEmpty())
        return false;

    const DnsRecoveryPreference stored = settings.recoverDNSStackOnStart();
    if (stored == DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover()) {
        qCDebug(lcGui) << "DnsStackList not empty: Dns Auto Recover the initial state.";
        return true;
    }
    // Every stored value other than auto-recover and ask-on-start, the forget choice among them,
    // is taken as forget without a question.
    if (stored != DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart()) {
        qCDebug(lcGui) << "DnsStackList not empty: Dns Auto Forget the Dns State";
        return false;
    }

    qCDebug(lcGui) << "DnsStackList not empty.";
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBoxWithCheckBox(
        nullptr, DNS_UNCLEAN_TEXT, DNS_CHECK_BOX_TEXT, QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
        DNS_UNCLEAN_INFORMATIVE_TEXT, QString(), QMessageBox::No, 0, &closer);
    // The standard Yes and No buttons are relabelled as recover and forget; Yes is made the
    // default button, while No stays the close result.
    box->button(QMessageBox::Yes)->setText(DNS_RECOVER_BUTTON_TEXT);
    box->button(QMessageBox::No)->setText(DNS_FORGET_BUTTON_TEXT);
    box->setDefaultButton(QMessageBox::Yes);
    // Before the run, as askBeforeTheRun.
    const int answer = box->exec();
    // The check box is read after exec; the decision is stored only together with a Yes or a No.
    const bool saveDecision = box->checkBox()->isChecked();

    if (answer == QMessageBox::Yes) {
        if (saveDecision) {
            qCDebug(lcGui) << "DnsStackRecover enabled";
            settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        }
        qCDebug(lcGui) << "DnsStackList not empty: try to recover the initial state.";
        return true;
    }
    if (answer == QMessageBox::No) {
        if (saveDecision) {
            qCDebug(lcGui) << "DnsStackRecover disabled";
            settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceForget());
        }
        qCDebug(lcGui) << "DnsStackList not empty: the user will recover the initial state.";
        return false;
    }
    // Any other result counts as no recovery, and nothing is stored.
    qCDebug(lcGui) << "Default Action: DnsStackList not empty: the user will recover the initial state.";
    return false;
}

void StartupChecks::connectAtLaunchIfNecessary(VpnBackend &backend, TunTapDriver &tunTapDriver, ServerSiteModel &sites)
{
    Settings settings;
    // The configuration is checked before the auto-connect preference, so a missing configuration
    // is logged at every start.
    const bool validConfig = HalvorixConfig::hasValidConfig();
    if (!validConfig)
        qCDebug(lcGui) << "Error: connection at launch interrupted. No valid configuration found.";
    if (!settings.autoConnectOnStartup() || !validConfig)
        return;

    const QString siteId = sites.defaultSiteId();
    HalvorixServerSite site;
    // An identifier missing from the model's list ends the launch with only a log line.
    if (!findServerSite(sites.sites(), siteId, site)) {
        qCDebug(lcGui) << "Warning: server not found, maybe the server is out of date. Server ID: " << siteId;
        return;
    }

    QSharedPointer<ConnectionParameters> params;
    const TunnelType &tunnelType = settings.getDefaultTunnelType();
    // Only OpenVPN 2.4.3 yields parameters; any other tunnel type leaves params null, and the null
    // check below ends the launch.
    if (tunnelType == TunnelType::OPENVPN243()) {
        const OpenVpnConfigurationModel model = settings.defaultOpenVpn243SelectionConfigCipher();
        // The site and cipher selection are stored as the default before the parameters are built
        // from the same Settings object.
        settings.setDefaultServerSite(site.getId(), model);
        params = model.getConnectionParameters(settings, site);
    } else {
        qCDebug(lcGui) << "Can not connect, unknown tunnel type" << tunnelType.toString();
    }
    if (!params) {
        qCDebug(lcGui) << "Error: unexpected exit point. ConnectionParameters should not be null at this point.";
        return;
    }

    // Stored above: the pages show it from now on.
    sites.setChosenSite(site);
    // The site's usage count grows by one for this automatic connection as well.
    m_statistics.addOneUsageToServer(site);
    GuiVpnStartup startup(backend, settings, tunTapDriver);
    startup.startVPN(params, QString(), QString());
}

bool StartupChecks::findServerSite(const QList<HalvorixServerSite> &sites, const QString &siteId,
                                   HalvorixServerSite &site)
{
    // The loop never breaks, so with duplicate identifiers the last match wins. For entries with
    // ids A, B, A, the third entry is returned.
    bool found = false;
    for (const HalvorixServerSite &candidate : sites) {
        if (candidate.getId() == siteId) {
            site = candidate;
            found = true;
        }
    }
    return found;
}

/*
 * Starts connections, and asks the user questions when a start stopped at its preliminary checks.
 * There are up to three questions, in a fixed order: routing, then Internet Kill Switch, then
 * TUN/TAP driver. Each is asked only if the result flags its problem. Each answer runs the next
 * step through a chain of lambdas, routing to iks to tunTap to restart, passing along parameters
 * adjusted by the answers. Any refusal ends the chain with done(false). The helpers build boxes
 * through MessageBoxFactory and turn buttons into a bool or an IksSettings value, and some of them
 * also write preferences.
 */
#include "gui/GuiVpnStartup.h"

#include "backend/VpnBackend.h"
#include "catalogue/ConnectionParameters.h"
#include "core/VpnStartupResult.h"
#include "gui/GuiLogging.h"
#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"
#include "system/TunTapDriver.h"

#include <QCheckBox>
#include <QDebug>
#include <QMessageBox>

const QString GuiVpnStartup::ROUTING_TITLE = QStringLiteral("Network configuration problem detected");
const QString GuiVpnStartup::ROUTING_TEXT = QStringLiteral(
    "Problem detected: the network could not be properly configured. Do you want to try to connect anyway?");
const QString GuiVpnStartup::ROUTING_INFORMATIVE_TEXT =
    QStringLiteral("The connection could not start properly and/or leaks are possible.");
const QString GuiVpnStartup::IKS_TEXT =
    QStringLiteral("Internet Kill Switch detected disabled interfaces!\nActivate these interfaces before conneting?");
const QString GuiVpnStartup::IKS_CHECK_BOX_TEXT = QStringLiteral("Save my decision");
const QString GuiVpnStartup::TUNTAP_TEXT = QStringLiteral("A driver problem was detected.");
const QString GuiVpnStartup::TUNTAP_CHECK_BOX_TEXT = QStringLiteral("Don't show this warning again");
// Used for the first driver question an object asks; later ones get the shorter repeated text,
// without the advice about virus protection software.
const QString GuiVpnStartup::TUNTAP_FIRST_INFORMATIVE_TEXT = QStringLiteral(
    "A problem with the TUN/TAP driver was detected.\nIt is recommended to reinstall the driver.\n\n"
    "Some virus protection software is known to\ninterfere with driver installation.\n"
    "If the problem persists please configure\nyour AV software accordingly.\n\nReinstall the driver now?");
const QString GuiVpnStartup::TUNTAP_REPEATED_INFORMATIVE_TEXT =
    QStringLiteral("A problem with the TUN/TAP driver was detected.\nIt is recommended to reinstall the driver.\n\n"
                   "Reinstall the driver now?");

namespace {

// A Yes/No/Cancel question with a check box that no backend event may close;
// closing it answers Cancel. `answered` has the button and the tick.
void askWithCheckBox(QWidget *parent, QObject *receiver, const QString &text, const QString &checkBoxText,
                     MessageBoxFactory::iconType icon, const QString &informativeText,
                     const std::function<void(int, bool)> &answered)
{
    // The closer lives only for this call, and the box is registered with it under event id 0.
    NullEventMessageCloser closer;
    MessageBoxFactory &factory = *MessageBoxFactory::getInstance();
    const QSharedPointer<QMessageBox> box = factory.getMessageBoxWithCheckBox(
        parent, text, checkBoxText, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, icon, informativeText,
        QString(), QMessageBox::NoButton, 0, &closer);
    // The callback reads the check box through this plain pointer; openMessageBox's connection
    // keeps the shared pointer until the answer, so the box still exists when the callback runs.
    const QMessageBox *const shown = box.data();
    factory.openMessageBox(box, receiver,
                           [shown, answered](int button) { answered(button, shown->checkBox()->isChecked()); });
}

void askRouting(QWidget *parent, QObject *receiver, const std::function<void(bool)> &answered)
{
    NullEventMessageCloser closer;
    // Only Yes counts as going on; every other answer is reported as false.
    MessageBoxFactory::getInstance()->openBox(parent, GuiVpnStartup::ROUTING_TEXT, QMessageBox::Yes | QMessageBox::No,
                                              MessageBoxFactory::Warning, GuiVpnStartup::ROUTING_INFORMATIVE_TEXT,
                                              GuiVpnStartup::ROUTING_TITLE, QMessageBox::NoButton, 0, &closer, receiver,
                                              [answered](int button) { answered(button == QMessageBox::Yes); });
}

void askIks(QWidget *parent, QObject *receiver, const std::function<void(Settings::IksSettings)> &answered)
{
    askWithCheckBox(parent, receiver, GuiVpnStartup::IKS_TEXT, GuiVpnStartup::IKS_CHECK_BOX_TEXT,
                    MessageBoxFactory::Question, QString(), [answered](int button, bool ticked) {
                        // Starts as ASK so that Cancel, or any result other than Yes or No, is
                        // reported as a cancel. For example, No with the box ticked stores NOOP,
                        // while Cancel with it ticked stores nothing.
                        Settings::IksSettings choice = Settings::ASK;
                        if (button == QMessageBox::Yes)
                            choice = Settings::ENABLE;
                        else if (button == QMessageBox::No)
                            choice = Settings::NOOP;
                        if (ticked && choice != Settings::ASK)
                            Settings().setIksEnableOnConnect(choice);
                        answered(choice);
                    });
}

// The driver's advice comes in the first question of an object only.
void askReinstall(QWidget *parent, QObject *receiver, TunTapDriver *driver, bool first,
                  const std::function<void(bool)> &answered)
{
    askWithCheckBox(
        parent, receiver, GuiVpnStartup::TUNTAP_TEXT, GuiVpnStartup::TUNTAP_CHECK_BOX_TEXT, MessageBoxFactory::Critical,
        first ? GuiVpnStartup::TUNTAP_FIRST_INFORMATIVE_TEXT : GuiVpnStartup::TUNTAP_REPEATED_INFORMATIVE_TEXT,
        [driver, answered](int button, bool ticked) {
            // Written on every answer, Cancel included, so ticking the box turns the connect-time
            // check off even when the user cancels.
            Settings().setCheckTunTapOnConnect(!ticked);
            if (button == QMessageBox::Yes)
                driver->reinstallTunTapDriver();
            // Cancel, or any other result, gives false, which ends the question chain without a
            // restart.
            answered(button == QMessageBox::Yes || button == QMessageBox::No);
        });
}

} // namespace

GuiVpnStartup::GuiVpnStartup(VpnBackend &backend, Settings &settings, TunTapDriver &tunTapDriver)
    : QObject(nullptr)
    , m_backend(backend)
    , m_settings(settings)
    , m_tunTapDriver(tunTapDriver)
{
}

void GuiVpnStartup::startVPN(QSharedPointer<ConnectionParameters> params, QString user, QString password)
{
    // Nothing to start: refreshing a null site would crash the GUI.
    if (!params) {
        qCDebug(lcGui) << "GuiVpnStartup::startVPN - Error: no connection parameters, nothing started";
        return;
    }
    params->refreshServerSite(m_settings);
    m_backend.startVPN(params, user, password);
}

void GuiVpnStartup::onVpnStartupResult(QWidget *parent, QObject *receiver, const VpnStartupResult &result,
                                       const QString &user, const QString &password, const UnderWay &done)
{
    // Only PRELIMINARY_CHECKS_FAILED goes on to the questions. STARTED reports a connection under
    // way, while ABORTED and unknown types report none.
    switch (result.getType()) {
    case VpnStartupResult::ABORTED: return done(false);
    case VpnStartupResult::STARTED: return done(true);
    case VpnStartupResult::PRELIMINARY_CHECKS_FAILED: break;
    default: qCDebug(lcGui) << "Warning: unknown VpnStartupResult Type"; return done(false);
    }

    const QSharedPointer<ConnectionParameters> params = result.getConnectionParameters();
    if (!params) {
        qCDebug(lcGui) << "GuiVpnStartup::onVpnStartupResult - Error: the result carries no connection parameters";
        return done(false);
    }
    // The questions in turn, each after the answer before it; a refusal ends
    // them. Asked from answers, when this object is gone: they hold copies.
    VpnBackend *const backend = &m_backend;
    TunTapDriver *const driver = &m_tunTapDriver;
    // The counter grows only when the result has a driver problem. Its first such result gets the
    // long text, since the count becomes 1 and 1 < 2, and a second gets the short one, since the
    // count becomes 2. reinstallTAPDriver bumps the same counter.
    const bool firstDriverQuestion = !result.isTunTapProblemDetected() || ++m_tunTapDialogCount < 2;
    // The final step starts the backend again with the parameters as the answers left them, and
    // reports a connection under way.
    const auto restart = [backend, user, password, done](const QSharedPointer<ConnectionParameters> &changed) {
        backend->startVPN(changed, user, password);
        done(true);
    };
    const auto tunTap = [parent, receiver, result, driver, firstDriverQuestion, restart,
                         done](const QSharedPointer<ConnectionParameters> &p) {
        // Skipped without a driver problem. After Yes or No, the restart reads the
        // check-on-connect preference again, which askReinstall has just written from the check
        // box.
        if (!result.isTunTapProblemDetected())
            return restart(p);
        askReinstall(parent, receiver, driver, firstDriverQuestion, [p, restart, done](bool goOn) {
            if (!goOn)
                return done(false);
            restart(p->withTunTapDriverCheck(Settings().getCheckTunTapOnConnect()));
        });
    };
    // Asks only when the result says the IKS setting is ASK. A cancelled answer ends the chain;
    // otherwise the chosen setting goes into the parameters passed on.
    const auto iks = [parent, receiver, result, tunTap, done](const QSharedPointer<ConnectionParameters> &p) {
        if (!result.isIksSettingsAsk())
            return tunTap(p);
        askIks(parent, receiver, [p, tunTap, done](Settings::IksSettings answer) {
            if (answer == Settings::ASK)
                return done(false);
            tunTap(p->withIksSettings(answer));
        });
    };
    // Start of the chain: with no failed routing check it goes straight to the IKS step, and a Yes
    // turns the routing program check off for the restart.
    if (!result.isRoutingTableManagerProgramCheckFailed())
        return iks(params);
    askRouting(parent, receiver, [params, iks, done](bool goOn) {
        if (!goOn)
            return done(false);
        iks(params->withManageRouteProgramCheck(false));
    });
}

// The same question asked on its own, with no chain and no restart; answered gets true only for
// Yes.
void GuiVpnStartup::warningRoutingTableManageProgrammExecution(QWidget *parent, QObject *receiver,
                                                               const std::function<void(bool)> &answered)
{
    askRouting(parent, receiver, answered);
}

void GuiVpnStartup::warningAskUserIKSEnableOnConnect(QWidget *parent, QObject *receiver,
                                                     const std::function<void(Settings::IksSettings)> &answered)
{
    askIks(parent, receiver, answered);
}

void GuiVpnStartup::reinstallTAPDriver(QWidget *parent, QObject *receiver, const std::function<void(bool)> &answered)
{
    // Shares the counter with onVpnStartupResult, so whichever call first asks about the driver
    // gets the long text.
    ++m_tunTapDialogCount;
    askReinstall(parent, receiver, &m_tunTapDriver, m_tunTapDialogCount < 2, answered);
}

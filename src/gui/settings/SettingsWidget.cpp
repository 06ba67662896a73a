/*
 * Drives the settings form. The constructor sets the style sheet, builds the form and wires the
 * proxy, MTU and log controls. The owner then sets the OS abstraction, backend and flags before
 * init fills the stealth proxies and loads every tab from a fresh Settings. The tab objects share
 * this one form and hold each tab's load and save logic. This class handles the buttons and
 * dialogs, and the check across tabs whose result goes out as areInputsValid. Saving writes in
 * stages, and each question box resumes the chain through a callback, so an answer reaches the
 * values written after it. Restore Defaults and forgetting the credentials write at once and emit
 * preferencesWrittenAtOnce.
 */
#include "gui/settings/SettingsWidget.h"

#include "app/FileMessageHandler.h"
#include "catalogue/CountryCode.h"
#include "catalogue/DnsJson.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/HalvorixServerSite.h"
#include "core/LogHandlerOption.h"
#include "gui/GuiLocalDnsJsonRefresher.h"
#include "gui/GuiLogging.h"
#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"
#include "gui/StyleSheet.h"
#include "gui/settings/BoundedComboPopup.h"
#include "gui/settings/DnsListDialog.h"
#include "gui/settings/InputRefusal.h"
#include "gui/settings/InternetKillSwitchInterfacesDialog.h"
#include "gui/settings/IpAddressEdit.h"
#include "gui/settings/LogDialog.h"
#include "gui/settings/ServerSiteEntryDialog.h"
#include "gui/settings/SystemNameServerSettingDialog.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "system/BundledEngines.h"
#include "system/KillAll.h"
#include "system/OsAbstraction.h"
#include "system/ProcessList.h"
#include "system/StelvaneRunner.h"
#include "ui_SettingsWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostAddress>
#include <QInputDialog>
#include <QIntValidator>

namespace {
// These colour the MTU and port fields, black when their text is accepted and red when it is not.
const QString RED_TEXT = QStringLiteral("color : red");
const QString BLACK_TEXT = QStringLiteral("color : black");
// The file dialog's name filters are groups separated by ";;", and the last one admits any file.
const QString SCRIPT_FILTER = QStringLiteral("Scripts (*.cmd *.bat *.vbs *.sh *.pl);;Windows Executables "
                                             "(*.exe);;MacOSX Applications (*.app);;Any files (*)");

// A note shown only in some states keeps its room in the others: the
// dialog opens at one size whatever the stored preferences.
void keepRoomWhenHidden(QWidget &note)
{
    QSizePolicy policy = note.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    note.setSizePolicy(policy);
}
} // namespace

SettingsWidget::SettingsWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui_SettingsWidget)
    , m_generalTab(*m_ui)
    , m_appKillTab(*m_ui)
    , m_scriptsTab(*m_ui)
    , m_networkTab(*m_ui)
    , m_proxyTab(*m_ui)
    , m_serversTab(*m_ui)
    , m_debugTab(*m_ui)
{
    // The sheet before the form: under a parent with a sheet of its own (the
    // main window's), Qt would not repolish the tab pages that setupUi has
    // already polished, and their group boxes would keep the plain look.
    setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/settingswidget.qss")));
    m_ui->setupUi(this);

    // Kept in the form for the stored values, but not offered here.
    m_ui->preventWebRtcLeak->hide();
    m_ui->blockOutsideDns->hide();
    m_ui->CheckTunTapOnConnect->hide();
    m_ui->minimizeToTray_widget->hide();
    m_ui->nameOfProcessToAddCheck->hide();
    BoundedComboPopup::attachAll(*this);
    m_ui->hideFromDock->show();
    keepRoomWhenHidden(*m_ui->internetKillSwitchCoverage);

    // Each radio enables only its own group of values; the custom one also reruns checkInputs,
    // because the proxy refusals depend on whether it is checked.
    connect(m_ui->proxySettingsStealth, &QRadioButton::toggled, m_ui->proxySettingsStealthValues, &QWidget::setEnabled);
    connect(m_ui->proxySettingsCustom, &QRadioButton::toggled, m_ui->proxySettingsCustomValues, &QWidget::setEnabled);
    connect(m_ui->proxySettingsCustom, &QRadioButton::toggled, this, &SettingsWidget::checkInputs);
    // A keystroke the address field refuses also reruns the check, where proxyAddressRefusal
    // reports it through hasRefusedInput.
    connect(m_ui->proxyAddress, &IpAddressEdit::inputRefused, this, &SettingsWidget::checkInputs);
    // activated fires on a choice the user makes, not on setCurrentIndex, so loading the tab or
    // warningLogFile resetting the combo is not counted as a new choice.
    connect(m_ui->logOptionComboBox, QOverload<int>::of(&QComboBox::activated), this,
            [this] { m_debugTab.noteLogOptionChosen(); });

    // Each item holds the Settings proxy kind as int item data.
    m_ui->proxyProtocol->clear();
    m_ui->proxyProtocol->addItem(tr("HTTP"), int(Settings::HTTP));
    m_ui->proxyProtocol->addItem(tr("Socks5"), int(Settings::SOCKS5));

    // This range matches the message proxyPortRefusal gives when the text is not acceptable.
    m_ui->proxyPort->setValidator(new QIntValidator(1, 65535, this));
    // The bounds are the same ones mtuRefusal names in its message, so a number outside them
    // leaves the field without acceptable input.
    m_ui->mtuLineEdit->setValidator(new QIntValidator(MtuPreference::LOW_MTU, MtuPreference::HIGH_MTU, this));

    m_ui->tlsMinimumVersionLabel->setToolTip(
        tr("All Halvorix servers support TLS 1.2, so choosing TLS 1.0 is not recommended."));
}

SettingsWidget::~SettingsWidget()
{
    // A form that goes during a refresh (its window went) takes the host
    // routes to the name servers back first.
    if (m_dnsRefresher && m_osAbstraction)
        m_osAbstraction->removeRoutesToDns();
}

void SettingsWidget::setOsAbstraction(OsAbstraction *os)
{
    m_osAbstraction = os;
    // os is dereferenced here, so it must not be null; autostart is offered only where the desktop
    // supports it.
    m_ui->autostart->setVisible(os->desktop().supportsAutostart());
}

void SettingsWidget::setVpnBackend(VpnBackend *backend)
{
    m_vpnBackend = backend;
}

void SettingsWidget::setGlobalRouteAlreadyActive(bool active)
{
    m_globalRouteAlreadyActive = active;
}

void SettingsWidget::setConnectionActive(bool active)
{
    m_connectionActive = active;
    // The DNS buttons depend on this flag, so they follow it at once and not only on the next
    // load.
    updateDnsButtons();
}

void SettingsWidget::init(const QList<StealthProxy> &stealthProxies)
{
    // The stealth proxy list is filled before the stored preferences are loaded into the form.
    setStealthProxies(stealthProxies);
    loadSettings();
}

void SettingsWidget::disableAutoLogin()
{
    m_ui->autoLogin->hide();
}

void SettingsWidget::setServerSitesFocus()
{
    m_ui->serverSitesDedicatedIpAdd->setFocus(Qt::OtherFocusReason);
}

bool SettingsWidget::isKillableProcessName(const QString &name)
{
    // Refused are an empty name, a name killall would read as an option because it starts with
    // "-", and any spelling of this program, its helper or its engines.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('-')) && ownProgramRefusal(name).isEmpty();
}

QString SettingsWidget::ownProgramRefusal(const QString &name)
{
    // Every spelling that may name this program, its helper or its engines to
    // killall: a path by its last part, the bundle by the program in it, either case
    // (the names of the Mac's file system), and the first 15 characters the
    // process table keeps.
    QString program = QFileInfo(name.trimmed()).fileName();
    // A bundle name such as "Foo.app" becomes "Foo", so it is compared as the program inside it.
    if (program.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        program.chop(4);
    // A name matches either the whole own name or its first 15 characters, case ignored; for
    // example, a 20-character own name "abcdefghijklmnopqrst" is also matched by
    // "ABCDEFGHIJKLMNO".
    const auto names = [&program](const QString &own) {
        return program.compare(own, Qt::CaseInsensitive) == 0
               || program.compare(own.left(15), Qt::CaseInsensitive) == 0;
    };
    // This program is compared by the file name of its executable, whatever path was typed.
    if (names(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
        return tr("%1 can not terminate itself.").arg(QCoreApplication::applicationName());
    const QString helper = QFileInfo(StelvaneRunner::bundledHelperPath()).fileName();
    if (names(helper))
        return tr("%1 is %2's own helper: it can not be terminated.").arg(helper, QCoreApplication::applicationName());
    // Ending an engine by name would end this program's own connection.
    for (const std::string &engine : BundledEngines::processNames()) {
        const QString name = QString::fromStdString(engine);
        if (names(name))
            return tr("%1 is one of %2's own engines: it can not be terminated.")
                .arg(name, QCoreApplication::applicationName());
    }
    // An empty string means the name belongs to none of this program's own processes.
    return QString();
}

Desktop *SettingsWidget::desktop() const
{
    // This is null until setOsAbstraction is called, and the general tab's load and save then
    // receive the null.
    return m_osAbstraction ? &m_osAbstraction->desktop() : nullptr;
}

// Loading.

void SettingsWidget::loadSettings()
{
    Settings settings;
    m_generalTab.load(settings, desktop());
    showStoredTab(settings);
    m_scriptsTab.load(settings);
    m_appKillTab.load(settings);
    // Without an OS abstraction the network tab receives no services.
    m_networkTab.load(settings, m_osAbstraction ? &m_osAbstraction->networkServices() : nullptr,
                      m_globalRouteAlreadyActive);
    m_proxyTab.load(settings);
    m_serversTab.load(settings);
    m_debugTab.load(settings);
    // These run after every tab has loaded, because the DNS buttons, the input check and the
    // process-name check all read values the loads set.
    updateDnsButtons();
    checkInputs();
    checkProcessName();
}

void SettingsWidget::showStoredTab(const Settings &settings)
{
    m_ui->tabWidget->setCurrentIndex(settings.settingsDialogCurrentTabIndex());
    // setCurrentIndex emits currentChanged only when the index changes, so a stored index that is
    // already current would never reach on_tabWidget_currentChanged; the focus is set here as
    // well.
    if (m_ui->tabWidget->currentWidget() == m_ui->serverSites)
        setServerSitesFocus();
}

// Saving: every tab, with the questions in their places.

void SettingsWidget::onDialogSave(const std::function<void()> &saved)
{
    {
        // This first stage is scoped so its Settings object is gone before any question is asked,
        // and none of these values depend on an answer.
        Settings settings;
        m_generalTab.save(settings, desktop());
        // The index is remembered so the next opening shows this tab.
        settings.setSettingsDialogCurrentTabIndex(m_ui->tabWidget->currentIndex());
        m_scriptsTab.save(settings);
        // This is only a warning: the App Kill choices are still saved on the next line.
        if (m_ui->doTerminateProcessesOnDisconnect->isChecked() && !KillAll::verifyKillAllExistsOnLinux())
            warningKillAllMissing();
        m_appKillTab.save(settings);
    }
    // Each question's answer goes into what is written after it.
    const auto debugTab = [this, saved] {
        Settings settings;
        m_debugTab.save(settings);
        saved();
    };
    // The middle stage writes the network, proxy and server tabs after the auto-start question,
    // whose Yes changes the DNS recovery combo.
    const auto networkOn = [this, debugTab] {
        {
            Settings settings;
            m_networkTab.save(settings);
            m_proxyTab.save(settings);
            m_serversTab.save(settings);
        }
        // The question comes only when the debug tab reports the file log as newly chosen and its
        // warning box is still checked; otherwise the chain goes on without asking.
        if (m_debugTab.isFileLogChosenAnew() && m_ui->logToFileWarningActive->isChecked())
            warningLogFile(debugTab);
        else
            debugTab();
    };
    // Auto start combined with the ask-on-start DNS recovery choice gets a question first, and its
    // answer then continues the chain.
    if (m_ui->autostart->isChecked()
        && m_ui->recoverDNSStackOnStart->currentData().value<DnsRecoveryPreference>()
               == DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart())
        warningAutoStartWithAskDNSRecovery(networkOn);
    else
        networkOn();
}

void SettingsWidget::onDialogCancel()
{
    // Cancel writes only the shown tab's index; every other edit in the form is dropped.
    Settings().setSettingsDialogCurrentTabIndex(m_ui->tabWidget->currentIndex());
}

void SettingsWidget::onRestoreDefaults()
{
    showBox(tr("Restore the default settings?"), QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
            tr("Every preference goes back to its default at once, the remembered credentials "
               "and the dedicated IP servers included; Cancel will not bring them back."),
            [this](int answer) {
                if (answer != QMessageBox::Yes)
                    return;
                // Clearing and then reloading makes the form show the defaults, and the signal
                // lets the dialog report a change even if it is then cancelled.
                Settings().clear();
                loadSettings();
                emit preferencesWrittenAtOnce();
            });
}

void SettingsWidget::warningKillAllMissing()
{
    showBox(tr("App Kill option doesn't seem to work properly"), QMessageBox::Ok, MessageBoxFactory::Warning,
            tr("Can not find killall utility. Please install PSmisc package."));
}

void SettingsWidget::warningAutoStartWithAskDNSRecovery(const std::function<void()> &then)
{
    // The display name both fills the question and selects that item by its text when the answer
    // is Yes.
    const QString autoRecover = DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover().getDisplayName();
    showBox(tr("Automatic DNS state recovery is disabled.\nAuto start on boot withouth automatic "
               "DNS state recovery is not recommended."),
            QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
            tr("Do you want to set it as \"%1\"?").arg(autoRecover), [this, autoRecover, then](int answer) {
                if (answer == QMessageBox::Yes)
                    m_ui->recoverDNSStackOnStart->setCurrentText(autoRecover);
                // The chain goes on whatever the answer, so a No still saves everything with the
                // recovery choice unchanged.
                then();
            });
}

void SettingsWidget::warningLogFile(const std::function<void()> &then)
{
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBoxWithCheckBox(
        this,
        tr("Saving log to file is intended only for Debugging purpose.\nThe log file could contain information "
           "about VPN connections."),
        tr("Don't ask again when the log is set to a file"), QMessageBox::Yes | QMessageBox::No,
        MessageBoxFactory::Question, tr("Are you sure you want to save the log in a file?"), QString(),
        QMessageBox::NoButton, 0, &closer);
    // A raw pointer is kept for the callback so it can read the box's check box after the answer.
    const QMessageBox *const shown = box.data();
    MessageBoxFactory::getInstance()->openMessageBox(box, this, [this, shown, then](int answer) {
        if (answer == QMessageBox::Yes) {
            // A Yes with "Don't ask again" ticked unchecks the warning box, and the debug tab
            // saves that in the last stage.
            if (shown->checkBox() && shown->checkBox()->isChecked())
                m_ui->logToFileWarningActive->setChecked(false);
        } else if (answer == QMessageBox::No) {
            // A No puts the log option back to the null handler, finding its item by the stored
            // pointer data.
            m_ui->logOptionComboBox->setCurrentIndex(
                m_ui->logOptionComboBox->findData(QVariant::fromValue(&LogHandlerOption::NullHandler())));
        }
        // then runs for every answer, including those that are neither Yes nor No.
        then();
    });
}

void SettingsWidget::showBox(const QString &text, QMessageBox::StandardButtons buttons, int icon,
                             const QString &informativeText, const std::function<void(int)> &answered)
{
    NullEventMessageCloser closer;
    MessageBoxFactory::getInstance()->openBox(this, text, buttons, MessageBoxFactory::iconType(icon), informativeText,
                                              QString(), QMessageBox::NoButton, 0, &closer, this, answered);
}

template<class Dialog>
void SettingsWidget::openDialog(Dialog *dialog, const std::function<void(Dialog &)> &accepted)
{
    // accepted runs only when the dialog ends Accepted, and it gets the dialog itself so it can
    // read the choices.
    MessageBoxFactory::getInstance()->openDialog(dialog, this, [dialog, accepted](int result) {
        if (result == QDialog::Accepted)
            accepted(*dialog);
    });
}

// General tab.

void SettingsWidget::on_enableTrayIcon_stateChanged(int state)
{
    // The partial state of a tristate box changes nothing.
    if (state == Qt::PartiallyChecked)
        return;
    m_generalTab.setTrayDependentsEnabled(state == Qt::Checked);
}

void SettingsWidget::on_minimizeOnConnect_toggled(bool)
{
    // Both this toggle and auto login refresh the same note, since it depends on both settings.
    m_generalTab.showMinimizeOnConnectNote();
}

void SettingsWidget::on_autoLogin_toggled(bool)
{
    m_generalTab.showMinimizeOnConnectNote();
}

void SettingsWidget::on_forgetCredentials_clicked()
{
    showBox(tr("Deleting username and password!"), QMessageBox::Ok | QMessageBox::Cancel, MessageBoxFactory::Question,
            tr("Are you sure?"), [this](int answer) {
                if (answer != QMessageBox::Ok)
                    return;
                // The stored credentials go at once, outside the save, so the signal is emitted
                // for the dialog to report it even on Cancel.
                Settings().forgetCredentials();
                // Nothing left to forget.
                m_ui->forgetCredentials->setEnabled(false);
                m_generalTab.showMinimizeOnConnectNote();
                emit preferencesWrittenAtOnce();
            });
}

// App Kill tab.

void SettingsWidget::on_nameOfProcessToAdd_textChanged(const QString &)
{
    checkProcessName();
}

void SettingsWidget::checkProcessName()
{
    const QString text = m_ui->nameOfProcessToAdd->text();
    const QString reason = processNameRefusal(text);
    InputRefusal::show(*m_ui->nameOfProcessToAddCheck, reason);
    // Add is enabled only for a non-empty text with no refusal; an empty field shows no reason but
    // still leaves Add disabled.
    m_ui->addProcessToKillList->setEnabled(!text.isEmpty() && reason.isEmpty());
}

QString SettingsWidget::processNameRefusal(const QString &typed) const
{
    // An empty field has its placeholder to say what it wants.
    const QString name = typed.trimmed();
    // The untrimmed text is tested here, so only a truly empty field stays silent; for example, "
    // " gets the blank-name message.
    if (typed.isEmpty())
        return QString();
    if (name.isEmpty())
        return tr("The name is blank: type the name of an application.");
    if (name.startsWith(QLatin1Char('-')))
        return tr("An application name can not start with \"-\".");
    const QString own = ownProgramRefusal(name);
    if (!own.isEmpty())
        return own;
    // The list is compared against the trimmed name with an exact match.
    if (!m_ui->processesToKillByNameList->findItems(name, Qt::MatchExactly).isEmpty())
        return tr("This application is already in the list.");
    return QString();
}

void SettingsWidget::addProcessName(const QString &name)
{
    // A name already listed is selected instead of being added twice; either way, the
    // kill-on-disconnect option is checked.
    const QList<QListWidgetItem *> listed = m_ui->processesToKillByNameList->findItems(name, Qt::MatchExactly);
    if (listed.isEmpty())
        m_ui->processesToKillByNameList->addItem(name);
    else
        m_ui->processesToKillByNameList->setCurrentItem(listed.first());
    m_ui->doTerminateProcessesOnDisconnect->setChecked(true);
    // The check is rerun because the name may now be in the list, which turns it into a duplicate.
    checkProcessName();
}

void SettingsWidget::on_addProcessToKillList_clicked()
{
    const QString name = m_ui->nameOfProcessToAdd->text().trimmed();
    if (!isKillableProcessName(name))
        return;
    // This is tested before adding: a new name clears the field, while a name already listed stays
    // typed and its row is selected.
    const bool listed = !m_ui->processesToKillByNameList->findItems(name, Qt::MatchExactly).isEmpty();
    addProcessName(name);
    if (!listed)
        m_ui->nameOfProcessToAdd->clear();
}

void SettingsWidget::on_removeSelectedProcessFromKillList_clicked()
{
    // Deleting the items removes them from the list widget, and the check reruns because a removed
    // name is no longer a duplicate.
    qDeleteAll(m_ui->processesToKillByNameList->selectedItems());
    checkProcessName();
}

void SettingsWidget::on_processesToKillByNameList_itemSelectionChanged()
{
    // Remove and the test both work on the selection, so both follow whether anything is selected.
    const bool selected = !m_ui->processesToKillByNameList->selectedItems().isEmpty();
    m_ui->removeSelectedProcessFromKillList->setEnabled(selected);
    m_ui->testKillAll->setEnabled(selected);
}

void SettingsWidget::on_testKillAll_clicked()
{
    QStringList names;
    for (const QListWidgetItem *item : m_ui->processesToKillByNameList->selectedItems()) {
        // Every listed name passes the same check again, and those that fail are left out of what
        // KillAll receives.
        if (isKillableProcessName(item->text()))
            names << item->text();
    }
    if (names.isEmpty())
        return;
    // Unsaved work in those programs is lost: the user confirms by name.
    showBox(tr("Terminate these applications now?"), QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
            names.join(QStringLiteral(", ")), [names](int answer) {
                // Only Yes runs KillAll, on the names that were captured when the question was
                // asked.
                if (answer == QMessageBox::Yes)
                    KillAll(names).execute();
            });
}

void SettingsWidget::on_selectProcessName_clicked()
{
    auto *dialog = new QInputDialog(this);
    dialog->setWindowTitle(
        QStringLiteral("%1/ Select Process").arg(QCoreApplication::translate("QWidget", "APPLICATION_NAME")));
    dialog->setLabelText(tr("Select a process for adding to kill list:"));
    dialog->setOption(QInputDialog::UseListViewForComboBoxItems);
    // The running processes' names fill a list the user can pick from but not edit.
    dialog->setComboBoxItems(ProcessList().getProcessNames());
    dialog->setComboBoxEditable(false);
    openDialog<QInputDialog>(dialog, [this](QInputDialog &chosen) {
        const QString name = chosen.textValue();
        // A picked process goes through the same check as a typed name before it is added.
        if (isKillableProcessName(name))
            addProcessName(name);
    });
}

// Scripts tab.

void SettingsWidget::selectPathToScript(const QString &title, QLineEdit *target)
{
    const QString current = target->text().trimmed();
    // The dialog starts at the current path, or at the home folder when the field is empty.
    const QString start = current.isEmpty() ? QDir::homePath() : current;
    auto *dialog = new QFileDialog(this, title, start, SCRIPT_FILTER);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The QPointer lets the callback find the field gone if it was destroyed while the dialog was
    // open.
    const QPointer<QLineEdit> field = target;
    openDialog<QFileDialog>(dialog, [this, field](QFileDialog &chosen) {
        const QString path = chosen.selectedFiles().value(0);
        // An empty selection or a field that is gone leaves everything as it was.
        if (path.isEmpty() || !field)
            return;
        // Choosing a script also turns on the running of scripts.
        m_ui->doExecuteExternalScripts->setChecked(true);
        field->setText(path);
    });
}

void SettingsWidget::on_selectPathToBeforeConnectScript_clicked()
{
    selectPathToScript(tr("Select Before Connect Script"), m_ui->pathToBeforeConnectScript);
}

void SettingsWidget::on_selectPathToAfterConnectScript_clicked()
{
    selectPathToScript(tr("Select After Connect Script"), m_ui->pathToAfterConnectScript);
}

void SettingsWidget::on_selectPathToAfterDisconnectScript_clicked()
{
    selectPathToScript(tr("Select After Disconnect Script"), m_ui->pathToAfterDisconnectScript);
}

void SettingsWidget::on_clearScript_clicked()
{
    // The option is turned off and all three paths are emptied together.
    m_ui->doExecuteExternalScripts->setChecked(false);
    m_ui->pathToBeforeConnectScript->clear();
    m_ui->pathToAfterConnectScript->clear();
    m_ui->pathToAfterDisconnectScript->clear();
}

// Network tab.

void SettingsWidget::on_internetKillSwitch_stateChanged(int state)
{
    // The partial state of the tristate box changes nothing.
    if (state == Qt::PartiallyChecked)
        return;
    // The interface picker and the remove-on-close option are enabled only while the kill switch
    // is checked.
    m_ui->internetKillSwitchShowDialogButton->setEnabled(state == Qt::Checked);
    m_ui->removeIKSonClose->setEnabled(state == Qt::Checked);
    m_networkTab.showKillSwitchCoverage();
}

void SettingsWidget::on_internetKillSwitchShowDialogButton_clicked()
{
    openDialog<InternetKillSwitchInterfacesDialog>(
        new InternetKillSwitchInterfacesDialog(m_networkTab.allInterfaces(), m_networkTab.killSwitchInterfaces(), this),
        [this](InternetKillSwitchInterfacesDialog &chosen) {
            m_networkTab.setKillSwitchInterfaces(chosen.getInternetKillSwitchInterfacesSelected());
        });
}

void SettingsWidget::on_seamlessReconnect_clicked()
{
    // Blocking the internet while not connected is offered only with seamless reconnect checked.
    m_ui->blockInternetWhenNotConnected->setEnabled(m_ui->seamlessReconnect->isChecked());
}

void SettingsWidget::on_dnsListWidget_clicked()
{
    auto *dialog = new DnsListDialog(m_networkTab.dnsList(), m_networkTab.dnsEntriesInUse(), this);
    // The three DNS combos are rebuilt whatever the result, from the list as it now stands.
    MessageBoxFactory::getInstance()->openDialog(dialog, this, [this, dialog](int result) {
        if (result == QDialog::Accepted)
            m_networkTab.setDnsList(dialog->getDnsList());
        m_networkTab.refreshDnsPreferenceComboBoxes();
    });
}

void SettingsWidget::on_setSystemDNSButton_clicked()
{
    MessageBoxFactory::getInstance()->openDialog(
        new SystemNameServerSettingDialog(m_vpnBackend, m_networkTab.dnsList(), this), this, [](int result) {
            if (result == QDialog::Accepted)
                qCDebug(lcGui) << "System NameServer are changed";
            else
                qCDebug(lcGui) << "System NameServer changing: operation aborted";
        });
}

void SettingsWidget::on_cleanDNSCache_clicked()
{
    // A failure is reported, and the button is disabled either way until a refresh finds a cache
    // present again.
    if (!DnsJson::cleanLocalDNSCache())
        showBox(tr("Local DNS cache could not be deleted."), QMessageBox::Ok, MessageBoxFactory::Warning);
    m_ui->cleanDNSCache->setEnabled(false);
}

void SettingsWidget::on_refreshDNSCacheNow_clicked()
{
    // Only one refresh runs at a time, and the button does nothing while one is pending.
    if (m_dnsRefresher)
        return;
    m_dnsRefresher = new GuiLocalDnsJsonRefresher(this, this);
    connect(m_dnsRefresher, &GuiLocalDnsJsonRefresher::refreshFinished, this,
            [this] { m_ui->cleanDNSCache->setEnabled(DnsJson::isLocalDNSCachePresent()); });
    // On its end the routes come off, the refresher is deleted later and the guarded pointer is
    // cleared, so the destructor does not remove the routes again and a new refresh may start.
    connect(m_dnsRefresher, &GuiLocalDnsJsonRefresher::ended, this, [this] {
        m_osAbstraction->removeRoutesToDns();
        m_dnsRefresher->deleteLater();
        m_dnsRefresher.clear();
    });
    const QStringList hostNames = HalvorixConfig::getHostNamesFromHalvorixServerSites();
    // The routes are protected before resolving begins and removed when the refresher ends, or in
    // the destructor if the form goes first.
    m_osAbstraction->protectRoutesToDns();
    m_dnsRefresher->resolveHostNames(hostNames);
}

void SettingsWidget::updateDnsButtons()
{
    // Both buttons are disabled while a connection starts or runs.
    m_ui->setSystemDNSButton->setEnabled(!m_connectionActive);
    m_ui->refreshDNSCacheNow->setEnabled(!m_connectionActive);
}

void SettingsWidget::on_mtuComboBox_currentIndexChanged(int index)
{
    // Index -1 (an emptied combo) or a choice with no MTU preference shows nothing.
    const MtuPreference *mtu = index < 0 ? nullptr : m_networkTab.chosenMtu();
    if (!mtu)
        return;
    m_networkTab.showMtu(*mtu);
    // The field is editable only for the custom choice.
    m_ui->mtuLineEdit->setEnabled(mtu->isCustomMtu());
    // The text may not have changed while the choice did.
    on_mtuLineEdit_textChanged(m_ui->mtuLineEdit->text());
}

void SettingsWidget::on_mtuLineEdit_textChanged(const QString &)
{
    // The red text uses the same rule as the refusal line under the field.
    m_ui->mtuLineEdit->setStyleSheet(mtuRefusal().isEmpty() ? BLACK_TEXT : RED_TEXT);
    checkInputs();
}

QString SettingsWidget::mtuRefusal() const
{
    const MtuPreference *mtu = m_networkTab.chosenMtu();
    // Only a custom MTU is checked; with any other choice, a text the validator rejects is still
    // accepted.
    if (!mtu || !mtu->isCustomMtu() || m_ui->mtuLineEdit->hasAcceptableInput())
        return QString();
    return tr("The MTU must be a number from %1 to %2.").arg(MtuPreference::LOW_MTU).arg(MtuPreference::HIGH_MTU);
}

// Proxy tab.

void SettingsWidget::setStealthProxies(const QList<StealthProxy> &stealthProxies)
{
    m_ui->stealthProxyServer->clear();
    for (const StealthProxy &proxy : stealthProxies) {
        // Each item shows "country - city" and holds the proxy's id as its item data.
        const CountryCode country = CountryCode::findByIsoCode(proxy.getCountryCode());
        m_ui->stealthProxyServer->addItem(QIcon(QPixmap(country.getFlagPath())),
                                          country.getName() + QStringLiteral(" - ") + proxy.getCity(), proxy.getId());
    }
    // A single proxy leaves nothing to pick, so the box is enabled only with two or more entries.
    m_ui->stealthProxyServer->setEnabled(m_ui->stealthProxyServer->count() > 1);
    // Nothing to choose: the stealth kind could only store an empty proxy.
    m_ui->proxySettingsStealth->setEnabled(!stealthProxies.isEmpty());
}

bool SettingsWidget::isProxyAddressAcceptable() const
{
    // Both the field's validator and QHostAddress must accept the trimmed text.
    return m_ui->proxyAddress->hasAcceptableInput() && !QHostAddress(m_ui->proxyAddress->text().trimmed()).isNull();
}

void SettingsWidget::on_proxyAddress_textChanged(const QString &)
{
    checkInputs();
}

void SettingsWidget::on_proxyPort_textChanged(const QString &)
{
    // The port field turns red whenever its text falls outside the validator's range of 1 to
    // 65535.
    m_ui->proxyPort->setStyleSheet(m_ui->proxyPort->hasAcceptableInput() ? BLACK_TEXT : RED_TEXT);
    checkInputs();
}

QString SettingsWidget::proxyAddressRefusal() const
{
    // An unusable address is refused whatever the proxy kind (the field
    // keeps it); an empty one only when the custom proxy needs it.
    // A host name typed is refused letter by letter: the line says what the field takes.
    if (m_ui->proxyAddress->hasRefusedInput())
        return IpAddressEdit::ipv4Needed();
    // An empty address is refused only when the custom proxy is checked.
    if (m_ui->proxyAddress->text().trimmed().isEmpty())
        return m_ui->proxySettingsCustom->isChecked() ? tr("Enter the address of the proxy server.") : QString();
    return isProxyAddressAcceptable() ? QString() : IpAddressEdit::ipv4Needed();
}

QString SettingsWidget::proxyPortRefusal() const
{
    // The port matters only for the custom proxy.
    if (!m_ui->proxySettingsCustom->isChecked() || m_ui->proxyPort->hasAcceptableInput())
        return QString();
    return tr("The port must be a number from 1 to 65535.");
}

void SettingsWidget::checkInputs()
{
    const QString mtu = mtuRefusal();
    const QString port = proxyPortRefusal();
    InputRefusal::show(*m_ui->mtuCheck, mtu);
    InputRefusal::show(*m_ui->proxyAddressCheck, proxyAddressRefusal());
    InputRefusal::show(*m_ui->proxyPortCheck, port);
    // The address refusal is shown but not used here: a bad address with the stealth kind keeps
    // Save enabled, while the custom kind needs a parsable address and an accepted port.
    const bool proxyUsable = !m_ui->proxySettingsCustom->isChecked() || (isProxyAddressAcceptable() && port.isEmpty());
    emit areInputsValid(proxyUsable && mtu.isEmpty());
}

// Servers tab.

void SettingsWidget::on_serverSitesDedicatedIpList_itemSelectionChanged()
{
    // Remove is enabled only while a server is selected.
    m_ui->serverSitesDedicatedIpRemove->setEnabled(!m_ui->serverSitesDedicatedIpList->selectedItems().isEmpty());
}

void SettingsWidget::on_tabWidget_currentChanged(int index)
{
    // The focus goes to Add each time the server tab comes to the top.
    if (m_ui->tabWidget->widget(index) == m_ui->serverSites)
        setServerSitesFocus();
}

void SettingsWidget::on_serverSitesDedicatedIpAdd_clicked()
{
    auto *dialog = new ServerSiteEntryDialog(this);
    // The item data of each row holds its site, and the dedicated IPs of those sites feed the
    // dialog's duplicate check.
    QList<QHostAddress> used;
    for (int i = 0; i < m_ui->serverSitesDedicatedIpList->count(); ++i)
        used << m_ui->serverSitesDedicatedIpList->item(i)
                    ->data(Qt::UserRole)
                    .value<HalvorixServerSite>()
                    .getDedicatedIp();
    dialog->setAlreadyUsedIps(used);
    openDialog<ServerSiteEntryDialog>(dialog, [this](ServerSiteEntryDialog &entered) {
        const HalvorixServerSite site = entered.getNewEntry();
        const QList<QListWidgetItem *> listed =
            m_ui->serverSitesDedicatedIpList->findItems(site.getDedicatedIpDisplayInfo(), Qt::MatchExactly);
        if (!listed.isEmpty()) {
            m_ui->serverSitesDedicatedIpList->setCurrentItem(listed.first());
            return;
        }
        // The site is listed now; it is stored only by a later save.
        m_serversTab.appendSite(site);
        // Written with the site itself by the save, never behind a Cancel.
        if (entered.setAsDefault())
            m_serversTab.setDefaultServerSite(site.getId());
    });
}

void SettingsWidget::on_serverSitesDedicatedIpRemove_clicked()
{
    // The default and the chosen ids are read now, when the click happens.
    const QString defaultSite = m_serversTab.defaultServerSite();
    QStringList chosen;
    for (const QListWidgetItem *item : m_ui->serverSitesDedicatedIpList->selectedItems())
        chosen << item->data(Qt::UserRole).value<HalvorixServerSite>().getId();
    // Found again when the answer comes: the list may have changed meanwhile.
    const auto remove = [this, chosen, defaultSite] {
        if (chosen.contains(defaultSite))
            m_serversTab.removeDefaultServerSite();
        // The loop runs backwards, so deleting a row does not shift the rows not yet visited.
        for (int row = m_ui->serverSitesDedicatedIpList->count() - 1; row >= 0; --row) {
            QListWidgetItem *item = m_ui->serverSitesDedicatedIpList->item(row);
            if (chosen.contains(item->data(Qt::UserRole).value<HalvorixServerSite>().getId()))
                delete item;
        }
    };
    // When no chosen server is the default, they are removed at once without asking.
    if (!chosen.contains(defaultSite))
        return remove();
    // Asked before anything goes: Cancel keeps every chosen server.
    showBox(tr("You are removing your default server!"), QMessageBox::Ok | QMessageBox::Cancel,
            MessageBoxFactory::Warning, tr("Are you sure?"), [remove](int answer) {
                if (answer == QMessageBox::Ok)
                    remove();
            });
}

// Debug tab.

void SettingsWidget::on_showLogButton_clicked()
{
    // The log dialog is opened with an empty callback, since its result changes nothing.
    MessageBoxFactory::getInstance()->openDialog(new LogDialog(this), this, {});
}

void SettingsWidget::on_logFolderSizeRefreshButton_clicked()
{
    m_debugTab.refresh();
}

void SettingsWidget::on_cleanLogFolderButton_clicked()
{
    if (!FileMessageHandler::removeAllLogs())
        showBox(tr("Some log file could not be deleted."), QMessageBox::Ok, MessageBoxFactory::Warning);
    // The debug tab is refreshed even after a failure, so it shows what remains of the logs.
    m_debugTab.refresh();
}

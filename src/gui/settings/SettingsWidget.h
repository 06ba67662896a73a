#pragma once

#include "catalogue/StealthProxy.h"
#include "gui/settings/AppKillSettingsTab.h"
#include "gui/settings/DebugSettingsTab.h"
#include "gui/settings/GeneralSettingsTab.h"
#include "gui/settings/NetworkSettingsTab.h"
#include "gui/settings/ProxySettingsTab.h"
#include "gui/settings/ScriptsSettingsTab.h"
#include "gui/settings/ServersSettingsTab.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class OsAbstraction;
class QLineEdit;
class Settings;
class VpnBackend;
class Ui_SettingsWidget;

// Every preference of the client in seven tabs. The controls are filled from
// the preferences by loadSettings and written back only by onDialogSave, each
// tab by a small class of its own over the form; a few actions (forgetting
// credentials, terminating processes, the DNS cache, the log files, the
// system name servers) act at once.
class GuiLocalDnsJsonRefresher;

class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget *parent = nullptr);
    ~SettingsWidget() override;

    void setOsAbstraction(OsAbstraction *os);
    void setVpnBackend(VpnBackend *backend);
    void setGlobalRouteAlreadyActive(bool active);
    // While a connection starts or runs, the system name servers and the
    // DNS cache are left alone: their buttons are disabled.
    void setConnectionActive(bool active);
    void init(const QList<StealthProxy> &stealthProxies);
    void disableAutoLogin();

    void setStealthProxies(const QList<StealthProxy> &stealthProxies);
    void loadSettings();
    void setServerSitesFocus();

    // Whether the kill list may hold the name: never this program or its
    // helper, however spelled, nor one that killall would take for an option.
    static bool isKillableProcessName(const QString &name);
    // Why the name is refused as this program's or its helper's; empty when it is not.
    static QString ownProgramRefusal(const QString &name);

signals:
    // False while a custom MTU or the chosen custom proxy's address or port
    // is unusable.
    void areInputsValid(bool valid);
    // An action wrote preferences at once (Restore Defaults, Forget
    // Credentials): a Cancel of the dialog does not undo them.
    void preferencesWrittenAtOnce();

public:
    // Writes the form; the questions some choices ask come first, each opened
    // over the form, and `saved` runs once everything is written. A form that
    // goes before its answers writes no more.
    void onDialogSave(const std::function<void()> &saved);

public slots:
    void onDialogCancel();
    void onRestoreDefaults();

private slots:
    void on_enableTrayIcon_stateChanged(int state);
    void on_minimizeOnConnect_toggled(bool checked);
    void on_autoLogin_toggled(bool checked);
    void on_forgetCredentials_clicked();
    void on_addProcessToKillList_clicked();
    void on_removeSelectedProcessFromKillList_clicked();
    void on_nameOfProcessToAdd_textChanged(const QString &text);
    void on_processesToKillByNameList_itemSelectionChanged();
    void on_testKillAll_clicked();
    void on_selectProcessName_clicked();
    void on_selectPathToBeforeConnectScript_clicked();
    void on_selectPathToAfterConnectScript_clicked();
    void on_selectPathToAfterDisconnectScript_clicked();
    void on_clearScript_clicked();
    void on_internetKillSwitch_stateChanged(int state);
    void on_internetKillSwitchShowDialogButton_clicked();
    void on_seamlessReconnect_clicked();
    void on_dnsListWidget_clicked();
    void on_setSystemDNSButton_clicked();
    void on_cleanDNSCache_clicked();
    void on_refreshDNSCacheNow_clicked();
    void on_mtuComboBox_currentIndexChanged(int index);
    void on_mtuLineEdit_textChanged(const QString &text);
    void on_proxyAddress_textChanged(const QString &text);
    void on_proxyPort_textChanged(const QString &text);
    void on_serverSitesDedicatedIpAdd_clicked();
    void on_serverSitesDedicatedIpRemove_clicked();
    void on_serverSitesDedicatedIpList_itemSelectionChanged();
    void on_tabWidget_currentChanged(int index);
    void on_showLogButton_clicked();
    void on_logFolderSizeRefreshButton_clicked();
    void on_cleanLogFolderButton_clicked();

private:
    // The system layer's desktop role; null without a layer.
    Desktop *desktop() const;
    void showStoredTab(const Settings &settings);

    void warningKillAllMissing();
    // Each question's answer acts on the form; `then` runs after it.
    void warningAutoStartWithAskDNSRecovery(const std::function<void()> &then);
    void warningLogFile(const std::function<void()> &then);
    // Opens a box over the form; `answered` (none: nothing) has its button.
    void showBox(const QString &text, QMessageBox::StandardButtons buttons, int icon,
                 const QString &informativeText = QString(), const std::function<void(int)> &answered = {});
    // Opens a dialog of the form's, made for the call; `accepted` runs when it is accepted.
    template<class Dialog>
    void openDialog(Dialog *dialog, const std::function<void(Dialog &)> &accepted);

    void addProcessName(const QString &name);
    void selectPathToScript(const QString &title, QLineEdit *target);
    bool isProxyAddressAcceptable() const;
    // Why a value is refused, for the line under its field; empty when it is not.
    QString mtuRefusal() const;
    QString proxyAddressRefusal() const;
    QString proxyPortRefusal() const;
    QString processNameRefusal(const QString &typed) const;
    // Shows why Add refuses the typed name, and allows it only when nothing does.
    void checkProcessName();
    // Shows every refusal and allows the save only when there is none.
    void checkInputs();
    void updateDnsButtons();

    QScopedPointer<Ui_SettingsWidget> m_ui;
    VpnBackend *m_vpnBackend = nullptr;
    OsAbstraction *m_osAbstraction = nullptr;
    bool m_globalRouteAlreadyActive = false;
    bool m_connectionActive = false;

    // One per tab, each over the form; made after it and gone before it.
    GeneralSettingsTab m_generalTab;
    AppKillSettingsTab m_appKillTab;
    ScriptsSettingsTab m_scriptsTab;
    NetworkSettingsTab m_networkTab;
    ProxySettingsTab m_proxyTab;
    ServersSettingsTab m_serversTab;
    DebugSettingsTab m_debugTab;
    // The DNS cache's refresh while it runs, with the host routes to the
    // name servers it needs.
    QPointer<GuiLocalDnsJsonRefresher> m_dnsRefresher;
};

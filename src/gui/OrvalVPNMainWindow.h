#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/VpnFrontend.h"
#include "gui/EventMessageCloserImpl.h"
#include "gui/MessageBoxFactory.h"

#include <QMainWindow>
#include <QPointer>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class BackendStateTracker;
class ConnectionParameters;
class ConnectionSessionModel;
class ConnectionStatus;
class LifeCycleClient;
class OsAbstraction;
class QLabel;
class QMessageBox;
class QNetworkAccessManager;
class ServerSiteModel;
class Settings;
class UserStatistics;
class VpnBackend;

namespace Ui {
class OrvalVPNMainWindow;
}

// The user's window on a connection: the world map with, over it, the connect
// panel, the server list and the loading, status and login pages; the menus,
// the update banner and the status-bar state. It is one of the backend's
// frontends and sends every user command to the backend. It shows the sites
// and the chosen site of the run's model and hands the user's picks to it;
// its map and status page show the running connection from the session and
// follow its changes. The window hands them the starts and states it hears
// as well: the dispatcher replays those to a window attached later, which
// the session took before the window was there. While an end holds the
// traffic (the session's phase) the status bar says so and why, and the
// status page shows it with its Disconnect; the window presents the held
// end's notice the session holds, once the window is up, naming the ways out
// the user can reach. While the engine connects again, the status bar says
// since when and why beside its state.
class OrvalVPNMainWindow : public QMainWindow, public VpnFrontend, public EventMessageCloserImpl
{
    Q_OBJECT

public:
    // The models outlive the window.
    OrvalVPNMainWindow(OsAbstraction &osAbstraction, BackendStateTracker &backendStateTracker,
                       QNetworkAccessManager *networkManager, UserStatistics &userStatistics, VpnBackend &backend,
                       ServerSiteModel &serverSites, const ConnectionSessionModel &session,
                       LifeCycleClient &lifeCycleClient, QWidget *parent = nullptr);
    ~OrvalVPNMainWindow() override;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onVpnStartupResult(const VpnStartupResult &result) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onConnectionPhase(const ConnectionPhase &phase) override;
    void onReceiveErrorMessage(const ErrorMessage &message) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void vpnTerminated(VpnTerminationReport report) override;
    void onEventClosed(quint64 eventId) override;
    void vpnPasswordRequest(const PasswordRequestMessage &request) override;
    void onUpdateByteCount(ByteCount byteCount) override;
    void onConnected() override;
    void onNewConfigWasDownloaded() override;
    void showFrontend() override;
    void hideFrontend() override;
    void toggleVisibility() override;

    bool containsMainWindow() const { return true; }
    bool isDaemon() const { return false; }

    static const QString ERROR_TITLE;
    static const QString FATAL_ERROR_TITLE;
    static const QString CIPHER_NONE_WARNING;
    static const QString CIPHER_NONE_CHECK_BOX;

signals:
    void exitApplication(QWidget *window);
    void detachFrontend(VpnFrontend *frontend);
    // The preferences dialog, of the menu or of the connect panel, changed
    // the stored preferences; the run mode answers with onSettingsSaved.
    void settingsSaved();

public slots:
    void onStartOpenVpn(QSharedPointer<ConnectionParameters> parameters);
    void startVPN(Settings &settings, QSharedPointer<ConnectionParameters> parameters);
    void onUpdateAvailable(QString version, QUrl downloadUrl, QUrl changelogUrl);
    // The user picked the site on the map or in the list: the model stores and shows it.
    void onServerSiteSelected(HalvorixServerSite site);
    void showConnectPage();
    void showServerListPage(HalvorixServerSite site);
    void showPreferences();
    // Shows again what the stored preferences say (the sites, dedicated ones
    // included, came from the model's reload): the chosen site, the panel's
    // choice and the menu.
    void onSettingsSaved();
    // The application quits once the connection has ended and the system is
    // restored: the status bar says so meanwhile (the run mode calls it).
    void onQuitting();
    void onAutoConnectOnStartUp();
    void onIksEnableInterfaces();
    void updateState();
    void emitExitApplication();
    void showAbout();
    // The map centres on the session's own location, where its curves start.
    void showOwnLocation();
    void sendAbortToBackend();
    void sendSkipToBackend();
    void sendStopVPNToBackend();
    void sendUsernamePasswordToBackend(QString username, QString password);
    void requestToRefreshPublicIp();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Status-bar texts of the window's own.
    static QString terminatedText();
    static QString credentialsRequiredText();
    void showLoadingPage();
    void showStatusPage();
    void showLoginPage();
    void showConnectionPage(QWidget &page);
    // The connect panel shows the site a start connects to.
    void showSiteOfStart(const VpnStartupProgress &progress);
    // Opens the notice's box, and tells the backend once it is answered; the
    // box goes with the window.
    QMessageBox *showErrorMessage(const ErrorMessage &message, const QString &title,
                                  MessageBoxFactory::Modality modality);
    // A start connecting with no cipher first warns, unless the user said never again.
    bool cipherWarningDue(const Settings &settings) const;
    void enableKillSwitchInterfaces(Settings &settings);
    // The construction's steps, in this order.
    // The window's size, combo popups, style and status bar.
    void setUpFrame();
    // The map, the pages and the panels as they are before any connection.
    void setUpPages();
    void connectWidgets(LifeCycleClient &lifeCycleClient);
    // The connect panel, the server list and the status page get the models and services.
    void handPanelsTheirServices();
    // Hidden until the update check finds a newer version; the check starts.
    void setUpUpdateBanner(LifeCycleClient &lifeCycleClient);
    // The own location, the phase and a held end's notice, now and as they change.
    void followSession();
    // A connection starts or runs: one of the connection pages is up.
    bool connectionUnderWay() const;
    // The session's phase: whether, and why, an end holds the traffic.
    void showPhase();
    void onHoldReleased(quint64 noticeId);
    // The session's held notice, while it holds one, with the ways out the
    // user can reach.
    void presentHeldNotice();
    // For a window made during the hold.
    void presentHeldNoticeOnceShown();
    void showHeldWayOut();
    void raiseHeldNotice();

    OsAbstraction &m_osAbstraction;
    BackendStateTracker &m_backendStateTracker;
    QScopedPointer<Ui::OrvalVPNMainWindow> m_ui;
    ServerSiteModel &m_serverSites;
    const ConnectionSessionModel &m_session;
    QNetworkAccessManager *m_networkManager;
    ConnectionStatus *m_connectionStatus;
    // At the left of the status bar while an end holds the traffic, or the
    // engine connects again.
    QLabel *m_phaseLine;
    // Where the keyboard focus was in the connect panel when a connection page hid it.
    QPointer<QWidget> m_panelFocus;
    UserStatistics &m_userStatistics;
    VpnBackend &m_backend;
    // The application quits: the status bar says so until the window goes.
    bool m_quitting = false;
    // The held end's notice while it is up, a child of the window; its event
    // id in the property EVENT_ID.
    QPointer<QMessageBox> m_heldBox;
    static const char *const EVENT_ID;
};

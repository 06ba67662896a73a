#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/NullVpnFrontend.h"

#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class BackendStateTracker;
class ConnectionSessionModel;
class DetachedNotice;
class QAction;
class QEventLoop;
class QMenu;
class ServerSiteModel;
class TunTapDriver;
class UserStatistics;
class VpnBackend;

// The system-tray frontend: shows the connection as the tray icon's look,
// tool tip and notifications, and offers a context menu to show the main
// window, pick a server site, connect to the default site, disconnect and
// quit. It sits beside the main window on the backend's dispatcher; the
// "Server" menu lists the model's sites, and a site started from it becomes
// the model's chosen site. It shows each state as the session takes it, and
// as the dispatcher tells it, which is how a tray attached during a
// connection shows it: showing a state twice shows it once.
//
// While an end holds the traffic (the session's phase), the look, the tool
// tip and an entry on top of the menu say so and why, and the menu offers
// the way out: Disconnect and Connect, and the entry itself brings the
// notice forward. With no main window attached the tray presents that notice
// itself, in a box of its own; answering it gives the traffic back.
class TrayIcon : public QObject, public NullVpnFrontend
{
    Q_OBJECT

public:
    static const QString DISCONNECTED_IMAGE;
    static const QString CONNECTING_IMAGE;
    static const QString CONNECTED_IMAGE;
    static const QString HELD_IMAGE;
    // How long Quit waits for a stopped connection to report its end.
    static const int DEFAULT_STOP_WAIT_MS = 30000;
    static const int NOTIFICATION_MS = 10000;

    // The model outlives the tray.
    TrayIcon(VpnBackend &backend, TunTapDriver &tunTapDriver, BackendStateTracker &stateTracker,
             UserStatistics &statistics, ServerSiteModel &serverSites, const ConnectionSessionModel &session);
    ~TrayIcon() override;

    // True when site a goes before site b in the "Server" menu.
    static bool cmpServerSites(const HalvorixServerSite &a, const HalvorixServerSite &b);

    // Adds "New MainWindow" to the menu, for a multi-window mode.
    void setMultiWindows();
    // Stops a running connection and waits (bounded) for its end.
    void terminateVPN();
    // The bound of the wait for a stopped connection's end; tests shorten it.
    void setStopWaitMs(int milliseconds) { m_stopWaitMs = milliseconds; }
    // Quit then only asks and emits exitApplication: whoever hears it stops
    // the connection and waits for its end (the GUI run does, in its own
    // event loop, where a start-up's result can arrive).
    void leaveStopToApplication() { m_stopsOnQuit = false; }

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onVpnStartupResult(const VpnStartupResult &result) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onReceiveErrorMessage(const ErrorMessage &message) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void vpnTerminated(VpnTerminationReport report) override;
    void onEventClosed(quint64 eventId) override;
    void vpnPasswordRequest(const PasswordRequestMessage &request) override;
    void onUpdateByteCount(ByteCount byteCount) override;
    void onConnected() override;
    void onNewConfigWasDownloaded() override;

signals:
    void exitApplication();
    void createNewMainWindow();
    void showMainWindow();
    void toggleMainWindowVisibility();

public slots:
    // A main window is attached and presents the backend's notices; without
    // one the tray presents the held end's notice. None by default.
    void setWindowPresentsNotices(bool windowPresents);
    void displayNotifications(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                              int msecs = NOTIFICATION_MS);
    void notifyUserForCredentials();
    // The server's own words when it gave a reason for the refusal.
    void notifyUserLoginFailed(const QString &serverText = QString());
    void onDisconnected();
    // The entries of the "Server" menu; the model's sites after each of its readings.
    void setServerSites(QList<HalvorixServerSite> serverSites);
    void onChangeServer(QAction *action);
    void connectToDefault();
    // Starts the model's last site of that identifier and makes it the chosen one.
    void startVPN(const QString &serverSiteId);
    void onConnecting();
    void onIconActivated(QSystemTrayIcon::ActivationReason reason);
    void updateTooltip();
    void onQuitApplication();
    void sendStopVPNToBackend();

protected:
    // The preferences want notifications and a system tray can show them.
    virtual bool notificationsWanted() const;
    // Shows a balloon on the tray icon; tests override it to see notifications.
    virtual void showTrayMessage(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                                 int msecs);
    // Takes the shown balloon down, where the desktop lets it be.
    virtual void withdrawTrayMessage();

private:
    static QString displayName();
    // The look, the tool tip and the notification of the state, of the session's connection.
    void showState(const VpnConnectionState &state);
    // The disconnected look and tool tip.
    void showDisconnectedLook();
    // The session's phase: a held end, or since when and why the engine
    // connects again.
    void showPhase();
    // What a held end shows, while the session's phase is held.
    void showHeld();
    // The hold is over: the disconnected look, without its notification.
    void showReleased(quint64 noticeId);
    // The session's held notice, unless a main window presents it.
    void presentHeldNotice();
    // The held notice in front: the tray's box, else the window that shows it.
    void bringHeldNoticeForward();
    QString heldToolTip() const;
    // Every tool tip of the tray, bounded as the window's are.
    void setToolTip(const QString &text);
    void setLook(const QString &image, bool connectable, bool disconnectable);
    // Aborts a start-up still in its pipeline, else stops the connection.
    void endRunOrStart();
    // endRunOrStart, then waits in an event loop without user input until
    // the end is reported or the bound passes.
    void stopAndWait();
    // Quit asked and, if need be, confirmed.
    void quitApplication();
    // A stopped or aborted run reported its end: ends a waiting stopAndWait.
    void runEnded();
    QString shownCity() const;

    VpnBackend &m_backend;
    TunTapDriver &m_tunTapDriver;
    BackendStateTracker &m_stateTracker;
    UserStatistics &m_statistics;
    ServerSiteModel &m_serverSites;
    // The connection the state lines tell of; its states.
    const ConnectionSessionModel &m_session;
    // Menus are widgets and cannot have this object as their Qt parent: each
    // is owned here alone. Actions have this object as their Qt parent.
    QSystemTrayIcon *m_trayIcon;
    std::unique_ptr<QMenu> m_trayIconMenu;
    std::unique_ptr<QMenu> m_serverMenu;
    QAction *m_showHideAction;
    QAction *m_connectAction;
    QAction *m_disconnectAction;
    QAction *m_quitAction;
    QMultiHash<QString, QSharedPointer<QAction>> m_serverActions;
    QList<QSharedPointer<QMenu>> m_serverSubMenus;
    QAction *m_newMainWindowAction;
    // On top of the menu while the traffic is held.
    QAction *m_heldAction;
    DetachedNotice *m_notice;
    bool m_windowPresentsNotices = false;
    QString m_stateText;
    // Why the engine tries again (since when, once its life knows), while it does.
    QString m_failureText;
    QString m_sentText;
    QString m_receivedText;
    QString m_localIp;
    QString m_remoteIp;
    QString m_lastNotification;

    int m_stopWaitMs = DEFAULT_STOP_WAIT_MS;
    bool m_stopsOnQuit = true;
    QEventLoop *m_stopWait = nullptr;
    bool m_endReported = false;
    // Between a start's initial progress and its result.
    bool m_startUpRunning = false;
};

#pragma once

#include "core/NullVpnFrontend.h"
#include "gui/TrayLook.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class ConnectionSessionModel;
class HalvorixServerSite;
class QAction;
class QMenu;
class ServerSiteModel;
class TrayNotifications;
class TrayServerMenu;
class TunTapDriver;
class UserStatistics;
class VpnBackend;

// The system-tray frontend, a façade over its roles: the look and tool tip
// (TrayLook), the "Server" menu and the starts made from the tray
// (TrayServerMenu), and the balloons, the held entry and the tray's own
// notice box (TrayNotifications). Its context menu shows and hides the main
// window, picks a server site, connects to the default site, disconnects
// and quits.
//
// Everything it shows of the connection it reads from the session model,
// and hears of each change from it alone, once: a tray made during a
// connection or a held end shows it at once. The backend reaches it only
// for what the session does not hold: a request for the credentials, the
// notice of an end that holds nothing, and a notice answered elsewhere.
class TrayIcon : public QObject, public NullVpnFrontend
{
    Q_OBJECT

public:
    // How long Quit waits for a stopped connection to report its end.
    static const int DEFAULT_STOP_WAIT_MS = 30000;

    // The session and the rest outlive the tray.
    TrayIcon(VpnBackend &backend, TunTapDriver &tunTapDriver, UserStatistics &statistics, ServerSiteModel &serverSites,
             const ConnectionSessionModel &session);
    ~TrayIcon() override;

    // Adds "New MainWindow" to the menu, for a multi-window mode.
    void setMultiWindows();
    // The bound of the wait for a stopped connection's end; tests shorten it.
    void setStopWaitMs(int milliseconds) { m_stopWait.setInterval(milliseconds); }
    // Quit then only asks and emits exitApplication: whoever hears it stops
    // the connection and waits for its end (the GUI run does, in its own
    // event loop, where a start-up's result can arrive).
    void leaveStopToApplication() { m_stopsOnQuit = false; }

    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void onEventClosed(quint64 eventId) override;
    void vpnPasswordRequest(const PasswordRequestMessage &request) override;

signals:
    void exitApplication();
    void createNewMainWindow();
    void showMainWindow();
    void toggleMainWindowVisibility();

public slots:
    // A main window is attached and presents the backend's notices; without
    // one the tray presents the end's notice. None by default.
    void setWindowPresentsNotices(bool windowPresents);
    // The server's own words when it gave a reason for the refusal.
    void notifyUserLoginFailed(const QString &serverText = QString());
    // The entries of the "Server" menu; the model's sites after each of its readings.
    void setServerSites(const QList<HalvorixServerSite> &serverSites);
    void connectToDefault();
    // Starts the model's last site of that identifier and makes it the chosen one.
    void startVPN(const QString &serverSiteId);
    // Asks while a connection runs or starts (if the preferences want it);
    // then, unless left to the application, stops it and emits
    // exitApplication once its end is reported or the bound has passed,
    // from the application's own event loop: no loop of its own waits.
    void onQuitApplication();
    // Aborts a start-up still in its pipeline, else stops the connection.
    void sendStopVPNToBackend();

protected:
    // Shows that look: the icon, the tool tip and the entries it offers.
    // Once per change of the session.
    virtual void show(const TrayLook &look);
    // The preferences want notifications and a system tray can show them.
    virtual bool notificationsWanted() const;
    // Shows a balloon on the tray icon; tests override it to see notifications.
    virtual void showTrayMessage(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                                 int msecs);
    // Takes the shown balloon down, where the desktop lets it be.
    virtual void withdrawTrayMessage();

private:
    void showSession();
    void showBalloon(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs);
    // Quit asked and, if need be, confirmed: stops the run and waits for its end.
    void quitApplication();
    // The stopped run's end was reported, or the bound passed: the quit goes on.
    void stopOver();

    VpnBackend &m_backend;
    const ConnectionSessionModel &m_session;
    // The menu is a widget and cannot have this object as its Qt parent: it
    // is owned here alone. Actions and roles have this object as their Qt parent.
    QSystemTrayIcon *m_trayIcon;
    std::unique_ptr<QMenu> m_trayIconMenu;
    QAction *m_showHideAction;
    QAction *m_connectAction;
    QAction *m_disconnectAction;
    QAction *m_quitAction;
    QAction *m_newMainWindowAction;
    TrayNotifications *m_notifications;
    TrayServerMenu *m_servers;

    // The icon's image as last set.
    QString m_shownImage;
    bool m_stopsOnQuit = true;
    // Runs while a quit waits for the stopped connection's end.
    QTimer m_stopWait;
};

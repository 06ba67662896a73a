#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class ConnectionSessionModel;
class DetachedNotice;
class ErrorMessage;
class QAction;
class QMenu;

// What the tray tells beside its look: the balloons of the session's changes
// (a connection made, a connection that had worked ended, the traffic held)
// and of the user's own steps, each told once however often it is asked;
// the entry on top of the menu while an end holds the traffic, which brings
// its notice forward; and, where no main window presents the backend's
// notices, the end's notice in a box of its own, its answer announced.
class TrayNotifications : public QObject
{
    Q_OBJECT

public:
    static const int NOTIFICATION_MS = 10000;

    // The held entry goes into `menu`, above `above`; the session outlives this.
    TrayNotifications(const ConnectionSessionModel &session, QMenu &menu, QAction &above, QObject *parent = nullptr);

    // A balloon, unless it repeats the last one.
    void notify(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                int msecs = NOTIFICATION_MS);
    void credentialsWanted();
    // The server's own words when it gave a reason for the refusal.
    void loginFailed(const QString &serverText = QString());
    // A main window is attached and presents the backend's notices; without
    // one the tray presents an end's notice. None by default.
    void setWindowPresentsNotices(bool windowPresents);
    // The notice of an end that holds nothing, where no window shows it.
    void presentEndNotice(const ErrorMessage &message);
    // The notice of that event was answered elsewhere.
    void withdrawNotice(quint64 eventId);

signals:
    // Shown on the tray icon (already bounded).
    void balloon(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs);
    // The shown balloon is over.
    void balloonOver();
    // The user answered the tray's box of that event.
    void answered(quint64 eventId);
    // The held entry was chosen while no box of the tray shows the notice.
    void heldNoticeWanted();

private:
    void showState();
    void showRunEnded();
    void showHeld();
    void showReleased(quint64 noticeId);
    void presentHeldNotice();
    void bringHeldNoticeForward();

    const ConnectionSessionModel &m_session;
    QMenu &m_menu;
    QAction &m_above;
    // On top of the menu while the traffic is held.
    QAction *m_heldEntry;
    DetachedNotice *m_notice;
    bool m_windowPresentsNotices = false;
    QString m_lastNotification;
};

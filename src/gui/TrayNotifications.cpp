/*
 * Turns the session's signals into tray balloons, a held-end entry in the tray menu, and a
 * detached notice box. The constructor wires five session signals to private handlers, then runs
 * `showHeld` once for a session that is already held. Every balloon goes through `notify`, which
 * drops an exact repeat of the previous one by remembering its title and message. The flag
 * `m_windowPresentsNotices` decides whether end notices go into this object's own box or are left
 * to a main window; flipping it moves the held notice between the two.
 */
#include "gui/TrayNotifications.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/CountryCode.h"
#include "gui/DetachedNotice.h"
#include "gui/ToolTipText.h"
#include "gui/TrayLook.h"

#include <QAction>
#include <QMenu>

// The held entry and the notice box are children of this object and go with it; the menu, the
// anchor action and the session are only referenced.
TrayNotifications::TrayNotifications(const ConnectionSessionModel &session, QMenu &menu, QAction &above,
                                     QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_menu(menu)
    , m_above(above)
    , m_heldEntry(new QAction(this))
    , m_notice(new DetachedNotice(this))
{
    connect(&session, &ConnectionSessionModel::stateChanged, this, &TrayNotifications::showState);
    connect(&session, &ConnectionSessionModel::runEnded, this, &TrayNotifications::showRunEnded);
    connect(&session, &ConnectionSessionModel::phaseChanged, this, &TrayNotifications::showHeld);
    connect(&session, &ConnectionSessionModel::heldNoticeCame, this, &TrayNotifications::presentHeldNotice);
    connect(&session, &ConnectionSessionModel::holdReleased, this, &TrayNotifications::showReleased);
    connect(m_heldEntry, &QAction::triggered, this, &TrayNotifications::bringHeldNoticeForward);
    // The box's answer is forwarded unchanged as this object's own answered signal.
    connect(m_notice, &DetachedNotice::answered, this, &TrayNotifications::answered);
    // Made during a held end (the preferences turned the tray on).
    showHeld();
}

void TrayNotifications::notify(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    // Only the immediately preceding balloon is compared, on the unbounded message: A, then A is
    // shown once, but A, B, A shows all three.
    const QString key = QStringLiteral("Title: ") + title + QStringLiteral(" - Message: ") + msg;
    if (key == m_lastNotification)
        return;
    m_lastNotification = key;
    emit balloon(title, ToolTipText::bounded(msg), icon, msecs);
}

void TrayNotifications::credentialsWanted()
{
    notify(tr("Login Required!"),
           tr("Please enter your credentials to log into %1 service.").arg(TrayLook::displayName()),
           QSystemTrayIcon::Information);
}

void TrayNotifications::loginFailed(const QString &serverText)
{
    // An empty server reply falls back to the generic wrong-credentials text.
    notify(tr("Login Failed!"), serverText.isEmpty() ? tr("Wrong username or password.") : serverText,
           QSystemTrayIcon::Information);
}

void TrayNotifications::setWindowPresentsNotices(bool windowPresents)
{
    m_windowPresentsNotices = windowPresents;
    // A window takes the held end's notice over (it reads it from the
    // session); another notice stays here, where it was shown.
    const std::optional<ErrorMessage> held = m_session.heldNotice();
    // Turning the window on withdraws the held end's box; turning it off presents the held notice
    // again, because `presentHeldNotice` now sees the flag cleared. Boxes for other ends stay as
    // they are either way.
    if (windowPresents && held)
        m_notice->withdraw(held->getId());
    else if (!windowPresents)
        presentHeldNotice();
}

void TrayNotifications::presentEndNotice(const ErrorMessage &message)
{
    // With a window attached this does nothing; the window shows the notice itself.
    if (!m_windowPresentsNotices)
        m_notice->present(message);
}

void TrayNotifications::withdrawNotice(quint64 eventId)
{
    m_notice->withdraw(eventId);
}

void TrayNotifications::showState()
{
    const VpnConnectionState &state = m_session.state();
    // Only a change the state itself reports, and only once connected; a repeated identical
    // balloon is also dropped by `notify`.
    if (!state.isStateChanged() || !m_session.isConnected())
        return;
    const HalvorixServerSite &site = m_session.site();
    notify(tr("Connection established!"),
           tr("Connected to  %1 - %2\nLocal IP: %3\nRemote IP: %4")
               .arg(TrayLook::shownCity(site), CountryCode::findByIsoCode(site.getCountryCode()).getName(),
                    state.getLocalIp(), state.getRemoteIp()),
           QSystemTrayIcon::Information);
}

void TrayNotifications::showRunEnded()
{
    // A start that never connected is told by its own notice ("Could not
    // connect: ..."), or needs none (the user's Cancel): nothing was disconnected.
    if (m_session.phase().hasConnected())
        notify(tr("Disconnected!"), tr("Disconnected from %1 service!").arg(TrayLook::displayName()),
               QSystemTrayIcon::Information);
}

void TrayNotifications::showHeld()
{
    const ConnectionPhase &phase = m_session.phase();
    // Runs on every phase change and from the constructor; phases that do not hold the traffic
    // leave the menu and balloons alone.
    if (!phase.isHeld())
        return;
    m_heldEntry->setText(ToolTipText::oneLine(phase.heldLine()));
    // While held, a later phase change only updates the entry's text; the contains check keeps it
    // from being inserted twice.
    if (!m_menu.actions().contains(m_heldEntry))
        m_menu.insertAction(&m_above, m_heldEntry);
    // Shown again only if the headline or the way out has changed since the last balloon.
    notify(tr("Traffic held!"), phase.endHeadline() + QLatin1Char('\n') + m_session.heldWayOut(),
           QSystemTrayIcon::Warning);
}

void TrayNotifications::showReleased(quint64 noticeId)
{
    // Withdraws the box, ends the balloon, then takes the entry out of the menu.
    m_notice->withdraw(noticeId);
    // Its balloon says what is over now.
    emit balloonOver();
    m_menu.removeAction(m_heldEntry);
}

void TrayNotifications::presentHeldNotice()
{
    const std::optional<ErrorMessage> notice = m_session.heldNotice();
    // Needs both a held notice in the session and no window to present it.
    if (notice && !m_windowPresentsNotices)
        m_notice->present(*notice);
}

void TrayNotifications::bringHeldNoticeForward()
{
    // When no box of this object shows the notice, whoever listens to heldNoticeWanted must show
    // it.
    if (!m_notice->bringForward())
        emit heldNoticeWanted();
}

/*
 * Carries out the tray façade. The constructor builds the context menu, wires each action to its
 * role, and connects showSession to every session change so that the icon, tool tip and enabled
 * entries are recomputed through TrayLook. Backend callbacks go to TrayNotifications, and server
 * entries go to TrayServerMenu. A quit runs in steps: onQuitApplication asks when needed,
 * quitApplication sends the stop and starts m_stopWait, and stopOver, reached by runEnded or by
 * the timer, disconnects, stops the timer and emits exitApplication.
 */
#include "gui/TrayIcon.h"

#include "backend/VpnBackend.h"
#include "catalogue/ConnectionSessionModel.h"
#include "gui/GuiLogging.h"
#include "gui/QuitConfirmation.h"
#include "gui/TrayNotifications.h"
#include "gui/TrayServerMenu.h"
#include "prefs/Settings.h"
#include "system/TrayMessages.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

// Members are initialised in declaration order, so the menu and the show/hide action exist before
// TrayNotifications takes references to them; the menu has no Qt parent and is owned by the
// unique_ptr.
TrayIcon::TrayIcon(VpnBackend &backend, TunTapDriver &tunTapDriver, UserStatistics &statistics,
                   ServerSiteModel &serverSites, const ConnectionSessionModel &session)
    : QObject(nullptr)
    , m_backend(backend)
    , m_session(session)
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_trayIconMenu(new QMenu)
    , m_showHideAction(new QAction(tr("Show/Hide"), this))
    , m_connectAction(new QAction(tr("Connect"), this))
    , m_disconnectAction(new QAction(tr("Disconnect"), this))
    , m_quitAction(new QAction(tr("Quit"), this))
    , m_newMainWindowAction(new QAction(tr("New MainWindow"), this))
    , m_notifications(new TrayNotifications(session, *m_trayIconMenu, *m_showHideAction, this))
    , m_servers(new TrayServerMenu(backend, tunTapDriver, statistics, serverSites, *m_notifications, this))
{
    m_trayIconMenu->setObjectName(QStringLiteral("trayIconMenu"));
    m_trayIconMenu->addAction(m_showHideAction);
    m_trayIconMenu->addMenu(&m_servers->menu());
    m_trayIconMenu->addAction(m_connectAction);
    m_trayIconMenu->addAction(m_disconnectAction);
    m_trayIconMenu->addAction(m_quitAction);
    // The tray icon gets the raw menu pointer; ownership stays with m_trayIconMenu.
    m_trayIcon->setContextMenu(m_trayIconMenu.get());

    // Single-shot, so the bound fires at most once per quit; stopOver stops it when the end
    // arrives first.
    m_stopWait.setSingleShot(true);
    // The connection gets all of the wait: a coarse timer may end it 5 % early.
    m_stopWait.setTimerType(Qt::PreciseTimer);
    m_stopWait.setInterval(DEFAULT_STOP_WAIT_MS);
    connect(&m_stopWait, &QTimer::timeout, this, [this] {
        // Crash recovery restores what the run left on the next start.
        qCWarning(lcGui) << "TrayIcon - the connection did not report its end within" << m_stopWait.interval()
                         << "ms; going on";
        stopOver();
    });

    connect(m_showHideAction, &QAction::triggered, this, &TrayIcon::toggleMainWindowVisibility);
    // Connect goes straight to the server menu's default start; Disconnect reuses the
    // abort-or-stop choice.
    connect(m_connectAction, &QAction::triggered, m_servers, &TrayServerMenu::connectToDefault);
    connect(m_disconnectAction, &QAction::triggered, this, &TrayIcon::sendStopVPNToBackend);
    connect(m_quitAction, &QAction::triggered, this, &TrayIcon::onQuitApplication);
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::showMainWindow);
    connect(m_notifications, &TrayNotifications::balloon, this, &TrayIcon::showBalloon);
    connect(m_notifications, &TrayNotifications::balloonOver, this, &TrayIcon::withdrawTrayMessage);
    connect(m_notifications, &TrayNotifications::heldNoticeWanted, this, &TrayIcon::showMainWindow);
    // A notice answered from the tray closes the same event in the backend, by its id.
    connect(m_notifications, &TrayNotifications::answered, this,
            [this](quint64 eventId) { m_backend.closeEvent(eventId); });
    // One look for each change of the session, whichever it is.
    for (const auto change : {&ConnectionSessionModel::stateChanged, &ConnectionSessionModel::runChanged,
                              &ConnectionSessionModel::phaseChanged, &ConnectionSessionModel::byteCountChanged,
                              &ConnectionSessionModel::wayOutChanged})
        connect(&session, change, this, &TrayIcon::showSession);

    // Called once directly, so a tray made during a connection shows the current state without
    // waiting for a change.
    showSession();
    m_trayIcon->show();
}

// The icon is a Qt child and would otherwise be deleted in the QObject destructor, which runs
// after the unique_ptr member has already destroyed the menu.
TrayIcon::~TrayIcon()
{
    // The icon goes before the menu it shows.
    delete m_trayIcon;
}

void TrayIcon::setMultiWindows()
{
    m_trayIconMenu->addAction(m_newMainWindowAction);
    // UniqueConnection keeps a repeated call from connecting createNewMainWindow twice.
    connect(m_newMainWindowAction, &QAction::triggered, this, &TrayIcon::createNewMainWindow, Qt::UniqueConnection);
}

// ---- VpnFrontend ----

void TrayIcon::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcGui).noquote() << "TrayIcon::onReceiveFatalErrorMessage - " + message.getMessage() + " , "
                                    + message.getInformativeText();
    // The held end's notice is the session's to hold: presented from there.
    if (!m_session.isHeldNotice(message.getId()))
        m_notifications->presentEndNotice(message);
}

void TrayIcon::onEventClosed(quint64 eventId)
{
    qCDebug(lcGui) << "TrayIcon::onEventClosed - id " << eventId;
    m_notifications->withdrawNotice(eventId);
}

void TrayIcon::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    qCDebug(lcGui) << "TrayIcon::vpnPasswordRequest - authRetry " << request.getPasswordFailures();
    // A non-zero failure count means a retry after a refused login, so the refusal is reported
    // instead of asking again.
    if (request.getPasswordFailures() != 0) {
        notifyUserLoginFailed(request.getServerText());
        return;
    }
    Settings settings;
    // Credentials are asked for unless the application will log in by itself with remembered ones.
    if (!(settings.autoLoginOnConnect() && settings.remembersCredentials()))
        m_notifications->credentialsWanted();
}

// ---- slots ----

void TrayIcon::setWindowPresentsNotices(bool windowPresents)
{
    m_notifications->setWindowPresentsNotices(windowPresents);
}

void TrayIcon::notifyUserLoginFailed(const QString &serverText)
{
    m_notifications->loginFailed(serverText);
}

void TrayIcon::setServerSites(const QList<HalvorixServerSite> &serverSites)
{
    m_servers->setServerSites(serverSites);
}

void TrayIcon::connectToDefault()
{
    m_servers->connectToDefault();
}

void TrayIcon::startVPN(const QString &serverSiteId)
{
    m_servers->startVPN(serverSiteId);
}

void TrayIcon::onQuitApplication()
{
    // Asked again while the last Quit waits: the wait goes on.
    if (m_stopWait.isActive())
        return;
    // With no active session there is nothing to stop, so the application exits at once without a
    // question.
    if (!m_session.isActive()) {
        emit exitApplication();
        return;
    }
    // A fresh Settings reads the warning preference at the moment of each quit.
    if (Settings().stillActiveWarningEnable())
        QuitConfirmation::ask(nullptr, this, [this] { quitApplication(); });
    else
        quitApplication();
}

void TrayIcon::quitApplication()
{
    // The run may have ended while the question was up.
    if (!m_session.isActive() || !m_stopsOnQuit) {
        emit exitApplication();
        return;
    }
    // The end is heard from the session; the bound runs out otherwise.
    connect(&m_session, &ConnectionSessionModel::runEnded, this, &TrayIcon::stopOver, Qt::UniqueConnection);
    // The timer starts before the stop is sent, so it is running whenever stopOver is reached,
    // even by an end reported at once.
    m_stopWait.start();
    sendStopVPNToBackend();
}

void TrayIcon::stopOver()
{
    // Disconnecting first keeps a later runEnded from emitting exitApplication a second time, and
    // stopping the timer keeps the bound from firing after the end arrived.
    disconnect(&m_session, &ConnectionSessionModel::runEnded, this, &TrayIcon::stopOver);
    m_stopWait.stop();
    emit exitApplication();
}

void TrayIcon::sendStopVPNToBackend()
{
    // A start-up still in its pipeline is aborted, as the window's Cancel
    // does; a started run is stopped.
    if (m_session.isStarting())
        m_backend.abort();
    else
        m_backend.stopVPN();
}

// ---- protected ----

void TrayIcon::show(const TrayLook &look)
{
    // Each traffic count brings a look: the desktop hears only of a change.
    if (look.image() != m_shownImage) {
        m_shownImage = look.image();
        m_trayIcon->setIcon(QIcon(m_shownImage));
    }
    if (look.toolTip() != m_trayIcon->toolTip())
        m_trayIcon->setToolTip(look.toolTip());
    // The three entries are set from the look on every call, whatever changed.
    m_connectAction->setEnabled(look.offersConnect());
    m_disconnectAction->setEnabled(look.offersDisconnect());
    m_servers->menu().setEnabled(look.offersStart());
}

bool TrayIcon::notificationsWanted() const
{
    // Read from a fresh Settings on every balloon, so a changed preference applies at once.
    return Settings().shouldDisplayNotifications();
}

void TrayIcon::showTrayMessage(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    m_trayIcon->showMessage(title, msg, icon, msecs);
}

void TrayIcon::withdrawTrayMessage()
{
    // Where an empty message does not withdraw a balloon, the shown one is left as it is.
    if (TrayMessages::emptyMessageWithdrawsTheShownOne())
        m_trayIcon->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
}

// ---- private ----

void TrayIcon::showSession()
{
    // The look is derived anew from the whole session on every signal, so the order of the
    // session's signals does not matter.
    show(TrayLook::of(m_session));
}

void TrayIcon::showBalloon(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    // The preference is checked at display time; TrayNotifications emits balloons whatever it
    // says.
    if (notificationsWanted())
        showTrayMessage(title, msg, icon, msecs);
}

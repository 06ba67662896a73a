#include "gui/FrontendLifecycle.h"

#include "backend/VpnBackend.h"
#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/ConnectionSessionModel.h"
#include "gui/GuiLogging.h"
#include "gui/QuitConfirmation.h"
#include "gui/TrayIcon.h"
#include "prefs/Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

} // namespace

FrontendLifecycle::FrontendLifecycle(VpnFrontendDispatcher &dispatcher, VpnBackend &backend,
                                     ConnectionSessionModel &session, TrayIconFactory makeTrayIcon,
                                     MainWindowFactory makeMainWindow)
    : m_dispatcher(dispatcher)
    , m_backend(backend)
    , m_session(session)
    , makeTrayIcon(std::move(makeTrayIcon))
    , makeMainWindow(std::move(makeMainWindow))
    , m_exitRequest(&QCoreApplication::exit)
    , m_systemTrayShown(&QSystemTrayIcon::isSystemTrayAvailable)
{
    m_quitBound.setSingleShot(true);
    // The connection gets all of the bound: a coarse timer may end it 5 % early.
    m_quitBound.setTimerType(Qt::PreciseTimer);
    m_quitBound.setInterval(DEFAULT_QUIT_BOUND_MS);
    connect(&m_quitBound, &QTimer::timeout, this, [this] {
        qCWarning(lcGui) << "FrontendLifecycle - the connection did not report its end within" << m_quitBound.interval()
                         << "ms; quitting anyway";
        finish();
    });
    // A desktop's system tray may come up after the start: decided again as
    // an end holds, before the views (made later) hear of it.
    connect(&session, &ConnectionSessionModel::phaseChanged, this, [this] {
        if (m_session.phase().isHeld())
            tellWayOut(m_dispatcher.containsFrontendOfType<TrayIcon>());
    });
    // Queued: the backend goes on with the end once its frontends have heard
    // it (the connection's protective routes go then), and the windows stay
    // until it is done.
    connect(
        &session, &ConnectionSessionModel::runEnded, this,
        [this] {
            if (m_state == State::Quitting)
                finish();
        },
        Qt::QueuedConnection);
}

void FrontendLifecycle::createStartupFrontends(bool trayIconEnabled, bool startMinimized)
{
    if (trayIconEnabled)
        createNewTrayIcon();
    // Minimised to nothing, the user could never reach the application.
    if (!startMinimized || !m_dispatcher.containsFrontendOfType<TrayIcon>())
        createNewMainWindow();
}

void FrontendLifecycle::createNewTrayIcon()
{
    if (m_dispatcher.containsFrontendOfType<TrayIcon>())
        return;
    // Before the tray is made: it tells a held end the way out too.
    tellWayOut(true);
    const QSharedPointer<TrayIcon> tray = makeTrayIcon();
    // The tray's own wait would be a loop nested above a start-up's pauses.
    tray->leaveStopToApplication();
    connect(tray.data(), &TrayIcon::exitApplication, this, &FrontendLifecycle::onExitApplication);
    connect(tray.data(), &TrayIcon::createNewMainWindow, this, &FrontendLifecycle::createNewMainWindow);
    connect(tray.data(), &TrayIcon::showMainWindow, this, &FrontendLifecycle::showMainWindow);
    connect(tray.data(), &TrayIcon::toggleMainWindowVisibility, this, &FrontendLifecycle::toggleMainWindowVisibility);
    // Before it hears of a held end's notice.
    tray->setWindowPresentsNotices(!m_windows.isEmpty());
    connect(this, &FrontendLifecycle::mainWindowAttached, tray.data(), &TrayIcon::setWindowPresentsNotices);
    m_dispatcher.add(tray);
}

void FrontendLifecycle::createNewMainWindow()
{
    // It would never hear that the run ends, and take no input until it has.
    if (isQuitting()) {
        qCInfo(lcGui) << "FrontendLifecycle - no new window while the run ends";
        return;
    }
    const QSharedPointer<VpnFrontend> window = makeMainWindow(*this);
    m_windows.append(window.data());
    // The tray's box of a held notice goes: the window presents it now.
    emit mainWindowAttached(true);
    m_dispatcher.add(window);
}

void FrontendLifecycle::onAskAndExitApplication(QWidget *parent)
{
    if (m_state != State::Running)
        return;
    const auto asking = std::find_if(m_windows.cbegin(), m_windows.cend(), [parent](VpnFrontend *window) {
        return dynamic_cast<QWidget *>(window) == parent;
    });
    VpnFrontend *const askingWindow = asking == m_windows.cend() ? nullptr : *asking;
    const bool otherWindowStays = std::any_of(m_windows.cbegin(), m_windows.cend(), [&](VpnFrontend *window) {
        return window != askingWindow && !m_pendingDetaches.contains(window);
    });
    // Another window goes on; the asking one's own detach takes effect.
    if (otherWindowStays)
        return;
    m_pendingDetaches.removeAll(askingWindow);
    // The window stays until the connection has ended and the system is put
    // back, and goes with the process: hidden at once, it left a process
    // running on for a second or two that a new start would find.
    if (!m_session.isActive() || !Settings().stillActiveWarningEnable()) {
        quit();
        return;
    }
    // Over its window: a window that goes meanwhile takes the question with it.
    QuitConfirmation::ask(parent, this, [this] {
        if (m_state == State::Running)
            quit();
    });
}

void FrontendLifecycle::onExitApplication()
{
    if (m_state == State::Running)
        quit();
}

void FrontendLifecycle::showMainWindow()
{
    if (m_windows.isEmpty())
        createNewMainWindow();
    else
        m_dispatcher.showFrontend();
}

void FrontendLifecycle::toggleMainWindowVisibility()
{
    if (m_windows.isEmpty())
        createNewMainWindow();
    else
        m_dispatcher.toggleVisibility();
}

void FrontendLifecycle::detachFrontend(VpnFrontend *frontend)
{
    if (m_pendingDetaches.contains(frontend))
        return;
    if (m_pendingDetaches.isEmpty())
        QTimer::singleShot(0, this, &FrontendLifecycle::applyPendingDetaches);
    m_pendingDetaches.append(frontend);
}

void FrontendLifecycle::detachTrayIcon()
{
    m_dispatcher.detachAllFrontendsOfType<TrayIcon>();
    tellWayOut(false);
    quitWhenNoFrontendIsVisible();
}

void FrontendLifecycle::tellWayOut(bool trayAttached)
{
    // A window's notice leaves its window usable, but a held window shows
    // its status page, whose way out is Disconnect: connecting again takes
    // the tray's menu.
    m_session.setWayOut(trayAttached && m_systemTrayShown() ? ConnectionPhase::WayOut::AnswerDisconnectOrConnect
                                                            : ConnectionPhase::WayOut::AnswerOnly);
}

void FrontendLifecycle::onSettingsSaved()
{
    if (Settings().trayIconEnabled())
        createNewTrayIcon();
    else
        detachTrayIcon();
    const QList<VpnFrontend *> windows = m_windows;
    // By name: the window's type is known only to its factory.
    for (VpnFrontend *window : windows)
        QMetaObject::invokeMethod(dynamic_cast<QObject *>(window), "onSettingsSaved");
}

bool FrontendLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    // Nothing the user does may start anything while the run ends.
    if (m_state != State::Running && isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

void FrontendLifecycle::applyPendingDetaches()
{
    const QList<VpnFrontend *> detaching = m_pendingDetaches;
    m_pendingDetaches.clear();
    // A quit in progress drops every frontend once the run has ended.
    if (m_state != State::Running)
        return;
    for (VpnFrontend *frontend : detaching) {
        m_windows.removeAll(frontend);
        m_dispatcher.remove(frontend);
    }
    emit mainWindowAttached(!m_windows.isEmpty());
    quitWhenNoFrontendIsVisible();
}

void FrontendLifecycle::quitWhenNoFrontendIsVisible()
{
    // Frontends without a face (the log-only one, a test's observer) keep nothing running.
    if (m_state == State::Running && m_windows.isEmpty() && !m_dispatcher.containsFrontendOfType<TrayIcon>())
        quit();
}

void FrontendLifecycle::quit()
{
    m_state = State::Quitting;
    if (!m_session.isActive()) {
        finish();
        return;
    }
    qApp->installEventFilter(this);
    m_quitBound.start();
    // The windows stay until the end, and say what they wait for. By name:
    // the window's type is known only to its factory.
    for (VpnFrontend *window : qAsConst(m_windows))
        QMetaObject::invokeMethod(dynamic_cast<QObject *>(window), "onQuitting");
    if (m_session.isStarting())
        m_backend.abort();
    else
        m_backend.stopVPN();
}

void FrontendLifecycle::finish()
{
    m_state = State::Finished;
    m_quitBound.stop();
    QList<QPointer<QWidget>> windows;
    for (VpnFrontend *window : qAsConst(m_windows))
        windows.append(dynamic_cast<QWidget *>(window));
    m_pendingDetaches.clear();
    m_windows.clear();
    // Dropped windows go when the loop next deletes what was dropped: they
    // stay on the screen, hearing nothing, while the final steps run.
    m_dispatcher.removeAll();
    if (m_finalSteps)
        m_finalSteps();
    for (const QPointer<QWidget> &window : qAsConst(windows)) {
        if (window)
            window->hide();
    }
    qApp->removeEventFilter(this);
    m_exitRequest(0);
}

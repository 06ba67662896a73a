#include "gui/TrayIcon.h"

#include "backend/BackendStateTracker.h"
#include "backend/OpenConnectConnectionParameters.h"
#include "backend/VpnBackend.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/CountryCode.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/TunnelType.h"
#include "gui/DetachedNotice.h"
#include "gui/GuiLogging.h"
#include "gui/GuiVpnStartup.h"
#include "gui/QuitConfirmation.h"
#include "gui/ToolTipText.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "system/TrayMessages.h"
#include "system/TunTapDriver.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <algorithm>

const QString TrayIcon::DISCONNECTED_IMAGE = QStringLiteral(":/images/trayicon-disconnected.png");
const QString TrayIcon::CONNECTING_IMAGE = QStringLiteral(":/images/trayicon-connecting.png");
const QString TrayIcon::CONNECTED_IMAGE = QStringLiteral(":/images/trayicon.png");
const QString TrayIcon::HELD_IMAGE = QStringLiteral(":/images/trayicon-held.png");

namespace {

const QString CONNECTED_STATE = QStringLiteral("CONNECTED");

// Site actions and country submenus may be replaced while one of their
// menus is still delivering a signal: they go when control is back in the
// event loop.
void deleteWhenIdle(QObject *object)
{
    object->deleteLater();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

TrayIcon::TrayIcon(VpnBackend &backend, TunTapDriver &tunTapDriver, BackendStateTracker &stateTracker,
                   UserStatistics &statistics, ServerSiteModel &serverSites, const ConnectionSessionModel &session)
    : QObject(nullptr)
    , m_backend(backend)
    , m_tunTapDriver(tunTapDriver)
    , m_stateTracker(stateTracker)
    , m_statistics(statistics)
    , m_serverSites(serverSites)
    , m_session(session)
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_trayIconMenu(new QMenu)
    , m_serverMenu(new QMenu(tr("Server")))
    , m_showHideAction(new QAction(tr("Show/Hide"), this))
    , m_connectAction(new QAction(tr("Connect"), this))
    , m_disconnectAction(new QAction(tr("Disconnect"), this))
    , m_quitAction(new QAction(tr("Quit"), this))
    , m_newMainWindowAction(new QAction(tr("New MainWindow"), this))
    , m_heldAction(new QAction(this))
    , m_notice(new DetachedNotice(this))
{
    m_trayIconMenu->setObjectName(QStringLiteral("trayIconMenu"));
    m_trayIcon->setIcon(QIcon(DISCONNECTED_IMAGE));
    setToolTip(displayName());
    m_connectAction->setEnabled(Settings().hasDefaultServerSite());
    m_disconnectAction->setEnabled(false);

    m_trayIconMenu->addAction(m_showHideAction);
    m_trayIconMenu->addMenu(m_serverMenu.get());
    m_trayIconMenu->addAction(m_connectAction);
    m_trayIconMenu->addAction(m_disconnectAction);
    m_trayIconMenu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_trayIconMenu.get());

    connect(m_showHideAction, &QAction::triggered, this, &TrayIcon::toggleMainWindowVisibility);
    connect(m_connectAction, &QAction::triggered, this, &TrayIcon::connectToDefault);
    connect(m_disconnectAction, &QAction::triggered, this, &TrayIcon::sendStopVPNToBackend);
    connect(m_quitAction, &QAction::triggered, this, &TrayIcon::onQuitApplication);
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::showMainWindow);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayIcon::onIconActivated);
    // The menu emits triggered for the actions of its country submenus too:
    // connecting those as well would start every pick twice.
    connect(m_serverMenu.get(), &QMenu::triggered, this, &TrayIcon::onChangeServer);
    setServerSites(serverSites.sites());
    connect(&serverSites, &ServerSiteModel::changed, this, [this] { setServerSites(m_serverSites.sites()); });
    connect(&session, &ConnectionSessionModel::stateChanged, this, [this] { showState(m_session.state()); });
    connect(&session, &ConnectionSessionModel::phaseChanged, this, &TrayIcon::showPhase);
    connect(&session, &ConnectionSessionModel::heldNoticeCame, this, &TrayIcon::presentHeldNotice);
    connect(&session, &ConnectionSessionModel::holdReleased, this, &TrayIcon::showReleased);
    connect(m_heldAction, &QAction::triggered, this, &TrayIcon::bringHeldNoticeForward);
    connect(m_notice, &DetachedNotice::answered, this, [this](quint64 eventId) { m_backend.closeEvent(eventId); });
    // Made during a held end (the preferences turned the tray on).
    showHeld();

    m_trayIcon->show();
}

TrayIcon::~TrayIcon()
{
    // The icon goes before the menu it shows.
    delete m_trayIcon;
}

QString TrayIcon::displayName()
{
    return QCoreApplication::translate("QObject", "APPLICATION_NAME");
}

bool TrayIcon::cmpServerSites(const HalvorixServerSite &a, const HalvorixServerSite &b)
{
    const auto key = [](const HalvorixServerSite &site) {
        return CountryCode::findByIsoCode(site.getCountryCode()).getName() + site.getCity();
    };
    return key(a) < key(b);
}

void TrayIcon::setMultiWindows()
{
    m_trayIconMenu->addAction(m_newMainWindowAction);
    connect(m_newMainWindowAction, &QAction::triggered, this, &TrayIcon::createNewMainWindow, Qt::UniqueConnection);
}

void TrayIcon::terminateVPN()
{
    if (m_stateTracker.isVPNRunning())
        stopAndWait();
}

// ---- VpnFrontend ----

void TrayIcon::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    qCDebug(lcGui).noquote() << "TrayIcon::onVpnStartupProgress - " + progress.getProgressMessageKey();
    if (progress.isInitialState()) {
        m_startUpRunning = true;
        onConnecting();
    }
}

void TrayIcon::onVpnStartupResult(const VpnStartupResult &result)
{
    qCDebug(lcGui) << "TrayIcon::onVpnStartupResult";
    m_startUpRunning = false;
    switch (result.getType()) {
    case VpnStartupResult::STARTED: onConnecting(); return;
    case VpnStartupResult::ABORTED:
    case VpnStartupResult::PRELIMINARY_CHECKS_FAILED: break;
    default: qCDebug(lcGui) << "Warning: unknown VpnStartupResult Type"; break;
    }
    onDisconnected();
    runEnded();
}

void TrayIcon::onUpdateState(const VpnConnectionState &state)
{
    qCDebug(lcGui) << "TrayIcon::onUpdateState";
    showState(state);
}

void TrayIcon::showState(const VpnConnectionState &state)
{
    m_failureText = m_session.phase().attemptLine(state);
    if (state.isFailureChange()) {
        // A tray attached meanwhile hears of the state with its cause.
        m_stateText = state.getState();
        updateTooltip();
    }
    if (!state.isStateChanged())
        return;
    m_stateText = state.getState();
    m_localIp = state.getLocalIp();
    m_remoteIp = state.getRemoteIp();
    updateTooltip();

    if (m_stateText == CONNECTED_STATE) {
        displayNotifications(tr("Connection established!"),
                             tr("Connected to  %1 - %2\nLocal IP: %3\nRemote IP: %4")
                                 .arg(shownCity(),
                                      CountryCode::findByIsoCode(m_session.site().getCountryCode()).getName(),
                                      m_localIp, m_remoteIp),
                             QSystemTrayIcon::Information);
        // A tray attached while connected gets the replayed state but no onConnected.
        setLook(CONNECTED_IMAGE, false, true);
    } else if (m_stateText == QLatin1String("EXITING")) {
        onDisconnected();
    } else if (m_stateText != QLatin1String("UPDATEINFO")) {
        onConnecting();
    }
}

void TrayIcon::onReceiveErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcGui).noquote() << "TrayIcon::onReceiveErrorMessage - " + message.getMessage() + " , "
                                    + message.getInformativeText();
}

void TrayIcon::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcGui).noquote() << "TrayIcon::onReceiveFatalErrorMessage - " + message.getMessage() + " , "
                                    + message.getInformativeText();
    // The held end's notice: its phase has set the look, and the session's
    // word presents it.
    if (m_session.isHeldNotice(message.getId()))
        return;
    onDisconnected();
    // The end's notice, where no window would show it: one box, answered here.
    if (!m_windowPresentsNotices)
        m_notice->present(message);
}

void TrayIcon::vpnTerminated(VpnTerminationReport report)
{
    qCDebug(lcGui).noquote() << "TrayIcon::vpnTerminated - failed to start flag: "
                                    + boolText(report.getFailedToStartFlag())
                                    + " - password request flag: " + boolText(report.getPasswordRequestFlag());
    onDisconnected();
    runEnded();
}

void TrayIcon::onEventClosed(quint64 eventId)
{
    qCDebug(lcGui) << "TrayIcon::onEventClosed - id " << eventId;
    m_notice->withdraw(eventId);
}

void TrayIcon::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    qCDebug(lcGui) << "TrayIcon::vpnPasswordRequest - authRetry " << request.getPasswordFailures();
    if (request.getPasswordFailures() != 0) {
        notifyUserLoginFailed(request.getServerText());
        return;
    }
    Settings settings;
    if (!(settings.autoLoginOnConnect() && settings.remembersCredentials()))
        notifyUserForCredentials();
}

void TrayIcon::onUpdateByteCount(ByteCount byteCount)
{
    qCDebug(lcGui) << "TrayIcon::onUpdateByteCount";
    m_sentText = byteCount.humanReadableByteCount(byteCount.getBytesSent(), 0);
    m_receivedText = byteCount.humanReadableByteCount(byteCount.getBytesReceived(), 0);
    updateTooltip();
}

void TrayIcon::onConnected()
{
    qCDebug(lcGui) << "TrayIcon::onConnected";
    setLook(CONNECTED_IMAGE, false, true);
}

void TrayIcon::onNewConfigWasDownloaded()
{
    // The run mode's model has read the new catalogue and fed the menu.
    qCDebug(lcGui) << "TrayIcon::onNewConfigWasDownloaded";
}

// ---- slots ----

void TrayIcon::setWindowPresentsNotices(bool windowPresents)
{
    m_windowPresentsNotices = windowPresents;
    // A window takes the held end's notice over (it reads it from the
    // session); another notice stays here, where it was shown.
    const std::optional<ErrorMessage> held = m_session.heldNotice();
    if (windowPresents && held)
        m_notice->withdraw(held->getId());
    else if (!windowPresents)
        presentHeldNotice();
}

void TrayIcon::displayNotifications(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                                    int msecs)
{
    const QString key = QStringLiteral("Title: ") + title + QStringLiteral(" - Message: ") + msg;
    if (key == m_lastNotification)
        return;
    m_lastNotification = key;
    if (notificationsWanted())
        showTrayMessage(title, ToolTipText::bounded(msg), icon, msecs);
}

bool TrayIcon::notificationsWanted() const
{
    return Settings().shouldDisplayNotifications();
}

void TrayIcon::showTrayMessage(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    m_trayIcon->showMessage(title, msg, icon, msecs);
}

void TrayIcon::withdrawTrayMessage()
{
    if (TrayMessages::emptyMessageWithdrawsTheShownOne())
        m_trayIcon->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
}

void TrayIcon::notifyUserForCredentials()
{
    displayNotifications(tr("Login Required!"),
                         tr("Please enter your credentials to log into %1 service.").arg(displayName()),
                         QSystemTrayIcon::Information);
}

void TrayIcon::notifyUserLoginFailed(const QString &serverText)
{
    displayNotifications(tr("Login Failed!"), serverText.isEmpty() ? tr("Wrong username or password.") : serverText,
                         QSystemTrayIcon::Information);
}

void TrayIcon::onDisconnected()
{
    showDisconnectedLook();
    // A start that never connected is told by its own notice ("Could not
    // connect: ..."), or needs none (the user's Cancel): nothing was disconnected.
    if (m_session.phase().hasConnected())
        displayNotifications(tr("Disconnected!"), tr("Disconnected from %1 service!").arg(displayName()),
                             QSystemTrayIcon::Information);
}

void TrayIcon::setServerSites(QList<HalvorixServerSite> serverSites)
{
    // The old entries leave the menu now; their objects go later.
    m_serverMenu->clear();
    m_serverActions.clear();
    m_serverSubMenus.clear();

    std::sort(serverSites.begin(), serverSites.end(), cmpServerSites);
    QStringList countries;
    QHash<QString, QList<QSharedPointer<QAction>>> actionsByCountry;
    for (const HalvorixServerSite &site : serverSites) {
        const CountryCode country = CountryCode::findByIsoCode(site.getCountryCode());
        QSharedPointer<QAction> action(new QAction(site.getCity()), deleteWhenIdle);
        action->setData(site.getId());
        action->setIcon(QIcon(QPixmap(country.getFlagPath())));
        m_serverActions.insert(country.getName(), action);
        if (!actionsByCountry.contains(country.getName()))
            countries.append(country.getName());
        actionsByCountry[country.getName()].append(action);
    }

    std::sort(countries.begin(), countries.end());
    for (const QString &country : countries) {
        const QList<QSharedPointer<QAction>> &actions = actionsByCountry[country];
        if (actions.size() == 1) {
            actions.first()->setText(country);
            m_serverMenu->addAction(actions.first().data());
            continue;
        }
        QSharedPointer<QMenu> subMenu(new QMenu(country), deleteWhenIdle);
        for (const QSharedPointer<QAction> &action : actions)
            subMenu->addAction(action.data());
        subMenu->setIcon(actions.first()->icon());
        m_serverMenu->addMenu(subMenu.data());
        m_serverSubMenus.append(subMenu);
    }
}

void TrayIcon::onChangeServer(QAction *action)
{
    startVPN(action->data().toString());
}

void TrayIcon::connectToDefault()
{
    Settings settings;
    if (settings.hasDefaultServerSite()) {
        startVPN(settings.defaultServerSite());
        return;
    }
    displayNotifications(tr("No default server found!"), tr("Please select a server from the list."),
                         QSystemTrayIcon::Warning);
}

void TrayIcon::startVPN(const QString &serverSiteId)
{
    // The last of that identifier, as the start at launch takes it.
    HalvorixServerSite site;
    bool found = false;
    for (const HalvorixServerSite &candidate : m_serverSites.sites()) {
        if (candidate.getId() == serverSiteId) {
            site = candidate;
            found = true;
        }
    }
    if (!found) {
        displayNotifications(tr("Server not found!"), tr("The server might be out of date. Please try another server."),
                             QSystemTrayIcon::Warning);
        qCDebug(lcGui).noquote() << "Warning: server not found, maybe the server is out of date. Server ID: "
                                        + serverSiteId;
        return;
    }

    Settings settings;
    const TunnelType &tunnelType = settings.getDefaultTunnelType();
    QSharedPointer<ConnectionParameters> parameters;
    if (tunnelType == TunnelType::OPENVPN243()) {
        const OpenVpnConfigurationModel model = settings.defaultOpenVpn243SelectionConfigCipher();
        parameters = model.getConnectionParameters(settings, site);
        // Stored only once there is something to start with it.
        if (parameters)
            settings.setDefaultServerSite(serverSiteId, model);
    } else if (tunnelType == TunnelType::OPENCONNECT()) {
        const OpenConnectConnectVia &connectVia = settings.defaultOpenConnectConnectVia();
        settings.setDefaultServerSite(serverSiteId, connectVia, settings.defaultOpenVpn243SelectionConfigCipher());
        qCDebug(lcGui).noquote() << "Connect OpenConnect - connectVia: " + connectVia.toString();
        parameters = QSharedPointer<OpenConnectConnectionParameters>::create(
            site, connectVia, settings.iksEnableOnConnect(), settings.getCheckTunTapOnConnect(), true);
    } else {
        qCDebug(lcGui).noquote() << "Can not connect, unknown tunnel type" + tunnelType.toString();
    }

    if (!parameters) {
        qCDebug(lcGui) << "Error: unexpected exit point. ConnectionParameters should not be null at this point.";
        displayNotifications(tr("Insufficient data found!"), tr("Please start a connection from the main window."),
                             QSystemTrayIcon::Warning);
        return;
    }
    // Stored above with its transport: the pages show it from now on.
    m_serverSites.setChosenSite(site);
    m_statistics.addOneUsageToServer(site);
    GuiVpnStartup(m_backend, settings, m_tunTapDriver).startVPN(parameters, QString(), QString());
}

void TrayIcon::onConnecting()
{
    setLook(CONNECTING_IMAGE, false, true);
}

void TrayIcon::onIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The platform opens the context menu itself.
    Q_UNUSED(reason)
}

QString TrayIcon::shownCity() const
{
    const QString city = m_session.site().getCity();
    // A name of any length takes one line of the tool tip and the notification.
    return city == QLatin1String("Los Angeles (Asia Optimized)")
               ? tr("L.A.(Asia Opt.)")
               : ToolTipText::oneLine(city, ToolTipText::NAME_CHARACTERS);
}

void TrayIcon::updateTooltip()
{
    if (m_session.phase().isHeld()) {
        setToolTip(heldToolTip());
        return;
    }
    QString text = tr("%1 - %2").arg(displayName(), m_stateText);
    if (!m_failureText.isEmpty())
        text += QLatin1Char('\n') + m_failureText;
    if (m_stateText == CONNECTED_STATE) {
        text += tr("\n%1 - %2")
                    .arg(CountryCode::findByIsoCode(m_session.site().getCountryCode()).getIso3Code(), shownCity());
        text += tr("\nSent: %1").arg(m_sentText);
        text += tr("\nRcvd: %1").arg(m_receivedText);
        text += tr("\nLocal IP: %1").arg(m_localIp);
        text += tr("\nRemote IP: %1").arg(m_remoteIp);
    }
    setToolTip(text);
}

void TrayIcon::setToolTip(const QString &text)
{
    m_trayIcon->setToolTip(ToolTipText::bounded(text));
}

void TrayIcon::onQuitApplication()
{
    if (m_stateTracker.isVPNRunning() && Settings().stillActiveWarningEnable())
        QuitConfirmation::ask(nullptr, this, [this] { quitApplication(); });
    else
        quitApplication();
}

void TrayIcon::quitApplication()
{
    if (m_stateTracker.isVPNRunning() && m_stopsOnQuit)
        stopAndWait();
    emit exitApplication();
}

void TrayIcon::sendStopVPNToBackend()
{
    endRunOrStart();
}

// ---- private ----

void TrayIcon::showDisconnectedLook()
{
    setLook(DISCONNECTED_IMAGE, true, false);
    m_failureText.clear();
    setToolTip(tr("%1 - Disconnected").arg(displayName()));
}

void TrayIcon::showPhase()
{
    const ConnectionPhase &phase = m_session.phase();
    if (phase.isHeld()) {
        showHeld();
    } else if (!phase.retryLine().isEmpty()) {
        m_failureText = phase.attemptLine(m_session.state());
        updateTooltip();
    }
}

void TrayIcon::showHeld()
{
    const ConnectionPhase &phase = m_session.phase();
    if (!phase.isHeld())
        return;
    // Disconnect and a new start give the traffic back, as the notice's answer does.
    setLook(HELD_IMAGE, true, true);
    m_heldAction->setText(ToolTipText::oneLine(phase.heldLine()));
    if (!m_trayIconMenu->actions().contains(m_heldAction))
        m_trayIconMenu->insertAction(m_showHideAction, m_heldAction);
    setToolTip(heldToolTip());
    displayNotifications(tr("Traffic held!"), phase.endHeadline() + QLatin1Char('\n') + m_session.heldWayOut(),
                         QSystemTrayIcon::Warning);
}

void TrayIcon::showReleased(quint64 noticeId)
{
    m_notice->withdraw(noticeId);
    // Its balloon says what is over now.
    withdrawTrayMessage();
    m_trayIconMenu->removeAction(m_heldAction);
    showDisconnectedLook();
}

void TrayIcon::presentHeldNotice()
{
    const std::optional<ErrorMessage> notice = m_session.heldNotice();
    if (notice && !m_windowPresentsNotices)
        m_notice->present(*notice);
}

void TrayIcon::bringHeldNoticeForward()
{
    if (!m_notice->bringForward())
        emit showMainWindow();
}

QString TrayIcon::heldToolTip() const
{
    return tr("%1 - %2").arg(displayName(), ConnectionPhase::heldState()) + QLatin1Char('\n')
           + m_session.phase().endHeadline() + QLatin1Char('\n') + m_session.heldWayOut();
}

void TrayIcon::setLook(const QString &image, bool connectable, bool disconnectable)
{
    m_trayIcon->setIcon(QIcon(image));
    m_connectAction->setEnabled(connectable);
    m_disconnectAction->setEnabled(disconnectable);
    m_serverMenu->setEnabled(connectable);
}

void TrayIcon::endRunOrStart()
{
    // A start-up still in its pipeline is aborted, as the window's Cancel
    // does; a started run is stopped.
    if (m_startUpRunning)
        m_backend.abort();
    else
        m_backend.stopVPN();
}

void TrayIcon::stopAndWait()
{
    m_endReported = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    // The connection gets all of the wait: a coarse timer may end it 5 % early.
    bound.setTimerType(Qt::PreciseTimer);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_stopWait = &loop;
    endRunOrStart();
    if (!m_endReported) {
        bound.start(m_stopWaitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_stopWait = nullptr;
    // Crash recovery restores what the run left on the next start.
    if (!m_endReported)
        qCWarning(lcGui) << "TrayIcon - the connection did not report its end within" << m_stopWaitMs << "ms; going on";
}

void TrayIcon::runEnded()
{
    m_endReported = true;
    if (m_stopWait)
        m_stopWait->quit();
}

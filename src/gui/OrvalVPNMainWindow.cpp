#include "gui/OrvalVPNMainWindow.h"

#include "BuildConfig.h"
#include "backend/VpnBackend.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/LogHandlerOption.h"
#include "core/ReplyHandler.h"
#include "gui/AboutDialog.h"
#include "gui/ConnectionStatus.h"
#include "gui/ElidingLabel.h"
#include "gui/ExternalLink.h"
#include "gui/GuiLogging.h"
#include "gui/GuiVpnStartup.h"
#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"
#include "gui/OrvalVPNConnectWidget.h"
#include "gui/SettingsDialogLauncher.h"
#include "gui/StyleSheet.h"
#include "gui/ToolTipText.h"
#include "gui/settings/BoundedComboPopup.h"
#include "gui/settings/LogDialog.h"
#include "prefs/Settings.h"
#include "system/OsAbstraction.h"
#include "ui_OrvalVPNMainWindow.h"
#include "websvc/LifeCycleClient.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QTimer>
#include <QWindow>

const QString OrvalVPNMainWindow::ERROR_TITLE = QStringLiteral("OrvalVPN Error");
const QString OrvalVPNMainWindow::FATAL_ERROR_TITLE = QStringLiteral("OrvalVPN VPN Fatal Error");
const QString OrvalVPNMainWindow::CIPHER_NONE_WARNING =
    QStringLiteral("Warning Cipher none specified, no encryption will be used!");
const QString OrvalVPNMainWindow::CIPHER_NONE_CHECK_BOX = QStringLiteral("Don't show this warning again");
const char *const OrvalVPNMainWindow::EVENT_ID = "eventId";

namespace {
const QString IP_CHECK_PAGE = QStringLiteral("whats-my-ip.php");
const QString DOWNLOAD_PLACEHOLDER = QStringLiteral("DOWNLOAD_URL");
const QString CHANGELOG_PLACEHOLDER = QStringLiteral("CHANGELOG_URL");
const QString VERSION_PLACEHOLDER = QStringLiteral("VERSION");
} // namespace

OrvalVPNMainWindow::OrvalVPNMainWindow(OsAbstraction &osAbstraction, BackendStateTracker &backendStateTracker,
                                       QNetworkAccessManager *networkManager, UserStatistics &userStatistics,
                                       VpnBackend &backend, ServerSiteModel &serverSites,
                                       const ConnectionSessionModel &session, LifeCycleClient &lifeCycleClient,
                                       QWidget *parent)
    : QMainWindow(parent)
    , m_osAbstraction(osAbstraction)
    , m_backendStateTracker(backendStateTracker)
    , m_ui(new Ui::OrvalVPNMainWindow)
    , m_serverSites(serverSites)
    , m_session(session)
    , m_networkManager(networkManager)
    , m_connectionStatus(new ConnectionStatus(this))
    , m_phaseLine(new ElidingLabel(this))
    , m_userStatistics(userStatistics)
    , m_backend(backend)
{
    m_ui->setupUi(this);
    setUpFrame();
    setUpPages();
    connectWidgets(lifeCycleClient);
    handPanelsTheirServices();
    setUpUpdateBanner(lifeCycleClient);
    updateState();
    Settings settings;
    if (settings.getRememberWindowGeometry())
        settings.restoreWindowGeometry(this);
    followSession();
    setWindowTitle(QCoreApplication::applicationName());
    show();
}

void OrvalVPNMainWindow::setUpFrame()
{
    // The form's size, whatever the panels' content: the layout would
    // otherwise widen the window to a minimum it met for a moment (the panels
    // are laid out before the sites come, and again for each), and a window
    // once widened stays so.
    setMinimumSize(size());
    BoundedComboPopup::attachAll(*this);
    setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/mainwindow.qss")));
    m_ui->statusbar->addPermanentWidget(m_connectionStatus, 0);
    m_connectionStatus->reserveWidthFor({terminatedText(), credentialsRequiredText(), ConnectionPhase::heldState()});
    // Its cause may be long: it takes the room the status bar has, and no more.
    m_phaseLine->setObjectName(QStringLiteral("phaseLine"));
    m_phaseLine->setTextFormat(Qt::PlainText);
    m_phaseLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_ui->statusbar->addWidget(m_phaseLine, 1);
}

void OrvalVPNMainWindow::setUpPages()
{
    m_ui->map->setModels(m_serverSites, m_session);
    m_ui->statusWidget->setSession(m_session);
    m_ui->statusWidget->setUpdateServer(QString::fromUtf8(BuildConfig::websiteUrl) + IP_CHECK_PAGE);
    m_ui->blockingWidget->blocking = false;
    m_ui->serverListBlockingWidget->blocking = false;
    m_ui->serverListWidget->hide();
    m_ui->stackedWidget->hide();
    // The panels are see-through: the map and its markers show under them;
    // callouts go where no panel (nor the update banner) hides them.
    m_ui->map->setOverlays({m_ui->serverListWidget, m_ui->stackedWidget, m_ui->bottomPanel, m_ui->updateInfo});
}

void OrvalVPNMainWindow::handPanelsTheirServices()
{
    m_ui->connectWidget->followServerSites(m_serverSites);
    m_ui->serverListWidget->followServerSites(m_serverSites, m_session);
    m_ui->statusWidget->setServerSiteModel(m_serverSites);
    m_ui->connectWidget->setOsAbstraction(&m_osAbstraction);
    m_ui->connectWidget->setBackendStateTracker(&m_backendStateTracker);
    m_ui->connectWidget->setVpnBackend(&m_backend);
    m_ui->connectWidget->setUserStatistics(&m_userStatistics);
}

void OrvalVPNMainWindow::setUpUpdateBanner(LifeCycleClient &lifeCycleClient)
{
    // The banner's links go through the one checked opener, never straight to the desktop.
    ExternalLink::attach(*m_ui->updateInfo);
    m_ui->updateInfo->hide();
    lifeCycleClient.checkVersion();
}

void OrvalVPNMainWindow::followSession()
{
    if (m_session.hasOwnLocation())
        showOwnLocation();
    connect(&m_session, &ConnectionSessionModel::ownLocationChanged, this, &OrvalVPNMainWindow::showOwnLocation);
    connect(&m_session, &ConnectionSessionModel::phaseChanged, this, &OrvalVPNMainWindow::showPhase);
    connect(&m_session, &ConnectionSessionModel::wayOutChanged, this, &OrvalVPNMainWindow::showPhase);
    // Hidden to the tray once connected, as the option says: a start that
    // fails leaves the window where its notice shows.
    connect(&m_session, &ConnectionSessionModel::firstConnected, this, [this] {
        if (Settings().shouldMinimizeOnConnect())
            emit detachFrontend(this);
    });
    connect(&m_session, &ConnectionSessionModel::stateChanged, this, &OrvalVPNMainWindow::showPhase);
    connect(&m_session, &ConnectionSessionModel::wayOutChanged, this, &OrvalVPNMainWindow::showHeldWayOut);
    connect(&m_session, &ConnectionSessionModel::holdReleased, this, &OrvalVPNMainWindow::onHoldReleased);
    // Not inside the backend's report, which every frontend is still to hear.
    connect(&m_session, &ConnectionSessionModel::heldNoticeCame, this, &OrvalVPNMainWindow::presentHeldNotice,
            Qt::QueuedConnection);
    // Made during a held end (shown from the tray): its notice once the window is up.
    showPhase();
    if (m_session.heldNotice())
        QTimer::singleShot(0, this, &OrvalVPNMainWindow::presentHeldNoticeOnceShown);
}

OrvalVPNMainWindow::~OrvalVPNMainWindow() = default;

QString OrvalVPNMainWindow::terminatedText()
{
    return tr("VPN Connection Terminated");
}

QString OrvalVPNMainWindow::credentialsRequiredText()
{
    return tr("Credentials Required");
}

void OrvalVPNMainWindow::connectWidgets(LifeCycleClient &lifeCycleClient)
{
    // By signature text on purpose: the window's fixed meta-object interface, connected in this order.
    connect(m_ui->loadingWidget, SIGNAL(abortConnection()), this, SLOT(sendAbortToBackend()));
    connect(m_ui->statusWidget, SIGNAL(stopOpenVpn()), this, SLOT(sendStopVPNToBackend()));
    connect(m_ui->loginWidget, SIGNAL(login(QString, QString)), this,
            SLOT(sendUsernamePasswordToBackend(QString, QString)));
    connect(m_ui->loginWidget, SIGNAL(abort()), this, SLOT(sendStopVPNToBackend()));

    connect(m_ui->actionPreferences, SIGNAL(triggered(bool)), this, SLOT(showPreferences()));
    connect(m_ui->actionQuit, SIGNAL(triggered(bool)), this, SLOT(emitExitApplication()));
    connect(m_ui->actionEurope, SIGNAL(triggered(bool)), m_ui->map, SLOT(showEurope()));
    connect(m_ui->actionNorthAmerica, SIGNAL(triggered(bool)), m_ui->map, SLOT(showNorthAmerica()));
    connect(m_ui->actionAfrica, SIGNAL(triggered(bool)), m_ui->map, SLOT(showAfrica()));
    connect(m_ui->actionAsia, SIGNAL(triggered(bool)), m_ui->map, SLOT(showAsia()));
    connect(m_ui->actionAustralia, SIGNAL(triggered(bool)), m_ui->map, SLOT(showAustralia()));
    connect(m_ui->actionDefault, SIGNAL(triggered(bool)), m_ui->map, SLOT(showDefault()));
    connect(m_ui->actionAbout, SIGNAL(triggered(bool)), this, SLOT(showAbout()));
    connect(m_ui->actionAutoConnectOnStartUp, SIGNAL(triggered(bool)), this, SLOT(onAutoConnectOnStartUp()));
    connect(m_ui->actionIksEnableNetwork, SIGNAL(triggered(bool)), this, SLOT(onIksEnableInterfaces()));

    connect(m_ui->map, SIGNAL(serverSiteSelected(HalvorixServerSite)), this,
            SLOT(onServerSiteSelected(HalvorixServerSite)));
    connect(&lifeCycleClient, SIGNAL(updateAvailable(QString, QUrl, QUrl)), this,
            SLOT(onUpdateAvailable(QString, QUrl, QUrl)));
    connect(m_ui->connectWidget, SIGNAL(startOpenVpn243(QSharedPointer<ConnectionParameters>)), this,
            SLOT(onStartOpenVpn(QSharedPointer<ConnectionParameters>)));
    connect(m_ui->connectWidget, SIGNAL(selectServerSite(HalvorixServerSite)), this,
            SLOT(showServerListPage(HalvorixServerSite)));
    connect(m_ui->connectWidget, &OrvalVPNConnectWidget::settingsSaved, this, &OrvalVPNMainWindow::settingsSaved);
    connect(m_ui->serverListWidget, SIGNAL(serverSiteSelected(HalvorixServerSite)), this,
            SLOT(onServerSiteSelected(HalvorixServerSite)));
    connect(m_ui->serverListWidget, SIGNAL(dismissed()), this, SLOT(showConnectPage()));
    connect(m_ui->statusWidget, SIGNAL(refreshPublicIp()), this, SLOT(requestToRefreshPublicIp()));
    // The loading page's Continue, for a start-up stage that may be skipped.
    connect(m_ui->loadingWidget, &OrvalVPNLoadingWidget::skipCurrentOperation, this,
            &OrvalVPNMainWindow::sendSkipToBackend);
}

bool OrvalVPNMainWindow::connectionUnderWay() const
{
    return !m_ui->stackedWidget->isHidden();
}

// Pages.

void OrvalVPNMainWindow::showConnectPage()
{
    m_ui->map->mainWindowisNotShowingServerList();
    m_ui->map->update();
    m_ui->connectWidget->setEnabled(true);
    m_ui->serverListWidget->hide();
    m_ui->stackedWidget->hide();
    m_ui->bottomPanel->show();
    if (m_panelFocus) {
        m_panelFocus->setFocus();
        m_panelFocus.clear();
    }
    m_ui->blockingWidget->blocking = false;
    m_ui->connectWidget->updateGUIFromSettings();
    updateState();
}

void OrvalVPNMainWindow::showServerListPage(HalvorixServerSite site)
{
    m_ui->map->mainWindowIsShowingServerList();
    m_ui->map->update();
    m_ui->connectWidget->setEnabled(false);
    m_ui->blockingWidget->blocking = true;
    m_ui->serverListWidget->resortServerSites();
    m_ui->serverListWidget->setCurrentServerSite(site);
    m_ui->serverListWidget->show();
}

void OrvalVPNMainWindow::showLoadingPage()
{
    m_ui->loadingWidget->setEnabled(true);
    m_ui->blockingWidget->blocking = true;
    showConnectionPage(*m_ui->loadingWidget);
}

void OrvalVPNMainWindow::showStatusPage()
{
    showConnectionPage(*m_ui->statusWidget);
}

void OrvalVPNMainWindow::showLoginPage()
{
    m_ui->loginWidget->configure(m_ui->connectWidget->getUser());
    showConnectionPage(*m_ui->loginWidget);
    m_ui->loginWidget->focusUsername();
}

void OrvalVPNMainWindow::showConnectionPage(QWidget &page)
{
    // Left in the hidden panel, the focus would keep a line edit's caret
    // blinking, unseen, as long as the connection runs: it waits for the panel.
    QWidget *const focus = focusWidget();
    if (focus && m_ui->bottomPanel->isAncestorOf(focus)) {
        m_panelFocus = focus;
        focus->clearFocus();
    }
    // What goes is hidden before the page shows: for a moment both would
    // count in the window's minimum size, and the window would grow for good.
    m_ui->bottomPanel->hide();
    // A start from the tray while the list is open: the list goes, or it
    // would stand beside the connection pages.
    m_ui->serverListWidget->hide();
    m_ui->map->mainWindowisNotShowingServerList();
    m_ui->stackedWidget->setCurrentWidget(&page);
    m_ui->stackedWidget->show();
}

// What the backend reports.

void OrvalVPNMainWindow::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    qCDebug(lcGui) << "MainWindow::onVpnStartupProgress - " << progress.getProgressMessageKey();
    if (progress.isInitialState()) {
        // What the status bar said of an earlier connection is over.
        m_connectionStatus->showStarting();
        m_ui->statusWidget->initialize();
        m_ui->loginWidget->startRun(m_ui->connectWidget->getUser());
        showLoadingPage();
        showSiteOfStart(progress);
    }
    m_ui->loadingWidget->updateProgress(progress);
}

void OrvalVPNMainWindow::showSiteOfStart(const VpnStartupProgress &progress)
{
    // The pages show the site a start connects to. The tray and the start at
    // launch have chosen it already; a start heard later (replayed to a new
    // window after another pick) names it here. Whoever started stored it.
    const QSharedPointer<ConnectionParameters> parameters = progress.getConnectionParameters();
    if (!parameters)
        return;
    const HalvorixServerSite site = parameters->getServerSite();
    if (site.getId() != m_serverSites.chosenSite().getId())
        m_serverSites.setChosenSite(site);
}

void OrvalVPNMainWindow::onVpnStartupResult(const VpnStartupResult &result)
{
    qCDebug(lcGui) << "MainWindow::onVpnStartupResult";
    Settings settings;
    GuiVpnStartup startup(m_backend, settings, m_osAbstraction.tunTapDriver());
    startup.onVpnStartupResult(this, this, result, m_ui->connectWidget->getUser(), m_ui->connectWidget->getPass(),
                               [this](bool underWay) {
                                   if (underWay)
                                       return;
                                   m_connectionStatus->showDisconnected();
                                   showConnectPage();
                               });
}

void OrvalVPNMainWindow::onUpdateState(const VpnConnectionState &state)
{
    qCDebug(lcGui) << "MainWindow::onUpdateState";
    showStatusPage();
    // The engine's last states do not replace what a quit waits for.
    if (!m_quitting)
        m_connectionStatus->setState(state.getState());
}

void OrvalVPNMainWindow::onConnectionPhase(const ConnectionPhase &phase)
{
    qCDebug(lcGui).noquote() << "MainWindow::onConnectionPhase -" << phase.toString();
}

void OrvalVPNMainWindow::showPhase()
{
    const ConnectionPhase &phase = m_session.phase();
    // Held: the end's headline, and the way out in its tool tip; while the
    // engine is not connected: the line in words beside its state word.
    const QString line = phase.isHeld() ? phase.endHeadline() : m_session.attemptLine();
    m_phaseLine->setText(line);
    // Whole in the tool tip, where the status bar cuts a long cause.
    m_phaseLine->setToolTip(
        ToolTipText::bounded(phase.isHeld() ? line + QLatin1Char('\n') + m_session.heldWayOut() : line));
    m_phaseLine->setVisible(!line.isEmpty());
    if (!phase.isHeld())
        return;
    // The engine's last word was its end; the connection's state is now the held one.
    if (!m_quitting)
        m_connectionStatus->setState(ConnectionPhase::heldState());
    showStatusPage();
}

void OrvalVPNMainWindow::onHoldReleased(quint64 noticeId)
{
    // Given back by Disconnect or a new start, the notice is answered too
    // (a plain one no event closes: it goes here).
    closeMessageBox(noticeId);
    if (m_heldBox && m_heldBox->property(EVENT_ID).toULongLong() == noticeId)
        m_heldBox->close();
    if (!m_quitting)
        m_connectionStatus->setState(terminatedText());
    showConnectPage();
}

void OrvalVPNMainWindow::onReceiveErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcGui) << "MainWindow::onReceiveErrorMessage - " << message.getMessage() << " , "
                   << message.getInformativeText();
    showErrorMessage(message, ERROR_TITLE, MessageBoxFactory::Modality::Window);
}

void OrvalVPNMainWindow::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcGui) << "MainWindow::onReceiveFatalErrorMessage - " << message.getMessage() << " , "
                   << message.getInformativeText();
    // The held end's notice is the session's to hold: the window presents it from there.
    if (m_session.isHeldNotice(message.getId()))
        return;
    showErrorMessage(message, FATAL_ERROR_TITLE, MessageBoxFactory::Modality::Window);
}

void OrvalVPNMainWindow::presentHeldNotice()
{
    // Not when the hold is over by now.
    const std::optional<ErrorMessage> notice = m_session.heldNotice();
    if (!notice)
        return;
    if (m_heldBox && m_heldBox->property(EVENT_ID).toULongLong() == notice->getId()) {
        raiseHeldNotice();
        return;
    }
    // Not modal: the ways out it names, the status page's Disconnect and the
    // menu's Quit among them, stay the user's while it is up.
    m_heldBox = showErrorMessage(*notice, FATAL_ERROR_TITLE, MessageBoxFactory::Modality::None);
    if (m_heldBox)
        m_heldBox->setProperty(EVENT_ID, notice->getId());
}

void OrvalVPNMainWindow::presentHeldNoticeOnceShown()
{
    // Centred on where the window manager put the window, not where it was
    // before: the box is placed once the window is on the screen.
    QWindow *const shown = windowHandle();
    if (!shown || shown->isExposed()) {
        presentHeldNotice();
        return;
    }
    shown->installEventFilter(this);
}

bool OrvalVPNMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *const shown = windowHandle();
    if (watched == shown && event->type() == QEvent::Expose && shown->isExposed()) {
        shown->removeEventFilter(this);
        QTimer::singleShot(0, this, &OrvalVPNMainWindow::presentHeldNotice);
    }
    return QMainWindow::eventFilter(watched, event);
}

void OrvalVPNMainWindow::showHeldWayOut()
{
    // The ways out it names follow the tray's coming and going.
    if (!m_heldBox)
        return;
    if (const std::optional<ErrorMessage> notice = m_session.heldNotice())
        m_heldBox->setInformativeText(notice->getInformativeText());
}

void OrvalVPNMainWindow::raiseHeldNotice()
{
    // Never behind the window it belongs to.
    if (m_heldBox && m_heldBox->isVisible())
        m_heldBox->raise();
}

QMessageBox *OrvalVPNMainWindow::showErrorMessage(const ErrorMessage &message, const QString &title,
                                                  MessageBoxFactory::Modality modality)
{
    // The box tells why; behind it the loading page must not guess.
    m_ui->loadingWidget->dropTimeoutWarning();
    const quint64 eventId = message.getId();
    // Every frontend closes its copy of the notice once it is answered here;
    // a box that goes with its window is no answer.
    const MessageBoxFactory::Answered answered = [this, eventId](int) { m_backend.closeEvent(eventId); };
    MessageBoxFactory &factory = *MessageBoxFactory::getInstance();
    if (message.isPlainNotice()) {
        // Information, its words alone: nothing failed that a log would
        // explain, and no event of the backend closes it.
        NullEventMessageCloser closer;
        const QSharedPointer<QMessageBox> box =
            factory.getMessageBox(this, message.getMessage(), QMessageBox::Ok, MessageBoxFactory::Information,
                                  QString(), QString(), QMessageBox::NoButton, 0, &closer);
        factory.openMessageBox(box, this, answered, modality);
        return box.data();
    }
    MessageBoxFactory::LogDialogMaker showLog;
    if (Settings().getLogHandlerOption() == LogHandlerOption::FileHandler())
        showLog = [](QWidget *parent) { return std::make_unique<LogDialog>(parent); };
    return factory.openErrorMessageBox(this, message.getMessage(), message.getInformativeText(), title, showLog,
                                       eventId, this, this, answered, modality);
}

void OrvalVPNMainWindow::vpnTerminated(VpnTerminationReport report)
{
    qCDebug(lcGui) << "MainWindow::vpnTerminated"
                   << " - failed to start flag: " << report.getFailedToStartFlag()
                   << " - password request flag: " << report.getPasswordRequestFlag();
    showConnectPage();
    m_connectionStatus->setState(terminatedText());
    m_ui->connectWidget->onDisconnected();
}

void OrvalVPNMainWindow::onEventClosed(quint64 eventId)
{
    qCDebug(lcGui) << "MainWindow::onEventClosed - id " << eventId;
    closeMessageBox(eventId);
}

void OrvalVPNMainWindow::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    qCDebug(lcGui) << "MainWindow::vpnPasswordRequest - authRetry " << request.getPasswordFailures();
    m_connectionStatus->setState(credentialsRequiredText());
    // Also on a first request: it takes down the banner of an earlier attempt.
    m_ui->loginWidget->authFailed(request.getPasswordFailures() != 0, request.getServerText());
    showLoginPage();
}

void OrvalVPNMainWindow::onUpdateByteCount(ByteCount byteCount)
{
    qCDebug(lcGui) << "MainWindow::onUpdateByteCount";
    m_ui->statusWidget->onUpdateByteCount(byteCount);
}

void OrvalVPNMainWindow::onConnected()
{
    qCDebug(lcGui) << "MainWindow::onConnected";
}

void OrvalVPNMainWindow::onNewConfigWasDownloaded()
{
    // The run mode's model has read the new catalogue and fed the pages.
    qCDebug(lcGui) << "MainWindow::onNewConfigWasDownloaded";
}

void OrvalVPNMainWindow::showFrontend()
{
    // Asked for (the tray's menu, a second start): in front, not minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    raiseHeldNotice();
}

void OrvalVPNMainWindow::hideFrontend()
{
    hide();
}

void OrvalVPNMainWindow::toggleVisibility()
{
    if (isVisible() && !isMinimized()) {
        emit detachFrontend(this);
        return;
    }
    showFrontend();
}

// Starting a connection.

void OrvalVPNMainWindow::onStartOpenVpn(QSharedPointer<ConnectionParameters> parameters)
{
    Settings settings;
    if (!cipherWarningDue(settings)) {
        startVPN(settings, parameters);
        return;
    }
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBoxWithCheckBox(
        this, CIPHER_NONE_WARNING, CIPHER_NONE_CHECK_BOX, QMessageBox::Ok | QMessageBox::Cancel,
        MessageBoxFactory::Question, QString(), QString(), QMessageBox::NoButton, 0, &closer);
    const QMessageBox *const shown = box.data();
    MessageBoxFactory::getInstance()->openMessageBox(box, this, [this, shown, parameters](int answer) {
        if (answer == QMessageBox::Cancel)
            return;
        Settings settings;
        if (answer == QMessageBox::Ok)
            settings.setDisplayCipherWarning(!shown->checkBox()->isChecked());
        startVPN(settings, parameters);
    });
}

bool OrvalVPNMainWindow::cipherWarningDue(const Settings &settings) const
{
    return m_ui->connectWidget->getCurrentCipherString() == QLatin1String("none") && settings.displayCipherWarning();
}

void OrvalVPNMainWindow::startVPN(Settings &settings, QSharedPointer<ConnectionParameters> parameters)
{
    GuiVpnStartup startup(m_backend, settings, m_osAbstraction.tunTapDriver());
    startup.startVPN(parameters, m_ui->connectWidget->getUser(), m_ui->connectWidget->getPass());
}

// The update banner.

void OrvalVPNMainWindow::onUpdateAvailable(QString version, QUrl downloadUrl, QUrl changelogUrl)
{
    // The addresses come from the network: only https pages with a host are
    // offered, and as text, never as markup of the banner.
    for (const QUrl &url : {downloadUrl, changelogUrl}) {
        if (!ExternalLink::isAcceptable(url)) {
            qCWarning(lcGui) << "MainWindow::onUpdateAvailable - refused the update notice with the address" << url;
            return;
        }
    }
    QString text = m_ui->updateInfo->text();
    text.replace(VERSION_PLACEHOLDER, version.toHtmlEscaped());
    text.replace(DOWNLOAD_PLACEHOLDER, downloadUrl.toString(QUrl::FullyEncoded).toHtmlEscaped());
    text.replace(CHANGELOG_PLACEHOLDER, changelogUrl.toString(QUrl::FullyEncoded).toHtmlEscaped());
    m_ui->updateInfo->setText(text);
    m_ui->updateInfo->show();
}

// Sites.

void OrvalVPNMainWindow::onServerSiteSelected(HalvorixServerSite site)
{
    // A click on an empty map would store "-" as the user's site.
    if (OrvalVPNConnectWidget::isEmptySite(site))
        return;
    m_serverSites.choose(site);
    // The panel's choices too, which it has set up for the site on hearing of it.
    m_ui->connectWidget->saveCurrentServerSite();
    updateState();
    // The connect page never covers a connection that starts or runs.
    if (!connectionUnderWay())
        showConnectPage();
}

void OrvalVPNMainWindow::showOwnLocation()
{
    m_ui->map->showOwnLocation();
    m_ui->map->update();
}

// Menus.

void OrvalVPNMainWindow::showPreferences()
{
    SettingsDialogLauncher::open(this, m_serverSites.stealthProxies(), m_osAbstraction, m_backend,
                                 m_backendStateTracker, [this] { emit settingsSaved(); });
}

void OrvalVPNMainWindow::onSettingsSaved()
{
    m_serverSites.chooseDefault();
    m_ui->connectWidget->updateGUIFromSettings();
    m_ui->connectWidget->showStoredCredentials();
    updateState();
}

void OrvalVPNMainWindow::onQuitting()
{
    m_quitting = true;
    m_connectionStatus->showDisconnecting();
}

void OrvalVPNMainWindow::showAbout()
{
    MessageBoxFactory::getInstance()->openDialog(new AboutDialog(this), this, {});
}

void OrvalVPNMainWindow::onAutoConnectOnStartUp()
{
    Settings().setAutoConnectOnStartup(m_ui->actionAutoConnectOnStartUp->isChecked());
}

void OrvalVPNMainWindow::updateState()
{
    Settings settings;
    m_ui->actionAutoConnectOnStartUp->setChecked(settings.autoConnectOnStartup());
    QAction &interfaces = *m_ui->actionIksEnableNetwork;
    interfaces.setEnabled(false);
    interfaces.setToolTip(QString());
    if (!settings.internetKillSwitch())
        return;
    const bool disabledAny = !settings.internetKillSwitchDisabledInterfaces().isEmpty();
    interfaces.setText(disabledAny ? tr("Enable selected network devices") : tr("Disable selected network devices"));
    // With no device chosen there is nothing to disable: the action would do
    // nothing, and the menu says why.
    if (!disabledAny && !settings.hasInternetKillSwitchInterfaces()) {
        interfaces.setToolTip(tr("No network device is selected for the kill switch: select them with \"Select "
                                 "Interfaces ...\" in the preferences' Network tab."));
        return;
    }
    interfaces.setEnabled(true);
}

void OrvalVPNMainWindow::onIksEnableInterfaces()
{
    Settings settings;
    if (!settings.internetKillSwitch())
        return;
    if (settings.internetKillSwitchDisabledInterfaces().isEmpty())
        // Records after each service, so a crash midway leaves a true record.
        m_osAbstraction.networkServices().disableKillSwitchInterfaces();
    else
        enableKillSwitchInterfaces(settings);
    updateState();
}

void OrvalVPNMainWindow::enableKillSwitchInterfaces(Settings &settings)
{
    QStringList stillDisabled;
    for (const QString &service : settings.internetKillSwitchDisabledInterfaces()) {
        m_osAbstraction.networkServices().enableInterface(service);
        if (!m_osAbstraction.networkServices().areInterfacesEnabled({service}))
            stillDisabled.append(service);
    }
    // A service that did not come up stays recorded, for the next try and the
    // clean-up after a crash.
    settings.setInternetKillSwitchDisabledInterfaces(stillDisabled);
}

void OrvalVPNMainWindow::emitExitApplication()
{
    emit detachFrontend(this);
    emit exitApplication(this);
}

// Commands to the backend.

void OrvalVPNMainWindow::sendAbortToBackend()
{
    m_backend.abort();
}

void OrvalVPNMainWindow::sendSkipToBackend()
{
    m_backend.skip();
}

void OrvalVPNMainWindow::sendStopVPNToBackend()
{
    // The login page after a refused run that has ended: nothing runs to
    // stop, and no held end waits for this Disconnect to give the traffic back.
    if (!m_session.isActive() && !m_session.phase().isHeld()) {
        showConnectPage();
        return;
    }
    m_backend.stopVPN();
}

void OrvalVPNMainWindow::sendUsernamePasswordToBackend(QString username, QString password)
{
    // A refused run has ended, no engine waits: the credentials start it again.
    if (!m_session.isActive()) {
        m_ui->connectWidget->connectWith(username, password);
        return;
    }
    m_backend.login(username, password);
}

void OrvalVPNMainWindow::requestToRefreshPublicIp()
{
    m_backend.refreshPublicIp();
}

// Window events.

void OrvalVPNMainWindow::closeEvent(QCloseEvent *event)
{
    Settings settings;
    if (settings.getRememberWindowGeometry())
        settings.saveWindowGeometry(this);
    event->ignore();
    emit detachFrontend(this);
    if (!settings.shouldCloseToTray())
        emit exitApplication(this);
}

bool OrvalVPNMainWindow::event(QEvent *event)
{
    // Raised by a click or by the window manager: its notice stays in front
    // of it, as a window manager keeps a transient window.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &OrvalVPNMainWindow::raiseHeldNotice);
    return QMainWindow::event(event);
}

void OrvalVPNMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && Settings().shouldMinimizeToTray()) {
        event->ignore();
        emit detachFrontend(this);
        return;
    }
    QMainWindow::changeEvent(event);
}

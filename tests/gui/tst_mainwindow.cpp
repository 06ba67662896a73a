// The main window offscreen, over the built-in catalogue, a recording backend
// and a recording system layer: its pages for each sequence of backend
// messages and user acts, error boxes, the cipher "none" warning, the update
// banner, the menus, closing and minimising.
#include "AnsweringMessageBoxFactory.h"
#include "BuiltInCatalogue.h"
#include "MainWindowMapSteps.h"
#include "MainWindowServices.h"
#include "PlaceholderTexts.h"
#include "SiteConnectionParameters.h"
#include "TrayIconFixture.h"

#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/ServerSitesOrder.h"
#include "core/LogHandlerOption.h"
#include "core/NetworkInterface.h"
#include "gui/ApplicationTranslation.h"
#include "gui/ExternalLink.h"
#include "gui/MapProjection.h"
#include "gui/MouseEventBlockingWidget.h"
#include "gui/OrvalVPNConnectWidget.h"
#include "gui/OrvalVPNMainWindow.h"
#include "gui/OrvalVpnMapWidget.h"
#include "gui/ServerListWidget.h"
#include "prefs/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

Q_DECLARE_METATYPE(VpnFrontend *)
Q_DECLARE_METATYPE(QDialogButtonBox::StandardButton)

using BuiltInCatalogue::child;

Q_DECLARE_METATYPE(ConnectionPhase::WayOut)

namespace {

QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(new SiteConnectionParameters(
        BuiltInCatalogue::site(QStringLiteral("JPN-Tokyo")), HalvorixServerSite::UDP, QStringLiteral("AES-256-GCM")));
}

// "CONNECTED", or "CONNECTED verified": the public address found is the server's.
VpnConnectionState stateOf(const QString &step)
{
    VpnConnectionState state(parameters());
    state.updateState(step.section(' ', 0, 0), QString(), QStringLiteral("10.8.0.6"), QStringLiteral("198.51.100.1"));
    state.updateConnectionTimes(1, QDateTime::currentDateTime(), 0, QDateTime::currentDateTime().addSecs(-5));
    if (step.endsWith(" verified"))
        state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("198.51.100.1")), 1);
    return state;
}

// The window's services, with the questions the tables ask about the window.
struct WindowWorld : MainWindowServices
{
    AnsweringMessageBoxFactory *factory = nullptr;
    const HeldEnd heldEnd {};

    OrvalVPNMainWindow &make()
    {
        create();
        // Past the replay of the attach: messages from here on are live.
        QTest::qWait(1);
        return *window;
    }

    OrvalVPNMainWindow &make(ServerSiteModel &model)
    {
        create(model);
        QTest::qWait(1);
        return *window;
    }

    bool blocking() const { return child<MouseEventBlockingWidget>(*window, "blockingWidget").blocking; }
    bool shown(const char *name) const { return !child<QWidget>(*window, name).isHidden(); }
    QString statusText() const { return child<QLabel>(*window, "state").text(); }
    QString currentSite() const
    {
        return child<OrvalVPNConnectWidget>(*window, "connectWidget").getCurrentServerSite().getId();
    }

    // "connect", "list" or the current page of the stack.
    QString page() const
    {
        if (shown("stackedWidget")) {
            const QString name = child<QStackedWidget>(*window, "stackedWidget").currentWidget()->objectName();
            return name.chopped(int(qstrlen("Widget")));
        }
        return shown("serverListWidget") ? QStringLiteral("list") : QStringLiteral("connect");
    }

    // "idle", "starting" (a run that has not connected), "connected",
    // "reconnecting" (after it had).
    static ConnectionPhase phaseOf(const QString &name)
    {
        const QMap<QString, ConnectionPhase::Stage> stages {{"idle", ConnectionPhase::Stage::Idle},
                                                            {"starting", ConnectionPhase::Stage::Starting},
                                                            {"connected", ConnectionPhase::Stage::Connected},
                                                            {"reconnecting", ConnectionPhase::Stage::Reconnecting}};
        const bool hasConnected = name == "connected" || name == "reconnecting";
        return ConnectionPhase(stages.value(name), ConnectionPhase::Reason::None, ConnectionFailure(), hasConnected);
    }

    // One step of a table: a backend message or a user act.
    void deliver(const QString &step)
    {
        OrvalVPNMainWindow &w = *window;
        const QString argument = step.section(' ', 1);
        if (step == "progress initial" || step == "progress running") {
            // Whoever starts (the panel or the tray) stores the site first.
            if (argument == "initial")
                Settings().setDefaultServerSite(parameters()->getServerSite().getId());
            frontends.onVpnStartupProgress(
                VpnStartupProgress(parameters(), QStringLiteral("INIT_CONNECTION"),
                                   argument == "initial" ? VpnStartupProgress::INITIAL : VpnStartupProgress::RUNNING));
        } else if (step.startsWith("result ")) {
            const QMap<QString, int> types {{"aborted", 0}, {"checks failed", 1}, {"started", 2}};
            QVERIFY(types.contains(argument));
            // Failed checks: the route program could not be run, which asks the user.
            frontends.onVpnStartupResult(
                VpnStartupResult(parameters(), VpnStartupResult::ResultType(types.value(argument)), QString(),
                                 VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED));
            // A question dismissed without a button is answered a turn later.
            QCoreApplication::sendPostedEvents();
        } else if (step.startsWith("answer ")) {
            factory->answerWith({argument});
        } else if (step.startsWith("state ")) {
            frontends.onUpdateState(stateOf(argument));
        } else if (step.startsWith("password ")) {
            // "password FAILURES[ | THE SERVER'S WORDS]"
            frontends.vpnPasswordRequest(PasswordRequestMessage(parameters(), argument.section(" | ", 0, 0).toInt(),
                                                                argument.section(" | ", 1)));
        } else if (step == "terminated") {
            frontends.vpnTerminated(VpnTerminationReport(parameters(), false, false));
        } else if (step == "held") {
            frontends.onConnectionPhase(heldEnd.phase());
        } else if (step.startsWith("phase ")) {
            frontends.onConnectionPhase(phaseOf(argument));
        } else if (step.startsWith("map pick ")) {
            emit child<OrvalVpnMapWidget>(w, "map").serverSiteSelected(BuiltInCatalogue::site(step.section(' ', -1)));
        } else if (step.startsWith("list pick ")) {
            emit child<ServerListWidget>(w, "serverListWidget")
                .serverSiteSelected(BuiltInCatalogue::site(step.section(' ', -1)));
        } else if (step == "list dismiss") {
            emit child<ServerListWidget>(w, "serverListWidget").dismissed();
        } else if (step == "site button") {
            QTest::mouseClick(&child<QToolButton>(w, "selectServerSite"), Qt::LeftButton);
        } else {
            qFatal("Unknown step in the test table: %s", qPrintable(step));
        }
    }
};

// The link targets of a rich text.
QStringList anchors(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString target = fragment.fragment().charFormat().anchorHref();
            if (!target.isEmpty() && !targets.contains(target))
                targets << target;
        }
    }
    return targets;
}

// What a start of `connection` reports to `frontend`: its first progress
// message, then CONNECTED with the server at `remoteIp`.
void reportConnected(VpnFrontend &frontend, const QSharedPointer<ConnectionParameters> &connection,
                     const QString &remoteIp)
{
    frontend.onVpnStartupProgress(
        VpnStartupProgress(connection, QStringLiteral("INIT_CONNECTION"), VpnStartupProgress::INITIAL));
    VpnConnectionState state(connection);
    state.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"), remoteIp);
    frontend.onUpdateState(state);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QSharedPointer<AnsweringMessageBoxFactory> m_factory;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        qRegisterMetaType<VpnFrontend *>();
        QVERIFY(BuiltInCatalogue::install());
    }

    void init()
    {
        BuiltInCatalogue::resetPreferences();
        Settings().setDefaultServerSite(QStringLiteral("CHE-Zurich"));
        m_factory.reset(new AnsweringMessageBoxFactory);
        MessageBoxFactory::setInstance(m_factory);
    }

    void cleanup()
    {
        ExternalLink::setOpener({});
        MessageBoxFactory::setInstance({});
        m_factory.reset();
    }

    void startsOnTheConnectPage()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QCOMPARE(window.windowTitle(), QCoreApplication::applicationName());
        QCOMPARE(world.page(), QStringLiteral("connect"));
        QVERIFY(!world.blocking());
        QVERIFY(!world.shown("updateInfo"));
        QCOMPARE(world.currentSite(), QStringLiteral("CHE-Zurich"));
        QStringList menus;
        for (QAction *menu : child<QMenuBar>(window, "menubar").actions())
            menus << menu->text();
        QCOMPARE(menus, QStringList({"File", "View", "Tools", "Help"}));
    }

    void pages_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("bottomPanel");
        QTest::addColumn<bool>("panelEnabled");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("site");

        const QString zurich = QStringLiteral("CHE-Zurich");
        // Every start of the table connects to Tokyo (from the tray): the
        // panel shows the site being connected from then on.
        const QString tokyo = QStringLiteral("JPN-Tokyo");
        const QString start = QStringLiteral("progress initial");
        const QString starting = QStringLiteral("Starting");
        const QString disconnected = QStringLiteral("Disconnected");
        QTest::newRow("initial progress")
            << QStringList {start} << "loading" << false << true << true << starting << tokyo;
        QTest::newRow("a running stage alone switches nothing")
            << QStringList {"progress running"} << "connect" << true << true << false << "Disconnected" << zurich;
        QTest::newRow("started keeps loading")
            << QStringList {start, "result started"} << "loading" << false << true << true << starting << tokyo;
        // A start that ends without a connection says so, as before the first.
        QTest::newRow("aborted") << QStringList {start, "result aborted"} << "connect" << true << true << false
                                 << disconnected << tokyo;
        QTest::newRow("aborted, then a new start")
            << QStringList {start, "result aborted", start} << "loading" << false << true << true << starting << tokyo;
        QTest::newRow("checks failed, not retried") << QStringList {start, "result checks failed"} << "connect" << true
                                                    << true << false << disconnected << tokyo;
        QTest::newRow("checks failed, retried") << QStringList {start, "answer yes", "result checks failed"}
                                                << "loading" << false << true << true << starting << tokyo;
        QTest::newRow("state: status page, still blocking")
            << QStringList {start, "state CONNECTED"} << "status" << false << true << true << "CONNECTED" << tokyo;
        QTest::newRow("first password request")
            << QStringList {start, "password 0"} << "login" << false << true << true << "Credentials Required" << tokyo;
        QTest::newRow("terminated") << QStringList {start, "state CONNECTED", "terminated"} << "connect" << true << true
                                    << false << "VPN Connection Terminated" << tokyo;
        // The state of the ended connection goes when the next start begins.
        QTest::newRow("terminated, then a new start") << QStringList {start, "state CONNECTED", "terminated", start}
                                                      << "loading" << false << true << true << starting << tokyo;
        QTest::newRow("site button") << QStringList {"site button"} << "list" << true << false << true << "Disconnected"
                                     << zurich;
        QTest::newRow("list dismissed") << QStringList {"site button", "list dismiss"} << "connect" << true << true
                                        << false << "Disconnected" << zurich;
        QTest::newRow("list pick") << QStringList {"site button", "list pick JPN-Tokyo"} << "connect" << true << true
                                   << false << "Disconnected"
                                   << "JPN-Tokyo";
        QTest::newRow("map pick") << QStringList {"map pick JPN-Tokyo"} << "connect" << true << true << false
                                  << "Disconnected"
                                  << "JPN-Tokyo";
        // A start from the tray while the list is open: the list goes.
        QTest::newRow("list open, tray start")
            << QStringList {"site button", start} << "loading" << false << false << true << starting << tokyo;
        QTest::newRow("list open, tray start, connected") << QStringList {"site button", start, "state CONNECTED"}
                                                          << "status" << false << false << true << "CONNECTED" << tokyo;
        // A pick during a connection only updates the (hidden) panel.
        QTest::newRow("pick while connected") << QStringList {start, "state CONNECTED", "map pick JPN-Tokyo"}
                                              << "status" << false << true << true << "CONNECTED"
                                              << "JPN-Tokyo";
        QTest::newRow("pick while starting") << QStringList {start, "list pick JPN-Tokyo"} << "loading" << false << true
                                             << true << starting << "JPN-Tokyo";
        QTest::newRow("pick at the login") << QStringList {start, "password 1", "map pick JPN-Tokyo"} << "login"
                                           << false << true << true << "Credentials Required"
                                           << "JPN-Tokyo";
        QTest::newRow("pick after the end") << QStringList {start, "terminated", "map pick JPN-Tokyo"} << "connect"
                                            << true << true << false << "VPN Connection Terminated"
                                            << "JPN-Tokyo";
    }

    void pages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, page);
        QFETCH(bool, bottomPanel);
        QFETCH(bool, panelEnabled);
        QFETCH(bool, blocking);
        QFETCH(QString, status);
        QFETCH(QString, site);
        WindowWorld world;
        world.factory = m_factory.data();
        world.make();
        for (const QString &step : steps)
            world.deliver(step);

        QCOMPARE(world.page(), page);
        QCOMPARE(world.shown("bottomPanel"), bottomPanel);
        QCOMPARE(world.shown("serverListWidget"), page == "list");
        QCOMPARE(child<QWidget>(*world.window, "connectWidget").isEnabled(), panelEnabled);
        QCOMPARE(world.blocking(), blocking);
        QCOMPARE(world.statusText(), status);
        QCOMPARE(world.currentSite(), site);
        QCOMPARE(Settings().defaultServerSite(), site);
        QCOMPARE(world.backend.callsOf("startVPN").size(), steps.contains("answer yes") ? 1 : 0);
    }

    // The connection pages hide the connect panel: a focus left in it would
    // keep the password's caret blinking unseen, for as long as the
    // connection runs. It comes back with the panel.
    void panelFocusWaitsForThePanel()
    {
        WindowWorld world;
        world.factory = m_factory.data();
        OrvalVPNMainWindow &window = world.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QLineEdit &password = child<QLineEdit>(child<QWidget>(window, "connectWidget"), "password");
        password.setFocus();
        QVERIFY(password.hasFocus());

        for (const char *step : {"progress initial", "state CONNECTED"}) {
            world.deliver(step);
            QVERIFY(!password.hasFocus());
            QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->isVisible());
        }
        world.deliver("terminated");
        QCOMPARE(world.page(), QStringLiteral("connect"));
        QVERIFY(password.hasFocus());
    }

    void mapShowsTheConnectionOnlyWhileAStartRuns_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("connected");
        const QString start = QStringLiteral("progress initial");
        QTest::newRow("starting") << QStringList {start} << true;
        QTest::newRow("started") << QStringList {start, "result started"} << true;
        QTest::newRow("aborted") << QStringList {start, "result aborted"} << false;
        QTest::newRow("checks failed, not retried") << QStringList {start, "result checks failed"} << false;
        // The retry is a new start, reported as such.
        QTest::newRow("checks failed, retried")
            << QStringList {start, "answer yes", "result checks failed", start} << true;
        QTest::newRow("ended before connecting") << QStringList {start, "result started", "terminated"} << false;
        QTest::newRow("connected") << QStringList {start, "state CONNECTED"} << true;
        QTest::newRow("terminated") << QStringList {start, "state CONNECTED", "terminated"} << false;
        QTest::newRow("aborted, then a new start") << QStringList {start, "result aborted", start} << true;
    }

    // A start that ends leaves the map's connection view, however it ends, so
    // that the own location's and the hover callouts come back.
    void mapShowsTheConnectionOnlyWhileAStartRuns()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, connected);
        WindowWorld world;
        world.factory = m_factory.data();
        world.make();
        for (const QString &step : steps)
            world.deliver(step);
        const OrvalVpnMapWidget &map = child<OrvalVpnMapWidget>(*world.window, "map");
        QCOMPARE(map.isConnected(), connected);
        QCOMPARE(map.getViewOffset(), connected ? QPointF(350, 0) : QPointF());
    }

    // Every callout reads whole inside the visible map: the map minus the
    // panels shown over it and the banner. Hover over each site (or the map's
    // edge nearest it) on the connect page, with and without an own
    // location, and each site connected on the status page.
    void calloutsReadWholeInTheVisibleMap_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("mode");
        // The catalogue's own sites, not dedicated ones an earlier run stored.
        BuiltInCatalogue::resetPreferences();
        for (const HalvorixServerSite &site : HalvorixConfig::getServerSites()) {
            for (const char *mode : {"hover", "hover with own location", "connected"})
                QTest::addRow("%s, %s", qPrintable(site.getId()), mode) << site.getId() << mode;
        }
    }

    void calloutsReadWholeInTheVisibleMap()
    {
        QFETCH(QString, site);
        QFETCH(QString, mode);
        if (mode != "hover")
            Settings().setMyLocation(GeoLocation(32.7767, -96.7970, QStringLiteral("USA")));
        WindowWorld world;
        world.factory = m_factory.data();
        OrvalVPNMainWindow &window = world.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OrvalVpnMapWidget &map = child<OrvalVpnMapWidget>(window, "map");
        const HalvorixServerSite chosen = BuiltInCatalogue::site(site);
        if (mode == "connected") {
            MainWindowMapSteps::connect(world.frontends, chosen);
            QCOMPARE(world.page(), QStringLiteral("status"));
        } else {
            MainWindowMapSteps::hover(map, chosen);
        }
        QCoreApplication::processEvents();

        QRegion visible(map.rect());
        for (const char *panel : {"serverListWidget", "stackedWidget", "bottomPanel", "updateInfo"}) {
            const QWidget &widget = child<QWidget>(window, panel);
            if (widget.isVisible())
                visible -= QRect(widget.mapTo(&map, QPoint()), widget.size());
        }
        // The banner: 200 pixels wide, 10 from the right edge and 5 from the top.
        visible -= QRectF(map.width() - 210, 5, 200, 200.0 * 79 / 224).toAlignedRect();
        const QList<QRectF> callouts = map.calloutRects();
        QCOMPARE(callouts.size(), mode == "hover with own location" ? 2 : 1);
        for (const QRectF &callout : callouts) {
            const QRect rect = callout.toRect();
            QVERIFY2((QRegion(rect) - visible).isEmpty(),
                     qPrintable(QStringLiteral("callout at (%1, %2) %3x%4 leaves the visible map")
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())));
        }
    }

    void loginBanner_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QString>("text");
        const QString wrongCredentials = "Login failed! Wrong username or password.";
        const QString reason = "too many login attempts from your address";
        QTest::newRow("first request") << QStringList {"password 0"} << false << wrongCredentials;
        QTest::newRow("retry") << QStringList {"password 1"} << true << wrongCredentials;
        QTest::newRow("a new attempt after a failure")
            << QStringList {"password 2", "password 0"} << false << wrongCredentials;
        // The server's words, never the page's guess of them.
        QTest::newRow("retry with the server's reason") << QStringList {"password 1 | " + reason} << true << reason;
        QTest::newRow("a plain refusal after a reason")
            << QStringList {"password 1 | " + reason, "password 2"} << true << wrongCredentials;
    }

    void loginBanner()
    {
        QFETCH(QStringList, requests);
        QFETCH(bool, banner);
        QFETCH(QString, text);
        WindowWorld world;
        world.make();
        world.deliver("progress initial");
        for (const QString &request : requests)
            world.deliver(request);
        QCOMPARE(world.page(), QStringLiteral("login"));
        const QLabel &shown = child<QLabel>(*world.window, "authFailed");
        QCOMPARE(!shown.isHidden(), banner);
        QCOMPARE(shown.text(), text);
        QCOMPARE(shown.textFormat(), Qt::PlainText);
    }

    // An empty site (a click on a map without sites) neither stores "-" nor
    // changes the page.
    void emptySiteIgnored()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        world.deliver("site button");
        window.onServerSiteSelected(HalvorixServerSite());
        QCOMPARE(Settings().defaultServerSite(), QStringLiteral("CHE-Zurich"));
        QCOMPARE(world.page(), QStringLiteral("list"));
        QCOMPARE(world.currentSite(), QStringLiteral("CHE-Zurich"));
    }

    void backendCommands()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        world.deliver("progress initial");
        QMetaObject::invokeMethod(&child<QWidget>(window, "loadingWidget"), "skipCurrentOperation");
        QMetaObject::invokeMethod(&child<QWidget>(window, "loadingWidget"), "abortConnection");
        QMetaObject::invokeMethod(&child<QWidget>(window, "statusWidget"), "stopOpenVpn");
        QMetaObject::invokeMethod(&child<QWidget>(window, "statusWidget"), "refreshPublicIp");
        QMetaObject::invokeMethod(&child<QWidget>(window, "loginWidget"), "login", Q_ARG(QString, "alice"),
                                  Q_ARG(QString, "secret"));
        QMetaObject::invokeMethod(&child<QWidget>(window, "loginWidget"), "abort");
        QCOMPARE(world.backend.calls,
                 QStringList({"skip", "abort", "stopVPN", "refreshPublicIp", "login alice", "stopVPN"}));
        QCOMPARE(world.backend.logins.last(), qMakePair(QStringLiteral("alice"), QStringLiteral("secret")));
    }

    // The box of each kind of message: an error, the end's fatal error, and
    // the end's plain notice (a refused login asks only to try again): its
    // title, icon, text and detail, and its buttons.
    void errorBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fileLog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("logButton");
        const int critical = QMessageBox::Critical;
        QTest::newRow("error") << "error" << false << "OrvalVPN Error" << critical << false;
        QTest::newRow("error, file log") << "error" << true << "OrvalVPN Error" << critical << true;
        QTest::newRow("fatal") << "fatal" << false << "OrvalVPN VPN Fatal Error" << critical << false;
        QTest::newRow("fatal, file log") << "fatal" << true << "OrvalVPN VPN Fatal Error" << critical << true;
        // No title of its own: the branded boxes' name.
        QTest::newRow("plain notice") << "plain" << false << "OrvalVPN" << int(QMessageBox::Information) << false;
        QTest::newRow("plain notice, file log")
            << "plain" << true << "OrvalVPN" << int(QMessageBox::Information) << false;
    }

    void errorBoxes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fileLog);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(bool, logButton);
        Settings().setLogHandlerOption(fileLog ? LogHandlerOption::FileHandler() : LogHandlerOption::StdErrHandler());
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        Qt::TextFormat format = Qt::AutoText;
        QStringList callsWhileShown;
        m_factory->answers << [&](QDialog &dialog) {
            format = AnsweringMessageBoxFactory::messageBox(dialog).textFormat();
            callsWhileShown = world.backend.calls;
            AnsweringMessageBoxFactory::messageBox(dialog).button(QMessageBox::Ok)->click();
        };
        const QString engineText = QStringLiteral("<b>bad</b> <a href=\"file:/etc\">x</a>");
        const ErrorMessage message = kind == "plain" ? ErrorMessage::GetPlainNotice(parameters(), engineText)
                                     : kind == "fatal"
                                         ? ErrorMessage::GetVpnFatalErrorMessage(parameters(), engineText, "more")
                                         : ErrorMessage::GetErrorMessage(parameters(), engineText, "more");
        if (kind == "error")
            window.onReceiveErrorMessage(message);
        else
            window.onReceiveFatalErrorMessage(message);

        QCOMPARE(m_factory->shown.size(), 1);
        const RecordingMessageBoxFactory::Shown &shown = m_factory->shown.first();
        QCOMPARE(shown.title, title);
        QCOMPARE(int(shown.icon), icon);
        QCOMPARE(shown.text, engineText);
        QCOMPARE(shown.informativeText, kind == "plain" ? QString() : QString("more"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(shown.customButtons.contains(MessageBoxFactory::showLogButtonText), logButton);
        QVERIFY(callsWhileShown.isEmpty());
        QCOMPARE(world.backend.calls, QStringList {QStringLiteral("closeEvent %1").arg(message.getId())});
    }

    void noFirewallHintBehindAToldCause_data()
    {
        QTest::addColumn<bool>("bannerShown");
        QTest::newRow("banner still armed") << false;
        QTest::newRow("banner already shown") << true;
    }
    // The engine's start was done ("Starting OpenVPN: Success!"), and the
    // banner of that stage, a firewall to check, armed; then the start fails
    // with its cause told in a box. Neither while the box shows nor after is
    // the banner's guess there behind it.
    void noFirewallHintBehindAToldCause()
    {
        QFETCH(bool, bannerShown);
        // The banner's text comes with the translation.
        QTranslator translator;
        QVERIFY(ApplicationTranslation::install(translator));
        const auto untranslated = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        for (const VpnStartupProgress::ProgressState state :
             {VpnStartupProgress::INITIAL, VpnStartupProgress::RUNNING, VpnStartupProgress::SUCCESS})
            world.frontends.onVpnStartupProgress(
                VpnStartupProgress(parameters(), QStringLiteral("OPENVPN_STARTING"), state));
        auto &timer = *window.findChild<QTimer *>(QStringLiteral("warningTimer"));
        auto &banner = child<QLabel>(window, "timeoutWarning");
        QVERIFY(timer.isActive());
        if (bannerShown) {
            timer.stop();
            QVERIFY(QMetaObject::invokeMethod(timer.parent(), "displayTimeoutWarning"));
            QVERIFY(!banner.isHidden());
        }
        bool hintWhileShown = true;
        m_factory->answers << [&](QDialog &dialog) {
            hintWhileShown = timer.isActive() || !banner.isHidden();
            AnsweringMessageBoxFactory::messageBox(dialog).button(QMessageBox::Ok)->click();
        };
        window.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(
            parameters(), QStringLiteral("The VPN engine ended before it reached the client."), QString()));
        QCOMPARE(m_factory->shown.size(), 1);
        QVERIFY(!hintWhileShown);
        QVERIFY(!timer.isActive());
        QVERIFY(banner.isHidden());
    }

    // The backend's word closes the open box from inside its modal loop; a
    // word about another event leaves it open.
    void eventClosed()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        const ErrorMessage message = ErrorMessage::GetErrorMessage(parameters(), "Error", "text");
        bool openAfterOtherId = false;
        bool openAfterOwnId = true;
        m_factory->answers << [&](QDialog &dialog) {
            dialog.show();
            window.onEventClosed(message.getId() + 1000);
            openAfterOtherId = dialog.isVisible();
            window.onEventClosed(message.getId());
            openAfterOwnId = dialog.isVisible();
        };
        window.onReceiveErrorMessage(message);
        QVERIFY(openAfterOtherId);
        QVERIFY(!openAfterOwnId);
        QCOMPARE(world.backend.callsOf("closeEvent").size(), 1);
        // No box is left for the id.
        window.onEventClosed(message.getId());
        window.onEventClosed(12345);
    }

    void cipherWarning_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("warningOn");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("warningAfter");

        QTest::newRow("none, Ok") << "none" << true << "ok" << true << true << true;
        QTest::newRow("none, ticked Ok") << "none" << true << "tick ok" << true << true << false;
        QTest::newRow("none, Cancel") << "none" << true << "cancel" << true << false << true;
        QTest::newRow("none, ticked Cancel") << "none" << true << "tick cancel" << true << false << true;
        QTest::newRow("none, closed") << "none" << true << "close" << true << false << true;
        QTest::newRow("none, warning off") << "none" << false << "" << false << true << false;
        QTest::newRow("None") << "None" << true << "" << false << true << true;
        QTest::newRow("NONE") << "NONE" << true << "" << false << true << true;
        QTest::newRow("a cipher") << "AES-256-GCM" << true << "" << false << true << true;
    }

    void cipherWarning()
    {
        QFETCH(QString, cipher);
        QFETCH(bool, warningOn);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, started);
        QFETCH(bool, warningAfter);
        Settings().setDisplayCipherWarning(warningOn);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        auto &cipherSelect = child<QComboBox>(window, "cipherSelect");
        cipherSelect.addItem(cipher);
        cipherSelect.setCurrentIndex(cipherSelect.count() - 1);
        if (!answer.isEmpty())
            m_factory->answerWith({answer});

        window.onStartOpenVpn(parameters());
        QCOMPARE(m_factory->shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_factory->shown.first().text, OrvalVPNMainWindow::CIPHER_NONE_WARNING);
            QCOMPARE(m_factory->checkBoxTexts.first(), OrvalVPNMainWindow::CIPHER_NONE_CHECK_BOX);
            QCOMPARE(m_factory->shown.first().icon, QMessageBox::Question);
        }
        QCOMPARE(world.backend.callsOf("startVPN").size(), started ? 1 : 0);
        QCOMPARE(Settings().displayCipherWarning(), warningAfter);
    }

    void updateBanner_data()
    {
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("link");

        const QString good = QStringLiteral("https://www.orvalvpn.example/download");
        QTest::newRow("https") << QStringList {good} << true << good;
        QTest::newRow("javascript") << QStringList {"javascript:alert(1)"} << false << "";
        QTest::newRow("file") << QStringList {"file:///etc/passwd"} << false << "";
        QTest::newRow("http") << QStringList {"http://www.orvalvpn.example/download"} << false << "";
        QTest::newRow("https without host") << QStringList {"https:///download"} << false << "";
        QTest::newRow("quote and angle bracket") << QStringList {"https://www.orvalvpn.example/a\"onclick=x<b>"} << true
                                                 << "https://www.orvalvpn.example/a%22onclick=x%3Cb%3E";
        // Markup-like text of the address stays text of the link.
        QTest::newRow("entities in the query") << QStringList {"https://www.orvalvpn.example/get?v=&lt;b&gt;&amp;x"}
                                               << true << "https://www.orvalvpn.example/get?v=&lt;b&gt;&amp;x";
        QTest::newRow("second notice changes nothing")
            << QStringList {good, "https://evil.example/other"} << true << good;
    }

    void updateBanner()
    {
        QFETCH(QStringList, notices);
        QFETCH(bool, shown);
        QFETCH(QString, link);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QStringList opened;
        ExternalLink::setOpener([&opened](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        for (const QString &url : notices)
            emit world.lifeCycle.updateAvailable(QStringLiteral("2.0.0"), QUrl(url), QUrl(url));

        auto &banner = child<QLabel>(window, "updateInfo");
        QCOMPARE(!banner.isHidden(), shown);
        QVERIFY(!banner.openExternalLinks());
        if (!shown)
            return;
        // Exactly one link, to the address, as the label's rich text reads it.
        QCOMPARE(anchors(banner.text()), QStringList {link});
        QVERIFY(banner.text().contains("Get It Now!"));
        emit banner.linkActivated(link);
        QCOMPARE(opened, QStringList {link});
        emit banner.linkActivated(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(opened.size(), 1);
    }

    void menuState_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        const QString none = "No network device is selected for the kill switch: select them with \"Select "
                             "Interfaces ...\" in the preferences' Network tab.";
        const QStringList wifi {"Wi-Fi"};
        QTest::newRow("kill switch off") << false << wifi << QStringList() << false << "Disable Network Interfaces"
                                         << QString();
        QTest::newRow("kill switch off, record")
            << false << wifi << wifi << false << "Disable Network Interfaces" << QString();
        QTest::newRow("on, nothing disabled")
            << true << wifi << QStringList() << true << "Disable selected network devices" << QString();
        QTest::newRow("on, none chosen: nothing to disable")
            << true << QStringList() << QStringList() << false << "Disable selected network devices" << none;
        QTest::newRow("on, disabled") << true << wifi << wifi << true << "Enable selected network devices" << QString();
        // A device disabled before its choice was taken back still comes up.
        QTest::newRow("on, disabled, none chosen now")
            << true << QStringList() << wifi << true << "Enable selected network devices" << QString();
    }

    void menuState()
    {
        QFETCH(bool, killSwitch);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, record);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        Settings settings;
        settings.setInternetKillSwitch(killSwitch);
        for (const QString &name : chosen)
            settings.setInternetKillSwitchInterface(NetworkInterface(name));
        settings.setInternetKillSwitchDisabledInterfaces(record);
        settings.setAutoConnectOnStartup(true);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QAction *interfaces = window.findChild<QAction *>("actionIksEnableNetwork");
        QCOMPARE(interfaces->isEnabled(), enabled);
        QCOMPARE(interfaces->text(), text);
        // The menu shows a tool tip only where it says more than the text.
        QCOMPARE(interfaces->toolTip(), toolTip.isEmpty() ? text : toolTip);
        QVERIFY(window.findChild<QMenu *>("menuVPN")->toolTipsVisible());
        QVERIFY(window.findChild<QAction *>("actionAutoConnectOnStartUp")->isChecked());

        // With the kill switch off the slot changes nothing.
        window.onIksEnableInterfaces();
        if (!killSwitch) {
            QVERIFY(world.os.calls.isEmpty());
            QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(), record);
        }
    }

    // Devices chosen in the preferences make the action one that does something.
    void menuFollowsTheSavedChoice()
    {
        Settings().setInternetKillSwitch(true);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QAction *interfaces = window.findChild<QAction *>("actionIksEnableNetwork");
        QVERIFY(!interfaces->isEnabled());
        Settings().setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Ethernet")));
        window.onSettingsSaved();
        QVERIFY(interfaces->isEnabled());
        QCOMPARE(interfaces->toolTip(), interfaces->text());
        Settings().clearInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Ethernet")));
        window.onSettingsSaved();
        QVERIFY(!interfaces->isEnabled());
    }

    // Service names hold what the system's network configuration lets them
    // hold: a device ticked in the preferences is saved, shows ticked when
    // they open again, and makes the Tools action one that does something.
    void killSwitchDeviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Ethernet";
        QTest::newRow("slashes") << "USB 10/100/1000 LAN";
        QTest::newRow("backslash") << "Thunderbolt \\ Bridge";
        QTest::newRow("equals sign") << "Dock=2";
    }

    void killSwitchDeviceNames()
    {
        QFETCH(QString, name);
        Settings().setInternetKillSwitch(true);
        WindowWorld world;
        world.os.networkInterfaces = {NetworkInterface(QStringLiteral("Wi-Fi")), NetworkInterface(name)};
        OrvalVPNMainWindow &window = world.make();
        QVERIFY(QObject::connect(&window, SIGNAL(settingsSaved()), &window, SLOT(onSettingsSaved())));
        QAction &interfaces = *window.findChild<QAction *>("actionIksEnableNetwork");
        QVERIFY(!interfaces.isEnabled());
        // The preferences' network tab opens the chooser; what it shows of
        // the device comes back here.
        Qt::CheckState shown = Qt::PartiallyChecked;
        const auto chooseAndThen = [&](QDialogButtonBox::StandardButton which) {
            m_factory->answers << [which](QDialog &dialog) {
                dialog.findChild<QPushButton *>("internetKillSwitchShowDialogButton")->click();
                AnsweringMessageBoxFactory::pressInButtonBox(which)(dialog);
            };
            m_factory->answers << [&shown, name](QDialog &chooser) {
                auto &list = *chooser.findChild<QListWidget *>("internetKillSwitchInterfaces");
                QListWidgetItem &device = *list.findItems(name, Qt::MatchExactly).value(0);
                shown = device.checkState();
                device.setCheckState(Qt::Checked);
                chooser.findChild<QPushButton *>("okButton")->click();
            };
            window.findChild<QAction *>("actionPreferences")->trigger();
        };

        chooseAndThen(QDialogButtonBox::Save);
        QCOMPARE(shown, Qt::Unchecked);
        QVERIFY(Settings().isInternetKillSwitchInterface(NetworkInterface(name)));
        QVERIFY(!Settings().isInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Wi-Fi"))));
        QVERIFY(interfaces.isEnabled());
        QCOMPARE(interfaces.text(), QStringLiteral("Disable selected network devices"));

        chooseAndThen(QDialogButtonBox::Cancel);
        QCOMPARE(shown, Qt::Checked);
        QCOMPARE(m_factory->shown.size(), 4);
    }

    void autoConnectAction()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QAction *action = window.findChild<QAction *>("actionAutoConnectOnStartUp");
        QVERIFY(!action->isChecked());
        action->trigger();
        QVERIFY(Settings().autoConnectOnStartup());
        action->trigger();
        QVERIFY(!Settings().autoConnectOnStartup());
    }

    void killSwitchDisable()
    {
        Settings().setInternetKillSwitch(true);
        Settings().setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Wi-Fi")));
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        window.findChild<QAction *>("actionIksEnableNetwork")->trigger();
        // The system layer disables and records service by service.
        QCOMPARE(world.os.calls, QStringList {"disableKillSwitchInterfaces"});
    }

    void killSwitchEnable_data()
    {
        QTest::addColumn<QStringList>("comingUp");
        QTest::addColumn<QStringList>("recordAfter");
        QTest::addColumn<QString>("text");
        QTest::newRow("all come up") << QStringList {"Wi-Fi", "Ethernet"} << QStringList()
                                     << "Disable selected network devices";
        QTest::newRow("one stays down") << QStringList {"Wi-Fi"} << QStringList {"Ethernet"}
                                        << "Enable selected network devices";
        QTest::newRow("none come up") << QStringList() << QStringList {"Wi-Fi", "Ethernet"}
                                      << "Enable selected network devices";
    }

    void killSwitchEnable()
    {
        QFETCH(QStringList, comingUp);
        QFETCH(QStringList, recordAfter);
        QFETCH(QString, text);
        Settings settings;
        settings.setInternetKillSwitch(true);
        settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi", "Ethernet"});
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        // A service answers "enabled" once it was enabled and it is one that comes up.
        world.os.onCall = [&](const QString &line) {
            if (line.startsWith("areInterfacesEnabled ")) {
                const QString service = line.section(' ', 1).mid(1).chopped(1);
                world.os.interfacesEnabled = comingUp.contains(service);
            }
        };
        QAction *action = window.findChild<QAction *>("actionIksEnableNetwork");
        action->trigger();
        QCOMPARE(world.os.callsOf("enableInterfaces"),
                 QStringList({"enableInterfaces [Wi-Fi]", "enableInterfaces [Ethernet]"}));
        QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(), recordAfter);
        QCOMPARE(action->text(), text);
    }

    void quit()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QStringList order;
        connect(&window, &OrvalVPNMainWindow::detachFrontend, [&order] { order << "detach"; });
        connect(&window, &OrvalVPNMainWindow::exitApplication, [&order] { order << "exit"; });
        window.findChild<QAction *>("actionQuit")->trigger();
        QCOMPARE(order, QStringList({"detach", "exit"}));
    }

    void close_data()
    {
        QTest::addColumn<bool>("rememberGeometry");
        QTest::addColumn<QStringList>("signals_");
        // Offscreen there is no tray, so close-to-tray reads false.
        QTest::newRow("close") << false << QStringList {"detach", "exit"};
        QTest::newRow("close, geometry remembered") << true << QStringList {"detach", "exit"};
    }

    void close()
    {
        QFETCH(bool, rememberGeometry);
        QFETCH(QStringList, signals_);
        Settings settings;
        settings.setRememberWindowGeometry(rememberGeometry);
        settings.setCloseToTray(true);
        settings.remove("window-geometry");
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QStringList order;
        connect(&window, &OrvalVPNMainWindow::detachFrontend, [&order] { order << "detach"; });
        connect(&window, &OrvalVPNMainWindow::exitApplication, [&order] { order << "exit"; });
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(order, signals_);
        QCOMPARE(Settings().contains("window-geometry"), rememberGeometry);
    }

    // Events other than a minimise to the tray reach the base class: a style
    // change there repaints the window (and re-lays it out).
    void changeEventsPassOn()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        struct UpdateCounter : QObject
        {
            int updates = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::UpdateRequest)
                    ++updates;
                return false;
            }
        } counter;
        window.installEventFilter(&counter);
        QSignalSpy detach(&window, &OrvalVPNMainWindow::detachFrontend);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(&window, &styleChange);
        QTest::qWait(20);
        QVERIFY(counter.updates > 0);
        QCOMPARE(detach.size(), 0);
    }

    // A window made during a start-up gets the attempt replayed before it is
    // attached: it shows the loading page and never detaches itself.
    // An end that holds the traffic: the status bar says so and why, with
    // the way out as its tool tip, the status page shows it with its
    // Disconnect and nothing of the tunnel that is gone, and the end of the
    // hold gives the connect page back. Steps of deliver(); "held" is the
    // held phase (its notice is the next test's).
    void heldEndShowsInTheStatusBarAndPage_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("phaseLine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pageState");
        QTest::addColumn<QString>("pageLine");
        const QStringList held {"progress initial", "state CONNECTED verified", "terminated", "held"};
        const QString headline = "Disconnected: the VPN engine stopped unexpectedly.";
        const QString terminated = "VPN Connection Terminated";
        QTest::newRow("held") << held << "status" << headline << "Traffic held"
                              << "Traffic held"
                              // No tray: the window's box leaves the user its answer alone.
                              << headline + "\nNo traffic leaves outside the VPN until you answer the notice.";
        QTest::newRow("released") << held + QStringList {"phase idle"} << "connect" << QString() << terminated << "n/a"
                                  << QString();
        QTest::newRow("connected again") << held + QStringList {"phase starting", "progress initial"} << "loading"
                                         << QString() << "Starting"
                                         << "n/a" << QString();
        QTest::newRow("a connection that ends unheld")
            << QStringList {"progress initial", "state CONNECTED", "terminated", "phase idle"} << "connect" << QString()
            << terminated << "CONNECTED" << QString();
    }

    void heldEndShowsInTheStatusBarAndPage()
    {
        QFETCH(QStringList, steps);
        WindowWorld world;
        world.factory = m_factory.data();
        world.make();
        for (const QString &step : steps)
            world.deliver(step);
        QTEST(world.page(), "page");
        QFETCH(QString, phaseLine);
        const QLabel &line = child<QLabel>(*world.window, "phaseLine");
        QCOMPARE(line.isVisible(), !phaseLine.isEmpty());
        if (!phaseLine.isEmpty()) {
            QCOMPARE(line.text(), phaseLine);
            QCOMPARE(line.toolTip(), phaseLine + '\n' + world.session.heldWayOut());
        }
        QTEST(world.statusText(), "state");
        const QWidget &page = child<QWidget>(*world.window, "statusWidget");
        QTEST(child<QLabel>(page, "status").text(), "pageState");
        QFETCH(QString, pageLine);
        const QLabel &failure = child<QLabel>(page, "failure");
        QCOMPARE(failure.text(), pageLine);
        QCOMPARE(failure.isVisible(), !pageLine.isEmpty() && world.page() == "status");
        QCOMPARE(PlaceholderTexts::shown(), QStringList());
        if (phaseLine.isEmpty())
            return;
        // No tunnel: neither its address, nor a verified public address, nor
        // a connected time going on.
        for (const char *value : {"localIp", "publicIp", "connectedFor", "pfsAndTlsVersion"})
            QVERIFY2(child<QLabel>(page, value).text().startsWith("n/a"), value);
        QVERIFY(!page.findChild<QTimer *>("connectionTimer")->isActive());
        QCOMPARE(child<QLabel>(page, "city").text(), QString("Tokyo"));
    }

    // A connection that tries again and again (a server gone silent): beside
    // the engine's state word the status bar says since when and the last
    // cause, as the status page does under it; connected again, neither.
    void retryingSaysSinceWhenAndWhy()
    {
        WindowWorld world;
        world.make();
        world.deliver("progress initial");
        world.deliver("state CONNECTED");
        const QDateTime since(QDate(2026, 1, 1), QTime(14, 3));
        const ConnectionFailure silent(ConnectionFailure::NO_ANSWER, "UDP 1194");
        world.frontends.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Reconnecting,
                                                          ConnectionPhase::Reason::Engine, silent, true, 0, since));
        VpnConnectionState waiting = stateOf("WAIT");
        waiting.updateFailure(silent);
        world.frontends.onUpdateState(waiting);
        const QString line = "Reconnecting since " + QLocale().toString(QTime(14, 3), QLocale::ShortFormat)
                             + ": no answer from the server on UDP 1194.";
        QCOMPARE(world.statusText(), QString("WAIT"));
        const QLabel &phaseLine = child<QLabel>(*world.window, "phaseLine");
        QVERIFY(phaseLine.isVisible());
        QCOMPARE(phaseLine.text(), line);
        const QWidget &page = child<QWidget>(*world.window, "statusWidget");
        QCOMPARE(child<QLabel>(page, "status").text(), QString("WAIT"));
        QCOMPARE(child<QLabel>(page, "failure").text(), line);

        world.frontends.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Connected,
                                                          ConnectionPhase::Reason::None, ConnectionFailure(), true));
        world.deliver("state CONNECTED");
        QVERIFY(!phaseLine.isVisible());
        QCOMPARE(child<QLabel>(page, "failure").text(), QString());
    }

    // A window made during a held end (shown again from the tray, the
    // dispatcher keeping nothing of the ended run) shows it at once, from what
    // the session holds: the site, the held state, nothing of the tunnel.
    void windowMadeDuringAHeldEndShowsIt()
    {
        WindowWorld world;
        world.session.onVpnStartupProgress(
            VpnStartupProgress(parameters(), QStringLiteral("INIT_CONNECTION"), VpnStartupProgress::INITIAL));
        world.session.onUpdateState(stateOf("CONNECTED verified"));
        world.session.onConnectionPhase(world.heldEnd.phase());
        world.make();
        QCOMPARE(world.page(), QString("status"));
        QVERIFY(child<QLabel>(*world.window, "phaseLine").isVisible());
        QCOMPARE(world.statusText(), QString("Traffic held"));
        const QWidget &page = child<QWidget>(*world.window, "statusWidget");
        QCOMPARE(child<QLabel>(page, "status").text(), QString("Traffic held"));
        QCOMPARE(child<QLabel>(page, "city").text(), QString("Tokyo"));
        for (const char *value : {"localIp", "publicIp", "connectedFor", "sent", "received"})
            QCOMPARE(child<QLabel>(page, value).text(), QString("n/a"));
        QCOMPARE(PlaceholderTexts::shown(), QStringList());
    }

    void heldNoticeWaitsForTheWindow_data()
    {
        QTest::addColumn<bool>("releasedMeanwhile");
        QTest::newRow("pending") << false;
        QTest::newRow("released before the window is up") << true;
    }

    // A window made during a held end (shown from the tray) presents the
    // notice the session holds once it is up, not inside its construction,
    // and not at all when the hold is over by then.
    void heldNoticeWaitsForTheWindow()
    {
        QFETCH(bool, releasedMeanwhile);
        WindowWorld world;
        world.heldEnd.tell(world.frontends);
        world.create();
        QCOMPARE(m_factory->shown.size(), 0);
        if (releasedMeanwhile) {
            world.frontends.onConnectionPhase(ConnectionPhase());
            QCoreApplication::processEvents();
            QCOMPARE(m_factory->shown.size(), 0);
            QCOMPARE(world.backend.calls, QStringList());
            return;
        }
        QTRY_COMPARE(m_factory->shown.size(), 1);
        QCOMPARE(m_factory->shown.first().text, world.heldEnd.notice.getMessage());
        QCOMPARE(m_factory->shown.first().title, QString("OrvalVPN VPN Fatal Error"));
        // Answered (dismissed without a button: a turn later).
        QTRY_COMPARE(world.backend.calls,
                     QStringList {QStringLiteral("closeEvent %1").arg(world.heldEnd.notice.getId())});
    }

    void heldEndNamesTheWaysOutTheUserCanTake_data()
    {
        QTest::addColumn<ConnectionPhase::WayOut>("wayOut");
        QTest::addColumn<bool>("toldBeforeTheEnd");
        QTest::addColumn<QString>("sentence");
        const QString answerOnly = "No traffic leaves outside the VPN until you answer the notice.";
        const QString every =
            "No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.";
        using WayOut = ConnectionPhase::WayOut;
        QTest::newRow("no tray: the answer alone") << WayOut::AnswerOnly << true << answerOnly;
        QTest::newRow("a tray's menu: every way") << WayOut::AnswerDisconnectOrConnect << true << every;
        QTest::newRow("the tray goes during the hold") << WayOut::AnswerOnly << false << answerOnly;
    }

    // The window's box blocks its own Disconnect and Connect: its notice, the
    // status page under it and the status bar's tool tip name them only where
    // a tray's menu offers them, and follow the tray as it comes and goes.
    void heldEndNamesTheWaysOutTheUserCanTake()
    {
        QFETCH(ConnectionPhase::WayOut, wayOut);
        QFETCH(bool, toldBeforeTheEnd);
        QFETCH(QString, sentence);
        WindowWorld world;
        world.make();
        world.session.setWayOut(toldBeforeTheEnd ? wayOut : ConnectionPhase::WayOut::AnswerDisconnectOrConnect);
        QString pageLine;
        // What the page under the box says, read while the box is up.
        m_factory->answers << [&](QDialog &dialog) {
            if (!toldBeforeTheEnd)
                world.session.setWayOut(wayOut);
            pageLine = child<QLabel>(child<QWidget>(*world.window, "statusWidget"), "failure").text();
            dialog.accept();
        };
        world.deliver("progress initial");
        world.deliver("state CONNECTED");
        world.deliver("terminated");
        const HeldEnd live;
        live.tell(world.frontends);
        QTRY_COMPARE(m_factory->shown.size(), 1);
        const QString headline = live.notice.getMessage();
        if (toldBeforeTheEnd)
            QCOMPARE(m_factory->shown.first().informativeText, sentence);
        QCOMPARE(pageLine, headline + '\n' + sentence);
        QCOMPARE(child<QLabel>(*world.window, "phaseLine").toolTip(), headline + '\n' + sentence);
    }

    // Disconnect or a new start gives the traffic back without the notice's
    // answer: the window's box of it closes.
    void releaseClosesTheWindowsBox()
    {
        WindowWorld world;
        world.factory = m_factory.data();
        world.make();
        bool closedByTheRelease = false;
        m_factory->answers << [&](QDialog &dialog) {
            dialog.show();
            world.deliver("phase idle");
            closedByTheRelease = !dialog.isVisible();
        };
        // Made after the window: a notice the window hears live.
        const HeldEnd live;
        live.tell(world.frontends);
        QTRY_VERIFY(closedByTheRelease);
        QCOMPARE(world.page(), QString("connect"));
    }

    // A refused login leaves the user where other credentials can be given,
    // the user name kept: OpenVPN's engine asks while it waits; OpenConnect's
    // run has ended, with its plain notice, and its life asks the same. The
    // login page's Login then answers the engine that waits, or starts the
    // connection again with the new credentials; its Cancel stops the one
    // that waits, or goes back to the connect page.
    void aRefusedLoginAsksForOtherCredentials_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        const QStringList started {"progress initial", "result started"};
        const QStringList openConnect = started + QStringList {"terminated", "plain refusal", "password 1"};
        QTest::newRow("OpenConnect, Login") << openConnect << "login" << QStringList {"startVPN alice"};
        QTest::newRow("OpenConnect, Cancel") << openConnect << "abort" << QStringList();
        QTest::newRow("OpenVPN, Login") << started + QStringList {"password 1"} << "login"
                                        << QStringList {"login alice"};
        QTest::newRow("OpenVPN, Cancel") << started + QStringList {"password 1"} << "abort" << QStringList {"stopVPN"};
    }
    void aRefusedLoginAsksForOtherCredentials()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        Settings().forgetCredentials();
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        auto &connectPage = child<QWidget>(window, "connectWidget");
        child<QLineEdit>(connectPage, "username").setText(QStringLiteral("alice"));
        child<QLineEdit>(connectPage, "password").setText(QStringLiteral("wrong"));
        m_factory->answers <<
            [](QDialog &dialog) { AnsweringMessageBoxFactory::messageBox(dialog).button(QMessageBox::Ok)->click(); };
        for (const QString &step : steps) {
            if (step == "plain refusal")
                world.frontends.onReceiveFatalErrorMessage(ErrorMessage::GetPlainNotice(
                    parameters(), QStringLiteral("Login Failed. Please try to connect again.")));
            else
                world.deliver(step);
        }
        // The plain box, as before, where the run ended.
        QCOMPARE(m_factory->shown.size(), steps.contains("plain refusal") ? 1 : 0);
        QCOMPARE(world.page(), QStringLiteral("login"));
        auto &loginPage = child<QWidget>(window, "loginWidget");
        QCOMPARE(child<QLineEdit>(loginPage, "username").text(), QStringLiteral("alice"));
        QVERIFY(!child<QLabel>(loginPage, "authFailed").isHidden());
        world.backend.calls.clear();
        child<QLineEdit>(loginPage, "password").setText(QStringLiteral("right"));
        QTest::mouseClick(&child<QPushButton>(loginPage, button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(world.backend.calls, calls);
        if (button == "abort" && calls.isEmpty())
            QCOMPARE(world.page(), QStringLiteral("connect"));
    }

    // A start from the tray's menu: the panel shows that site, during the
    // connection and after it.
    void trayStartShowsItsSite()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        const auto &panel = child<OrvalVPNConnectWidget>(window, "connectWidget");
        QCOMPARE(child<QLabel>(panel, "country").text(), QStringLiteral("Switzerland"));
        world.deliver("progress initial");
        world.deliver("terminated");
        QCOMPARE(world.page(), QStringLiteral("connect"));
        QCOMPARE(child<QLabel>(panel, "country").text(), QStringLiteral("Japan"));
    }

    void everyReaderShowsTheNewConnectionsSite_data()
    {
        QTest::addColumn<bool>("sessionFirst");
        QTest::newRow("the session first, as the run mode attaches it") << true;
        QTest::newRow("the session last") << false;
    }

    // After a connection to one site, a start to another shows the new site
    // on the status page and the map, and its connection in the tray, none
    // of them the site before; the map's public IP is the latest state's.
    // Wherever the session stands among the dispatcher's frontends.
    void everyReaderShowsTheNewConnectionsSite()
    {
        QFETCH(bool, sessionFirst);
        WindowWorld world;
        world.sites.reload();
        OrvalVPNMainWindow window(world.os, world.tracker, &world.network, world.statistics, world.backend, world.sites,
                                  world.session, world.lifeCycle);
        TrayIcon tray(world.backend, world.os, world.statistics, world.sites, world.session);
        VpnFrontendDispatcher dispatcher;
        // The test owns them; the dispatcher only borrows them.
        const auto borrowed = [](VpnFrontend *frontend) {
            return QSharedPointer<VpnFrontend>(frontend, [](VpnFrontend *) {});
        };
        if (sessionFirst)
            dispatcher.add(borrowed(&world.session));
        dispatcher.add(borrowed(&window));
        dispatcher.add(borrowed(&tray));
        if (!sessionFirst)
            dispatcher.add(borrowed(&world.session));
        const auto connectTo = [&](const QString &siteId, bool reachConnected) {
            const auto connection = QSharedPointer<ConnectionParameters>(new SiteConnectionParameters(
                BuiltInCatalogue::site(siteId), HalvorixServerSite::UDP, QStringLiteral("AES-256-GCM")));
            dispatcher.onVpnStartupProgress(
                VpnStartupProgress(connection, QStringLiteral("INIT_CONNECTION"), VpnStartupProgress::INITIAL));
            if (!reachConnected)
                return connection;
            VpnConnectionState state(connection);
            state.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"),
                              QStringLiteral("198.51.100.1"));
            dispatcher.onUpdateState(state);
            state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("203.0.113.7")), 1);
            dispatcher.onUpdateState(state);
            return connection;
        };
        dispatcher.vpnTerminated(VpnTerminationReport(connectTo(QStringLiteral("JPN-Tokyo"), true), false, false));

        connectTo(QStringLiteral("CHE-Zurich"), false);
        const QWidget &status = child<QWidget>(window, "statusWidget");
        QCOMPARE(child<QLabel>(status, "country").text(), QStringLiteral("Switzerland"));
        QCOMPARE(child<QLabel>(status, "city").text(), QStringLiteral("Zurich"));
        // Without an own location the connection view centres on the site.
        const OrvalVpnMapWidget &map = child<OrvalVpnMapWidget>(window, "map");
        QVERIFY(map.isConnected());
        QCOMPARE(map.getCenter(),
                 MapProjection::toMap(BuiltInCatalogue::site(QStringLiteral("CHE-Zurich")).getLocation()));

        connectTo(QStringLiteral("CHE-Zurich"), true);
        const QString toolTip = tray.findChild<QSystemTrayIcon *>()->toolTip();
        QVERIFY2(toolTip.contains(QStringLiteral("\nCHE - Zurich\n")), qPrintable(toolTip));
        QCOMPARE(map.getPublicIp(), QStringLiteral("203.0.113.7"));
        dispatcher.removeAll();
    }

    // A look-up that answers while the window is open centres its map on the
    // own location; a connection's curve then starts there.
    void ownLocationFoundLaterReachesTheMap()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        const OrvalVpnMapWidget &map = child<OrvalVpnMapWidget>(window, "map");
        const GeoLocation vienna(48.2082, 16.3738, QStringLiteral("AUT"));
        QVERIFY(map.getCenter() != MapProjection::toMap(vienna));
        world.session.setOwnLocation(vienna);
        QCOMPARE(map.getCenter(), MapProjection::toMap(vienna));
        QCOMPARE(map.getZoomFactor(), 1.0);
        const HalvorixServerSite zurich = BuiltInCatalogue::site(QStringLiteral("CHE-Zurich"));
        MainWindowMapSteps::connect(world.frontends, zurich);
        QCOMPARE(map.getCenter(), (MapProjection::toMap(vienna) + MapProjection::toMap(zurich.getLocation())) / 2);
    }

    // A look-up that answers while the window is open: the server list,
    // opened next, is sorted by distance from the new location.
    void ownLocationFoundLaterSortsTheServerList()
    {
        Settings settings;
        settings.setMyLocation(GeoLocation(48.2082, 16.3738, QStringLiteral("AUT")));
        settings.setServerSitesOrder(ServerSitesOrder::PROXIMITYORDER());
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        const HalvorixServerSite zurich = BuiltInCatalogue::site(QStringLiteral("CHE-Zurich"));
        const QListWidget &rows = child<QListWidget>(window, "serverSites");
        const auto firstRow = [&rows] { return rows.item(0)->data(Qt::UserRole).value<HalvorixServerSite>().getId(); };
        window.showServerListPage(zurich);
        QVERIFY(firstRow() != QStringLiteral("JPN-Tokyo"));
        world.deliver("list dismiss");

        const GeoLocation tokyo = BuiltInCatalogue::site(QStringLiteral("JPN-Tokyo")).getLocation();
        settings.setMyLocation(tokyo);
        world.session.setOwnLocation(tokyo);
        window.showServerListPage(zurich);
        QCOMPARE(firstRow(), QStringLiteral("JPN-Tokyo"));
    }

    // A pick in the server list reaches every reader of the chosen site: the
    // connect page shows it, the tray's Connect starts it, the status page
    // and the tray show the connection to it; and a start from the tray's
    // menu is on the connect page before the backend reports it.
    void aPickReachesEveryReader()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        NotifyingTrayIcon tray {world.backend, world.os, world.statistics, world.sites, world.session};
        world.frontends.add(MainWindowServices::borrowed(&tray));
        const QString tokyo = QStringLiteral("JPN-Tokyo");
        world.deliver("site button");
        world.deliver("list pick " + tokyo);
        QCOMPARE(world.currentSite(), tokyo);
        QCOMPARE(world.sites.chosenSite().getId(), tokyo);
        QCOMPARE(Settings().defaultServerSite(), tokyo);

        tray.entry("Connect")->trigger();
        QCOMPARE(world.backend.starts.size(), 1);
        const QSharedPointer<ConnectionParameters> started = world.backend.starts.first().parameters;
        QCOMPARE(started->getServerSite().getId(), tokyo);
        reportConnected(world.frontends, started, QStringLiteral("198.51.100.1"));
        QCOMPARE(world.page(), QStringLiteral("status"));
        QCOMPARE(child<QLabel>(child<QWidget>(window, "statusWidget"), "country").text(), QStringLiteral("Japan"));
        QVERIFY2(tray.icon().toolTip().contains(QStringLiteral("\nJPN - Tokyo\n")), qPrintable(tray.icon().toolTip()));
        QCOMPARE(world.currentSite(), tokyo);

        world.frontends.vpnTerminated(VpnTerminationReport(started, false, false));
        tray.startVPN(QStringLiteral("CHE-Zurich"));
        QCOMPARE(world.backend.starts.size(), 2);
        QCOMPARE(world.currentSite(), QStringLiteral("CHE-Zurich"));
        QCOMPARE(child<QLabel>(child<QWidget>(window, "connectWidget"), "country").text(),
                 QStringLiteral("Switzerland"));
    }

    // The run mode's model hears of the download and feeds the window.
    void newCatalogue()
    {
        WindowWorld world;
        world.make();
        Settings().setDefaultServerSite(QStringLiteral("JPN-Tokyo"));
        world.sites.onNewConfigWasDownloaded();
        QCOMPARE(world.currentSite(), QStringLiteral("JPN-Tokyo"));
    }

    // One reading of the catalogue per change, whatever the number of windows
    // that show it; each shows the new reading.
    void oneReadingFeedsEveryWindow()
    {
        int readings = 0;
        QList<HalvorixServerSite> catalogue {BuiltInCatalogue::site(QStringLiteral("USA-Dallas"))};
        ServerSiteModel model({[&] {
                                   ++readings;
                                   return catalogue;
                               },
                               [] { return QList<StealthProxy>(); }});
        model.reload();
        WindowWorld first;
        WindowWorld second;
        for (WindowWorld *world : {&first, &second}) {
            world->make(model);
            QCOMPARE(world->currentSite(), QStringLiteral("USA-Dallas"));
        }
        QCOMPARE(readings, 1);

        catalogue = {BuiltInCatalogue::site(QStringLiteral("JPN-Tokyo"))};
        model.reload();
        QCOMPARE(readings, 2);
        for (WindowWorld *world : {&first, &second}) {
            QCOMPARE(world->currentSite(), QStringLiteral("JPN-Tokyo"));
            const HalvorixServerSite dallas = BuiltInCatalogue::site(QStringLiteral("USA-Dallas"));
            world->window->showServerListPage(dallas);
            const QListWidget &rows = child<QListWidget>(*world->window, "serverSites");
            QCOMPARE(rows.count(), 1);
            QCOMPARE(rows.item(0)->data(Qt::UserRole).value<HalvorixServerSite>().getId(), QStringLiteral("JPN-Tokyo"));
        }
    }

    // The sites are read once per change, but a pin set on the status page
    // since then shows when the list opens.
    void serverListShowsAPinSetSinceTheReading()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        const HalvorixServerSite dallas = BuiltInCatalogue::site(QStringLiteral("USA-Dallas"));
        // Connected to Dallas, the user pins the server's address on the status page.
        const QSharedPointer<ConnectionParameters> toDallas(
            new SiteConnectionParameters(dallas, HalvorixServerSite::UDP, QStringLiteral("AES-256-GCM")));
        reportConnected(world.frontends, toDallas, QStringLiteral("198.51.100.9"));
        auto &pin = child<QCheckBox>(child<QWidget>(window, "statusWidget"), "pinServerIP");
        QTest::mouseClick(&pin, Qt::LeftButton, {}, QPoint(7, pin.height() / 2));
        world.frontends.vpnTerminated(VpnTerminationReport(toDallas, false, false));
        window.showServerListPage(dallas);
        const QListWidget &rows = child<QListWidget>(window, "serverSites");
        bool listed = false;
        for (int row = 0; row < rows.count(); ++row) {
            const HalvorixServerSite site = rows.item(row)->data(Qt::UserRole).value<HalvorixServerSite>();
            if (site.getId() != dallas.getId())
                continue;
            listed = true;
            QVERIFY(site.isPinned());
            QCOMPARE(site.getPinnedIp(), QHostAddress(QStringLiteral("198.51.100.9")));
        }
        QVERIFY(listed);
    }

    // A save in the preferences is reported once; on the run mode's answer the
    // panel and the map have the sites again (a dedicated address added
    // there can be picked on the map at once).
    void preferences()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QSignalSpy saved(&window, &OrvalVPNMainWindow::settingsSaved);
        Settings settings;
        settings.setDefaultServerSite(QStringLiteral("JPN-Tokyo"));
        settings.setServerSitesWithDedicatedIp({SiteConnectionParameters::makeSite(
            QStringLiteral("NZL"), QStringLiteral("office"), false, QHostAddress(QStringLiteral("192.0.2.50")))});
        const HalvorixServerSite dedicated = HalvorixConfig::getServerSites().first();
        QCOMPARE(dedicated.getId(), QStringLiteral("NZL-192.0.2.50"));

        // The run mode's answer: its model reads the catalogue again, then the
        // lifecycle calls the window's slot by name.
        QObject::connect(&window, &OrvalVPNMainWindow::settingsSaved, &world.sites, &ServerSiteModel::reload);
        QVERIFY(QObject::connect(&window, SIGNAL(settingsSaved()), &window, SLOT(onSettingsSaved())));
        m_factory->answers << AnsweringMessageBoxFactory::pressInButtonBox(QDialogButtonBox::Save);
        window.findChild<QAction *>("actionPreferences")->trigger();
        QCOMPARE(m_factory->shown.size(), 1);
        QCOMPARE(m_factory->shown.first().className, QStringLiteral("SettingsDialog"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(world.currentSite(), QStringLiteral("JPN-Tokyo"));

        auto &map = child<OrvalVpnMapWidget>(window, "map");
        const QPoint there = map.matrix(0, 0).map(MapProjection::toMap(dedicated.getLocation())).toPoint();
        QTest::mouseClick(&map, Qt::LeftButton, {}, there);
        QCOMPARE(world.currentSite(), dedicated.getId());
    }

    // The preferences opened from the window look alike on every tab: each
    // group box wears the settings' style sheet (its border colour), whichever
    // tab the form built first; so do the small dialogs opened from there.
    void preferencesWearTheirStyleSheet()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QStringList plain;
        const auto checkBoxes = [&plain](QWidget &within, const QString &where) {
            for (QGroupBox *box : within.findChildren<QGroupBox *>()) {
                if (!box->isVisible())
                    continue;
                const QImage picture = box->grab().toImage();
                if (QColor(picture.pixel(0, picture.height() / 2)) != QColor(QStringLiteral("#c5ccd4")))
                    plain << where + QLatin1Char('/') + box->objectName();
            }
        };
        const auto checkDialog = [checkBoxes](QDialog &dialog) {
            checkBoxes(dialog, dialog.metaObject()->className());
            dialog.reject();
        };
        m_factory->answers << [checkBoxes](QDialog &dialog) {
            auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                checkBoxes(*tabs->widget(i), tabs->widget(i)->objectName());
            }
            dialog.findChild<QPushButton *>(QStringLiteral("dnsListWidget"))->click();
            dialog.findChild<QPushButton *>(QStringLiteral("serverSitesDedicatedIpAdd"))->click();
            dialog.reject();
        };
        m_factory->answers << checkDialog << checkDialog;
        window.findChild<QAction *>("actionPreferences")->trigger();
        QCOMPARE(m_factory->shown.size(), 3);
        QVERIFY2(plain.isEmpty(), qPrintable(QStringLiteral("plain group boxes: ") + plain.join(QLatin1Char(' '))));
    }

    void settingsLinkFollowsThePanel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("offered");
        QTest::newRow("connect page") << QStringList() << true;
        QTest::newRow("server list open") << QStringList {"site button"} << false;
        QTest::newRow("list dismissed") << QStringList {"site button", "list dismiss"} << true;
        QTest::newRow("list pick") << QStringList {"site button", "list pick JPN-Tokyo"} << true;
    }

    // Under the server list the panel is disabled, and its preferences link
    // looks it: no link, drawn no darker than the panel's other captions.
    // On the connect page it is the black link again.
    void settingsLinkFollowsThePanel()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, offered);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString &step : steps)
            world.deliver(step);
        auto &link = child<QLabel>(window, "settings");
        // The darkest colour a label paints: its text's.
        const auto ink = [](QLabel &label) {
            const QImage picture = label.grab().toImage();
            int darkest = 255;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    darkest = qMin(darkest, qGray(picture.pixel(x, y)));
            }
            return darkest;
        };
        QCOMPARE(link.isEnabled(), offered);
        QCOMPARE(link.textFormat() == Qt::PlainText ? QStringList() : anchors(link.text()),
                 offered ? QStringList {"settings"} : QStringList());
        if (offered)
            QCOMPARE(ink(link), 0);
        else
            QCOMPARE(ink(link), ink(child<QLabel>(window, "portLabel")));
    }

    void preferencesFitTheirTabs_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<int>("firstTab");
        for (const char *opener : {"menu", "link"}) {
            for (int tab : {0, 3, 6})
                QTest::addRow("%s, tab %d first", opener, tab) << opener << tab;
        }
    }

    // The preferences open as large as their largest tab asks, whichever tab
    // shows first and whoever opens them: every tab whole, and no more room
    // than the dialog asks for once every tab has laid out; no button's
    // text touches its frame; and a refusal line does not make it grow.
    void preferencesFitTheirTabs()
    {
        QFETCH(QString, opener);
        QFETCH(int, firstTab);
        Settings().setSettingsDialogCurrentTabIndex(firstTab);
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Closer than this to the frame, a text reads as cut.
        const int textRoom = 8;
        QSize opened;
        QSize page;
        QSize largestTab;
        QSize asked;
        QSize refused;
        QStringList cramped;
        m_factory->answers << [&](QDialog &dialog) {
            auto &tabs = child<QTabWidget>(dialog, "tabWidget");
            opened = dialog.size();
            page = tabs.currentWidget()->size();
            for (int i = 0; i < tabs.count(); ++i) {
                tabs.setCurrentIndex(i);
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                largestTab = largestTab.expandedTo(tabs.widget(i)->minimumSizeHint());
                for (QPushButton *button : tabs.widget(i)->findChildren<QPushButton *>()) {
                    const int spare = button->width() - button->fontMetrics().horizontalAdvance(button->text());
                    if (button->isVisible() && spare < 2 * textRoom)
                        cramped << QStringLiteral("%1 (%2 px spare)").arg(button->objectName()).arg(spare);
                }
            }
            asked = dialog.sizeHint();
            // A refused MTU says why under the field, in the room the tab had.
            tabs.setCurrentWidget(&child<QWidget>(dialog, "network"));
            auto &mtu = child<QComboBox>(dialog, "mtuComboBox");
            mtu.setCurrentIndex(mtu.count() - 1);
            child<QLineEdit>(dialog, "mtuLineEdit").setText(QStringLiteral("70000"));
            QVERIFY(child<QLabel>(dialog, "mtuCheck").isVisible());
            refused = tabs.currentWidget()->minimumSizeHint();
            dialog.reject();
        };
        if (opener == QLatin1String("menu"))
            window.findChild<QAction *>("actionPreferences")->trigger();
        else
            emit child<QLabel>(window, "settings").linkActivated(QStringLiteral("settings"));
        QCOMPARE(m_factory->shown.size(), 1);
        const auto text = [](const QSize &size) {
            return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        };
        QVERIFY2(page.width() >= largestTab.width() && page.height() >= largestTab.height(),
                 qPrintable(QStringLiteral("tabs cut: %1 for %2").arg(text(page), text(largestTab))));
        QVERIFY2(opened.width() <= asked.width() && opened.height() <= asked.height(),
                 qPrintable(QStringLiteral("opened at %1, asks %2").arg(text(opened), text(asked))));
        QVERIFY2(cramped.isEmpty(), qPrintable(cramped.join(QStringLiteral(", "))));
        QVERIFY2(refused.height() <= page.height(),
                 qPrintable(QStringLiteral("a refusal needs %1 of %2").arg(text(refused), text(page))));
    }

    // One size for the preferences, whichever tab shows first and whatever
    // the user types: a refusal line under the MTU neither grows the dialog
    // nor leaves it grown once the value is fixed.
    void preferencesKeepOneSize()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList sizes;
        QSet<QString> distinct;
        const auto note = [&sizes, &distinct](const QString &when, const QSize &size) {
            const QString text = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
            sizes << when + QStringLiteral(": ") + text;
            distinct << text;
        };
        for (int firstTab = 0; firstTab < 7; ++firstTab) {
            Settings().setSettingsDialogCurrentTabIndex(firstTab);
            m_factory->answers << [&note, firstTab](QDialog &dialog) {
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                const QString tab = QStringLiteral("tab %1").arg(firstTab);
                note(tab + QStringLiteral(" opened"), dialog.size());
                // Measuring every tab leaves the focus where the tab shown asks.
                QTRY_VERIFY(QApplication::focusWidget());
                QVERIFY2(QApplication::focusWidget()->isVisible(), qPrintable(tab));
                if (firstTab == 5)
                    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("serverSitesDedicatedIpAdd"));
                child<QTabWidget>(dialog, "tabWidget").setCurrentWidget(&child<QWidget>(dialog, "network"));
                auto &mtu = child<QComboBox>(dialog, "mtuComboBox");
                mtu.setCurrentIndex(mtu.count() - 1);
                auto &value = child<QLineEdit>(dialog, "mtuLineEdit");
                for (const char *typed : {"0", "1400"}) {
                    value.setText(QLatin1String(typed));
                    QCOMPARE(child<QLabel>(dialog, "mtuCheck").isVisible(), qstrcmp(typed, "0") == 0);
                    QCoreApplication::processEvents();
                    note(tab + QStringLiteral(" MTU ") + QLatin1String(typed), dialog.size());
                }
                dialog.reject();
            };
            window.findChild<QAction *>("actionPreferences")->trigger();
        }
        QCOMPARE(m_factory->shown.size(), 7);
        QVERIFY2(distinct.size() == 1, qPrintable(sizes.join(QStringLiteral(", "))));
    }

    void credentialsAfterPreferences_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QDialogButtonBox::StandardButton>("end");
        QTest::addColumn<bool>("remembered");
        const auto cancel = QDialogButtonBox::Cancel;
        QTest::newRow("menu: defaults restored, Cancel") << "menu"
                                                         << "restore" << cancel << false;
        QTest::newRow("menu: defaults restored, Save") << "menu"
                                                       << "restore" << QDialogButtonBox::Save << false;
        QTest::newRow("menu: credentials forgotten, Cancel") << "menu"
                                                             << "forget" << cancel << false;
        QTest::newRow("menu: Cancel") << "menu"
                                      << "" << cancel << true;
        QTest::newRow("link: defaults restored, Cancel") << "link"
                                                         << "restore" << cancel << false;
        QTest::newRow("link: credentials forgotten, Cancel") << "link"
                                                             << "forget" << cancel << false;
    }

    // Credentials removed in the preferences leave the connect page: neither
    // shown nor ticked to be remembered, so the next Connect stores none.
    void credentialsAfterPreferences()
    {
        QFETCH(QString, opener);
        QFETCH(QString, action);
        QFETCH(QDialogButtonBox::StandardButton, end);
        QFETCH(bool, remembered);
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        WindowWorld world;
        OrvalVPNMainWindow &window = world.make();
        QVERIFY(QObject::connect(&window, SIGNAL(settingsSaved()), &window, SLOT(onSettingsSaved())));
        QSignalSpy saved(&window, &OrvalVPNMainWindow::settingsSaved);
        auto &page = child<OrvalVPNConnectWidget>(window, "connectWidget");
        auto &username = child<QLineEdit>(page, "username");
        auto &password = child<QLineEdit>(page, "password");
        auto &remember = child<QCheckBox>(page, "rememberCredentials");
        QCOMPARE(username.text(), QStringLiteral("alice"));
        QVERIFY(remember.isChecked());

        m_factory->answers << [action, end](QDialog &dialog) {
            if (action == QLatin1String("restore"))
                dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::RestoreDefaults)->click();
            else if (action == QLatin1String("forget"))
                dialog.findChild<QPushButton *>("forgetCredentials")->click();
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(end)->click();
        };
        m_factory->answers << AnsweringMessageBoxFactory::answer(action == QLatin1String("restore") ? "yes" : "ok");
        if (opener == QLatin1String("menu"))
            window.findChild<QAction *>("actionPreferences")->trigger();
        else
            emit child<QLabel>(page, "settings").linkActivated(QStringLiteral("settings"));
        QCOMPARE(m_factory->shown.first().className, QStringLiteral("SettingsDialog"));
        QCOMPARE(saved.size(), remembered ? 0 : 1);
        QCOMPARE(Settings().remembersCredentials(), remembered);
        QCOMPARE(username.text(), remembered ? QStringLiteral("alice") : QString());
        QCOMPARE(password.text(), remembered ? QStringLiteral("s3cret") : QString());
        QCOMPARE(remember.isChecked(), remembered);

        // The next Connect stores credentials only where the user ticks the box again.
        username.setText(QStringLiteral("bob"));
        password.setText(QStringLiteral("pw"));
        child<QPushButton>(page, "connect").click();
        QCOMPARE(world.backend.starts.size(), 1);
        QCOMPARE(Settings().remembersCredentials(), remembered);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

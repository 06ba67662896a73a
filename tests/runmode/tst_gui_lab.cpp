#include "ConnectionLab.h"
#include "DeadNameServer.h"
#include "Lab.h"
#include "LinkCapture.h"
#include "Screenshot.h"

#include "catalogue/HalvorixServerSite.h"
#include "core/GeoLocation.h"
#include "core/LogHandlerOption.h"
#include "core/NetworkInterface.h"
#include "core/TunnelType.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/Settings.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// Outside the lab: nothing answers it, and while traffic is held no packet to
// it may leave the client's link.
const QString OUTSIDE_ADDRESS = QStringLiteral("192.0.2.1");

// The way out a held end names: with the tray on, its menu's Disconnect and
// Connect stay usable under the window's box; without it, only the answer.
const QString EVERY_WAY_OUT =
    QStringLiteral("No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.");
const QString ANSWER_ONLY = QStringLiteral("No traffic leaves outside the VPN until you answer the notice.");
const QString ENGINE_STOPPED = QStringLiteral("Disconnected: the VPN engine stopped unexpectedly.");
// The bound of a first connection in the rows that wait it out.
constexpr int FIRST_CONNECTION_LIMIT_MS = 15000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray resolvConf()
{
    return readFile("/etc/resolv.conf");
}

// While it lives, a file of the client's namespace holds what `change` makes
// of it; then its content comes back. Written in place: the namespace's
// /etc files are bind mounts.
class FileChange
{
public:
    FileChange(const QString &path, const std::function<QByteArray(QByteArray)> &change)
        : m_path(path)
        , m_original(readFile(path))
    {
        write(change(m_original));
    }
    ~FileChange() { write(m_original); }
    FileChange(const FileChange &) = delete;
    FileChange &operator=(const FileChange &) = delete;

private:
    void write(const QByteArray &content) const
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

    const QString m_path;
    const QByteArray m_original;
};

// What a connection changes on the client, taken before it starts.
struct SystemSnapshot
{
    QString routes = ConnectionLab::routes();
    QByteArray resolvConf = ::resolvConf();
};

} // namespace

// The real GUI run (orval-guidrive: OrvalVPNRunnable with a command reader)
// in the lab's client namespace, on an X server of its own; the test plays
// the user through the widgets' object names and reads the system back.
class TestGuiLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;

    bool fail(const QString &what)
    {
        qWarning().noquote() << what << m_lab->diagnostics();
        return false;
    }

    // No main window is left (hidden to the tray, it is gone): the GUI's
    // answer to "window" says so.
    bool noWindow()
    {
        int from = m_lab->events().size();
        m_lab->send("window");
        for (int at = m_lab->waitFor(QString(), 10000, from); at >= 0; at = m_lab->waitFor(QString(), 10000, from)) {
            const QString answer = m_lab->events().at(at);
            if (answer.startsWith("window "))
                return false;
            if (answer.startsWith("error No window"))
                return true;
            from = at + 1;
        }
        return false;
    }

    // The tray icon as the user meets it: "TOOL TIP | ENTRY, ENTRY".
    QString trayText()
    {
        // A window or box that comes up (the window manager moving the
        // focus) takes a tool tip down: the pointer rests on the icon again.
        QString text;
        for (int attempt = 0; attempt < 3 && text.section(" | ", 0, 0).isEmpty(); ++attempt) {
            const int from = m_lab->events().size();
            m_lab->send("tray");
            const int at = m_lab->waitFor("tray ", 10000, from);
            text = at < 0 ? QString() : m_lab->events().at(at).mid(5);
        }
        return text;
    }

    // The window's state as the GUI tells it: "shown normal", "shown minimised", ...
    QString windowState()
    {
        int from = m_lab->events().size();
        m_lab->send("window");
        // Its answer, or that there is no window (yet): "none".
        for (int at = m_lab->waitFor(QString(), 10000, from); at >= 0; at = m_lab->waitFor(QString(), 10000, from)) {
            const QString answer = m_lab->events().at(at);
            if (answer.startsWith("window "))
                return answer.mid(7);
            if (answer.startsWith("error No window"))
                return QStringLiteral("none");
            from = at + 1;
        }
        return QString();
    }

    // Starts the GUI and waits until its window shows the catalogue of the
    // lab's update host: until it has got it, or, started again in the same
    // home, until its window shows.
    bool startGui(bool again = false)
    {
        if (!m_lab->startDriver({}))
            return fail("no start");
        if (m_lab->waitFor("window-shown") < 0 || (!again && m_lab->waitFor("config-downloaded") < 0))
            return fail("no window or no catalogue");
        return true;
    }

    bool connectFromTheConnectPage(const QString &password, const QString &protocol = "TCP",
                                   quint16 port = ConnectionLab::TCP_PORT)
    {
        // A protocol where each offer has a port of its own: "Auto" would pick
        // any offer, and the lab's server speaks only the catalogue's default one.
        m_lab->send("choose connectWidget/protocolSelect " + protocol);
        m_lab->send(QString("choose connectWidget/portSelect %1 ").arg(port));
        m_lab->send("type connectWidget/username " + ConnectionLab::USER);
        m_lab->send("type connectWidget/password " + password);
        m_lab->send("click connectWidget/connect");
        return m_lab->waitFor("progress ") >= 0 || fail("Connect started nothing");
    }

    // Starts the GUI and connects from the connect page with the right password.
    bool startConnected()
    {
        return startGui() && connectFromTheConnectPage(ConnectionLab::PASSWORD)
               && (m_lab->waitFor("connected") >= 0 || fail("not connected"));
    }

    // startConnected(): the protective routes are in place, as `blackHoles`.
    bool connectedBehindBlackHoles(QStringList &blackHoles)
    {
        if (!startConnected())
            return false;
        blackHoles = ConnectionLab::blackHoleRoutes();
        return !blackHoles.isEmpty() || fail("no protective routes");
    }

    // The engine dies, as a crash ends it.
    static bool killEngine()
    {
        const QList<qint64> engines = Lab::clientProcesses("openvpn");
        for (const qint64 pid : engines)
            ::kill(pid_t(pid), SIGKILL);
        return !engines.isEmpty();
    }

    // A click of the window system's pointer (xdotool) at the centre of what
    // the GUI locates (guidrive's "locate"), as a hand clicks: what a modal
    // box blocks, or a window covers, it does not reach. Tries for a while:
    // a menu takes a moment to open.
    bool pointerClick(const QString &what, const QString &button = QStringLiteral("1"), int timeoutMs = 10000)
    {
        QElapsedTimer trying;
        trying.start();
        while (trying.elapsed() < timeoutMs) {
            const int from = m_lab->events().size();
            m_lab->send("locate " + what);
            const int at = m_lab->waitFor("at " + what + " ", 2000, from);
            if (at < 0) {
                QTest::qWait(100);
                continue;
            }
            const QStringList point = m_lab->events().at(at).mid(what.size() + 4).split(' ');
            return QProcess::execute("xdotool",
                                     {"mousemove", "--sync", point.value(0), point.value(1), "click", button})
                       == 0
                   || fail("xdotool could not click " + what);
        }
        return fail("not on the screen: " + what);
    }

    // An entry of the tray's menu, by the pointer: a right-click on the icon,
    // then a click on the entry once the menu shows it. A balloon the icon
    // shows takes the icon's click as its own: its close button first, as a
    // hand does.
    bool pointerMenu(const QString &entry)
    {
        // "at balloon-close X Y", "error Closing | …" or that there is none.
        const auto balloon = [this] {
            const int from = m_lab->events().size();
            m_lab->send("locate balloon-close");
            const int at = m_lab->waitFor(QString(), 10000, from);
            return at < 0 ? QString() : m_lab->events().at(at);
        };
        if (balloon().startsWith("at balloon-close ") && !pointerClick("balloon-close"))
            return false;
        const bool gone = QTest::qWaitFor([&balloon] {
            const QString now = balloon();
            return !now.startsWith("at balloon-close ") && !now.startsWith("error Closing");
        });
        if (!gone)
            return fail("the balloon did not go");
        // A right-click that opened no menu (the window system still busy
        // with a window that came or went) is made again, as a hand does.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!pointerClick("tray", "3"))
                return false;
            if (pointerClick("menu " + entry, "1", 3000))
                return true;
        }
        return false;
    }

    // The tray menu's entry, as the in-process driver takes it. A right-click
    // that opened no menu (the window system busy with a window that came or
    // went) is made again, as a hand does; an entry the menu showed is never
    // asked twice.
    bool trayMenu(const QString &entry)
    {
        // The driver gives up on a menu after its balloon and menu waits (5 s each).
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int from = m_lab->events().size();
            m_lab->send("menu " + entry);
            if (m_lab->waitFor("menu-open ", 12000, from) >= 0)
                return true;
        }
        return fail("the tray's menu never opened for " + entry);
    }

    // The text a widget shows now.
    QString read(const QString &name)
    {
        const int from = m_lab->events().size();
        m_lab->send("read " + name);
        const int at = m_lab->waitFor("text " + name + " | ", 10000, from);
        return at < 0 ? QString() : m_lab->events().at(at).section(" | ", 1);
    }

    // The GUI takes the picture into a folder of the client's user (who need
    // not be root), from where it joins the others.
    void shoot(const QString &name)
    {
        QVERIFY(QDir().mkpath(Screenshot::directory()));
        const QString base = "/tst_gui_lab-" + name + ".png";
        const QString taken = m_lab->clientFolder() + base;
        m_lab->send("screen " + taken);
        LAB_VERIFY2(m_lab->waitFor("shot " + taken, 10000) >= 0, m_lab->diagnostics());
        // No picture shows a form's design-time text.
        QCOMPARE(m_lab->eventsStartingWith("placeholders "), QStringList());
        // Another run of these cases may save the same picture at the same
        // time: staged under this process's own name, then put in place in one step.
        const QString target = Screenshot::directory() + base;
        const QString staged = target + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QFile::remove(staged);
        QVERIFY(QFile::copy(taken, staged));
        QVERIFY(std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0);
        QFile::remove(taken);
    }

    // OpenConnect, connected from the tray's menu (the window's connect page
    // offers OpenVPN): set before the GUI starts.
    void chooseOpenConnectInTheTray()
    {
        Settings settings(m_lab->settingsFile());
        settings.setTrayIconEnabled(true);
        settings.setDefaultTunnelType(TunnelType::OPENCONNECT());
        // Chosen by the user: the store keeps no site equal to the built-in
        // default, and the tray connects only to a chosen one.
        settings.setDefaultServerSite(QStringLiteral("USA-New York"));
    }

    // Connect in the tray's menu; the credentials typed on the login page
    // that asks for them.
    bool connectFromTheTray(const QString &password)
    {
        m_lab->send("menu Connect");
        if (m_lab->waitFor("password 0") < 0)
            return fail("Connect asked for no login");
        m_lab->send("type loginWidget/username " + ConnectionLab::USER);
        m_lab->send("type loginWidget/password " + password);
        m_lab->send("click loginWidget/login");
        return true;
    }

    // The open message box as "TITLE | ICON | TEXT | INFORMATIVE TEXT | BUTTONS", once one
    // shows within the bound; empty when none does.
    QString waitForBox(int timeoutMs)
    {
        QElapsedTimer waiting;
        waiting.start();
        while (waiting.elapsed() < timeoutMs) {
            const int from = m_lab->events().size();
            m_lab->send("box");
            const int at = m_lab->waitFor("box ", 1000, from);
            if (at >= 0)
                return m_lab->events().at(at).mid(4);
        }
        return QString();
    }

    // The catalogue checks the update host received.
    static int catalogueChecksAsked()
    {
        const QJsonArray requests = Lab::requests();
        return int(std::count_if(requests.begin(), requests.end(), [](const QJsonValue &request) {
            return request["path"].toString() == "/Config/default.txt";
        }));
    }

    // The client's log line for each answer to a catalogue check it took in.
    static QRegularExpression configTxtAnswered()
    {
        return QRegularExpression("^WebConfigSource/HandleConfigTxtReply$", QRegularExpression::MultilineOption);
    }

    // Runs the lab's OpenVPN server (TCP or UDP) with these extra options
    // until the returned guard puts its usual one back.
    auto serverWith(bool udp, const QStringList &arguments)
    {
        [&] { QVERIFY(m_lab->restartServer(udp, arguments)); }();
        return qScopeGuard([this, udp] { m_lab->restartServer(udp); });
    }

    static bool ping(const QString &address)
    {
        return ConnectionLab::run("ping", {"-c", "1", "-W", "5", address}) == 0;
    }

    // The host route that kept the server reachable outside the tunnel, which
    // a clean-up run leaves (nothing records it; the next connection takes it
    // over), with its destination.
    static QRegularExpression leftHostRoute()
    {
        return QRegularExpression("^([0-9.]+) via \\S+ dev eth0 \\n", QRegularExpression::MultilineOption);
    }

    // Whether a look-up of the name cache's (a start's, or a refresh's) has
    // begun and not ended, by the driver's log from `from` on.
    bool nameCacheLookupHangs(int from) const
    {
        const QString log = m_lab->driverLog().mid(from);
        return log.count("LocalDnsJsonRefresh: look up Ips for hostname")
               > log.count("LocalDnsJsonRefresh: look up done for") + log.count("DNS Lookup failed for")
                     + log.count("LocalDnsJsonRefresh: no look up is needed for");
    }

    // After a clean-up run only the left host route may stay.
    void expectRestored(const SystemSnapshot &before, bool afterCleanUp = false)
    {
        QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses("openvpn"), QList<qint64>(), 15000);
        // The end is reported before the last routes go.
        QTRY_COMPARE_WITH_TIMEOUT(ConnectionLab::blackHoleRoutes(), QStringList(), 10000);
        const auto routes = [afterCleanUp] {
            QString table = ConnectionLab::routes();
            if (afterCleanUp)
                table.remove(leftHostRoute());
            return table;
        };
        QTRY_COMPARE_WITH_TIMEOUT(routes(), before.routes, 10000);
        QCOMPARE(resolvConf(), before.resolvConf);
    }

    // The held end's box, once it shows: its headline is `headline`, the way
    // out `wayOut` follows it, and the black holes stay until it is answered;
    // then the system is as `before`.
    void expectHeldUntilAnswered(const QString &headline, const QString &wayOut, const QStringList &blackHoles,
                                 const SystemSnapshot &before, const QString &shot, int timeoutMs)
    {
        const QString box = waitForBox(timeoutMs);
        LAB_VERIFY2(!box.isEmpty(), m_lab->diagnostics());
        shoot(shot);
        qInfo().noquote() << "box:" << box;
        QCOMPARE(box.section(" | ", 2, 2), headline);
        QVERIFY2(box.section(" | ", 3, 3).startsWith(wayOut + "\\n"), qPrintable(box));
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
        m_lab->send("answer OK");
        expectRestored(before);
    }

private slots:
    void initTestCase()
    {
        const QString noDisplay = qEnvironmentVariableIsEmpty("DISPLAY")
                                      ? QStringLiteral("Needs an X server (tests/harness/xvfb-session).")
                                      : QString();
        ConnectionLab::setUpOrSkip(
            m_lab, noDisplay, [](ConnectionLab &lab) { lab.useMainProgram(QStringLiteral(ORVAL_GUIDRIVE_PROGRAM)); });
    }

    void cleanupTestCase() { m_lab.reset(); }

    void init()
    {
        // Each case starts from the lab's own routes, whichever case's
        // clean-up run came before it.
        auto left = leftHostRoute().globalMatch(ConnectionLab::routes());
        while (left.hasNext())
            QCOMPARE(ConnectionLab::run("ip", {"route", "del", left.next().captured(1)}), 0);
        m_lab->resetHome();
        Settings settings(m_lab->settingsFile());
        settings.setLogHandlerOption(LogHandlerOption::StdErrHandler());
        settings.setDefaultServerSite(ConnectionLab::SITE);
        // Disconnect then leaves no black holes behind.
        settings.setBlockInternetWhenNotConnected(false);
        settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
        settings.setStillActiveWarningEnable(false);
        settings.setTrayIconEnabled(false);
    }

    // A run that failed half-way is ended, and what it left is cleaned up
    // by the product's own clean-up run, so the next test starts clean.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << m_lab->diagnostics();
        if (m_lab->quit(45000) == 0)
            return;
        QProcess cleanUp;
        m_lab->startAsClient(cleanUp, m_lab->bundleContents() + "/MacOS/OrvalVPN", {"--cleanup"});
        cleanUp.waitForFinished(60000);
    }

    // Typed credentials and Connect: the status page shows the tunnel, traffic
    // crosses it, and Disconnect puts routes and name servers back.
    void connectsFromTheConnectPage()
    {
        const SystemSnapshot before;
        QVERIFY(startGui());
        shoot("connect-page");
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        shoot("loading-page");
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        const QString tunnelServer = Lab::tunnelAddress(m_lab->server(false));
        const QString tunnelNetwork = tunnelServer.left(tunnelServer.lastIndexOf('.') + 1);
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/status"), QString("CONNECTED"), 10000);
        QVERIFY2(read("statusWidget/localIp").startsWith(tunnelNetwork), qPrintable(read("statusWidget/localIp")));
        QVERIFY(ping(tunnelServer));
        shoot("status-page");

        m_lab->send("click statusWidget/disconnect");
        LAB_VERIFY2(m_lab->waitFor("terminated") >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(m_lab->quit(), 0);
    }

    void longSiteNameKeepsTheWindowsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("5,000 characters") << QString(5000, 'W');
        QTest::newRow("an address") << QStringLiteral("https://dedicated-vpn.example.com/servers/zurich-1");
    }

    // A dedicated-IP site named by the user at any length: the window keeps
    // its form's size, after a restart too, and shows the name elided.
    void longSiteNameKeepsTheWindowsSize()
    {
        QFETCH(QString, name);
        const HalvorixServerSite site(QStringLiteral("CHE"), name, QString(), QString(), false, false, QDir(), {},
                                      QHostAddress(QStringLiteral("192.0.2.200")),
                                      GeoLocation(47.3769, 8.5417, QStringLiteral("CHE")), QString(), 0);
        {
            Settings settings(m_lab->settingsFile());
            settings.setServerSitesWithDedicatedIp({site});
            settings.setDefaultServerSite(site.getId());
            settings.setRememberWindowGeometry(true);
        }
        for (const QString &run : {QStringLiteral("first"), QStringLiteral("second")}) {
            QVERIFY(startGui(run == QLatin1String("second")));
            const int from = m_lab->events().size();
            m_lab->send("size");
            LAB_VERIFY2(m_lab->waitFor("size 787 602", 10000, from) >= 0, m_lab->events().join('\n'));
            const QString city = read("connectWidget/city");
            QVERIFY2(city.size() < 60 && city.endsWith(QChar(0x2026)), qPrintable(city));
            if (run == QLatin1String("first"))
                shoot(QStringLiteral("long-site-name-%1").arg(name.size()));
            QCOMPARE(m_lab->quit(), 0);
        }
    }

    // A user name longer than the engine takes is refused at once where it
    // is typed, and where a remembered one shows; one that the start at
    // launch would send by itself is never sent: the login page asks, saying
    // why, and a name that fits connects.
    void longUserNameIsRefusedAtOnce()
    {
        const QString longName(5000, 'u');
        const QString refusal("The user name is too long");
        QVERIFY(startGui());
        // Stored with the site, for the start at launch below.
        m_lab->send("choose connectWidget/protocolSelect TCP");
        m_lab->send(QString("choose connectWidget/portSelect %1 ").arg(ConnectionLab::TCP_PORT));
        m_lab->send("type connectWidget/username " + longName);
        m_lab->send("type connectWidget/password " + ConnectionLab::PASSWORD);
        QTRY_VERIFY_WITH_TIMEOUT(read("connectWidget/credentialsCheck").startsWith(refusal), 30000);
        shoot("long-user-name-typed");
        m_lab->send("click connectWidget/connect");
        LAB_VERIFY2(m_lab->waitFor("error Disabled | connectWidget/connect", 10000) >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);

        Settings(m_lab->settingsFile()).rememberCredentials(longName, ConnectionLab::PASSWORD);
        QVERIFY(startGui(true));
        QVERIFY(read("connectWidget/credentialsCheck").startsWith(refusal));
        m_lab->send("click connectWidget/connect");
        LAB_VERIFY2(m_lab->waitFor("error Disabled | connectWidget/connect", 10000) >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
        QCOMPARE(m_lab->eventsStartingWith("progress "), QStringList());

        {
            Settings settings(m_lab->settingsFile());
            settings.setAutoConnectOnStartup(true);
            settings.setAutoLoginOnConnect(true);
        }
        QVERIFY(startGui(true));
        const int asked = m_lab->waitFor("password 0", 30000);
        LAB_VERIFY2(asked >= 0, m_lab->diagnostics());
        LAB_VERIFY2(read("loginWidget/credentialsCheck").startsWith(refusal), m_lab->diagnostics());
        shoot("long-user-name-stored");
        m_lab->send("type loginWidget/username " + ConnectionLab::USER);
        m_lab->send("type loginWidget/password " + ConnectionLab::PASSWORD);
        m_lab->send("click loginWidget/login");
        LAB_VERIFY2(m_lab->waitFor("connected", 60000, asked) >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    // A second start, refused, brings the running instance's minimised
    // window back in front.
    void secondStartShowsTheWindow()
    {
        QVERIFY(startGui());
        m_lab->send("minimise");
        QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown minimised"), 10000);
        QProcess second;
        m_lab->startAsClient(second, m_lab->bundleContents() + "/MacOS/OrvalVPN", {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown normal"), 10000);
        shoot("second-start");
        QCOMPARE(m_lab->quit(), 0);
    }

    // The catalogue check that CONNECTED starts is sent and gets its answer:
    // nothing else heard on CONNECTED ends it.
    void connectedChecksTheCatalogue()
    {
        // The lab's driver log holds the earlier runs too: a run that ended
        // its connection while the check was on its way logs that check's end.
        const int ownLogStart = m_lab->driverLog().size();
        QVERIFY(startGui());
        const int askedBefore = catalogueChecksAsked();
        const int answeredBefore = m_lab->driverLog().count(configTxtAnswered());
        QVERIFY(askedBefore > 0 && answeredBefore > 0);
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        LAB_TRY_VERIFY2_WITH_TIMEOUT(catalogueChecksAsked() > askedBefore, m_lab->diagnostics(), 30000);
        LAB_TRY_VERIFY2_WITH_TIMEOUT(m_lab->driverLog().count(configTxtAnswered()) > answeredBefore,
                                     m_lab->diagnostics(), 30000);
        LAB_VERIFY2(!m_lab->driverLog().mid(ownLogStart).contains("Can not download config.txt"), m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    // A name server that never answers holds the host-name look-up: the
    // loading page offers Continue, and the start goes on with the addresses
    // the catalogue holds for the site.
    void continueOnTheHostNameWaitUsesTheCatalogue()
    {
        QVERIFY(startGui());
        const DeadNameServer deadNameServer;
        const SystemSnapshot before;
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        const int waiting = m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 7");
        LAB_VERIFY2(waiting >= 0, m_lab->diagnostics());
        QCOMPARE(read("loadingWidget/skip"), QString("Continue"));
        shoot("loading-page-continue");
        // Refused, with an error line, unless the button is shown and enabled.
        m_lab->send("click loadingWidget/skip");
        LAB_VERIFY2(m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 3", 20000, waiting) >= 0,
                    m_lab->diagnostics());
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        QVERIFY(m_lab->eventsStartingWith("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 1").isEmpty());
        LAB_VERIFY2(m_lab->eventsStartingWith("error ").isEmpty(), m_lab->diagnostics());
        // The engine went to the address the catalogue lists, the name being unresolvable.
        const QStringList connected = m_lab->eventsStartingWith("state CONNECTED ");
        QVERIFY(!connected.isEmpty());
        QCOMPARE(connected.last().section(' ', 3, 3), ConnectionLab::vpnAddress());
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/remoteIp"), ConnectionLab::vpnAddress(), 10000);
        QVERIFY(ping(Lab::tunnelAddress(m_lab->server(false))));
        shoot("status-page-after-continue");

        m_lab->send("click statusWidget/disconnect");
        LAB_VERIFY2(m_lab->waitFor("terminated") >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(m_lab->quit(), 0);
    }

    // A name server that never answers holds the host-name look-up, and with
    // it one of Qt's look-up threads, for a quarter of an hour: quitting ends
    // the start and the program without waiting for that thread.
    void quitLeavesAHangingLookupBehind()
    {
        Settings(m_lab->settingsFile()).setStillActiveWarningEnable(false);
        QVERIFY(startGui());
        const DeadNameServer deadNameServer(DeadNameServer::Hang::Longest);
        const SystemSnapshot before;
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        LAB_VERIFY2(m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 7") >= 0, m_lab->diagnostics());
        m_lab->send("quit");
        QCOMPARE(m_lab->waitForExit(45000), 0);
        LAB_VERIFY2(m_lab->events().contains("result 0 Aborted by the user."), m_lab->events().join('\n'));
        expectRestored(before);
    }

    // The engine dies under a connection that worked: the box says the
    // connection is gone and that traffic is held until it is answered, and
    // the black holes stay until then; after the answer the system is as
    // before the connection.
    void engineDeathHoldsTheTrafficUntilTheBoxIsAnswered()
    {
        const SystemSnapshot before;
        QStringList blackHoles;
        QVERIFY(connectedBehindBlackHoles(blackHoles));
        QVERIFY(killEngine());
        // The tray is off: the window's box blocks its Disconnect and Connect.
        expectHeldUntilAnswered("Disconnected: the VPN engine stopped unexpectedly.", ANSWER_ONLY, blackHoles, before,
                                "connection-lost", 30000);
        QCOMPARE(m_lab->quit(), 0);
    }

    // The same with the window hidden to the tray: the tray shows the notice
    // in a box of its own, its tool tip and menu say that the traffic is held
    // and why and offer the way out, and nothing leaves the client's link
    // outside the tunnel until the user answers; then the black holes go and
    // the name servers come back.
    void engineDeathWithTheWindowInTheTrayHoldsUntilAnswered()
    {
        if (QStandardPaths::findExecutable("tcpdump", {"/usr/bin", "/usr/sbin"}).isEmpty())
            QSKIP("tcpdump is not installed (scripts/deps installs it)");
        Settings(m_lab->settingsFile()).setTrayIconEnabled(true);
        LinkCapture pings;
        QVERIFY2(pings.start(OUTSIDE_ADDRESS), pings.diagnostics().constData());
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(pings.take(LinkCapture::Expect::Some) > 0, "the capture sees no packet of an unprotected ping");
        const SystemSnapshot before;
        QStringList blackHoles;
        QVERIFY(connectedBehindBlackHoles(blackHoles));
        QVERIFY(trayMenu("Show/Hide"));
        LAB_TRY_VERIFY2_WITH_TIMEOUT(noWindow(), m_lab->diagnostics(), 10000);

        QVERIFY(killEngine());
        const QString box = waitForBox(30000);
        LAB_VERIFY2(!box.isEmpty(), m_lab->diagnostics());
        QCOMPARE(box.section(" | ", 0, 0), QString("OrvalVPN VPN Fatal Error"));
        QCOMPARE(box.section(" | ", 2, 2), QString("Disconnected: the VPN engine stopped unexpectedly."));
        QVERIFY2(box.section(" | ", 3, 3).startsWith(EVERY_WAY_OUT), qPrintable(box));
        QVERIFY(noWindow());
        const QString tray = trayText();
        QCOMPARE(tray.section(" | ", 0, 0),
                 QString("OrvalVPN - Traffic held\\nDisconnected: the VPN engine stopped unexpectedly.\\nNo "
                         "traffic leaves outside the VPN until you answer the notice, "
                         "disconnect or connect again."));
        QCOMPARE(tray.section(" | ", 1),
                 QString::fromUtf8("Traffic held \u2014 Disconnected: the VPN engine stopped unexpectedly., Show/Hide, "
                                   "Server, Connect, Disconnect, Quit"));
        shoot("held-with-the-window-in-the-tray");
        QVERIFY(!ping(OUTSIDE_ADDRESS));
        QCOMPARE(pings.take(), 0);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
        QVERIFY(resolvConf() != before.resolvConf);

        m_lab->send("answer OK");
        expectRestored(before);
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(pings.take(LinkCapture::Expect::Some) > 0, "the ping should leave once the user has answered");
        QCOMPARE(trayText(), QString("OrvalVPN - Disconnected | Show/Hide, Server, Connect, -Disconnect, Quit"));
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->quit(), 0);
    }

    void heldEndWaysOut_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("wayOut");
        for (const char *window : {"shown", "hidden to the tray", "shown again"}) {
            for (const char *wayOut : {"Disconnect", "Connect"})
                QTest::addRow("window %s, %s from the tray", window, wayOut) << window << wayOut;
        }
    }

    // The engine dies under a connection that worked, with the tray on:
    // wherever the window is (shown with the notice's box over it, hidden
    // to the tray, shown again from the tray), the tray's menu opens under
    // the box and its Disconnect and Connect give the traffic back, the
    // box going with the hold; every text says the same, and nothing on the
    // screen is a form's design-time text.
    void heldEndWaysOut()
    {
        QFETCH(QString, window);
        QFETCH(QString, wayOut);
        {
            Settings settings(m_lab->settingsFile());
            settings.setTrayIconEnabled(true);
            // The tray starts with the remembered credentials.
            settings.rememberCredentials(ConnectionLab::USER, ConnectionLab::PASSWORD);
            settings.setAutoLoginOnConnect(true);
        }
        const SystemSnapshot before;
        QStringList blackHoles;
        QVERIFY(connectedBehindBlackHoles(blackHoles));
        if (window != "shown") {
            QVERIFY(trayMenu("Show/Hide"));
            LAB_TRY_VERIFY2_WITH_TIMEOUT(noWindow(), m_lab->diagnostics(), 10000);
        }
        QVERIFY(killEngine());
        LAB_VERIFY2(!waitForBox(30000).isEmpty(), m_lab->diagnostics());
        if (window == "shown again") {
            QVERIFY(trayMenu("Show/Hide"));
            QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown normal"), 10000);
        }
        const QString headline = "Disconnected: the VPN engine stopped unexpectedly.";
        const QString &wayOutText = EVERY_WAY_OUT;
        QTRY_COMPARE_WITH_TIMEOUT(waitForBox(10000).section(" | ", 2, 2), headline, 10000);
        const QString box = waitForBox(10000);
        QCOMPARE(box.section(" | ", 0, 0), QString("OrvalVPN VPN Fatal Error"));
        QVERIFY2(box.section(" | ", 3, 3).startsWith(wayOutText), qPrintable(box));
        QCOMPARE(trayText().section(" | ", 0, 0), "OrvalVPN - Traffic held\\n" + headline + "\\n" + wayOutText);
        if (window != "hidden to the tray") {
            QCOMPARE(read("statusWidget/status"), QString("Traffic held"));
            QCOMPARE(read("statusWidget/failure"), headline + "\\n" + wayOutText);
            for (const char *value : {"localIp", "publicIp", "connectedFor"})
                QCOMPARE(read(QStringLiteral("statusWidget/") + value), QString("n/a"));
            QCOMPARE(read("state"), QString("Traffic held"));
            QCOMPARE(read("phaseLine"), headline);
        }
        m_lab->send("placeholders");
        // Answered in order: the tray's answer comes after any placeholders line.
        QVERIFY(!trayText().isEmpty());
        QCOMPARE(m_lab->eventsStartingWith("placeholders "), QStringList());
        shoot("held-window-" + QString(window).replace(' ', '-'));
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);

        const int asked = m_lab->events().size();
        m_lab->send("menu " + wayOut);
        LAB_VERIFY2(m_lab->waitFor("menu-open " + QString::fromUtf8("Traffic held \u2014 ") + headline, 10000, asked)
                        >= 0,
                    m_lab->diagnostics());
        if (wayOut == "Connect") {
            LAB_VERIFY2(m_lab->waitFor("connected", 60000, asked) >= 0, m_lab->diagnostics());
            QCOMPARE(waitForBox(1000), QString());
            QVERIFY(ping(Lab::tunnelAddress(m_lab->server(false))));
            m_lab->send("menu Disconnect");
            LAB_VERIFY2(m_lab->waitFor("terminated", 30000, asked) >= 0, m_lab->diagnostics());
        }
        LAB_VERIFY2(m_lab->waitFor("phase idle", 30000, asked) >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(waitForBox(1000), QString());
        QCOMPARE(trayText(), QString("OrvalVPN - Disconnected | Show/Hide, Server, Connect, -Disconnect, Quit"));
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        // Every command reached what it named (the look-ups of a box or a window aside).
        const QStringList errors = m_lab->eventsStartingWith("error ");
        QCOMPARE(errors.filter(QRegularExpression("^error No (box|window) \\|")), errors);
        QCOMPARE(m_lab->quit(), 0);
    }

    // The tray on, the credentials remembered, connected (the window hidden
    // as it connects and shown again from the tray when `hiddenOnConnect`),
    // then the engine dies: the held notice is up over the window, or, with
    // the window hidden to the tray before (`neverShown`), in the tray's box.
    bool heldOverTheWindow(QStringList &blackHoles, bool hiddenOnConnect, bool neverShown = false)
    {
        {
            Settings settings(m_lab->settingsFile());
            settings.setTrayIconEnabled(true);
            settings.rememberCredentials(ConnectionLab::USER, ConnectionLab::PASSWORD);
            settings.setAutoLoginOnConnect(true);
        }
        if (!connectedBehindBlackHoles(blackHoles))
            return false;
        if (hiddenOnConnect) {
            if (!QTest::qWaitFor([this] { return noWindow(); }, 10000))
                return fail("the window did not hide on connecting");
            if (!trayMenu("Show/Hide"))
                return false;
            if (!QTest::qWaitFor([this] { return windowState() == "shown normal"; }, 10000))
                return fail("Show/Hide showed no window");
        }
        if (neverShown) {
            if (!trayMenu("Show/Hide"))
                return false;
            if (!QTest::qWaitFor([this] { return noWindow(); }, 10000))
                return fail("Show/Hide hid no window");
        }
        if (!killEngine())
            return fail("no engine to kill");
        return QTest::qWaitFor([this] { return waitForBox(1000).section(" | ", 2, 2) == ENGINE_STOPPED; }, 30000)
               || fail("no held notice");
    }

    // After a way out of the held notice taken at event `asked`: a quit ends
    // with 0, anything else leaves the client running with the hold given
    // back; the system is as `before`, no box is left.
    void expectTheWayOutsEnd(bool quits, int asked, const SystemSnapshot &before)
    {
        if (quits) {
            QCOMPARE(m_lab->waitForExit(45000), 0);
            expectRestored(before);
            return;
        }
        LAB_VERIFY2(m_lab->waitFor("phase idle", 30000, asked) >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(waitForBox(1000), QString());
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->quit(), 0);
    }

    void heldNoticeSurvivesTheWaysOut_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<bool>("hideOnConnect");
        QTest::addColumn<bool>("quits");
        QTest::newRow("tray Show/Hide twice") << "Show/Hide twice" << false << false;
        QTest::newRow("tray Show/Hide twice, hide on connect") << "Show/Hide twice" << true << false;
        QTest::newRow("the window's Disconnect") << "window Disconnect" << false << false;
        QTest::newRow("tray Connect, hide on connect") << "Connect" << true << false;
        QTest::newRow("tray Quit") << "tray Quit" << false << true;
        QTest::newRow("File > Quit") << "File Quit" << false << true;
        QTest::newRow("SIGTERM") << "SIGTERM" << false << true;
    }

    // The engine dies under a connection that worked, the window shown with
    // its held notice over it: whatever the user does meanwhile, the client
    // stays unless a quit was asked (then it ends with 0), the traffic stays
    // held until the notice is answered, a Disconnect or a new start, and the
    // system is as before afterwards; the notice is never behind its window
    // nor left behind by it.
    void heldNoticeSurvivesTheWaysOut()
    {
        QFETCH(QString, wayOut);
        QFETCH(bool, hideOnConnect);
        QFETCH(bool, quits);
        Settings(m_lab->settingsFile()).setMinimizeOnConnect(hideOnConnect);
        const SystemSnapshot before;
        QStringList blackHoles;
        QVERIFY(heldOverTheWindow(blackHoles, hideOnConnect));
        const QString &headline = ENGINE_STOPPED;
        QVERIFY2(waitForBox(1000).section(" | ", 3, 3).startsWith(EVERY_WAY_OUT), qPrintable(waitForBox(1000)));
        qInfo().noquote() << "box:" << waitForBox(1000);
        qInfo().noquote() << "tray:" << trayText();
        qInfo().noquote() << "status:" << read("statusWidget/failure");
        shoot("held-notice-over-the-window");

        const int asked = m_lab->events().size();
        if (wayOut == "Show/Hide twice") {
            QVERIFY(trayMenu("Show/Hide"));
            LAB_TRY_VERIFY2_WITH_TIMEOUT(noWindow(), m_lab->diagnostics(), 10000);
            // The tray presents the notice meanwhile; the traffic stays held.
            QTRY_COMPARE_WITH_TIMEOUT(waitForBox(1000).section(" | ", 2, 2), headline, 10000);
            QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
            QVERIFY(trayMenu("Show/Hide"));
            QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown normal"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(waitForBox(1000).section(" | ", 2, 2), headline, 10000);
            shoot("held-notice-shown-again");
            QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
            QVERIFY(resolvConf() != before.resolvConf);
            m_lab->send("answer OK");
        } else if (wayOut == "window Disconnect") {
            m_lab->send("click statusWidget/disconnect");
        } else if (wayOut == "Connect") {
            m_lab->send("menu Connect");
            LAB_VERIFY2(m_lab->waitFor("connected", 60000, asked) >= 0, m_lab->diagnostics());
            QCOMPARE(waitForBox(1000), QString());
            m_lab->send("menu Disconnect");
            LAB_VERIFY2(m_lab->waitFor("terminated", 30000, asked) >= 0, m_lab->diagnostics());
        } else if (wayOut == "tray Quit") {
            m_lab->send("menu Quit");
        } else if (wayOut == "File Quit") {
            m_lab->send("quit");
        } else {
            m_lab->signalDriver(SIGTERM);
        }
        expectTheWayOutsEnd(quits, asked, before);
    }

    void heldNoticeWaysOutByHand_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<bool>("quits");
        // The window hidden to the tray before the end: the tray's box holds the notice.
        QTest::addColumn<bool>("neverShown");
        QTest::newRow("the box's OK") << "box OK" << false << false;
        QTest::newRow("the window's Disconnect") << "window Disconnect" << false << false;
        QTest::newRow("tray Disconnect") << "Disconnect" << false << false;
        QTest::newRow("tray Connect") << "Connect" << false << false;
        QTest::newRow("tray Server > the site") << "Server" << false << false;
        QTest::newRow("a click on the balloon, then the box's OK") << "balloon" << false << false;
        QTest::newRow("tray Show/Hide twice") << "Show/Hide" << false << false;
        QTest::newRow("the window's close (Alt+F4)") << "close" << false << false;
        QTest::newRow("tray Quit") << "Quit" << true << false;
        QTest::newRow("File > Quit") << "File Quit" << true << false;
        QTest::newRow("never shown, the tray box's OK") << "box OK" << false << true;
        QTest::newRow("never shown, tray Server > the site") << "Server" << false << true;
        QTest::newRow("never shown, tray Quit") << "Quit" << true << true;
        QTest::newRow("never shown, SIGTERM") << "SIGTERM" << true << true;
    }

    // The same as heldNoticeSurvivesTheWaysOut, every way out taken by the
    // window system's pointer and keys (xdotool), as a hand takes it: the
    // tray's menu opens and acts under the notice, the window's controls act
    // beside it.
    void heldNoticeWaysOutByHand()
    {
        QFETCH(QString, wayOut);
        QFETCH(bool, quits);
        Settings(m_lab->settingsFile()).setCloseToTray(true);
        const SystemSnapshot before;
        QStringList blackHoles;
        QFETCH(bool, neverShown);
        QVERIFY(heldOverTheWindow(blackHoles, false, neverShown));
        const QString &headline = ENGINE_STOPPED;
        const int asked = m_lab->events().size();
        if (wayOut == "box OK") {
            QVERIFY(pointerClick("box OK"));
        } else if (wayOut == "window Disconnect") {
            QVERIFY(pointerClick("statusWidget/disconnect"));
        } else if (wayOut == "Show/Hide") {
            QVERIFY(pointerMenu("Show/Hide"));
            LAB_TRY_VERIFY2_WITH_TIMEOUT(noWindow(), m_lab->diagnostics(), 10000);
            QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
            QVERIFY(pointerMenu("Show/Hide"));
            QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown normal"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(waitForBox(1000).section(" | ", 2, 2), headline, 10000);
            QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
            shoot("held-notice-shown-again-by-hand");
            QVERIFY(pointerClick("box OK"));
        } else if (wayOut == "close") {
            const int from = m_lab->events().size();
            m_lab->send("locate phaseLine");
            LAB_VERIFY2(m_lab->waitFor("at phaseLine ", 10000, from) >= 0, m_lab->diagnostics());
            const QStringList point =
                m_lab->events().at(m_lab->waitFor("at phaseLine ", 1000, from)).mid(13).split(' ');
            QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--sync", point.value(0), point.value(1)}), 0);
            QCOMPARE(QProcess::execute("xdotool", {"key", "alt+F4"}), 0);
            LAB_TRY_VERIFY2_WITH_TIMEOUT(noWindow(), m_lab->diagnostics(), 10000);
            // Closed to the tray: the tray presents the notice, the traffic stays held.
            QTRY_COMPARE_WITH_TIMEOUT(waitForBox(1000).section(" | ", 2, 2), headline, 10000);
            QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
            QVERIFY(pointerClick("box OK"));
        } else if (wayOut == "Server") {
            QVERIFY(pointerMenu("Server"));
            QVERIFY(pointerClick("menu United States"));
            // A country of several sites opens its own menu.
            pointerClick("menu Dallas", "1", 2000);
        } else if (wayOut == "balloon") {
            // The window comes in front, and its notice with it: the box's OK
            // is where the pointer meets it.
            QVERIFY(pointerClick("tray"));
            QTRY_COMPARE_WITH_TIMEOUT(windowState(), QString("shown normal"), 10000);
            QVERIFY(pointerClick("box OK"));
        } else if (wayOut == "File Quit") {
            QVERIFY(pointerClick("menubar File"));
            QVERIFY(pointerClick("menu Quit"));
        } else if (wayOut == "SIGTERM") {
            m_lab->signalDriver(SIGTERM);
        } else {
            QVERIFY(pointerMenu(wayOut));
        }
        if (wayOut == "Connect" || wayOut == "Server") {
            LAB_VERIFY2(m_lab->waitFor("connected", 60000, asked) >= 0, m_lab->diagnostics());
            QCOMPARE(waitForBox(1000), QString());
            QVERIFY(pointerMenu("Disconnect"));
            LAB_VERIFY2(m_lab->waitFor("terminated", 30000, asked) >= 0, m_lab->diagnostics());
        }
        expectTheWayOutsEnd(quits, asked, before);
    }

    void quitWhileConnectedRestores_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("warning");
        QTest::newRow("no tray") << false << false;
        QTest::newRow("no tray, asked") << false << true;
        QTest::newRow("tray") << true << false;
    }

    // File > Quit while connected ends the process with 0 within the bound,
    // after the connection has ended and the system is as it was.
    void quitWhileConnectedRestores()
    {
        QFETCH(bool, tray);
        QFETCH(bool, warning);
        {
            Settings settings(m_lab->settingsFile());
            settings.setTrayIconEnabled(tray);
            settings.setStillActiveWarningEnable(warning);
        }
        const SystemSnapshot before;
        QVERIFY(startConnected());
        if (tray)
            shoot("connected-with-tray");
        QElapsedTimer quitting;
        quitting.start();
        m_lab->send("quit");
        if (warning)
            m_lab->send("answer Yes");
        QCOMPARE(m_lab->waitForExit(45000), 0);
        QVERIFY2(quitting.elapsed() < 30000, qPrintable(QString::number(quitting.elapsed())));
        // The window stayed until the connection had ended, and went with the process.
        const int terminated = m_lab->events().indexOf("terminated");
        const int hidden = m_lab->events().indexOf("window-hidden");
        LAB_VERIFY2(terminated >= 0 && hidden > terminated, m_lab->events().join('\n'));
        QCOMPARE(m_lab->eventsStartingWith("answered").size(), warning ? 1 : 0);
        expectRestored(before);
    }

    void quitEndsWithTheWindow_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("internetBlocked");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("idle, internet blocked") << false << true << false;
        QTest::newRow("connected") << true << false << false;
        QTest::newRow("connected, internet blocked, kill switch") << true << true << true;
    }

    // Quit while a host-name look-up hangs (for 150 s) that nobody will read:
    // when the window goes, everything the run changed on the system is back
    // and the settings are as they stay (a look at the system with the
    // process stopped as it hides its window); the process then ends at
    // once, without waiting for the look-up.
    void quitEndsWithTheWindow()
    {
        QFETCH(bool, connected);
        QFETCH(bool, internetBlocked);
        QFETCH(bool, killSwitch);
        {
            Settings settings(m_lab->settingsFile());
            settings.setBlockInternetWhenNotConnected(internetBlocked);
            if (killSwitch) {
                settings.setInternetKillSwitch(true);
                settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
                settings.setRemoveInternetKillSwitchOnClose(true);
            }
        }
        // Not connected, the update host's name goes to a name server that
        // never answers: the start's requests wait on their look-ups.
        // Connected, the connection's name server takes queries in and
        // answers none, and the resolver's options (which the connection
        // keeps) make each look-up wait 150 s.
        QScopedPointer<DeadNameServer> deadNameServer;
        QScopedPointer<FileChange> hosts;
        QScopedPointer<FileChange> resolverOptions;
        if (connected) {
            resolverOptions.reset(new FileChange(
                "/etc/resolv.conf", [](QByteArray content) { return content + "options timeout:30 attempts:5\n"; }));
        } else {
            deadNameServer.reset(new DeadNameServer(DeadNameServer::Hang::Longest));
            hosts.reset(new FileChange("/etc/hosts", [](const QByteArray &content) {
                QByteArray kept;
                for (const QByteArray &line : content.split('\n')) {
                    if (!line.isEmpty() && !line.contains(Lab::updateHost().toUtf8()))
                        kept += line + '\n';
                }
                return kept;
            }));
        }
        const auto thawResolver = qScopeGuard([this] { m_lab->freezeTunnelResolver(false); });
        const SystemSnapshot before;
        const int ownLogStart = m_lab->driverLog().size();
        QVERIFY(startGui(!connected));
        if (connected) {
            QVERIFY(m_lab->freezeTunnelResolver(true));
            QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
            LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
            // The refresh of the name cache that CONNECTED starts asks the connection's name server.
            LAB_TRY_VERIFY2_WITH_TIMEOUT(nameCacheLookupHangs(ownLogStart), m_lab->diagnostics(), 30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(deadNameServer->wasAsked(), 30000);
        }

        m_lab->send("stop-at-hide");
        m_lab->send("quit");
        LAB_VERIFY2(m_lab->waitFor("window-hidden", 30000) >= 0, m_lab->diagnostics());
        QTRY_VERIFY_WITH_TIMEOUT(m_lab->isDriverStopped(), 10000);
        const QString routesAtHide = ConnectionLab::routes();
        const QByteArray resolvConfAtHide = resolvConf();
        const QByteArray settingsAtHide = readFile(m_lab->settingsFile());
        m_lab->signalDriver(SIGCONT);
        QElapsedTimer ending;
        ending.start();
        QCOMPARE(m_lab->waitForExit(20000), 0);
        qInfo() << "ended" << ending.elapsed() << "ms after its window";

        QCOMPARE(routesAtHide, before.routes);
        QCOMPARE(resolvConfAtHide, before.resolvConf);
        QCOMPARE(readFile(m_lab->settingsFile()), settingsAtHide);
        expectRestored(before);
    }

    // SIGTERM while connected: the process turns into its clean-up run.
    void terminationSignalRestores()
    {
        const SystemSnapshot before;
        QVERIFY(startConnected());
        m_lab->signalDriver(SIGTERM);
        QCOMPARE(m_lab->waitForExit(30000), 0);
        expectRestored(before, true);
    }

    // The question after an unclean shut-down comes before any window: it
    // has the product's title and the question icon all the same.
    void uncleanShutDownQuestionIsBranded()
    {
        {
            Settings settings(m_lab->settingsFile());
            settings.setDnsStackNames({QStringLiteral("Wi-Fi")});
            settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart());
        }
        QVERIFY(m_lab->startDriver({}));
        const QString box = waitForBox(30000);
        LAB_VERIFY2(!box.isEmpty(), m_lab->diagnostics());
        QCOMPARE(box.section(" | ", 0, 0), QString("OrvalVPN"));
        QCOMPARE(box.section(" | ", 1, 1).toInt(), int(QMessageBox::Question));
        QVERIFY2(box.section(" | ", 2).startsWith("OrvalVPN was shut down unclean."), qPrintable(box));
        shoot("unclean-shutdown-question");
        m_lab->send("answer No, forget recovery infomation");
        LAB_VERIFY2(m_lab->waitFor("window-shown") >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    // A wrong password brings the login page with its banner and the user
    // name typed on the connect page; the right password typed there connects.
    void wrongThenRightPassword()
    {
        QVERIFY(startGui());
        QVERIFY(connectFromTheConnectPage("wrong-password"));
        LAB_VERIFY2(m_lab->waitFor("password 1", 60000) >= 0, m_lab->diagnostics());
        QTRY_VERIFY_WITH_TIMEOUT(!read("loginWidget/authFailed").isEmpty(), 10000);
        QCOMPARE(read("loginWidget/username"), ConnectionLab::USER);
        shoot("login-page");
        m_lab->send("type loginWidget/password " + ConnectionLab::PASSWORD);
        m_lab->send("click loginWidget/login");
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    // A wrong password on an OpenConnect connection (started from the tray's
    // menu: the window's connect page offers OpenVPN) ends in the end's one
    // notice, in the words of the refused login and plainly (information,
    // no title or detail of its own: it asks only to try again), which comes
    // once the engine's end has put the routes and name servers back: names
    // resolve while the user reads it.
    void wrongOpenConnectPasswordIsToldWithTheSystemRestored()
    {
        chooseOpenConnectInTheTray();
        const SystemSnapshot before;
        QVERIFY(startGui());
        QVERIFY(connectFromTheTray("wrong-password"));
        const int shown = m_lab->waitFor("box-shown ", 60000);
        LAB_VERIFY2(shown >= 0, m_lab->diagnostics());
        // Read while the box is open; its first moment came after the end.
        QCOMPARE(ConnectionLab::blackHoleRoutes(), QStringList());
        QCOMPARE(ConnectionLab::routes(), before.routes);
        QCOMPARE(resolvConf(), before.resolvConf);
        const int terminated = m_lab->events().indexOf("terminated");
        LAB_VERIFY2(terminated >= 0 && terminated < shown, m_lab->diagnostics());

        const QString box = waitForBox(10000);
        QCOMPARE(box, QString("OrvalVPN | %1 | Login Failed. Please try to connect again. |  | OK")
                          .arg(int(QMessageBox::Information)));
        shoot("openconnect-login-failed");
        m_lab->send("answer OK");
        LAB_VERIFY2(m_lab->waitFor("answered OK", 10000) >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->eventsStartingWith("box-shown "),
                 QStringList {"box-shown Login Failed. Please try to connect again."});
        // The refused login leaves the user where other credentials can be
        // given: the login page asks again, once.
        QCOMPARE(m_lab->eventsStartingWith("password "), (QStringList {"password 0", "password 1"}));
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        QCOMPARE(m_lab->quit(), 0);
    }

    // The OpenConnect server is stopped while connected, as its
    // administrator stops it: the box says the server ended the connection,
    // and traffic is held until it is answered.
    void openConnectServerStoppedIsTheServersEnd()
    {
        chooseOpenConnectInTheTray();
        const auto usualServer = qScopeGuard([this] { m_lab->restartOpenConnectServer(60); });
        const SystemSnapshot before;
        QVERIFY(startGui());
        QVERIFY(connectFromTheTray(ConnectionLab::PASSWORD));
        LAB_VERIFY2(m_lab->waitFor("connected", 60000) >= 0, m_lab->diagnostics());
        const QStringList blackHoles = ConnectionLab::blackHoleRoutes();
        QVERIFY(!blackHoles.isEmpty());
        m_lab->stopOpenConnectServer();
        expectHeldUntilAnswered("Disconnected: the server ended the connection.", EVERY_WAY_OUT, blackHoles, before,
                                "openconnect-server-stopped", 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses("openconnect"), QList<qint64>(), 15000);
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->quit(), 0);
    }

    // The OpenConnect server restarted while the engine stood still (stopped
    // meanwhile), so that it no longer knows the session: the client logs in
    // again by itself, the status page, the status bar and the tray saying
    // so meanwhile, and is connected again; no box. (The client itself runs
    // on: a sleep of its own would also have it follow the network.)
    void openConnectServerRestartIsSurvivedByANewLogin()
    {
        chooseOpenConnectInTheTray();
        const auto usualServer = qScopeGuard([this] { m_lab->restartOpenConnectServer(60); });
        QVERIFY(startGui());
        QVERIFY(connectFromTheTray(ConnectionLab::PASSWORD));
        LAB_VERIFY2(m_lab->waitFor("connected", 60000) >= 0, m_lab->diagnostics());
        const int connected = m_lab->eventsStartingWith("connected").size();
        const QList<qint64> engines = Lab::clientProcesses("openconnect");
        QVERIFY(!engines.isEmpty());
        for (const qint64 pid : engines)
            ::kill(pid_t(pid), SIGSTOP);
        m_lab->killOpenConnectServer();
        QVERIFY(m_lab->restartOpenConnectServer(60));
        for (const qint64 pid : engines)
            ::kill(pid_t(pid), SIGCONT);
        const QRegularExpression newLogin(
            "^Reconnecting since [0-9:]+( [AP]M)?: the server no longer knew the session, logging in again\\.$");
        QTRY_VERIFY_WITH_TIMEOUT(newLogin.match(read("statusWidget/failure")).hasMatch(), 60000);
        const QString page = read("statusWidget/failure");
        const QString bar = read("phaseLine");
        const QString tray = trayText();
        shoot("openconnect-new-login");
        qInfo().noquote() << "status page:" << page << "| status bar:" << read("ConnectionStatus/state") << bar
                          << "| tray:" << tray;
        QCOMPARE(bar, page);
        QVERIFY2(tray.section(" | ", 0, 0).endsWith("\\n" + page), qPrintable(tray));
        QTRY_VERIFY_WITH_TIMEOUT(m_lab->eventsStartingWith("connected").size() > connected, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/failure"), QString(), 10000);
        QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList {"password 0"});
        QCOMPARE(m_lab->quit(), 0);
    }

    // With the kill switch on and no seamless reconnection, the server stops
    // answering while connected: the engine's ping-restart takes the link
    // down and the client stops the engine; the box names the server's
    // silence, not the client's own stop. Quitting brings the link back.
    void killSwitchStopNamesTheServersSilence()
    {
        {
            Settings settings(m_lab->settingsFile());
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
            settings.setRemoveInternetKillSwitchOnClose(true);
            settings.setSeamlessReconnect(false);
        }
        const auto usualServer = serverWith(false, {"--keepalive", "1", "4"});
        const auto thaw = qScopeGuard([this] { m_lab->freezeServer(false, false); });
        const SystemSnapshot before;
        QVERIFY(startConnected());
        QVERIFY(m_lab->freezeServer(false, true));
        const QString box = waitForBox(60000);
        LAB_VERIFY2(!box.isEmpty(), m_lab->diagnostics());
        shoot("kill-switch-after-ping-restart");
        qInfo().noquote() << "box:" << box;
        QCOMPARE(box.section(" | ", 2, 2), QString("Disconnected: the server stopped answering."));
        m_lab->send("answer OK");
        LAB_VERIFY2(m_lab->waitFor("terminated") >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->quit(), 0);
        expectRestored(before);
    }

    void firstConnectionThatCannotSucceed_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("notice");
        QTest::newRow("wrong CA") << "wrong-ca"
                                  << "TCP"
                                  << "Could not connect: the server's certificate is not trusted.";
        QTest::newRow("unreachable server") << "unreachable"
                                            << "UDP"
                                            << "Could not connect: no answer from the server on UDP 1194.";
        QTest::newRow("refused data cipher")
            << "cipher"
            << "TCP"
            << "Could not connect: the server refused the connection: Data channel cipher negotiation failed (no "
               "shared cipher).";
        QTest::newRow("expired certificate") << "expired"
                                             << "UDP"
                                             << "Could not connect: the server's certificate has expired.";
        // Words about the login do not make it the user's to answer.
        QTest::newRow("refused with the server's reason")
            << "refusal"
            << "TCP"
            << "Could not connect: the server refused the connection: too many login attempts from your address.";
    }
    // A first connection the server cannot accept ends within the bound and
    // some 5 s with an error box that names the cause (and offers the log);
    // the user is not asked for the password again, and the system is as
    // before.
    void firstConnectionThatCannotSucceed()
    {
        QFETCH(QString, failure);
        QFETCH(QString, protocol);
        QFETCH(QString, notice);
        const bool udp = protocol == "UDP";
        QTemporaryDir otherPki;
        QStringList serverOptions;
        if (failure == "wrong-ca") {
            QVERIFY(Lab::makePki(otherPki.path()));
            serverOptions =
                QStringList {"--ca",  otherPki.filePath("ca.crt"),    "--cert", otherPki.filePath("server.crt"),
                             "--key", otherPki.filePath("server.key")};
        } else if (failure == "expired") {
            QVERIFY(Lab::makeServerCertificate(m_lab->pkiDirectory(), otherPki.path(), -1));
            serverOptions =
                QStringList {"--cert", otherPki.filePath("server.crt"), "--key", otherPki.filePath("server.key")};
        } else if (failure == "refusal") {
            serverOptions = Lab::refusingLogins(otherPki.path(), "too many login attempts from your address");
        } else if (failure == "cipher") {
            serverOptions = QStringList {"--data-ciphers", "AES-192-GCM"};
        } else {
            Settings settings(m_lab->settingsFile());
            settings.setPinnedIP(ConnectionLab::SITE, QHostAddress("198.51.100.99"));
            settings.setHasPinnedIP(ConnectionLab::SITE, true);
        }
        // Only the bound ends a silent server's connection: the lab's shorter one.
        m_lab->setFirstConnectionLimit(FIRST_CONNECTION_LIMIT_MS);
        const auto usualLimit = qScopeGuard([this] { m_lab->setFirstConnectionLimit(0); });
        // The box's log button comes with the log file.
        Settings(m_lab->settingsFile()).setLogHandlerOption(LogHandlerOption::FileHandler());
        const auto usualServer = serverWith(udp, serverOptions);
        const SystemSnapshot before;
        QVERIFY(startGui());
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD, protocol,
                                          udp ? ConnectionLab::UDP_PORT : ConnectionLab::TCP_PORT));
        // The bound counts from the engine's start (the start-up's own waits
        // have their own notices): the bound at most, the engine's end and
        // the restore of the system.
        LAB_VERIFY2(m_lab->waitFor("result 2 ", 30000) >= 0, m_lab->diagnostics());
        const QString box = waitForBox(FIRST_CONNECTION_LIMIT_MS + 10000);
        LAB_VERIFY2(!box.isEmpty(), m_lab->diagnostics());
        shoot("failure-" + failure);
        QCOMPARE(box.section(" | ", 2, 2), notice);
        QVERIFY2(box.section(" | ", 4).contains("Show debugging log"), qPrintable(box));
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        m_lab->send("answer OK");
        LAB_VERIFY2(m_lab->waitFor("terminated") >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        QCOMPARE(m_lab->quit(), 0);
    }

    // The server takes the connection but never answers (frozen, its
    // connections open): while the first attempt waits, the status page says
    // what for, next to the engine's state word.
    void firstAttemptShowsWhatItWaitsFor()
    {
        QVERIFY(startGui());
        QVERIFY(m_lab->freezeServer(false, true));
        const auto thaw = qScopeGuard([this] { m_lab->freezeServer(false, false); });
        const SystemSnapshot before;
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/status"), QString("WAIT"), 30000);
        QCOMPARE(read("statusWidget/failure"), QString("Waiting for the server's first answer on TCP 443"));
        shoot("status-page-waiting");
        m_lab->send("click statusWidget/disconnect");
        LAB_VERIFY2(m_lab->waitFor("terminated") >= 0, m_lab->diagnostics());
        expectRestored(before);
        QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
        QCOMPARE(m_lab->quit(), 0);
    }

    // A connection that worked keeps trying through an outage longer than a
    // first connection is given (the server stops answering, its connection
    // open), shows why on the status page, and comes back by itself when the
    // server answers again.
    void outageAfterConnectedRecovers()
    {
        const auto usualServer = serverWith(false, {"--keepalive", "1", "4"});
        m_lab->setFirstConnectionLimit(FIRST_CONNECTION_LIMIT_MS);
        const auto usualLimit = qScopeGuard([this] { m_lab->setFirstConnectionLimit(0); });
        QVERIFY(startGui());
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        QVERIFY(connectFromTheConnectPage(ConnectionLab::PASSWORD));
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        QVERIFY(m_lab->freezeServer(false, true));
        const auto thaw = qScopeGuard([this] { m_lab->freezeServer(false, false); });
        // Since when, and why, beside the engine's state word: on the page and on the status bar.
        const QRegularExpression retrying("^Reconnecting since [0-9:]+( [AP]M)?: the server stopped answering\\.$");
        QTRY_VERIFY2_WITH_TIMEOUT(retrying.match(read("statusWidget/failure")).hasMatch(),
                                  qPrintable(read("statusWidget/failure")), 30000);
        QVERIFY(read("statusWidget/status") != "CONNECTED");
        // Read one after the other, while a new attempt may bring a new cause.
        QTRY_COMPARE_WITH_TIMEOUT(read("phaseLine"), read("statusWidget/failure"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(read("state"), read("statusWidget/status"), 10000);
        shoot("status-page-reconnecting");
        // Past the bound of a first connection.
        QTest::qWait(qMax(0, FIRST_CONNECTION_LIMIT_MS + 5000 - int(sinceConnect.elapsed())));
        QVERIFY(m_lab->eventsStartingWith("terminated").isEmpty());
        const int connected = m_lab->eventsStartingWith("connected").size();
        QVERIFY(m_lab->freezeServer(false, false));
        QTRY_VERIFY_WITH_TIMEOUT(m_lab->eventsStartingWith("connected").size() > connected, 90000);
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/status"), QString("CONNECTED"), 10000);
        QCOMPARE(read("statusWidget/failure"), QString());
        QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        QCOMPARE(m_lab->quit(), 0);
    }

    // The server's management asks the session to log in again ("client-kill
    // ID RESTART"): while the login page asks, the status page keeps nothing
    // of the channel the session had; the login typed there brings the new one.
    void serverRestartLeavesNoOldChannel()
    {
        const quint16 port = 7505;
        const auto usualServer =
            serverWith(false, {"--management", ConnectionLab::vpnAddress(), QString::number(port)});
        QVERIFY(startConnected());
        const QString channel = read("statusWidget/pfsAndTlsVersion");
        QCOMPARE(channel, QString("Yes / v1.3"));
        QVERIFY(m_lab->endClientSession(port, "RESTART"));
        const int asked = m_lab->waitFor("password 0", 30000);
        LAB_VERIFY2(asked >= 0, m_lab->diagnostics());
        QCOMPARE(read("statusWidget/pfsAndTlsVersion"), QString("n/a / n/a"));
        m_lab->send("type loginWidget/username " + ConnectionLab::USER);
        m_lab->send("type loginWidget/password " + ConnectionLab::PASSWORD);
        m_lab->send("click loginWidget/login");
        LAB_VERIFY2(m_lab->waitFor("connected", 60000, asked) >= 0, m_lab->diagnostics());
        QTRY_COMPARE_WITH_TIMEOUT(read("statusWidget/pfsAndTlsVersion"), channel, 10000);
        QCOMPARE(m_lab->quit(), 0);
    }

    // The server forgets the session's token when it restarts: the engine
    // logs in again with the password by itself, no box, no login page.
    void refusedTokenReconnects()
    {
        const QStringList tokens {"--auth-gen-token", "0"};
        const auto usualServer = serverWith(false, tokens);
        QVERIFY(startConnected());
        QVERIFY(m_lab->restartServer(false, tokens));
        QTRY_VERIFY_WITH_TIMEOUT(m_lab->eventsStartingWith("connected").size() > 1, 90000);
        QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        QCOMPARE(m_lab->quit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGuiLab)
#include "tst_gui_lab.moc"

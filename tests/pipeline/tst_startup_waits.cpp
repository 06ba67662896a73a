/*
 * Tests StartupWaits, the polling loops of connection start-up. waitLoop checks a condition,
 * reports progress and pauses between checks. It ends when the condition holds, or when an abort
 * or skip flag that it watches is raised. The stages built on it wait for a default route, for
 * services to be enabled or disabled, or for host-name look-ups. One RecordingOsAbstraction serves
 * both operating-system roles and records every call. StageLog records each report as text, and
 * its onProgress hook lets a test change the fake's state between cycles. init restores the same
 * starting state before every test.
 */
#include "RecordingOsAbstraction.h"

#include "backend/OpenVpnConnectionParameters.h"
#include "backend/StartupWaits.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ErrorMessage.h"
#include "core/NullVpnFrontend.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Writes down progress as "KEY state" and errors as "error title".
class StageLog : public NullVpnFrontend
{
public:
    QStringList lines;
    // Called after each progress line is added, so a hook can read lines.last() or count lines,
    // including the line just added.
    std::function<void()> onProgress;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override
    {
        // The state is printed as a number, so expected lines read like "CHECKING_DEFAULT_ROUTE
        // 6".
        lines << QStringLiteral("%1 %2").arg(progress.getProgressMessageKey()).arg(progress.getState());
        if (onProgress)
            onProgress();
    }
    // The "error " prefix keeps warnings apart from progress lines, so filter("error") finds only
    // warnings.
    void onReceiveErrorMessage(const ErrorMessage &message) override { lines << "error " + message.getMessage(); }

    // Counts exact matches only.
    int count(const QString &line) const { return lines.count(line); }
};

// One millisecond keeps loops of a thousand cycles fast while every cycle still goes through the
// pause.
const unsigned long TestPauseMs = 1;

} // namespace

class TestStartupWaits : public QObject
{
    Q_OBJECT

    Settings m_settings;
    RecordingOsAbstraction m_os;
    StageLog m_frontend;
    // Both flags reach each StartupWaits by reference, so a flag set later by a timer or hook is
    // seen by a wait that is already running.
    bool m_abortRequested = false;
    bool m_skipRequested = false;
    const QSharedPointer<ConnectionParameters> parameters {new NullConnectionParameters};

    // Builds a fresh StartupWaits over the shared fixture. m_os is passed for both
    // operating-system roles.
    StartupWaits waits(unsigned long pauseMs = TestPauseMs)
    {
        return StartupWaits(m_settings, m_frontend, m_os, m_os, parameters, m_abortRequested, m_skipRequested, pauseMs);
    }

    // The progress that waitLoop reports on each unmet check in the tests that call it directly.
    VpnStartupProgress waiting() const
    {
        return VpnStartupProgress(parameters, QStringLiteral("LOOKUP_HOSTNAME_BEFORE_CONNECTING"),
                                  VpnStartupProgress::WAITING_SKIPPABLE);
    }

    // Sets a flag from the event loop, as the frontend's buttons do.
    static void requestLater(bool &flag)
    {
        // The flag turns true only once the event loop runs. The tests below expect that to happen
        // during a wait's pause, so each wait begins with the flag still false.
        QTimer::singleShot(0, [&flag] { flag = true; });
    }

private slots:
    // Each test starts this way: a default route exists, services switch at once, there are no
    // name servers, and two services are recorded.
    void init()
    {
        m_os.calls.clear();
        m_os.defaultRoute = true;
        m_frontend.lines.clear();
        m_frontend.onProgress = nullptr;
        m_abortRequested = m_skipRequested = false;
        m_os.interfacesEnabled = m_os.interfacesDisabled = true;
        m_os.currentServers.clear();
        // Two recorded services, in this order, which activation() expects to see enabled one by
        // one.
        m_settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi", "Ethernet"});
    }

    void conditionAlreadyTrueCostsNothing()
    {
        QElapsedTimer timer;
        timer.start();
        // The pause is 1000 ms, so finishing in under 500 ms shows that the first check comes
        // before any pause. An empty log shows that a condition already met reports nothing.
        const auto outcome = waits(1000).waitLoop([] { return true; }, {true, true, true, "t", "x"}, waiting());
        QCOMPARE(outcome, StartupWaits::CONDITION_MET);
        QVERIFY(m_frontend.lines.isEmpty());
        QVERIFY(timer.elapsed() < 500);
    }

    void warnsOnceAfterTheWarnCycle_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::addColumn<int>("warnings");
        QTest::newRow("warn on") << true << 1;
        QTest::newRow("warn off") << false << 0;
    }

    void warnsOnceAfterTheWarnCycle()
    {
        QFETCH(bool, warn);
        QFETCH(int, warnings);
        int passes = 0;
        // The condition fails on the first 200 checks and holds on check 201, giving exactly 200
        // waiting reports.
        const auto outcome =
            waits().waitLoop([&passes] { return ++passes > 200; }, {true, true, warn, "Slow", "Continue?"}, waiting());
        QCOMPARE(outcome, StartupWaits::CONDITION_MET);
        QCOMPARE(m_frontend.count("LOOKUP_HOSTNAME_BEFORE_CONNECTING 7"), 200);
        QCOMPARE(m_frontend.count("error Slow"), warnings);
        if (warnings)
            QCOMPARE(m_frontend.lines.indexOf("error Slow"), StartupWaits::WARN_CYCLE + 1);
    }

    void flagsEndOnlyTheWaitsThatWatchThem_data()
    {
        QTest::addColumn<bool>("abortable");
        QTest::addColumn<bool>("skippable");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<int>("outcome");
        // A flag ends only a wait that watches it. A flag on a wait that does not watch it leaves
        // the result to the condition, which holds on check 21.
        QTest::newRow("abort honoured") << true << false << true << int(StartupWaits::ABORTED);
        QTest::newRow("abort ignored") << false << true << true << int(StartupWaits::CONDITION_MET);
        QTest::newRow("skip honoured") << false << true << false << int(StartupWaits::SKIPPED);
        QTest::newRow("skip ignored") << true << false << false << int(StartupWaits::CONDITION_MET);
    }

    void flagsEndOnlyTheWaitsThatWatchThem()
    {
        QFETCH(bool, abortable);
        QFETCH(bool, skippable);
        QFETCH(bool, abort);
        QFETCH(int, outcome);
        // The row decides which of the two flags the timer raises.
        requestLater(abort ? m_abortRequested : m_skipRequested);
        int checks = 0;
        const auto result =
            waits().waitLoop([&checks] { return ++checks > 20; }, {abortable, skippable, false, {}, {}}, waiting());
        QCOMPARE(int(result), outcome);
        // A honoured request ends the wait at the next check, after one pause;
        // an ignored one leaves it to its condition.
        QCOMPARE(m_frontend.lines.size(), result == StartupWaits::CONDITION_MET ? 20 : 1);
    }

    void waitsSleepInsteadOfSpinning()
    {
        QElapsedTimer timer;
        timer.start();
        int checks = 0;
        // Ten unmet checks with a 10 ms pause take at least 100 ms, which a loop that only spun
        // could not guarantee.
        const auto outcome =
            waits(10).waitLoop([&checks] { return ++checks > 10; }, {true, true, false, {}, {}}, waiting());
        QCOMPARE(outcome, StartupWaits::CONDITION_MET);
        QCOMPARE(checks, 11);
        QVERIFY2(timer.elapsed() >= 100, qPrintable(QString::number(timer.elapsed())));
    }

    void defaultRoutePresent()
    {
        // With the route already there, the stage reports only its start and its end, with no
        // waiting line.
        QVERIFY(waits().checkDefaultRoute());
        QCOMPARE(m_frontend.lines, QStringList({"CHECKING_DEFAULT_ROUTE 4", "CHECKING_DEFAULT_ROUTE 1"}));
    }

    void defaultRouteArrivesLater()
    {
        m_os.defaultRoute = false;
        int waitingMessages = 0;
        // The route comes back during the third waiting report, so the next check succeeds.
        m_frontend.onProgress = [&] {
            if (m_frontend.lines.last() == "CHECKING_DEFAULT_ROUTE 6" && ++waitingMessages == 3)
                m_os.defaultRoute = true;
        };
        // The skip flag is still raised, and the expected lines show that it does not end this
        // wait.
        requestLater(m_skipRequested); // not skippable: changes nothing
        QVERIFY(waits().checkDefaultRoute());
        QCOMPARE(m_frontend.lines,
                 QStringList({"CHECKING_DEFAULT_ROUTE 4", "CHECKING_DEFAULT_ROUTE 6", "CHECKING_DEFAULT_ROUTE 6",
                              "CHECKING_DEFAULT_ROUTE 6", "CHECKING_DEFAULT_ROUTE 1"}));
    }

    void defaultRouteWaitAborted()
    {
        m_os.defaultRoute = false;
        requestLater(m_abortRequested);
        // An abort makes the stage return false and end on state 2, with no warning sent.
        QVERIFY(!waits().checkDefaultRoute());
        QCOMPARE(m_frontend.lines.last(), QStringLiteral("CHECKING_DEFAULT_ROUTE 2"));
        QCOMPARE(m_frontend.lines.filter("error").size(), 0);
    }

    // No wait gives up on its own, however long its condition takes: only the
    // condition, an abort or a skip ends it (here long after the minute or two
    // that a time limit would have allowed at the usual pause).
    void waitsHaveNoTimeLimit_data()
    {
        // Stage codes as the comment gives them: only the chosen stage's condition starts false,
        // and the others are already true.
        QTest::addColumn<int>("stage"); // 0 default route, 1 enabling services, 2 disabling services
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("done");
        QTest::newRow("default route") << 0 << "CHECKING_DEFAULT_ROUTE 6"
                                       << "CHECKING_DEFAULT_ROUTE 1";
        QTest::newRow("enabling services") << 1 << "ACTIVATE_INTERFACES 7"
                                           << "ACTIVATE_INTERFACES 1";
        QTest::newRow("disabling services") << 2 << "DISABLE_INTERFACES 7"
                                            << "DISABLE_INTERFACES 1";
    }

    void waitsHaveNoTimeLimit()
    {
        QFETCH(int, stage);
        QFETCH(QString, waiting);
        QFETCH(QString, done);
        const int cycles = 1000;
        m_os.defaultRoute = stage != 0;
        m_os.interfacesEnabled = stage != 1;
        m_os.interfacesDisabled = stage != 2;
        // After the thousandth waiting report, every condition turns true at once, so the chosen
        // stage ends on its next check.
        m_frontend.onProgress = [&] {
            if (m_frontend.count(waiting) == cycles)
                m_os.defaultRoute = m_os.interfacesEnabled = m_os.interfacesDisabled = true;
        };
        // The disabling stage's result is not checked. Its lines alone show how it ended.
        StartupWaits stages = waits();
        if (stage == 0)
            QVERIFY(stages.checkDefaultRoute());
        else if (stage == 1)
            QVERIFY(stages.activateInternetKillSwitchDisabledInterfaces());
        else
            stages.disableInternetKillSwitchInterfaces();
        QCOMPARE(m_frontend.count(waiting), cycles);
        QCOMPARE(m_frontend.lines.last(), done);
        // Only the skippable stages warn of the long wait, once.
        QCOMPARE(m_frontend.lines.filter("error").size(), stage == 0 ? 0 : 1);
    }

    void activation_data()
    {
        QTest::addColumn<int>("request"); // 0 none, 1 skip, 2 abort
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QStringList>("stages");
        // With no request, enabling succeeds at once and the stage has no waiting line. A skip
        // lets start-up go on, while an abort stops it.
        QTest::newRow("enabled") << 0 << true << QStringList {"ACTIVATE_INTERFACES 5", "ACTIVATE_INTERFACES 1"};
        QTest::newRow("skipped") << 1 << true
                                 << QStringList {"ACTIVATE_INTERFACES 5", "ACTIVATE_INTERFACES 7",
                                                 "ACTIVATE_INTERFACES 3"};
        QTest::newRow("aborted") << 2 << false
                                 << QStringList {"ACTIVATE_INTERFACES 5", "ACTIVATE_INTERFACES 7",
                                                 "ACTIVATE_INTERFACES 2"};
    }

    void activation()
    {
        QFETCH(int, request);
        QFETCH(bool, goOn);
        QFETCH(QStringList, stages);
        // Only the first row's services switch on, so the other rows wait until their flag ends
        // the stage.
        m_os.interfacesEnabled = request == 0;
        if (request)
            requestLater(request == 1 ? m_skipRequested : m_abortRequested);
        // Named stages_ because the fetched column already uses the name stages.
        StartupWaits stages_ = waits();
        QCOMPARE(stages_.activateInternetKillSwitchDisabledInterfaces(), goOn);
        QCOMPARE(m_frontend.lines, stages);
        // Every recorded service is asked to be enabled once, in recorded order, before any skip
        // or abort can act.
        QCOMPARE(m_os.callsOf("enableInterfaces"),
                 QStringList({"enableInterfaces [Wi-Fi]", "enableInterfaces [Ethernet]"}));
        // Every attempt forgets the recorded services, whatever its outcome.
        QVERIFY(m_settings.internetKillSwitchDisabledInterfaces().isEmpty());
        // The stage counts as activated in all three rows, even after a skip or abort.
        QVERIFY(stages_.areKillSwitchInterfacesActivated());
    }

    void disablingIgnoresAbortButNotSkip()
    {
        StartupWaits stages = waits();
        // Activating first gives the disabling stage something to undo. The activation lines are
        // then cleared, so only the disabling lines are compared.
        QVERIFY(stages.activateInternetKillSwitchDisabledInterfaces());
        m_frontend.lines.clear();
        m_os.interfacesDisabled = false;
        m_abortRequested = true; // the abort being carried out
        int waiting = 0;
        m_frontend.onProgress = [&] {
            // The skip is raised during the second waiting report, so the stage ends with state 3
            // after two waiting lines.
            if (m_frontend.lines.last() == "DISABLE_INTERFACES 7" && ++waiting == 2)
                m_skipRequested = true;
        };
        stages.disableInternetKillSwitchInterfaces();
        QCOMPARE(m_frontend.lines, QStringList({"DISABLE_INTERFACES 5", "DISABLE_INTERFACES 7", "DISABLE_INTERFACES 7",
                                                "DISABLE_INTERFACES 3"}));
        // Disabling is asked for once, however many cycles the wait takes.
        QCOMPARE(m_os.callsOf("disableKillSwitchInterfaces").size(), 1);
        QVERIFY(!stages.areKillSwitchInterfacesActivated());
    }

    // The refresh is created stopped: the stage must start it, or the wait
    // would only end by the user's skip.
    void hostnameLookupRunsTheRefresh()
    {
        QTemporaryDir dir;
        // The only remote line is a literal address.
        QFile file(dir.filePath("site-udp.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("client\nremote 192.0.2.1 1194\n");
        file.close();
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false, QDir(dir.path()),
                                      {}, QHostAddress(), GeoLocation(), QString(), 0);
        const QSharedPointer<ConnectionParameters> withHosts(
            new OpenVpnConnectionParameters(site, ConnectVia::UDP(), BackendOpenVPNConfigCipher(),
                                            ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true));
        // Gives the fake network one name server.
        m_os.currentServers = {QHostAddress("127.0.0.53")};
        StartupWaits stages(m_settings, m_frontend, m_os, m_os, withHosts, m_abortRequested, m_skipRequested,
                            TestPauseMs);
        QVERIFY(stages.lookupHostnameBeforeConnecting());
        QCOMPARE(m_frontend.lines.first(), QStringLiteral("LOOKUP_HOSTNAME_BEFORE_CONNECTING 5"));
        QCOMPARE(m_frontend.lines.last(), QStringLiteral("LOOKUP_HOSTNAME_BEFORE_CONNECTING 1"));
        QVERIFY(m_frontend.lines.filter("error").isEmpty());
        // One protected route and one release around the look-up.
        QCOMPARE(m_os.callsOf("protectHost").size(), 1);
        QCOMPARE(m_os.callsOf("releaseHost").size(), 1);
    }

    // The engine's first peer given by name (here the user's proxy) is
    // looked up through the network's own name servers, reachable beside the
    // black holes meanwhile, before the connection's take over, and pinned
    // among the connection's hosts under its name; one given by address, or
    // none, costs no stage.
    void theFirstPeerByNameIsLookedUpThroughTheNetworkAndPinned_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("the user's proxy by name")
            << true << "localhost"
            << QStringList {"protectHost 127.0.0.53", "releaseHost 127.0.0.53", "protectHost 127.0.0.1"};
        QTest::newRow("the user's proxy by address") << true << "192.0.2.8" << QStringList();
        QTest::newRow("no proxy") << false << "localhost" << QStringList();
    }
    void theFirstPeerByNameIsLookedUpThroughTheNetworkAndPinned()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, address);
        QFETCH(QStringList, routes);
        // Clears the pinned routes, so that routes left by earlier tests do not show up here.
        m_settings.setPinnedHostRoutes({});
        m_settings.setProxyAddress(address);
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false, QDir(), {},
                                      QHostAddress(), GeoLocation(), QString(), 0);
        const QSharedPointer<ConnectionParameters> viaProxy(new OpenVpnConnectionParameters(
            site, proxy ? ConnectVia::TCP_WITH_CUSTOM_PROXY() : ConnectVia::TCP(), BackendOpenVPNConfigCipher(),
            ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true));
        m_os.currentServers = {QHostAddress("127.0.0.53")};
        StartupWaits stages(m_settings, m_frontend, m_os, m_os, viaProxy, m_abortRequested, m_skipRequested,
                            TestPauseMs);
        // lookUpFirstPeer pins the peer into this ConnectionPins, where namedHost can find it by
        // its name.
        ConnectionPins pins(m_os);
        QVERIFY(stages.lookUpFirstPeer(pins));
        // In the order they were made.
        QCOMPARE(m_os.calls.filter(QRegularExpression("^(protect|release)Host ")), routes);
        // With nothing pinned under that name, namedHost gives a null address.
        QCOMPARE(pins.namedHost(address), routes.isEmpty() ? QHostAddress() : QHostAddress("127.0.0.1"));
        // The stage reports progress only when it has a name to look up.
        QCOMPARE(m_frontend.lines.isEmpty(), routes.isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestStartupWaits)
#include "tst_startup_waits.moc"

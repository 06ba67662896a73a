// The tray frontend offscreen: its looks, tool tips, notifications, quitting,
// the "Server" menu and the connection start from the tray.
#include "TrayIconFixture.h"

#include "catalogue/HalvorixConfig.h"
#include "catalogue/LocalConfigSource.h"
#include "gui/ApplicationTranslation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

namespace {

// A site whose long city name and country code show up shortened or expanded in the expected tool
// tips and balloons below. Every field but the country and the city is empty, false or zero.
// deliver() and state() use it as their default site.
const HalvorixServerSite LOS_ANGELES_ASIA(QStringLiteral("USA"), QStringLiteral("Los Angeles (Asia Optimized)"),
                                          QString(), QString(), false, false, QDir(), {}, QHostAddress(), GeoLocation(),
                                          QString(), 0);

// Builds a site from its country and city alone, with the remaining fields as in LOS_ANGELES_ASIA.
// The expected menu data below show such a site's id as country, hyphen, city, as in "CHE-Zurich".
HalvorixServerSite site(const QString &country, const QString &city)
{
    return HalvorixServerSite(country, city, QString(), QString(), false, false, QDir(), {}, QHostAddress(),
                              GeoLocation(), QString(), 0);
}

// Builds the engine state a backend message would carry: the state word in name, plus the two
// addresses the connected tool tips expect as Local IP and Remote IP. Each call gives a fresh
// object, so a test that changes a state, as tooltipCarriesTheCause does, keeps its own copy.
VpnConnectionState state(const QString &name, const HalvorixServerSite &where = LOS_ANGELES_ASIA)
{
    VpnConnectionState connectionState(parametersFor(where));
    connectionState.updateState(name, QString(), QStringLiteral("10.8.0.6"), QStringLiteral("198.51.100.1"));
    return connectionState;
}

// One frontend message of a table: "progress initial", "progress running",
// "result started|aborted|checks failed|unknown", "state NAME", "connected",
// "terminated", "fatal", "error", "bytes", "phase connected" (the connection's
// life: it has connected).
void deliver(VpnFrontend &frontends, const QString &message)
{
    // Every message is built for the same default site, so the site never changes between the
    // messages of one row.
    const QSharedPointer<ConnectionParameters> parameters = parametersFor(LOS_ANGELES_ASIA);
    // The argument is everything after the first space, so "result checks failed" gives "checks
    // failed" and "state WAIT" gives "WAIT". A message with no space gives an empty argument.
    const QString argument = message.section(' ', 1);
    if (message.startsWith("progress ")) {
        frontends.onVpnStartupProgress(
            VpnStartupProgress(parameters, QStringLiteral("INIT_CONNECTION"),
                               argument == "initial" ? VpnStartupProgress::INITIAL : VpnStartupProgress::RUNNING));
    } else if (message.startsWith("result ")) {
        // The keys of this map are the table's words. QMap::value gives 0 for a word it does not
        // hold, so a misspelt result would be read the same as "aborted".
        const QMap<QString, int> types {{"aborted", 0}, {"checks failed", 1}, {"started", 2}, {"unknown", 7}};
        frontends.onVpnStartupResult(
            VpnStartupResult(parameters, VpnStartupResult::ResultType(types.value(argument)), QString(), 0));
    } else if (message.startsWith("state ")) {
        // The state is built for LOS_ANGELES_ASIA, the same site as the other messages of this
        // function.
        frontends.onUpdateState(state(argument));
    } else if (message == "connected") {
        frontends.onConnected();
    } else if (message == "terminated") {
        frontends.vpnTerminated(VpnTerminationReport(parameters));
    } else if (message == "fatal") {
        frontends.onReceiveFatalErrorMessage(ErrorMessage::GetVpnFatalErrorMessage(parameters, "Fatal", "text"));
    } else if (message == "error") {
        frontends.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(parameters, "Error", "text"));
    } else if (message == "phase connected") {
        frontends.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Connected, ConnectionPhase::Reason::None,
                                                    ConnectionFailure(), true));
    } else {
        // qFatal aborts the whole run, so a typo in a table stops the tests at once instead of
        // passing silently.
        qFatal("Unknown message in the test table: %s", qPrintable(message));
    }
}

// The "Server" menu as "Country" for a plain entry (with its data) and
// "Country: cityA, cityB" for a submenu.
QStringList serverMenuShape(const QMenu &serverMenu)
{
    // Each plain entry gives "text =data", for example "Switzerland =CHE-Zurich". Each submenu
    // gives its title, a colon, and its cities in menu order joined by ", ", for example "United
    // States: Dallas =USA-Dallas, New York =USA-New York".
    QStringList shape;
    for (const QAction *action : serverMenu.actions()) {
        if (!action->menu()) {
            shape.append(action->text() + " =" + action->data().toString());
            continue;
        }
        QStringList cities;
        for (const QAction *city : action->menu()->actions())
            cities.append(city->text() + " =" + city->data().toString());
        shape.append(action->text() + ": " + cities.join(", "));
    }
    return shape;
}

QMenu &serverMenuOf(const NotifyingTrayIcon &tray)
{
    // This assumes the tray has an entry named "Server" that carries a submenu; the result is a
    // dereferenced pointer with no check.
    return *tray.entry("Server")->menu();
}

void setNotificationPreferences(bool tray, bool notifications)
{
    // The values are written to the settings store. notificationsOffStillUpdateTheRepeatKey
    // changes them after the tray exists and still sees the change, so the tray reads them when it
    // notifies, not only when it is built.
    Settings settings;
    settings.setTrayIconEnabled(tray);
    settings.setDisplayNotifications(notifications);
}

} // namespace

// Every private slot is one test, or a _data table with its test. init() and cleanup() run around
// each one, so each test starts from the same settings and a fresh message box factory.
class TestTrayIcon : public QObject
{
    Q_OBJECT

    QTranslator m_translator;
    // Replaced before each test. Tests script the answers to questions through it and read back
    // the boxes it was asked to show and their default buttons.
    QSharedPointer<AnsweringMessageBoxFactory> m_boxes;

private slots:
    void initTestCase()
    {
        // Registers the compiled-in resource before anything loads from it. The catalogue read two
        // lines below may depend on this.
        Q_INIT_RESOURCE(vpnbackend);
        // With their own organization and application names, the QSettings used by Settings point
        // at a store of the tests' own. The clear() below then empties only that store.
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_trayicon"));
        // The translator is a member, so it stays alive after it is installed, for every test that
        // compares texts.
        QVERIFY(ApplicationTranslation::install(m_translator));
        QSettings().clear();
        // Loads the local catalogue. Its size is checked next, because rebuildReplacesTheEntries
        // needs a catalogue whose server menu has more than three entries.
        LocalConfigSource().execute();
        QVERIFY(HalvorixConfig::getServerSites().size() > 3);
    }

    void init()
    {
        // Each test starts with no default site, the OPENVPN243 tunnel type, the still-active
        // warning on and both notification preferences on. Tests that need something else change
        // it before they build their TrayWorld.
        Settings settings;
        settings.removeDefaultServerSite();
        settings.setDefaultTunnelType(TunnelType::OPENVPN243());
        settings.setStillActiveWarningEnable(true);
        setNotificationPreferences(true, true);
        m_boxes = QSharedPointer<AnsweringMessageBoxFactory>::create();
        // The factory is installed globally, so every box that the code under test asks for
        // reaches m_boxes instead of a real dialog.
        MessageBoxFactory::setInstance(m_boxes);
    }

    // An empty pointer uninstalls the test's factory, so no test can reach the box factory of the
    // one before it.
    void cleanup() { MessageBoxFactory::setInstance({}); }

    void startsDisconnectedWithTheProductName()
    {
        // A fresh tray that has heard nothing shows the disconnected image and the bare
        // application name as its tool tip.
        TrayWorld world;
        QCOMPARE(look(world.tray), QString("trayicon-disconnected.png"));
        QCOMPARE(world.tray.icon().toolTip(), QString("OrvalVPN"));
        QCOMPARE(menuTexts(world.tray.menu()), QStringList({"Show/Hide", "Server", "Connect", "Disconnect", "Quit"}));
        // Without a default site Connect is off until the first disconnected look.
        QCOMPARE(enabledEntries(world.tray), QString("--S"));
        // The three looks differ, so comparing by pixels tells them apart.
        QVERIFY(lookOf(TrayLook::DISCONNECTED_IMAGE) != lookOf(TrayLook::CONNECTING_IMAGE));
        // lookOf compares rendered images, so these checks fail if two of the states share one
        // picture.
        QVERIFY(lookOf(TrayLook::CONNECTING_IMAGE) != lookOf(TrayLook::CONNECTED_IMAGE));
        QVERIFY(lookOf(TrayLook::DISCONNECTED_IMAGE) != lookOf(TrayLook::CONNECTED_IMAGE));
        QVERIFY(!lookOf(TrayLook::CONNECTED_IMAGE).isNull());
    }

    void connectIsOnWithADefaultSite()
    {
        Settings().setDefaultServerSite(QStringLiteral("USA-Dallas"));
        TrayWorld world;
        // Compared with "--S" in startsDisconnectedWithTheProductName: a default site alone turns
        // the first letter on at once.
        QCOMPARE(enabledEntries(world.tray), QString("C-S"));
    }

    void messagesSetTheLook_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("enabled");
        const QString disconnected = "trayicon-disconnected.png";
        const QString connecting = "trayicon-connecting.png";
        const QString connected = "trayicon.png";
        QTest::newRow("initial progress") << QStringList {"progress initial"} << connecting << "-D-";
        // Only the INITIAL progress switches to the connecting look; a RUNNING progress on its own
        // leaves the fresh tray disconnected.
        QTest::newRow("later progress keeps") << QStringList {"progress running"} << disconnected << "--S";
        QTest::newRow("started") << QStringList {"result started"} << connecting << "-D-";
        // After an ended start, the first letter is on even though init() removed the default
        // site. This matches the comment above: Connect stays off only until the first
        // disconnected look.
        QTest::newRow("aborted") << QStringList {"progress initial", "result aborted"} << disconnected << "C-S";
        QTest::newRow("checks failed") << QStringList {"progress initial", "result checks failed"} << disconnected
                                       << "C-S";
        // A result word outside the three named ones ends the start like "aborted".
        QTest::newRow("unknown result") << QStringList {"progress initial", "result unknown"} << disconnected << "C-S";
        QTest::newRow("engine states") << QStringList {"result started", "state WAIT", "state AUTH"} << connecting
                                       << "-D-";
        // The CONNECTED state is what the look follows. The next row reaches the same look without
        // onConnected.
        QTest::newRow("connected") << QStringList {"result started", "state CONNECTED", "connected"} << connected
                                   << "-D-";
        // A tray attached while connected gets the replayed state, no onConnected.
        QTest::newRow("attached while connected")
            << QStringList {"progress running", "result started", "state CONNECTED"} << connected << "-D-";
        QTest::newRow("reconnecting") << QStringList {"state CONNECTED", "state RECONNECTING"} << connecting << "-D-";
        // EXITING already shows disconnected before any termination report arrives.
        QTest::newRow("exiting") << QStringList {"state CONNECTED", "state EXITING"} << disconnected << "C-S";
        QTest::newRow("terminated") << QStringList {"state CONNECTED", "terminated"} << disconnected << "C-S";
        QTest::newRow("fatal error, then the end")
            << QStringList {"state CONNECTED", "fatal", "terminated"} << disconnected << "C-S";
        // An error message leaves both the look and the enabled entries as they were while
        // connected.
        QTest::newRow("error only logged") << QStringList {"state CONNECTED", "error"} << connected << "-D-";
        // A failed check does not block a later start: the next INITIAL progress shows connecting
        // again.
        QTest::newRow("new attempt after failed checks")
            << QStringList {"result checks failed", "progress initial"} << connecting << "-D-";
    }

    void messagesSetTheLook()
    {
        QFETCH(QStringList, messages);
        QFETCH(QString, image);
        QFETCH(QString, enabled);
        // A new TrayWorld for each row, so looks and enabled entries never carry over from the row
        // before.
        TrayWorld world;
        for (const QString &message : messages)
            deliver(world.frontends, message);
        QCOMPARE(look(world.tray), image);
        QCOMPARE(enabledEntries(world.tray), enabled);
        // The submenu's entry in the tray menu follows the menu itself.
        QCOMPARE(serverMenuOf(world.tray).isEnabled(), enabled.endsWith('S'));
    }

    // The tray reads the session alone and hears of each of its changes
    // once: one look per message of the backend that changes what the
    // session holds, none for one that does not. (Fed by the session and by
    // the backend as well, it would show every state twice.)
    void fedOncePerChange_data()
    {
        // Each expected look is "image | tool tip". The tray appends one such string each time it
        // changes what it shows.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("looks");
        const QString connecting = "trayicon-connecting.png | OrvalVPN";
        // %1 stands for the retry's start time. It is filled in after the run from the session's
        // own phase.
        const QString waiting =
            "trayicon-connecting.png | OrvalVPN - WAIT\nTrying again since %1: the connection to the server was "
            "interrupted.";
        // Before any byte count arrives, the Sent and Rcvd lines stay empty.
        const QString connected = "trayicon.png | OrvalVPN - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: \nRcvd: "
                                  "\nLocal IP: 10.8.0.6\nRemote IP: 198.51.100.1";
        // With ByteCount(2048, 1024) the Sent line reads 1.000 KiB (1024 / 1024) and Rcvd reads
        // 2.000 KiB (2048 / 1024). So the first argument is shown as received and the second as
        // sent.
        const QString counted = "trayicon.png | OrvalVPN - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: 1.000 KiB\nRcvd: "
                                "2.000 KiB\nLocal IP: 10.8.0.6\nRemote IP: 198.51.100.1";
        const QString disconnected = "trayicon-disconnected.png | OrvalVPN - Disconnected";
        QTest::newRow("a start") << QStringList {"progress initial"} << QStringList {connecting};
        // The second progress message changes nothing the session holds, so it adds no second
        // look.
        QTest::newRow("a start's later progress")
            << QStringList {"progress initial", "progress running"} << QStringList {connecting};
        // Five messages give five looks. "result started" repeats the connecting look because it
        // still changes what the session holds.
        QTest::newRow("a run to its end")
            << QStringList {"progress initial", "result started", "state CONNECTED", "bytes", "terminated"}
            << QStringList {connecting, connecting, connected, counted, disconnected};
        QTest::newRow("an error is only logged") << QStringList {"state CONNECTED", "error"} << QStringList {connected};
        QTest::newRow("an end's notice, then the end")
            << QStringList {"state CONNECTED", "fatal", "terminated"} << QStringList {connected, disconnected};
        QTest::newRow("a start that never ran")
            << QStringList {"progress initial", "result aborted"} << QStringList {connecting, disconnected};
        // The retry phase comes before the engine's WAIT, so its look is still plain connecting.
        // The cause and its time appear only with the WAIT state.
        QTest::newRow("the engine retries before it connected")
            << QStringList {"progress initial", "result started", "phase retrying", "state WAIT"}
            << QStringList {connecting, connecting, connecting, waiting};
    }
    void fedOncePerChange()
    {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, looks);
        TrayWorld world;
        // The looks recorded while the world was being built are dropped, so only those caused by
        // this row's messages are compared.
        world.tray.looks.clear();
        for (const QString &message : messages) {
            // "bytes" and "phase retrying" are not known to deliver(), so they are handled here.
            // Any other word goes to deliver(), which aborts the run on an unknown one.
            if (message == "bytes")
                world.frontends.onUpdateByteCount(ByteCount(2048, 1024));
            else if (message == "phase retrying")
                world.frontends.onConnectionPhase(ConnectionPhase(
                    ConnectionPhase::Stage::Reconnecting, ConnectionPhase::Reason::Engine,
                    ConnectionFailure(ConnectionFailure::LINK_INTERRUPTED), false, 0, QDateTime::currentDateTime()));
            else
                deliver(world.frontends, message);
        }
        // The time is read from the phase the session stored, not from the clock, so a minute that
        // turns between sending and comparing cannot break the row. The locale's short format is
        // the one the expected text uses.
        const QString at = QLocale().toString(world.session.phase().since().time(), QLocale::ShortFormat);
        // replaceInStrings changes the fetched list in place and returns it; looks without %1 stay
        // as they are.
        QCOMPARE(world.tray.looks, looks.replaceInStrings("%1", at));
    }

    void tooltip_data()
    {
        QTest::addColumn<QString>("stateName");
        QTest::addColumn<QString>("tooltip");
        // ByteCount(2 * 1024 * 1024, 1536) from the test gives Rcvd 2.000 MiB (2097152 / 1048576)
        // and Sent 1.500 KiB (1536 / 1024). The two differ in size and unit.
        QTest::newRow("connected") << "CONNECTED"
                                   << "OrvalVPN - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: 1.500 KiB\nRcvd: 2.000 MiB\n"
                                      "Local IP: 10.8.0.6\nRemote IP: 198.51.100.1";
        // Any state other than CONNECTED is the one-line header with no site, counters or
        // addresses.
        QTest::newRow("other state is one line") << "ASSIGN_IP"
                                                 << "OrvalVPN - ASSIGN_IP";
    }

    // Byte counts differ in each direction, so a swap shows.
    void tooltip()
    {
        QFETCH(QString, stateName);
        QFETCH(QString, tooltip);
        TrayWorld world;
        // The count arrives before any state, and it still shows once CONNECTED comes, so the tray
        // keeps the last count it heard.
        world.frontends.onUpdateByteCount(ByteCount(2 * 1024 * 1024, 1536));
        world.frontends.onUpdateState(state(stateName));
        QCOMPARE(world.tray.icon().toolTip(), tooltip);
    }

    // The cause comes with its own message, after the state it explains,
    // and goes with CONNECTED.
    void tooltipCarriesTheCause()
    {
        TrayWorld world;
        // One connection object is updated and sent again at each step, as a backend would send
        // the state it holds after each change.
        VpnConnectionState connection = state("RECONNECTING");
        world.frontends.onUpdateState(connection);
        connection.updateFailure(ConnectionFailure("certificate"));
        world.frontends.onUpdateState(connection);
        // The failure's code is shown as a sentence after "Reconnecting: " on a second line.
        QCOMPARE(world.tray.icon().toolTip(),
                 QString("OrvalVPN - RECONNECTING\nReconnecting: the server's certificate is not trusted"));
        connection.updateState("WAIT", QString(), QString(), QString());
        world.frontends.onUpdateState(connection);
        // The cause stays through the move from RECONNECTING to WAIT, because the same object
        // still carries the failure.
        QCOMPARE(world.tray.icon().toolTip(),
                 QString("OrvalVPN - WAIT\nReconnecting: the server's certificate is not trusted"));
        connection.updateState("CONNECTED", "SUCCESS", "10.8.0.6", "198.51.100.1");
        world.frontends.onUpdateState(connection);
        // QVERIFY2 prints the actual tool tip when the check fails.
        QVERIFY2(!world.tray.icon().toolTip().contains("Reconnecting"), qPrintable(world.tray.icon().toolTip()));

        // A tray attached later may first hear the cause alone.
        TrayWorld attachedLater;
        // Here the state and its failure come in one message, the first this tray hears.
        VpnConnectionState replayed = state("RECONNECTING");
        replayed.updateFailure(ConnectionFailure("ping-restart"));
        attachedLater.frontends.onUpdateState(replayed);
        QCOMPARE(attachedLater.tray.icon().toolTip(),
                 QString("OrvalVPN - RECONNECTING\nReconnecting: the server stopped answering"));
    }

    // Until a failure is known, the tooltip tells what the first attempt
    // waits for; a failure takes its place, and CONNECTED ends both.
    void tooltipTellsWhatTheAttemptWaitsFor()
    {
        TrayWorld world;
        // Built directly rather than through state(), so there are no addresses and the first
        // state it carries is WAIT.
        VpnConnectionState connection(parametersFor(LOS_ANGELES_ASIA));
        connection.updateWaitingFor("Waiting for the server's first answer on TCP 443");
        connection.updateState("WAIT", QString(), QString(), QString());
        world.frontends.onUpdateState(connection);
        QCOMPARE(world.tray.icon().toolTip(),
                 QString("OrvalVPN - WAIT\nWaiting for the server's first answer on TCP 443"));
        // The failure's second argument fills the place the text names, "on TCP 443".
        connection.updateFailure(ConnectionFailure("no-answer", "TCP 443"));
        world.frontends.onUpdateState(connection);
        QCOMPARE(world.tray.icon().toolTip(),
                 QString("OrvalVPN - WAIT\nReconnecting: no answer from the server on TCP 443"));
        connection.updateState("CONNECTED", "SUCCESS", "10.8.0.6", "198.51.100.1");
        world.frontends.onUpdateState(connection);
        // Once connected, neither the waiting text nor the failure may remain.
        QVERIFY2(!world.tray.icon().toolTip().contains("Waiting")
                     && !world.tray.icon().toolTip().contains("Reconnecting"),
                 qPrintable(world.tray.icon().toolTip()));
    }

    // A connection that tries again and again: the tool tip says since when
    // and the last cause beside the engine's state word, a new cause as it
    // comes; connected again, neither.
    void tooltipSaysSinceWhenTheConnectionRetries()
    {
        TrayWorld world;
        // A fixed time replaces the current one, so the expected text can be built before any
        // message is sent.
        const QDateTime since(QDate(2026, 1, 1), QTime(14, 3));
        // Formatted with the same locale and short format the tray uses, so the check holds under
        // any system locale.
        const QString at = QLocale().toString(QTime(14, 3), QLocale::ShortFormat);
        // Each call reports a retrying phase from the engine, with the given cause and the fixed
        // start time.
        const auto retrying = [&](const ConnectionFailure &cause) {
            world.frontends.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Reconnecting,
                                                              ConnectionPhase::Reason::Engine, cause, true, 0, since));
        };
        VpnConnectionState connection = state("RECONNECTING");
        connection.updateFailure(ConnectionFailure("ping-restart"));
        // The first time, the phase comes before the state that shows it.
        retrying(ConnectionFailure("ping-restart"));
        world.frontends.onUpdateState(connection);
        QCOMPARE(world.tray.icon().toolTip(),
                 "OrvalVPN - RECONNECTING\nReconnecting since " + at + ": the server stopped answering.");
        connection.updateState("WAIT", QString(), QString(), QString());
        world.frontends.onUpdateState(connection);
        // The second time, the phase follows the state, and the new cause shows without another
        // state message.
        retrying(ConnectionFailure(ConnectionFailure::NO_ANSWER, "UDP 1194"));
        QCOMPARE(world.tray.icon().toolTip(),
                 "OrvalVPN - WAIT\nReconnecting since " + at + ": no answer from the server on UDP 1194.");
        connection.updateState("CONNECTED", "SUCCESS", "10.8.0.6", "198.51.100.1");
        // The Connected phase goes in before the CONNECTED state, and afterwards no retry text may
        // remain.
        world.frontends.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Connected,
                                                          ConnectionPhase::Reason::None, ConnectionFailure(), true));
        world.frontends.onUpdateState(connection);
        QVERIFY2(!world.tray.icon().toolTip().contains("Reconnecting"), qPrintable(world.tray.icon().toolTip()));
    }

    // A state the session takes reaches the tray wherever the dispatcher has
    // the session among the frontends, the tray not told of it yet, or at all.
    void followsTheSessionsStates()
    {
        TrayWorld world;
        // The state goes to the session, not to the frontends, and the tray still shows it, with
        // its notification.
        world.session.onUpdateState(state("CONNECTED"));
        QCOMPARE(look(world.tray), QString("trayicon.png"));
        QCOMPARE(world.tray.icon().toolTip(), QString("OrvalVPN - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: \nRcvd: \n"
                                                      "Local IP: 10.8.0.6\nRemote IP: 198.51.100.1"));
        // One notification: the connection established by this one state.
        QCOMPARE(world.tray.notifications.size(), 1);
    }

    void disconnectedTooltip()
    {
        TrayWorld world;
        // A run that connected and then ended shows the word Disconnected, unlike the bare name of
        // a fresh tray.
        deliver(world.frontends, "connected");
        deliver(world.frontends, "terminated");
        QCOMPARE(world.tray.icon().toolTip(), QString("OrvalVPN - Disconnected"));
    }

    // A state message without a state change changes nothing, not even the addresses.
    void unchangedStateChangesNothing()
    {
        TrayWorld world;
        world.frontends.onUpdateState(state("CONNECTED"));
        const QString before = world.tray.icon().toolTip();
        VpnConnectionState cipherOnly = state("CONNECTED");
        // Only the cipher changes, not the state word or the addresses.
        cipherOnly.tlsCipherChanged(true, "TLSv1.3", "AES");
        world.frontends.onUpdateState(cipherOnly);
        QCOMPARE(world.tray.icon().toolTip(), before);
        QCOMPARE(look(world.tray), QString("trayicon.png"));
        // Still the single notification of the first CONNECTED; the repeated state does not show
        // it again.
        QCOMPARE(world.tray.notifications.size(), 1);
    }

    void notifications_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("notificationsOn");
        QTest::addColumn<QStringList>("shown");
        // Each shown notification is recorded as "title | text".
        const QString disconnected = "Disconnected! | Disconnected from OrvalVPN service!";
        const QString established =
            "Connection established! | Connected to  L.A.(Asia Opt.) - United States\nLocal IP: 10.8.0.6\n"
            "Remote IP: 198.51.100.1";
        QTest::newRow("connected") << QStringList {"state CONNECTED"} << true << QStringList {established};
        // Two ending messages in a row give a single Disconnected notice.
        QTest::newRow("exiting then terminated shows once")
            << QStringList {"phase connected", "state EXITING", "terminated"} << true << QStringList {disconnected};
        // An established connection between two endings lets the Disconnected notice show a second
        // time.
        QTest::newRow("another one in between lets it show again")
            << QStringList {"phase connected", "terminated", "state CONNECTED", "terminated"} << true
            << QStringList {disconnected, established, disconnected};
        // Its own notice tells why ("Could not connect: ..."): nothing was disconnected.
        QTest::newRow("a start that never connected")
            << QStringList {"progress initial", "result started", "state EXITING", "terminated"} << true
            << QStringList {};
        // The notification preference is off for this row, so nothing is shown, not even the
        // established notice.
        QTest::newRow("switched off") << QStringList {"phase connected", "terminated", "state CONNECTED"} << false
                                      << QStringList {};
    }

    void notifications()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, notificationsOn);
        QFETCH(QStringList, shown);
        // The preference is written before the world is built. The tray preference stays on in
        // each row.
        setNotificationPreferences(true, notificationsOn);
        TrayWorld world;
        for (const QString &message : messages)
            deliver(world.frontends, message);
        QCOMPARE(world.tray.notifications, shown);
        // Every shown notice uses the information icon for 10000 ms, which is ten seconds.
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(world.tray.icons.at(i), QSystemTrayIcon::Information);
            QCOMPARE(world.tray.durations.at(i), 10000);
        }
    }

    // Switched off, the repeat key is still kept: the same notification right
    // after switching them on again stays hidden.
    void notificationsOffStillUpdateTheRepeatKey()
    {
        setNotificationPreferences(true, false);
        TrayWorld world;
        // The connection ends while notifications are off; the next test step turns them on.
        deliver(world.frontends, "phase connected");
        deliver(world.frontends, "terminated");
        setNotificationPreferences(true, true);
        // The same ending again stays hidden, because the notice kept while off already counts as
        // the last one.
        deliver(world.frontends, "terminated");
        QCOMPARE(world.tray.notifications, QStringList());
        // A different notice does show, which proves notifications are on again.
        world.tray.notifyUserLoginFailed();
        QCOMPARE(world.tray.notifications, QStringList {"Login Failed! | Wrong username or password."});
    }

    void trayPreferenceOffHidesNotifications()
    {
        // The tray preference off hides notices even with the notification preference on.
        setNotificationPreferences(false, true);
        TrayWorld world;
        deliver(world.frontends, "phase connected");
        deliver(world.frontends, "terminated");
        QCOMPARE(world.tray.notifications, QStringList());
    }

    void passwordRequest_data()
    {
        QTest::addColumn<int>("retry");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("shown");
        const QString required = "Login Required! | Please enter your credentials to log into OrvalVPN service.";
        const QString failed = "Login Failed! | Wrong username or password.";
        // Only this row shows nothing: the first request, with auto-login and remembered
        // credentials.
        QTest::newRow("first, auto-login with remembered credentials") << 0 << "" << true << true << QString();
        QTest::newRow("first, auto-login without credentials") << 0 << "" << true << false << required;
        QTest::newRow("first, remembered without auto-login") << 0 << "" << false << true << required;
        QTest::newRow("first, neither") << 0 << "" << false << false << required;
        // From the first retry on, the preferences no longer matter; a failure notice shows.
        QTest::newRow("retry, whatever the preferences") << 1 << "" << true << true << failed;
        QTest::newRow("second retry") << 2 << "" << false << false << failed;
        // A server text, when there is one, takes the place of the usual failure text.
        QTest::newRow("retry with the server's reason")
            << 1 << "too many login attempts from your address" << true << true
            << "Login Failed! | too many login attempts from your address";
    }

    void passwordRequest()
    {
        QFETCH(int, retry);
        QFETCH(QString, serverText);
        QFETCH(bool, autoLogin);
        QFETCH(bool, remembered);
        QFETCH(QString, shown);
        Settings settings;
        // Each row writes both settings, so credentials remembered in one row never leak into the
        // next.
        settings.setAutoLoginOnConnect(autoLogin);
        if (remembered)
            settings.rememberCredentials("alice", "secret");
        else
            settings.forgetCredentials();
        TrayWorld world;
        world.frontends.vpnPasswordRequest(PasswordRequestMessage(parametersFor(LOS_ANGELES_ASIA), retry, serverText));
        QCOMPARE(world.tray.notifications, shown.isEmpty() ? QStringList() : QStringList {shown});
        // The tray only notifies: it neither answers the backend nor opens a box of its own.
        QVERIFY(world.backend.calls.isEmpty());
        QVERIFY(m_boxes->shown.isEmpty());
    }

    void quit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("questions");
        // The backend call that ends the run, if any.
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("exits");
        // With nothing running there is no question and no call, even with the warning on, and the
        // application exits.
        QTest::newRow("not running") << "terminated" << true << QString() << 0 << QString() << true;
        QTest::newRow("running, warning off") << "state CONNECTED" << false << QString() << 0 << "stopVPN" << true;
        QTest::newRow("started, warning off") << "result started" << false << QString() << 0 << "stopVPN" << true;
        // During a start, quitting aborts it instead of stopping a run.
        QTest::newRow("starting, warning off") << "progress initial" << false << QString() << 0 << "abort" << true;
        QTest::newRow("running, warning, yes") << "state CONNECTED" << true << "yes" << 1 << "stopVPN" << true;
        // "no" and "close" both cancel: no backend call and no exit.
        QTest::newRow("running, warning, no") << "state CONNECTED" << true << "no" << 1 << QString() << false;
        QTest::newRow("running, warning, closed") << "state CONNECTED" << true << "close" << 1 << QString() << false;
    }

    void quit()
    {
        QFETCH(QString, before);
        QFETCH(bool, warning);
        QFETCH(QString, answer);
        QFETCH(int, questions);
        QFETCH(QString, end);
        QFETCH(bool, exits);
        Settings().setStillActiveWarningEnable(warning);
        if (!answer.isEmpty())
            m_boxes->answerWith({answer});
        TrayWorld world;
        deliver(world.frontends, before);
        const QString lookBefore = look(world.tray);
        // The spy starts after the delivered message, so it counts only exits caused by Quit.
        QSignalSpy exited(&world.tray, &TrayIcon::exitApplication);
        world.tray.onQuitApplication();
        QCOMPARE(m_boxes->shown.size(), questions);
        if (questions) {
            QCOMPARE(m_boxes->shown.first().text, QString("OrvalVPN is still active."));
            QCOMPARE(m_boxes->shown.first().informativeText, QString("Do you really want to quit?"));
            QCOMPARE(m_boxes->shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
            // The default button is named by its text with the mnemonic ampersand, so "No" is the
            // default.
            QCOMPARE(m_boxes->defaultButtons.first(), QString("&No"));
        }
        QCOMPARE(world.backend.calls, end.isEmpty() ? QStringList() : QStringList {end});
        // The stopped run's end comes from the event loop; without a stop
        // the answer is given at once.
        QString lookAtExit;
        // Connected after Quit returned. That is still in time for an exit that follows a stop,
        // because that exit comes later from the event loop. An immediate exit has already passed,
        // and lookAtExit stays empty.
        connect(&world.tray, &TrayIcon::exitApplication, this, [&] { lookAtExit = look(world.tray); });
        // With no stop, the exit is counted at once. After a stop, QTRY_COMPARE runs the event
        // loop until the end arrives.
        if (end.isEmpty())
            QCOMPARE(exited.size(), exits ? 1 : 0);
        else
            QTRY_COMPARE(exited.size(), 1);
        // The end of the stopped run was seen before the exit.
        QCOMPARE(end.isEmpty() ? look(world.tray) : lookAtExit,
                 end.isEmpty() ? lookBefore : QString("trayicon-disconnected.png"));
        // Nothing is left to a notification that might be switched off.
        QVERIFY(world.tray.notifications.filter("still active").isEmpty());
    }

    // The engine never reports its end: Quit gives up after the bound and
    // exits anyway. It waits in the application's own loop: Quit returns at
    // once, and the end, or the bound, goes on from there.
    void quitGivesUpOnABackendThatNeverStops()
    {
        // The warning is off, so no question stands between Quit and the stop.
        Settings().setStillActiveWarningEnable(false);
        TrayWorld world;
        deliver(world.frontends, "state CONNECTED");
        // The backend now keeps running after stopVPN. Only the tray's bound of 300 ms can end the
        // wait.
        world.backend.stillRunning = true;
        world.tray.setStopWaitMs(300);
        QSignalSpy exited(&world.tray, &TrayIcon::exitApplication);
        QElapsedTimer elapsed;
        elapsed.start();
        world.tray.onQuitApplication();
        // Quit returns with no exit yet: the wait goes on in the event loop.
        QCOMPARE(exited.size(), 0);
        // Quit again while it waits: one stop, one exit.
        world.tray.onQuitApplication();
        // Up to 5000 ms for the exit, well beyond the 300 ms bound.
        QTRY_COMPARE_WITH_TIMEOUT(exited.size(), 1, 5000);
        // At least 250 ms, which leaves slack below the 300 ms bound for timers that fire a little
        // early.
        QVERIFY2(elapsed.elapsed() >= 250, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(world.backend.callsOf("stopVPN").size(), 1);
        // 50 ms more of the event loop, to catch a second exit from the second Quit or a late
        // timer.
        QTest::qWait(50);
        QCOMPARE(exited.size(), 1);
    }

    // The stopped run's end reported later, from the event loop: Quit has
    // returned, and exits once the end is heard, the tray showing it.
    void quitExitsWhenTheEndIsReported()
    {
        Settings().setStillActiveWarningEnable(false);
        TrayWorld world;
        deliver(world.frontends, "state CONNECTED");
        // No end is reported by itself; the test reports it later.
        world.backend.stillRunning = true;
        QSignalSpy exited(&world.tray, &TrayIcon::exitApplication);
        QString lookAtExit;
        connect(&world.tray, &TrayIcon::exitApplication, this, [&] { lookAtExit = look(world.tray); });
        world.tray.onQuitApplication();
        QCOMPARE(exited.size(), 0);
        // Queued for after the QTRY below starts running the event loop, so the end arrives once
        // Quit has returned.
        QTimer::singleShot(0, this, [&world] { deliver(world.frontends, "terminated"); });
        QTRY_COMPARE(exited.size(), 1);
        // The tray had already shown the end when it signalled the exit.
        QCOMPARE(lookAtExit, QString("trayicon-disconnected.png"));
        QCOMPARE(world.backend.callsOf("stopVPN").size(), 1);
    }

    // An end that holds the traffic, with no main window: the look, the tool
    // tip and the menu say so and why and offer the way out, the tray shows
    // the notice in a box of its own, and each way out gives the usual
    // disconnected tray back. Steps: those of deliver(), "held" (the held
    // phase and its notice), "answer" and "frame" (the tray's box answered by
    // its button or its window frame), "answered elsewhere" (the backend's
    // onEventClosed), "menu ENTRY", "phase idle|starting" (the backend's
    // release), "bytes".
    void heldEnd_data()
    {
        // Each row is a list of steps, then the expected image, enabled string, text of the first
        // menu entry, tool tip, texts of the tray's own boxes, and backend calls. "ID" in the
        // calls stands for the notice's id.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("firstEntry");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("calls");
        const QString held = "trayicon-held.png";
        const QString disconnected = "trayicon-disconnected.png";
        const QString headline = "Disconnected: the VPN engine stopped unexpectedly.";
        // The first menu entry while held: the em dash and the headline after "Traffic held".
        const QString heldLine = QString::fromUtf8("Traffic held \u2014 ") + headline;
        const QString heldTip = "OrvalVPN - Traffic held\n" + headline
                                + "\nNo traffic leaves outside the VPN until you answer the notice, disconnect or "
                                  "connect again.";
        const QStringList notice {headline};
        // A connected run that ends, followed by the hold; every row starts with these steps.
        const QStringList end {"phase connected", "connected", "terminated", "held"};
        // While held, all three letters are on: CDS.
        QTest::newRow("held") << end << held << "CDS" << heldLine << heldTip << notice << QStringList();
        QTest::newRow("byte counts keep the tool tip")
            << end + QStringList {"bytes"} << held << "CDS" << heldLine << heldTip << notice << QStringList();
        QTest::newRow("answered") << end + QStringList {"answer", "phase idle"} << disconnected << "C-S"
                                  << "Show/Hide"
                                  << "OrvalVPN - Disconnected" << QStringList() << QStringList {"closeEvent ID"};
        QTest::newRow("its window frame closed")
            << end + QStringList {"frame", "phase idle"} << disconnected << "C-S"
            << "Show/Hide"
            << "OrvalVPN - Disconnected" << QStringList() << QStringList {"closeEvent ID"};
        QTest::newRow("answered elsewhere")
            << end + QStringList {"answered elsewhere", "phase idle"} << disconnected << "C-S"
            << "Show/Hide"
            << "OrvalVPN - Disconnected" << QStringList() << QStringList();
        QTest::newRow("Disconnect") << end + QStringList {"menu Disconnect", "phase idle"} << disconnected << "C-S"
                                    << "Show/Hide"
                                    << "OrvalVPN - Disconnected" << QStringList() << QStringList {"stopVPN"};
        // A new start releases the hold without any close call and shows connecting with the bare
        // name.
        QTest::newRow("connected again") << end + QStringList {"phase starting", "progress initial"}
                                         << "trayicon-connecting.png"
                                         << "-D-"
                                         << "Show/Hide"
                                         << "OrvalVPN" << QStringList() << QStringList();
    }

    void heldEnd()
    {
        QFETCH(QStringList, steps);
        // A default site is stored, so the first letter, Connect, can be on in the held and
        // disconnected rows.
        Settings().setDefaultServerSite(QStringLiteral("USA-Dallas"));
        TrayWorld world;
        // One HeldEnd for the whole row, so its notice's id stays the same for the "answered
        // elsewhere" step and for the ID placeholder.
        const HeldEnd heldEnd;
        for (const QString &step : steps) {
            if (step == "held") {
                heldEnd.tell(world.frontends);
            } else if (step == "answer" || step == "frame") {
                // Exactly one parentless box is expected: the tray's own notice.
                const QList<QMessageBox *> boxes = parentlessBoxes();
                QCOMPARE(boxes.size(), 1);
                if (step == "answer")
                    boxes.first()->button(QMessageBox::Ok)->click();
                else
                    boxes.first()->close();
            } else if (step == "answered elsewhere") {
                world.frontends.onEventClosed(heldEnd.notice.getId());
            } else if (step.startsWith("menu ")) {
                // The entry is looked up by the text after "menu ", as in "Disconnect".
                world.tray.entry(step.mid(5))->trigger();
            } else if (step.startsWith("phase ")) {
                // Any phase step other than "phase idle" is read as Starting.
                const auto stage =
                    step.endsWith("idle") ? ConnectionPhase::Stage::Idle : ConnectionPhase::Stage::Starting;
                world.frontends.onConnectionPhase(
                    ConnectionPhase(stage, ConnectionPhase::Reason::None, ConnectionFailure(), false));
            } else if (step == "bytes") {
                world.frontends.onUpdateByteCount(ByteCount(2048, 1024));
            } else {
                deliver(world.frontends, step);
            }
        }
        QTEST(look(world.tray), "image");
        QTEST(enabledEntries(world.tray), "enabled");
        QTEST(world.tray.menu().actions().first()->text(), "firstEntry");
        QTEST(world.tray.icon().toolTip(), "tooltip");
        QStringList boxes;
        // Every box still open must be the tray's non-modal fatal-error box for this notice.
        for (const QMessageBox *box : parentlessBoxes()) {
            boxes << box->text();
            QCOMPARE(box->windowTitle(), QString("OrvalVPN VPN Fatal Error"));
            QCOMPARE(box->informativeText(), heldEnd.notice.getInformativeText());
            QCOMPARE(box->windowModality(), Qt::NonModal);
        }
        QTEST(boxes, "boxes");
        QFETCH(QStringList, calls);
        // The notice's id is filled in for ID, for example "closeEvent ID" becomes "closeEvent "
        // and the number.
        calls.replaceInStrings("ID", QString::number(heldEnd.notice.getId()));
        QCOMPARE(world.backend.calls, calls);
        // The "Traffic held!" balloon goes with the hold.
        const bool released = !steps.filter(QRegularExpression("^phase (idle|starting)$")).isEmpty();
        QCOMPARE(world.tray.withdrawals, released ? 1 : 0);
    }

    // A name of thousands of characters, or a server's words as long: every
    // text of the tray stays within the eight lines of a readable measure
    // that the window's tool tips keep, and keeps its other facts.
    void longTextsStayBounded_data()
    {
        // Each row is which text to read, its expected beginning, its expected end, and the exact
        // number of lines.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("begins");
        QTest::addColumn<QString>("holds");
        // The lines shown: the facts a connection has (the long name in one
        // line of its own), else the eight of the bound, filled.
        QTest::addColumn<int>("lines");
        // Six lines: the header, the site, Sent, Rcvd and the two address lines. The W's are the
        // start of the long name after it has been cut.
        QTest::newRow("tool tip, connected to a long name") << "tool tip connected"
                                                            << "OrvalVPN - CONNECTED\nUSA - WWW"
                                                            << "\nRemote IP: 198.51.100.1" << 6;
        // Three lines in the balloon's body: the connected line, then the two address lines.
        QTest::newRow("balloon, connected to a long name") << "balloon connected"
                                                           << "Connection established! | Connected to  WWW"
                                                           << "\nRemote IP: 198.51.100.1" << 3;
        // An empty ending checks nothing, because "" ends every text. These rows rely on the line
        // count of 8 instead.
        QTest::newRow("tool tip, the server's long words while reconnecting")
            << "tool tip reconnecting"
            << "OrvalVPN - RECONNECTING\nReconnecting: the server refused the connection:\nWWW"
            << "" << 8;
        QTest::newRow("tool tip, held on the engine's long words")
            << "tool tip held"
            << "OrvalVPN - Traffic held\nDisconnected: the VPN engine stopped:\nWWW"
            << "" << 8;
        QTest::newRow("balloon, held on the engine's long words") << "balloon held"
                                                                  << "Traffic held! | Disconnected: the VPN engine "
                                                                     "stopped:\nWWW"
                                                                  << "" << 8;
        QTest::newRow("balloon, the server's long refusal of the login") << "balloon login refused"
                                                                         << "Login Failed! | WWW"
                                                                         << "" << 8;
    }

    void longTextsStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, begins);
        QFETCH(QString, holds);
        // 5000 letters is far more than the hundred-character width checked below can hold.
        const QString words = QString("W").repeated(5000);
        const HalvorixServerSite longName = site("USA", words);
        TrayWorld world;
        // The session learns of a start to the long-named site before any of the messages below.
        world.session.onVpnStartupProgress(VpnStartupProgress(
            parametersFor(longName), QStringLiteral("INIT_CONNECTION"), VpnStartupProgress::INITIAL));
        // This failure is only used in the held case; its third argument carries the engine's long
        // words.
        const ConnectionFailure long_(QString(ConnectionFailure::ENGINE_FATAL), QString(), words);
        if (text.endsWith("connected")) {
            world.frontends.onUpdateState(state("CONNECTED", longName));
        } else if (text.endsWith("reconnecting")) {
            VpnConnectionState connection = state("RECONNECTING", longName);
            connection.updateFailure(ConnectionFailure("tls-error", QString(), words));
            world.frontends.onUpdateState(connection);
        } else if (text.endsWith("held")) {
            world.frontends.onConnectionPhase(
                ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked, long_, true, 7));
        } else {
            world.tray.notifyUserLoginFailed(words);
        }
        // For a balloon this is the first notification. value(0) gives an empty string when none
        // was shown, so the beginning check then fails.
        const QString shown =
            text.startsWith("tool tip") ? world.tray.icon().toolTip() : world.tray.notifications.value(0);
        QVERIFY2(shown.startsWith(begins), qPrintable(shown.left(200)));
        QVERIFY2(shown.endsWith(holds), qPrintable(shown.right(200)));
        // The lines are counted in the text after the last " | ", which is the body of a balloon.
        // A tool tip has no such separator and is counted whole.
        const QStringList lines = shown.section(" | ", -1).split('\n');
        // Exactly: a text cut a line too early loses a fact as surely as one
        // a line too long hides its beginning.
        QTEST(int(lines.size()), "lines");
        // Every line is measured in the tool tip font and must fit within 100 average character
        // widths.
        const QFontMetrics metrics(QToolTip::font());
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= 100 * metrics.averageCharWidth(), qPrintable(line));
        // QChar(0x2026) is the horizontal ellipsis, which marks where a text was cut.
        QVERIFY2(shown.contains(QChar(0x2026)), "a cut text says so");
    }

    // An end that holds nothing is told in the tray's own box where no window
    // would show it (the window hidden to the tray), and in the window's
    // alone where one does; the tray's box stays when a window appears.
    // A plain notice (a refused login) keeps its look there: information,
    // no title of its own, its words alone.
    void anEndsNoticeWithoutAWindow_data()
    {
        // Each row is whether a window presents notices before the end, whether one starts to
        // after it, whether the notice is plain, and how many tray boxes are expected.
        QTest::addColumn<bool>("windowPresents");
        QTest::addColumn<bool>("windowLater");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("boxes");
        QTest::newRow("no window") << false << false << false << 1;
        QTest::newRow("a window") << true << false << false << 0;
        QTest::newRow("a window shown after it") << false << true << false << 1;
        QTest::newRow("no window, a plain notice") << false << false << true << 1;
    }
    void anEndsNoticeWithoutAWindow()
    {
        QFETCH(bool, windowPresents);
        QFETCH(bool, windowLater);
        QFETCH(bool, plain);
        QFETCH(int, boxes);
        TrayWorld world;
        // Set before the notice arrives; windowLater changes it afterwards.
        world.tray.setWindowPresentsNotices(windowPresents);
        const ErrorMessage notice =
            plain ? ErrorMessage::GetPlainNotice({}, "Login Failed. Please try to connect again.")
                  : ErrorMessage(QSharedPointer<ConnectionParameters>(), true,
                                 "Could not connect: no answer from the server on UDP 1194.", "USA - Dallas");
        world.frontends.onReceiveFatalErrorMessage(notice);
        if (windowLater)
            world.tray.setWindowPresentsNotices(true);
        const QList<QMessageBox *> shown = parentlessBoxes();
        QCOMPARE(shown.size(), boxes);
        // With a window presenting notices there is no tray box left to check.
        if (boxes == 0)
            return;
        QCOMPARE(shown.first()->text(), notice.getMessage());
        QCOMPARE(shown.first()->informativeText(), notice.getInformativeText());
        QCOMPARE(shown.first()->icon(), plain ? QMessageBox::Information : QMessageBox::Critical);
        QCOMPARE(shown.first()->windowTitle(), plain ? QString("OrvalVPN") : QString("OrvalVPN VPN Fatal Error"));
        QCOMPARE(shown.first()->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        shown.first()->button(QMessageBox::Ok)->click();
        // The Ok button tells the backend which notice closed, by its id.
        QCOMPARE(world.backend.calls, QStringList {QStringLiteral("closeEvent %1").arg(notice.getId())});
        // Waits in the event loop until no parentless box remains.
        QTRY_VERIFY(parentlessBoxes().isEmpty());
    }

    // The balloon of a held end says that the traffic is held and the way out.
    void heldEndBalloon()
    {
        TrayWorld world;
        // A connected run ends first, so the Disconnected balloon comes before the held one.
        deliver(world.frontends, "phase connected");
        deliver(world.frontends, "connected");
        deliver(world.frontends, "terminated");
        HeldEnd().tell(world.frontends);
        QCOMPARE(world.tray.notifications,
                 QStringList({"Disconnected! | Disconnected from OrvalVPN service!",
                              "Traffic held! | Disconnected: the VPN engine stopped unexpectedly.\nNo traffic leaves "
                              "outside the VPN until you answer the notice, disconnect or connect again."}));
        // The held balloon uses the warning icon; other notices in this file use the information
        // icon.
        QCOMPARE(world.tray.icons.last(), QSystemTrayIcon::Warning);
    }

    // The held entry brings the tray's box forward; without one, the window
    // that presents the notice.
    void heldEntryBringsTheNoticeForward()
    {
        TrayWorld world;
        QSignalSpy shows(&world.tray, &TrayIcon::showMainWindow);
        HeldEnd().tell(world.frontends);
        // The first menu entry is the held entry here, as heldEnd shows for held rows.
        world.tray.menu().actions().first()->trigger();
        // Without a window presenting notices, the entry does not ask for the main window.
        QCOMPARE(shows.size(), 0);
        QCOMPARE(parentlessBoxes().size(), 1);
        world.tray.setWindowPresentsNotices(true);
        // For a held end, the tray's own box goes once a window presents notices.
        QCOMPARE(parentlessBoxes().size(), 0);
        world.tray.menu().actions().first()->trigger();
        // With a window presenting notices, the same entry now asks for the main window once.
        QCOMPARE(shows.size(), 1);
    }

    void menuEntriesReachTheirTargets()
    {
        TrayWorld world;
        QSignalSpy toggles(&world.tray, &TrayIcon::toggleMainWindowVisibility);
        QSignalSpy shows(&world.tray, &TrayIcon::showMainWindow);
        world.tray.entry("Show/Hide")->trigger();
        QCOMPARE(toggles.size(), 1);
        // A click on a balloon asks for the main window to be shown.
        emit world.tray.icon().messageClicked();
        QCOMPARE(shows.size(), 1);
        world.tray.entry("Disconnect")->trigger();
        // Disconnect with nothing running still calls stopVPN, and only that.
        QCOMPARE(world.backend.calls, QStringList {"stopVPN"});
    }

    // "Disconnect" is offered from the start on: during a start it aborts it,
    // as the window's Cancel does; afterwards it stops the run.
    void disconnectEndsWhatRuns_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("call");
        // Each row is the messages before the click and the single backend call the click makes.
        QTest::newRow("starting") << QStringList {"progress initial"} << "abort";
        // A later progress is still part of the start, so it aborts too.
        QTest::newRow("starting, a later stage") << QStringList {"progress initial", "progress running"} << "abort";
        QTest::newRow("started") << QStringList {"progress initial", "result started"} << "stopVPN";
        QTest::newRow("connected") << QStringList {"progress initial", "result started", "state CONNECTED"}
                                   << "stopVPN";
    }

    void disconnectEndsWhatRuns()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, call);
        TrayWorld world;
        for (const QString &message : before)
            deliver(world.frontends, message);
        QAction *disconnect = world.tray.entry("Disconnect");
        // The entry must be enabled before it is triggered, so this checks it is offered as well
        // as what it does.
        QVERIFY(disconnect->isEnabled());
        disconnect->trigger();
        QCOMPARE(world.backend.calls, QStringList {call});
    }

    // Built with sites, submenus and the multi-window entry, the tray goes
    // without a double delete (run under ASan) and takes its menus along.
    void destroysMenusAndActionsOnce()
    {
        // Each QPointer turns null when its object is deleted, so they tell what the tray took
        // along after the world is gone.
        QPointer<QMenu> menu;
        QPointer<QMenu> subMenu;
        QPointer<QAction> newWindow;
        {
            TrayWorld world;
            QSignalSpy created(&world.tray, &TrayIcon::createNewMainWindow);
            world.tray.setMultiWindows();
            QCOMPARE(menuTexts(world.tray.menu()).last(), QString("New MainWindow"));
            world.tray.entry("New MainWindow")->trigger();
            QCOMPARE(created.size(), 1);
            // The countries sort to Germany, then United States. Germany has one site and becomes
            // a plain entry; United States has two and becomes a submenu.
            world.tray.setServerSites({site("USA", "Dallas"), site("USA", "Miami"), site("DEU", "Berlin")});
            menu = &world.tray.menu();
            // Index 1 is United States, the one entry with a submenu, so subMenu is not null.
            subMenu = serverMenuOf(world.tray).actions().at(1)->menu();
            newWindow = world.tray.entry("New MainWindow");
            QVERIFY(subMenu);
        }
        // The tray menu and the New MainWindow action are gone as soon as the world leaves scope.
        QVERIFY(!menu);
        QVERIFY(!newWindow);
        // The submenu is gone only after deferred deletes are processed, so the tray deletes it
        // with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!subMenu);
    }

    void serverMenu_data()
    {
        QTest::addColumn<QList<HalvorixServerSite>>("sites");
        QTest::addColumn<QStringList>("shape");
        QTest::newRow("empty") << QList<HalvorixServerSite> {} << QStringList {};
        // A country with one site is a plain entry that carries the site's id.
        QTest::newRow("one site is a plain country entry")
            << QList<HalvorixServerSite> {site("CHE", "Zurich")} << QStringList {"Switzerland =CHE-Zurich"};
        QTest::newRow("two sites make a submenu of cities")
            << QList<HalvorixServerSite> {site("USA", "New York"), site("USA", "Dallas")}
            << QStringList {"United States: Dallas =USA-Dallas, New York =USA-New York"};
        // Cities sort by character code, so upper-case Austin and Zion come before lower-case
        // abilene.
        QTest::newRow("cities compare case-sensitively")
            << QList<HalvorixServerSite> {site("USA", "abilene"), site("USA", "Zion"), site("USA", "Austin")}
            << QStringList {"United States: Austin =USA-Austin, Zion =USA-Zion, abilene =USA-abilene"};
        // Countries sort by the name shown, not by the code. A code with no known name, "zz",
        // shows as itself and comes last.
        QTest::newRow("countries in order, lower-case name last")
            << QList<HalvorixServerSite> {site("zz", "Nowhere"), site("USA", "Dallas"), site("AUT", "Vienna"),
                                          site("DEU", "Berlin"), site("DEU", "Frankfurt")}
            << QStringList {"Austria =AUT-Vienna", "Germany: Berlin =DEU-Berlin, Frankfurt =DEU-Frankfurt",
                            "United States =USA-Dallas", "zz =zz-Nowhere"};
    }

    void serverMenu()
    {
        QFETCH(QList<HalvorixServerSite>, sites);
        QFETCH(QStringList, shape);
        TrayWorld world;
        world.tray.setServerSites(sites);
        QMenu &servers = serverMenuOf(world.tray);
        QCOMPARE(serverMenuShape(servers), shape);
        // Every entry needs an icon. A submenu's icon must match its first city's icon, compared
        // by pixels.
        for (const QAction *action : servers.actions()) {
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
            if (action->menu()) {
                QCOMPARE(lookOf(action->icon()), lookOf(action->menu()->actions().first()->icon()));
                for (const QAction *city : action->menu()->actions())
                    QVERIFY2(!city->icon().isNull(), qPrintable(city->text()));
            }
        }
    }

    // A rebuilt menu holds only the new sites at once, not the old ones until they are deleted.
    void rebuildReplacesTheEntries()
    {
        TrayWorld world;
        // The shape of the catalogue loaded in initTestCase, which has more than three entries.
        const QStringList catalogue = serverMenuShape(serverMenuOf(world.tray));
        QVERIFY(catalogue.size() > 3);
        // After the rebuild only Zurich remains; no entry of the catalogue may still linger.
        world.tray.setServerSites({site("CHE", "Zurich")});
        QCOMPARE(serverMenuShape(serverMenuOf(world.tray)), QStringList {"Switzerland =CHE-Zurich"});
        // The run mode's model hears of a downloaded catalogue and feeds the menu again.
        world.sites.onNewConfigWasDownloaded();
        QCOMPARE(serverMenuShape(serverMenuOf(world.tray)), catalogue);
    }

    void startVPN_data()
    {
        // Each row is the site id, the tunnel type, and the expected notice, empty when the start
        // goes ahead.
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<bool>("openConnect");
        QTest::addColumn<QString>("notification");
        QTest::newRow("OpenVPN") << "USA-Dallas" << false << QString();
        QTest::newRow("OpenConnect") << "USA-Dallas" << true << QString();
        // An id the catalogue does not have gives the same notice under both tunnel types.
        QTest::newRow("unknown site, OpenVPN")
            << "USA-Atlantis" << false
            << "Server not found! | The server might be out of date. Please try another server.";
        QTest::newRow("unknown site, OpenConnect")
            << "USA-Atlantis" << true
            << "Server not found! | The server might be out of date. Please try another server.";
    }

    void startVPN()
    {
        QFETCH(QString, siteId);
        QFETCH(bool, openConnect);
        QFETCH(QString, notification);
        {
            // Scoped, so these settings are written before the world is built and read it.
            Settings settings;
            settings.setDefaultTunnelType(openConnect ? TunnelType::OPENCONNECT() : TunnelType::OPENVPN243());
            // A stored transport other than the default, so storing it shows.
            settings.setDefaultServerSite(QStringLiteral("CHE-Zurich"), OpenConnectConnectVia::TCP(),
                                          settings.defaultOpenVpn243SelectionConfigCipher());
        }
        TrayWorld world;
        world.tray.startVPN(siteId);
        // An empty notification in the table means the start is expected to go ahead.
        const bool started = notification.isEmpty();
        QCOMPARE(world.tray.notifications, started ? QStringList() : QStringList {notification});
        if (!started)
            QCOMPARE(world.tray.icons.first(), QSystemTrayIcon::Warning);
        // A failed start records no start, no new default site and no counted use.
        QCOMPARE(world.backend.starts.size(), started ? 1 : 0);
        Settings settings;
        QCOMPARE(settings.defaultServerSite(), started ? siteId : QString("CHE-Zurich"));
        // The use count for the site is 1 after a start and 0 otherwise.
        QCOMPARE(world.statistics.getServerFrecuencyUsage().value(siteId), started ? 1u : 0u);
        if (!started)
            return;
        const RecordingVpnBackend::Start &start = world.backend.starts.first();
        // The start carries no user or password.
        QCOMPARE(start.user, QString());
        QCOMPARE(start.password, QString());
        QCOMPARE(start.parameters->getServerSite().getId(), siteId);
        QCOMPARE(start.parameters->getManageRouteProgramCheck(), true);
        QCOMPARE(start.parameters->getTunnelType().toString(),
                 (openConnect ? TunnelType::OPENCONNECT() : TunnelType::OPENVPN243()).toString());
        if (openConnect) {
            // The stored TCP transport is both kept in the settings and passed on with the start's
            // parameters.
            QCOMPARE(settings.defaultOpenConnectConnectVia().toString(), OpenConnectConnectVia::TCP().toString());
            QCOMPARE(start.parameters.dynamicCast<OpenConnectConnectionParameters>()->getConnectVia().toString(),
                     OpenConnectConnectVia::TCP().toString());
        }
    }

    // One pick in a country submenu, through real popups and the keyboard as
    // a user makes it: exactly one start and one counted use. (The submenus
    // pass their triggered signal up to the "Server" menu; QAction::trigger()
    // would not show a second connection to them.)
    void onePickThroughRealPopupsStartsOnce()
    {
        TrayWorld world;
        // A real popup at a fixed point; each step waits in the event loop until the expected
        // popup is active.
        world.tray.menu().popup(QPoint(10, 10));
        QTRY_COMPARE(QApplication::activePopupWidget(), &world.tray.menu());
        QVERIFY(chooseInActivePopup("Server", Qt::Key_Right));
        QTRY_COMPARE(QApplication::activePopupWidget(), &serverMenuOf(world.tray));
        // Keyboard navigation into the United States submenu, found by its text.
        QVERIFY(chooseInActivePopup("United States", Qt::Key_Right));
        QMenu *cities = nullptr;
        // The assignment inside QTRY_VERIFY is re-evaluated on each try until the active popup is
        // the cities menu.
        QTRY_VERIFY((cities = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                    && cities->title() == "United States");
        QVERIFY(chooseInActivePopup("New York", Qt::Key_Return));
        // All popups close after the choice. processEvents then runs anything the choice queued
        // before the counts are checked.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCoreApplication::processEvents();

        QCOMPARE(world.backend.starts.size(), 1);
        QCOMPARE(world.backend.starts.first().parameters->getServerSite().getId(), QString("USA-New York"));
        // The whole usage map holds a single use of New York, so no other entry counted the same
        // pick.
        QCOMPARE(world.statistics.getServerFrecuencyUsage(), (QMap<QString, unsigned int> {{"USA-New York", 1}}));
        QCOMPARE(Settings().defaultServerSite(), QString("USA-New York"));
    }

    void connectToDefault()
    {
        TrayWorld world;
        // No default site is set after init(), so this only warns and starts nothing.
        world.tray.connectToDefault();
        QCOMPARE(world.tray.notifications,
                 QStringList {"No default server found! | Please select a server from the list."});
        QCOMPARE(world.tray.icons.first(), QSystemTrayIcon::Warning);
        QVERIFY(world.backend.starts.isEmpty());

        Settings().setDefaultServerSite(QStringLiteral("DEU-Frankfurt"));
        // Connect is turned on by hand, because storing the default site after the world was built
        // does not enable it in this test.
        world.tray.entry("Connect")->setEnabled(true);
        world.tray.entry("Connect")->trigger();
        QCOMPARE(world.backend.starts.size(), 1);
        QCOMPARE(world.backend.starts.first().parameters->getServerSite().getId(), QString("DEU-Frankfurt"));
        // A start from the Connect entry counts one use of the default site.
        QCOMPARE(world.statistics.getServerFrecuencyUsage().value("DEU-Frankfurt"), 1u);
    }
};

// Creates the application object and runs every private slot of TestTrayIcon as a test.
QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"

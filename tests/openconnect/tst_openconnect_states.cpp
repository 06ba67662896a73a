/*
 * Feeds engine progress texts to OpenConnectProgressStates::handle() and compares three outputs:
 * the events a RecordingHandler records, the options gathered in pushedOptions(), and the cause
 * kept by endCause(). Each data-driven run calls runStarts() and then engineStarts() before any
 * text. The failureSaid signal is fed back into causeNamed(), and fatalSaid is recorded as an
 * event. CONNECTED is held back by a timer, so most runs shorten it to 1 ms and wait with QTRY.
 * Separate slots check that a new run clears the last one, the environment override of the delay,
 * the ten-second product delay and when a session exists.
 */
#include "OpenConnectTestDoubles.h"

#include "openconnect/OpenConnectProgressStates.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

// The engine's progress texts, one run's worth at a time: the handlers'
// events, what the part says to the driver, the options the engine pushed
// and what its end names.
class TestOpenConnectStates : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the texts in the order they arrive, the exact event list expected, the
    // options as sorted name=value strings, and the end cause, which is empty when none should
    // remain.
    void progress_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("endCause");

        // The six events raised by a "CSTP connected" text when no local address is known yet,
        // which is why ASSIGN_IP shows n/a.
        const QStringList tunnel {"state CONNECTING", "state WAIT",          "state AUTH",
                                  "state GET_CONFIG", "state ASSIGN_IP n/a", "state ADD_ROUTES"};
        QTest::newRow("connected once, with both addresses")
            << QStringList {"CSTP connected. DPD 60, Keepalive 300", ">REMOTEIP 192.0.2.1",
                            "Connected as 198.18.0.2, using SSL"}
            << tunnel + QStringList {"state CONNECTED  198.18.0.2 192.0.2.1"} << QStringList() << QString();
        QTest::newRow("the address known first is assigned")
            << QStringList {"Connected as 198.18.0.2 + fd00::2, using SSL", "CSTP connected"}
            << QStringList {"state CONNECTING",
                            "state WAIT",
                            "state AUTH",
                            "state GET_CONFIG",
                            "state ASSIGN_IP 198.18.0.2",
                            "state ADD_ROUTES",
                            "state CONNECTED  198.18.0.2 n/a"}
            << QStringList() << QString();
        // >RECONNECTING arrives inside the 1 ms delay, so the pending CONNECTED is replaced by
        // RECONNECTING and never told.
        QTest::newRow("a reconnection holds CONNECTED back")
            << QStringList {"CSTP connected", "Connected as 198.18.0.2, using SSL", ">RECONNECTING"}
            << tunnel + QStringList {"state RECONNECTING"} << QStringList() << QString();
        QTest::newRow("name servers pushed")
            << QStringList {">DNS_UP INIT", ">DNS_0_UP 192.0.2.53", ">DNS_1_UP n/a", ">DNS_2_UP  192.0.2.54 ",
                            ">DNS_UP END"}
            << QStringList {"up"} << QStringList {"foreign_option_1=DNS 192.0.2.53", "foreign_option_3=DNS 192.0.2.54"}
            << QString();
        // Without INIT, END raises no "up" event, yet the server still lands in the options.
        QTest::newRow("no name servers pushed without their start")
            << QStringList {">DNS_0_UP 192.0.2.53", ">DNS_UP END"} << QStringList()
            << QStringList {"foreign_option_1=DNS 192.0.2.53"} << QString();
        // Each >VPNC_SCRIPT_ENV line is one name=value with blanks trimmed; the second reason
        // replaces the first, so two options remain.
        QTest::newRow("the script's environment, a later value replacing")
            << QStringList {">VPNC_SCRIPT_ENV reason=connect", ">VPNC_SCRIPT_ENV TUNDEV=tun0 ",
                            ">VPNC_SCRIPT_ENV reason=disconnect"}
            << QStringList() << QStringList {"TUNDEV=tun0", "reason=disconnect"} << QString();
        // The suite text is condensed to the protocol plus key exchange and cipher, and >VYXSTATS
        // gives the two byte counters.
        QTest::newRow("cipher and counters")
            << QStringList {"CSTP Ciphersuite: (TLS1.2)-(ECDHE-RSA-SECP256R1)-(AES-256-GCM)", ">VYXSTATS 12, 34"}
            << QStringList {"cipher TLSv1.2 ECDHE-AES-256-GCM", "bytes 12 34"} << QStringList() << QString();
        // >VYXERR goes out through fatalSaid at once and leaves the end cause empty.
        QTest::newRow("the engine's last words are said at once, no error")
            << QStringList {">VYXERR The VPN connection ended unexpectedly."}
            << QStringList {"last words The VPN connection ended unexpectedly."} << QStringList() << QString();
        // The HTTPS failure is kept as connection-failed; a later non-error text does not clear
        // it, and nothing is said through failureSaid.
        QTest::newRow("the last error names the end")
            << QStringList {"Failed to open HTTPS connection to vpn1.example", "Established DTLS connection"}
            << QStringList() << QStringList() << "connection-failed";
        // Told while the engine still tries (no error text: the engine goes
        // on), the server not reached again is what its end names too.
        QTest::newRow("a reconnection that does not reach the server is told at once")
            << QStringList {"CSTP connected", "Connected as 198.18.0.2, using SSL", ">RECONNECTING",
                            "Failed to reconnect to host vpn1.example"}
            << tunnel + QStringList {"state RECONNECTING", "said connection-failed "} << QStringList() << QString();
        // The first, more precise text is said as no-answer over TCP port 4443. The HTTPS summary
        // after it adds nothing, and the expected end cause is empty once the cause was said.
        QTest::newRow("a named cause, not the summary after it, names the end")
            << QStringList {"Failed to connect to 198.51.100.9:4443: No route to host",
                            "Failed to open HTTPS connection to 198.51.100.9"}
            << QStringList {"said no-answer TCP 4443"} << QStringList() << QString();
        // The server's disconnect is said with an empty place, hence the trailing blank after the
        // cause.
        QTest::newRow("the server's goodbye") << QStringList {"Received server disconnect: 00 'Server shutdown'"}
                                              << QStringList {"said server-pushed-halt "} << QStringList() << QString();
        // "CSTP connected" drops the earlier HTTPS failure, so no end cause remains.
        QTest::newRow("a tunnel set up forgets the errors before it")
            << QStringList {"Failed to open HTTPS connection to vpn1.example", "CSTP connected"} << tunnel
            << QStringList() << QString();
        // An unrecognised error after the tunnel becomes the end cause word for word.
        QTest::newRow("an error after the tunnel names the end")
            << QStringList {"CSTP connected", "Unknown error reading from the server"} << tunnel << QStringList()
            << "Unknown error reading from the server";
    }

    void progress()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, events);
        QFETCH(QStringList, options);
        QFETCH(QString, endCause);

        RecordingHandler handler;
        OpenConnectProgressStates states(handler);
        // With the delay at 1 ms, the QTRY waits below finish well under QTRY's default
        // five-second timeout.
        states.setConnectedStateDelay(1);
        // As the driver does: a cause it reports is the end's.
        connect(&states, &OpenConnectProgressStates::failureSaid, this, [&](const ConnectionFailure &failure) {
            // where() may be empty, which leaves the trailing blank seen in the expected rows.
            handler.events << "said " + failure.cause() + " " + failure.where();
            states.causeNamed(failure);
        });
        connect(&states, &OpenConnectProgressStates::fatalSaid, this,
                [&handler](const QString &message) { handler.events << "last words " + message; });
        // The same order the driver uses: the run first, then the engine within it.
        states.runStarts();
        states.engineStarts();
        for (const QString &text : texts)
            states.handle(text);
        // The delay to CONNECTED is over: it has been told, or never will. A
        // busy machine may run the 1 ms timer late: wait for the events, then
        // look again for one that should not have come.
        QTRY_COMPARE(handler.events, events);
        // 20 ms is long past the 1 ms timer, so a CONNECTED that was wrongly still pending would
        // show up in the second comparison.
        QTest::qWait(20);
        QCOMPARE(handler.events, events);

        QStringList pushed;
        // QHash iteration order is unspecified, hence the sort before comparing.
        const QHash<QString, QString> all = states.pushedOptions().getOptions();
        for (auto option = all.cbegin(); option != all.cend(); ++option)
            pushed << option.key() + "=" + option.value();
        std::sort(pushed.begin(), pushed.end());
        QCOMPARE(pushed, options);
        QCOMPARE(states.endCause().cause(), endCause);
    }

    // A new run starts with nothing of the last one's: its addresses, its
    // options, its errors.
    void aNewRunForgetsTheLastOne()
    {
        // No runStarts() here, so the texts go into the states' initial run.
        RecordingHandler handler;
        OpenConnectProgressStates states(handler);
        states.setConnectedStateDelay(1);
        for (const char *text : {">REMOTEIP 192.0.2.1", "Connected as 198.18.0.2", ">VPNC_SCRIPT_ENV reason=connect",
                                 "Failed to open HTTPS connection to vpn1.example"})
            states.handle(text);
        QTRY_COMPARE(handler.startingWith("state CONNECTED"), QStringList {"state CONNECTED  198.18.0.2 192.0.2.1"});
        // The HTTPS failure from the first run left a cause behind.
        QVERIFY(!states.endCause().isNull());

        // After runStarts() the options and cause are gone, and so is the remote address. The next
        // tunnel shows ASSIGN_IP n/a and CONNECTED ends in n/a.
        states.runStarts();
        QVERIFY(states.pushedOptions().getOptions().isEmpty());
        QVERIFY(states.endCause().isNull());
        states.handle("CSTP connected");
        QCOMPARE(handler.startingWith("state ASSIGN_IP"), QStringList {"state ASSIGN_IP n/a"});
        states.handle("Connected as 198.18.0.3");
        // The handler keeps events from both runs, so the second CONNECTED makes two.
        QTRY_COMPARE(handler.startingWith("state CONNECTED").size(), 2);
        QCOMPARE(handler.startingWith("state CONNECTED").last(), QStringLiteral("state CONNECTED  198.18.0.3 n/a"));
    }

    // CONNECTED waits its delay after the tunnel; a lab that shortens the
    // delay sees it sooner.
    void aLabShortensTheDelayToConnected()
    {
        const char *delay = "ORVAL_LAB_OPENCONNECT_CONNECTED_DELAY_MS";
        // Unsets the variable on every exit, so later slots get the product delay.
        const auto usualDelay = qScopeGuard([delay] { qunsetenv(delay); });
        RecordingHandler handler;
        // Built before the variable is set, this instance keeps the ten-second delay. Only the
        // instance built after reads 1 ms, and only its CONNECTED appears within QTRY's default
        // timeout.
        OpenConnectProgressStates product(handler);
        product.handle("Connected as 198.18.0.2");
        qputenv(delay, "1");
        OpenConnectProgressStates lab(handler);
        lab.handle("Connected as 198.18.0.3");
        QTRY_COMPARE(handler.startingWith("state CONNECTED"), QStringList {"state CONNECTED  198.18.0.3 n/a"});
    }

    // The product's own delay: CONNECTED ten seconds after the tunnel was
    // set up, not sooner (a coarse timer may fire up to 5 % early).
    void connectedComesTenSecondsAfterTheTunnel()
    {
        // Clears any lab override so the product delay applies.
        qunsetenv("ORVAL_LAB_OPENCONNECT_CONNECTED_DELAY_MS");
        RecordingHandler handler;
        OpenConnectProgressStates states(handler);
        QElapsedTimer clock;
        clock.start();
        states.handle("Connected as 198.18.0.2");
        // A 20 s timeout leaves room for the 10 s delay.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.startingWith("state CONNECTED").isEmpty(), 20000);
        const qint64 elapsed = clock.elapsed();
        // 10000 * 95 / 100 gives 9500 ms, the earliest time accepted.
        QVERIFY2(elapsed >= 10000 * 95 / 100, qPrintable(QString("CONNECTED after %1 ms").arg(elapsed)));
    }

    // The tunnel is the engine's: a new one has none until it sets it up.
    void aSessionIsTheEnginesOwn()
    {
        // hasSession() follows the tunnel: false after engineStarts(), true after "CSTP
        // connected", and false again after the next engineStarts().
        RecordingHandler handler;
        OpenConnectProgressStates states(handler);
        states.engineStarts();
        QVERIFY(!states.hasSession());
        states.handle("CSTP connected");
        QVERIFY(states.hasSession());
        states.engineStarts();
        QVERIFY(!states.hasSession());
    }
};

QTEST_MAIN(TestOpenConnectStates)
#include "tst_openconnect_states.moc"

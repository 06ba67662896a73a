/*
 * Checks that DriveOptions::parse turns driver command lines into the expected site, OpenVPN and
 * OpenConnect transports, stunnel flag, tunnel choice, connect timeout and network-following
 * setting. It also checks that malformed or contradictory lines come back invalid with a non-empty
 * error. A last test checks that EventLog::oneLine keeps event text on one line. Each `_data` slot
 * declares named columns and rows, and the slot of the same name fetches them by those names, so
 * QtTest runs it once per row.
 */
#include "DriveOptions.h"
#include "EventLog.h"

#include "catalogue/OpenConnectConnectVia.h"
#include "openvpn/ConnectVia.h"

#include <QtTest>

// The driver's command line: what the connection tests and demos ask for
// must turn into exactly that transport, and nothing ambiguous may start.
class TestDriveOptions : public QObject
{
    Q_OBJECT

private slots:
    void acceptedCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("via");
        QTest::addColumn<bool>("stunnel");
        QTest::addColumn<bool>("openConnect");
        QTest::addColumn<int>("timeout");
        const QStringList site {"--site", "USA-Dallas"};
        // With only --site given, the expected result is UDP, no stunnel, a tunnel other than
        // OpenConnect, and timeout 0.
        QTest::newRow("defaults: UDP") << site << int(ConnectVia::Udp) << false << false << 0;
        QTest::newRow("tcp") << site + QStringList {"--protocol", "tcp"} << int(ConnectVia::Tcp) << false << false << 0;
        QTest::newRow("via udp") << site + QStringList {"--via", "udp"} << int(ConnectVia::Udp) << false << false << 0;
        // --protocol and --via may both appear when they name the same transport; the rejected row
        // "udp against tcp" covers the conflicting case.
        QTest::newRow("protocol and via agree")
            << site + QStringList {"--protocol", "tcp", "--via", "tcp"} << int(ConnectVia::Tcp) << false << false << 0;
        QTest::newRow("stealth") << site + QStringList {"--via", "stealth"} << int(ConnectVia::TcpWithStealthProxy)
                                 << false << false << 0;
        // The stealth and custom proxy transports need TCP; the "proxy over udp" rejected row is
        // the counterpart.
        QTest::newRow("custom over tcp") << site + QStringList {"--protocol", "tcp", "--via", "custom"}
                                         << int(ConnectVia::TcpWithCustomProxy) << false << false << 0;
        // stunnel does not change the transport type: the row still expects plain Tcp, with
        // stunnel reported on its own.
        QTest::newRow("stunnel") << site + QStringList {"--protocol", "tcp", "--stunnel"} << int(ConnectVia::Tcp)
                                 << true << false << 0;
        QTest::newRow("openconnect over tcp") << site + QStringList {"--tunnel", "openconnect", "--protocol", "tcp"}
                                              << int(ConnectVia::Tcp) << false << true << 0;
        QTest::newRow("timeout") << site + QStringList {"--connect-timeout", "25"} << int(ConnectVia::Udp) << false
                                 << false << 25;
    }

    void acceptedCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, via);
        QFETCH(bool, stunnel);
        QFETCH(bool, openConnect);
        QFETCH(int, timeout);
        const DriveOptions options = DriveOptions::parse(arguments);
        QVERIFY2(options.isValid(), qPrintable(options.error()));
        QCOMPARE(options.site(), QString("USA-Dallas"));
        // The same `via` column is checked against both transport views, so every row requires
        // OpenVPN and OpenConnect to agree, whichever tunnel is chosen.
        QCOMPARE(int(options.openVpnVia().getType()), via);
        QCOMPARE(int(options.openConnectVia().getType()), via);
        QCOMPARE(options.stunnel(), stunnel);
        QCOMPARE(options.tunnel() == DriveOptions::Tunnel::OpenConnect, openConnect);
        // Rows without --connect-timeout expect 0, and "25" must parse to 25.
        QCOMPARE(options.connectTimeout(), timeout);
    }

    void theNetworkIsFollowedUnlessAsked()
    {
        // Following the network is the default; --no-follow is the only shown way to turn it off.
        QVERIFY(DriveOptions::parse({"--site", "X"}).followsTheNetwork());
        QVERIFY(!DriveOptions::parse({"--site", "X", "--no-follow"}).followsTheNetwork());
    }

    void credentialsAreTakenAsGiven()
    {
        // Quotes, an apostrophe and a dollar sign must come back unchanged, so parse must not
        // unquote or expand the value.
        const DriveOptions options =
            DriveOptions::parse({"--site", "X", "--user", "alice", "--password", "it's \"s3cret\" $x"});
        QVERIFY(options.isValid());
        QCOMPARE(options.user(), QString("alice"));
        QCOMPARE(options.password(), QString("it's \"s3cret\" $x"));
    }

    void rejectedCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no site") << QStringList {"--protocol", "udp"};
        QTest::newRow("empty site") << QStringList {"--site", ""};
        QTest::newRow("unknown option") << QStringList {"--site", "X", "--verbose"};
        // A bare positional word is rejected, not taken as a protocol.
        QTest::newRow("stray argument") << QStringList {"--site", "X", "udp"};
        QTest::newRow("unknown protocol") << QStringList {"--site", "X", "--protocol", "sctp"};
        QTest::newRow("unknown transport") << QStringList {"--site", "X", "--via", "carrier-pigeon"};
        QTest::newRow("udp against tcp") << QStringList {"--site", "X", "--protocol", "udp", "--via", "tcp"};
        QTest::newRow("proxy over udp") << QStringList {"--site", "X", "--protocol", "udp", "--via", "stealth"};
        QTest::newRow("unknown tunnel") << QStringList {"--site", "X", "--tunnel", "wireguard"};
        // stunnel is rejected together with the OpenConnect tunnel.
        QTest::newRow("stunnel with openconnect")
            << QStringList {"--site", "X", "--tunnel", "openconnect", "--stunnel"};
        QTest::newRow("timeout not a number") << QStringList {"--site", "X", "--connect-timeout", "soon"};
        // The timeout must be a positive integer: zero, a negative number and a non-number are all
        // rejected.
        QTest::newRow("timeout zero") << QStringList {"--site", "X", "--connect-timeout", "0"};
        QTest::newRow("timeout negative") << QStringList {"--site", "X", "--connect-timeout", "-5"};
        // An option at the end with no value after it must fail, not read past the list.
        QTest::newRow("value missing") << QStringList {"--site"};
    }

    void rejectedCommandLines()
    {
        QFETCH(QStringList, arguments);
        const DriveOptions options = DriveOptions::parse(arguments);
        QVERIFY(!options.isValid());
        // Every rejection must also carry a message; the accepted test prints that message through
        // QVERIFY2 when a line is wrongly refused.
        QVERIFY(!options.error().isEmpty());
    }

    void eventTextsStayOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "state CONNECTED"
                               << "state CONNECTED";
        // A line feed becomes the two characters backslash and n, and other text, including " | ",
        // is kept as it is.
        QTest::newRow("line feed") << "error A.\nB. | "
                                   << "error A.\\nB. | ";
        // CRLF collapses to a single escaped \n rather than two, and a lone CR also becomes \n.
        QTest::newRow("carriage return and line feed") << "a\r\nb"
                                                       << "a\\nb";
        QTest::newRow("carriage return") << "a\rb"
                                         << "a\\nb";
    }

    void eventTextsStayOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(EventLog::oneLine(text), line);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDriveOptions)
#include "tst_driveoptions.moc"

/*
 * Checks the OpenConnect engine's command-line parser. It parses one full helper command line and
 * reads back every field. A table of malformed lines must each throw std::invalid_argument. Each
 * refused row differs from a valid line only in the part it tests.
 */
#include "CommandChannel.h"
#include "OpenConnectEngineOptions.h"
#include <QTest>

using Arguments = std::vector<std::string>;
Q_DECLARE_METATYPE(Arguments)

class TestOpenConnectEngineOptions : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheHelperCommandLine()
    {
        const auto options = engines::OpenConnectEngineOptions::parse(
            {"https://vpn.orvalvpn.test:443/", "--verbose", "--vyx-socket-cmd-fd", "/run/c",
             "--vyx-socket-cmd-fd-write", "/run/w", "--script", "/b/vpnc-script", "--no-dtls", "--reconnect-timeout",
             "172800"});
        QCOMPARE(QString::fromStdString(options.server), QStringLiteral("https://vpn.orvalvpn.test:443/"));
        QVERIFY(options.verbose);
        QCOMPARE(QString::fromStdString(options.commandSocket), QStringLiteral("/run/c"));
        QCOMPARE(QString::fromStdString(options.commandWriteSocket), QStringLiteral("/run/w"));
        QCOMPARE(QString::fromStdString(options.script), QStringLiteral("/b/vpnc-script"));
        QVERIFY(options.disableDtls);
        // The time-out arrives as text and must come back as the integer 172800.
        QCOMPARE(options.reconnectTimeout, 172800);
    }

    void refuses_data()
    {
        QTest::addColumn<Arguments>("arguments");
        const Arguments sockets {"--vyx-socket-cmd-fd", "/c", "--vyx-socket-cmd-fd-write", "/w", "--script", "s"};
        // Builds a row from a server part, then the required socket and script options, then the
        // tail under test.
        auto with = [&](Arguments front, Arguments back = {}) {
            front.insert(front.end(), sockets.begin(), sockets.end());
            front.insert(front.end(), back.begin(), back.end());
            return front;
        };
        QTest::newRow("no arguments") << Arguments {};
        // The server URL must be the first argument; an option before it is refused.
        QTest::newRow("server not first") << Arguments {"--verbose", "https://h:1/"};
        QTest::newRow("plain http") << with({"http://h:1/"});
        QTest::newRow("unknown option") << with({"https://h:1/"}, {"--setuid", "root"});
        // A negative time-out is refused, and so is a number followed by other characters.
        QTest::newRow("time-out out of range") << with({"https://h:1/"}, {"--reconnect-timeout", "-1"});
        QTest::newRow("time-out with trailing text") << with({"https://h:1/"}, {"--reconnect-timeout", "12x"});
        // An option that needs a value, given as the last argument, is refused.
        QTest::newRow("missing value") << with({"https://h:1/"}, {"--reconnect-timeout"});
        // Both socket options and the script are required; an empty socket path counts as missing.
        QTest::newRow("no sockets") << Arguments {"https://h:1/", "--script", "s"};
        QTest::newRow("empty socket") << with({"https://h:1/"}, {"--vyx-socket-cmd-fd", ""});
        QTest::newRow("no script") << Arguments {"https://h:1/", "--vyx-socket-cmd-fd", "/c",
                                                 "--vyx-socket-cmd-fd-write", "/w"};
    }

    void refuses()
    {
        QFETCH(Arguments, arguments);
        // The macro catches by reference to std::invalid_argument, so a subclass of it passes and
        // any other exception fails the row.
        QVERIFY_EXCEPTION_THROWN(engines::OpenConnectEngineOptions::parse(arguments), std::invalid_argument);
    }
};

QTEST_GUILESS_MAIN(TestOpenConnectEngineOptions)
#include "tst_openconnect_engine_options.moc"

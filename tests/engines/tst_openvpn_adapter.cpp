/*
 * Checks the OpenVPN argument adapter. A fixed cipher under --ncp-disable becomes a one-entry
 * data-cipher list with the same fallback. An empty cipher is dropped along with --ncp-disable, a
 * cipher without --ncp-disable passes through, and every other argument is kept in order. Every
 * translated line also starts with "--allow-compression asym". Inputs the adapter cannot honour
 * must throw std::runtime_error, and the engine binary must exit with code 1, naming --scramble. A
 * last test builds the helper's real command line and runs it under the installed OpenVPN, talking
 * to it over a local management socket until it holds, then ends it.
 */
#include "OpenVpnArgumentAdapter.h"
#include "helper/OpenVpnCommand.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Arguments = std::vector<std::string>;
Q_DECLARE_METATYPE(Arguments)

namespace {

// Turns the adapter's strings into a QStringList so QCOMPARE works on, and can print, the two
// lists.
QStringList toQt(const Arguments &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

} // namespace

class TestOpenVpnAdapter : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<Arguments>("given");
        QTest::addColumn<Arguments>("expected");
        // "--ncp-disable" disappears, and the cipher name appears twice: once as the list and once
        // as its fallback.
        QTest::newRow("fixed cipher becomes a one-entry list with fallback")
            << Arguments {"--config", "a.conf", "--ncp-disable", "--cipher", "AES-256-CBC", "--auth", "SHA256"}
            << Arguments {"--config",    "a.conf", "--data-ciphers", "AES-256-CBC", "--data-ciphers-fallback",
                          "AES-256-CBC", "--auth", "SHA256"};
        // With an empty cipher, both "--ncp-disable" and the empty "--cipher" pair vanish; the
        // rest is untouched.
        QTest::newRow("empty cipher is dropped")
            << Arguments {"--ncp-disable", "--cipher", "", "--tls-version-min", "1.2"}
            << Arguments {"--tls-version-min", "1.2"};
        // Without "--ncp-disable" the cipher option passes through as given.
        QTest::newRow("negotiable cipher passes through")
            << Arguments {"--cipher", "AES-128-GCM"} << Arguments {"--cipher", "AES-128-GCM"};
        // Repeated flags are not merged, and a value containing a space stays a single argument.
        QTest::newRow("everything else unchanged, repeats kept")
            << Arguments {"--management-up-down",
                          "--management-up-down",
                          "--remote",
                          "192.0.2.1 1194",
                          "--tun-mtu",
                          "1400"}
            << Arguments {
                   "--management-up-down", "--management-up-down", "--remote", "192.0.2.1 1194", "--tun-mtu", "1400"};
    }

    // Every command line also accepts the compression a server pushes.
    void translate()
    {
        QFETCH(Arguments, given);
        QFETCH(Arguments, expected);
        // The compression pair goes in front of the expected arguments, so each row lists only
        // what its own input produces.
        expected.insert(expected.begin(), {"--allow-compression", "asym"});
        QCOMPARE(toQt(engines::OpenVpnArgumentAdapter::translate(given)), toQt(expected));
    }

    void refusesWhatItCannotHonour_data()
    {
        QTest::addColumn<Arguments>("given");
        // "--scramble" is refused even next to a valid fixed cipher.
        QTest::newRow("scramble") << Arguments {"--ncp-disable", "--cipher",  "AES-256-CBC",
                                                "--scramble",    "obfuscate", "mask"};
        // "--cipher" as the last argument has no value to translate and must throw.
        QTest::newRow("cipher without value") << Arguments {"--cipher"};
    }

    void refusesWhatItCannotHonour()
    {
        QFETCH(Arguments, given);
        // The macro catches by reference, so any exception derived from std::runtime_error passes.
        QVERIFY_EXCEPTION_THROWN(engines::OpenVpnArgumentAdapter::translate(given), std::runtime_error);
    }

    void engineRefusesScrambleWithoutConnecting()
    {
        QProcess engine;
        // The config file does not exist; the test asks only for exit code 1 and an error message
        // naming the refused option.
        engine.start(QStringLiteral(ORVAL_OPENVPN_ENGINE),
                     {"--config", "none.conf", "--scramble", "obfuscate", "secret"});
        QVERIFY(engine.waitForFinished(10000));
        QCOMPARE(engine.exitCode(), 1);
        QVERIFY(engine.readAllStandardError().contains("--scramble"));
    }

    // The whole command line the helper passes must be accepted by the installed
    // OpenVPN: it reaches the management hold and obeys the management channel.
    void systemOpenVpnAcceptsTheProductCommandLine()
    {
        // Skips the test when the OpenVPN program is not installed.
        if (!QFileInfo::exists(QStringLiteral(ORVAL_OPENVPN_PROGRAM)))
            QSKIP("OpenVPN is not installed");
        QTemporaryDir dir;
        // A self-signed certificate valid for one day, so the config's "ca" line names a real
        // file.
        QCOMPARE(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                               "/CN=adapter-test", "-keyout", dir.filePath("key.pem"), "-out",
                                               dir.filePath("ca.pem")}),
                 0);
        QFile config(dir.filePath("client.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The remote address is in a documentation-only range; no server is needed, because the
        // run ends at the management hold.
        config.write("client\ndev tun\nproto udp\nremote 192.0.2.10 1194\nca ca.pem\nauth-user-pass\nnobind\n");
        config.close();

        QLocalServer management;
        // OpenVPN connects to this socket; the test plays the management side.
        QVERIFY(management.listen(dir.filePath(QStringLiteral("management"))));
        stelvane::OpenVpnCommand::Parameters parameters;
        parameters.configDir = dir.path().toStdString();
        parameters.configFile = "client.conf";
        parameters.managementSocket = management.fullServerName().toStdString();
        parameters.queryRemote = true;
        parameters.upDown = true;
        parameters.cipher = "AES-256-CBC";
        parameters.auth = "SHA256";
        // As the client sends it for a direct connection.
        parameters.proxyPort = 1;
        parameters.tlsMinimumVersion = "1.2";
        // The arguments come from the helper's own command builder and pass through the engine
        // unchanged, so this checks what the helper really sends.
        const stelvane::OpenVpnCommand command(parameters);
        QStringList arguments;
        for (const std::string &argument : command.arguments("client.conf"))
            arguments << QString::fromStdString(argument);

        QProcess engine;
        // Merged channels put OpenVPN's error text into readAll, which the failure messages and
        // the last check use.
        engine.setProcessChannelMode(QProcess::MergedChannels);
        engine.start(QStringLiteral(ORVAL_OPENVPN_ENGINE), arguments);
        QVERIFY2(management.waitForNewConnection(10000), engine.readAll().constData());
        QLocalSocket *socket = management.nextPendingConnection();
        QByteArray received;
        // Reads until the hold notice appears, or until 10 s pass with no new data.
        while (!received.contains(">HOLD:") && socket->waitForReadyRead(10000))
            received += socket->readAll();
        QVERIFY2(received.contains(">HOLD:"), received.constData());
        // Ends OpenVPN through the management channel, which also shows it obeys that channel.
        socket->write("signal SIGTERM\n");
        socket->flush();
        QVERIFY(engine.waitForFinished(10000));
        // If OpenVPN had refused an option, its output would name an options error instead.
        QVERIFY2(!engine.readAll().contains("Options error"), "OpenVPN rejected the translated options");
    }
};

QTEST_GUILESS_MAIN(TestOpenVpnAdapter)
#include "tst_openvpn_adapter.moc"

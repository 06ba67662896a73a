/*
 * Checks value-level helpers of the OpenConnect path. OpenConnectUsernamePasswordSanitizer strips
 * control and whitespace characters and flags some of them as illegal. OpenConnectJson reads a
 * default port from openconnect.json in the configured directory and falls back to 22.
 * OpenConnectCommand::helperArguments builds nine arguments from a bundle laid out on disk. An
 * OpenConnectCommand object keeps its remote address and proxy choice.
 */
#include "catalogue/OpenConnectJson.h"
#include "openconnect/OpenConnectCommand.h"
#include "openconnect/OpenConnectUsernamePasswordSanitizer.h"
#include "prefs/Settings.h"
#include "system/NullOsAbstraction.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestOpenConnectValues : public QObject
{
    Q_OBJECT

private slots:
    void sanitiser_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<bool>("illegal");
        QTest::newRow("plain") << "user"
                               << "user" << false;
        // The leading space, the tab and U+0085 are all removed, and the tab or U+0085 makes the
        // value illegal.
        QTest::newRow("space tab U+0085") << QString(" pa\tss") + QChar(0x85) << "pass" << true;
        QTest::newRow("line feed inside") << "us\ner"
                                          << "user" << true;
        // DEL (0x7F) and the C1 control 0x9F are removed.
        QTest::newRow("DEL and C1") << QString("a") + QChar(0x7F) + QChar(0x9F) + "b"
                                    << "ab" << true;
        // Quote and backslash pass through unchanged; both sanitising paths return them as is.
        QTest::newRow("quote and backslash kept") << "a\"b\\c"
                                                  << "a\"b\\c" << false;
        // The no-break space U+00A0 is neither removed nor flagged.
        QTest::newRow("U+00A0 kept") << QString("x") + QChar(0xA0) + "y" << QString("x") + QChar(0xA0) + "y" << false;
        // Plain spaces are removed without being illegal, so three spaces give an empty string and
        // false.
        QTest::newRow("only spaces") << "   "
                                     << "" << false;
    }

    void sanitiser()
    {
        QFETCH(QString, value);
        QFETCH(QString, clean);
        QFETCH(bool, illegal);
        const OpenConnectUsernamePasswordSanitizer sanitizer(value);
        QCOMPARE(sanitizer.containsIllegalChars(), illegal);
        QCOMPARE(sanitizer.sanitise(), clean);
        // The static sanitiseEscape() must give the same result as the instance's sanitise() in
        // every row.
        QCOMPARE(OpenConnectUsernamePasswordSanitizer::sanitiseEscape(value), clean);
    }

    void defaultPort_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("port");
        // Only an integer in range under "default"."port" is taken. Every other shape below,
        // including a string, a fraction, 70000 or a missing file, falls back to 22.
        QTest::newRow("port 443") << QByteArray(R"({"default": {"port": 443}, "other": 1})") << 443;
        QTest::newRow("no port") << QByteArray(R"({"default": {}})") << 22;
        QTest::newRow("no default") << QByteArray(R"({"port": 443})") << 22;
        QTest::newRow("not json") << QByteArray("port=443") << 22;
        QTest::newRow("text port") << QByteArray(R"({"default": {"port": "443"}})") << 22;
        QTest::newRow("fraction") << QByteArray(R"({"default": {"port": 443.5}})") << 22;
        QTest::newRow("out of range") << QByteArray(R"({"default": {"port": 70000}})") << 22;
        // Empty content means no file is written at all.
        QTest::newRow("missing file") << QByteArray() << 22;
    }

    void defaultPort()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, port);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Points the configuration directory at the temporary one before Settings and
        // OpenConnectJson are created.
        QSettings().setValue("config/configDir", dir.path());
        Settings settings;
        if (!content.isEmpty()) {
            QFile file(dir.filePath("openconnect.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(OpenConnectJson(settings).getOpenConnectDefaultPort(), port);
    }

    void helperArguments_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("noDtls");
        // UDP gives "false" in the no-DTLS slot and TCP gives "true". An IPv6 literal is bracketed
        // in the URL.
        QTest::newRow("udp") << "vpn.example" << int(HalvorixServerSite::UDP) << "https://vpn.example:4443/"
                             << "false";
        QTest::newRow("tcp") << "192.0.2.7" << int(HalvorixServerSite::TCP) << "https://192.0.2.7:4443/"
                             << "true";
        QTest::newRow("ipv6 literal") << "2001:db8::1" << int(HalvorixServerSite::TCP) << "https://[2001:db8::1]:4443/"
                                      << "true";
    }

    void helperArguments()
    {
        QFETCH(QString, host);
        QFETCH(int, protocol);
        QFETCH(QString, server);
        QFETCH(QString, noDtls);
        QTemporaryDir bundle;
        QVERIFY(bundle.isValid());
        const QDir contents(bundle.path());
        // The bundle layout helperArguments expects beside the MacOS directory: the engine under
        // Helpers and the script under Resources/app/bin.
        QVERIFY(contents.mkpath("MacOS") && contents.mkpath("Helpers") && contents.mkpath("Resources/app/bin"));
        QFile engine(contents.filePath("Helpers/openconnect"));
        QFile script(contents.filePath("Resources/app/bin/vpnc-script"));
        QVERIFY(engine.open(QIODevice::WriteOnly) && script.open(QIODevice::WriteOnly));
        const QString macos = contents.filePath("MacOS");
        const QStringList arguments = OpenConnectCommand::helperArguments(
            macos, host, 4443, HalvorixServerSite::Protocol(protocol), "/run/c", "/run/w", 172800);
        // Nine arguments in a fixed order: name, engine path, server URL, "true", the two run
        // paths, script path, the no-DTLS flag and the number as text. Canonical paths match what
        // is expected even if the temporary path holds a symlink.
        const QStringList expected = {
            "OpenConnect", QFileInfo(engine.fileName()).canonicalFilePath(), server, "true",  "/run/c",
            "/run/w",      QFileInfo(script.fileName()).canonicalFilePath(), noDtls, "172800"};
        QCOMPARE(arguments, expected);
    }

    // With no engine or script on disk, their slots 1 and 6 are empty strings while the count
    // stays nine.
    void missingEngineOrScriptGiveEmptyPaths()
    {
        QTemporaryDir bundle;
        const QStringList arguments = OpenConnectCommand::helperArguments(
            bundle.path() + "/MacOS", "h", 1, HalvorixServerSite::UDP, "/run/c", "/run/w", 3);
        QCOMPARE(arguments.size(), 9);
        QCOMPARE(arguments.at(1), QString());
        QCOMPARE(arguments.at(6), QString());
    }

    void remoteAddressReplacesHostAndProxyIsRemembered()
    {
        NullOsAbstraction os;
        OpenConnectCommand command(os.ipv6Binding(), "vpn.example", 443, HalvorixServerSite::UDP, "/run/c", "/run/w",
                                   172800);
        // The added address replaces the host name in the URL at index 2, keeping port 443.
        command.addRemote(QHostAddress("192.0.2.9"));
        QVERIFY(command.getArgumentsMacOSX().at(2) == "https://192.0.2.9:443/");
        command.setProxyDirect();
        QVERIFY(!command.isProxyRequested());
        // Either proxy kind sets isProxyRequested(), and setProxyDirect() clears it. Neither
        // proxy's port appears in the macOS arguments.
        command.setSocks5Proxy("127.0.0.1", "1080");
        QVERIFY(command.isProxyRequested());
        QVERIFY(!command.getArgumentsMacOSX().join(' ').contains("1080"));
        command.setProxyDirect();
        QVERIFY(!command.isProxyRequested());
        command.setHttpProxy("127.0.0.1", "1080");
        QVERIFY(command.isProxyRequested());
        QVERIFY(!command.getArgumentsMacOSX().join(' ').contains("1080"));
    }
};

QTEST_GUILESS_MAIN(TestOpenConnectValues)
#include "tst_openconnect_values.moc"

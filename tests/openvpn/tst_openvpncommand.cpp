/*
 * Tests OpenVpnCommand, which turns a configuration path, a management socket path and the current
 * Settings into the argument list for a helper program, and which starts either that helper or a
 * simulator depending on WITH_OPENVPN_SIMULATOR. Each case builds a command, may call its
 * handler-change methods (management flags, cipher, remotes, persist-tun, proxies), then compares
 * slices of getArgumentsMacOSX. The simulator cases install a starter through a static setter.
 * Both the starter and the environment variable outlive a case, so each case resets them itself.
 */
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "openvpn/OpenVpnCommand.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "system/EngineProcess.h"

#include "RecordingOsAbstraction.h"
#include <QHostAddress>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QtTest>

class TestOpenVpnCommand : public QObject
{
    Q_OBJECT

private:
    Ipv6Binding &ipv6Binding() { return m_recordingOs; }
    RecordingOsAbstraction m_recordingOs;

    // Arguments after the fixed head (command, engine, directory, file, socket, two flags).
    static QStringList tail(const OpenVpnCommand &command) { return command.getArgumentsMacOSX().mid(7); }

private slots:
    // Every case starts from default preferences, so proxy, TLS and MTU values written by an
    // earlier row never reach the next command.
    void init() { Settings().clear(); }

    void defaultPreferencesAndNoHandlerChanges()
    {
        OpenVpnCommand command(ipv6Binding(), QFileInfo("/etc/orval/servers/nl1.ovpn"),
                               "/run/user/501/OrvalVPN-management");
        // With no cipher the tail holds the proxy triple, persist-tun, the remote count, the TLS
        // minimum and the MTU, where 0 means the default MTU.
        const QStringList arguments = command.getArgumentsMacOSX();
        // The path splits into the directory /etc/orval/servers and the file nl1.ovpn. Both flags
        // stay false until query-remote and up-down are enabled.
        QCOMPARE(arguments.mid(0, 7), (QStringList {"OpenVPN", "", "/etc/orval/servers", "nl1.ovpn",
                                                    "/run/user/501/OrvalVPN-management", "false", "false"}));
        // No cipher yet: the helper refuses the short list.
        QCOMPARE(tail(command), (QStringList {"direct", "", "1", "false", "0", "1.2", "0"}));
    }

    void handlerChangesAppearInPlace()
    {
        OpenVpnCommand command(ipv6Binding(), QFileInfo("/tmp/a.ovpn"), "/run/m");
        command.enableManagementQueryRemote();
        command.enableManagementUpDown();
        // The cipher's six text fields open the tail. Its port and its final number do not show up
        // in the arguments.
        command.setCipher(BackendOpenVPNConfigCipher("AES-256-GCM", 1194, "SHA512", "tc", "", "xormask", "mask", 0));
        command.addRemote(QHostAddress("192.0.2.7"));
        command.addRemote(QHostAddress("2001:db8::1"));
        command.enablePersistTun();
        command.setHttpProxy("10.0.0.1", "8080");
        command.setSocks5Proxy("127.0.0.1", "1080");
        const QStringList arguments = command.getArgumentsMacOSX();
        QCOMPARE(arguments.mid(5, 2), (QStringList {"true", "true"}));
        // Both remotes follow their count of 2 in the order they were added, IPv4 and IPv6 alike,
        // before TLS 1.2 and MTU 0.
        QCOMPARE(tail(command),
                 (QStringList {"AES-256-GCM", "SHA512", "tc", "", "xormask", "mask", "socks5", "127.0.0.1", "1080",
                               "true", "2", "192.0.2.7", "2001:db8::1", "1.2", "0"}));
        // The list reflects the state at each call. Persist-tun sits at tail index 9, after six
        // cipher fields and the proxy triple.
        command.disablePersistTun();
        QCOMPARE(tail(command).at(9), QStringLiteral("false"));
    }

    void preferences_data()
    {
        QTest::addColumn<int>("proxySettings");
        QTest::addColumn<int>("proxyProtocol");
        QTest::addColumn<int>("tls");
        QTest::addColumn<QStringList>("proxy");
        QTest::addColumn<QString>("tlsText");
        QTest::newRow("stealth is direct until the launcher replaces it")
            << int(Settings::STEALTH) << int(Settings::HTTP) << int(Settings::TLS_1_2)
            << QStringList {"direct", "", "1"} << "1.2";
        QTest::newRow("custom http") << int(Settings::CUSTOM) << int(Settings::HTTP) << int(Settings::TLS_1_0)
                                     << QStringList {"http", "proxy.lan", "3128"} << "1.0";
        QTest::newRow("custom socks5") << int(Settings::CUSTOM) << int(Settings::SOCKS5) << int(Settings::TLS_1_2)
                                       << QStringList {"socks5", "proxy.lan", "3128"} << "1.2";
    }
    void preferences()
    {
        QFETCH(int, proxySettings);
        QFETCH(int, proxyProtocol);
        QFETCH(int, tls);
        QFETCH(QStringList, proxy);
        QFETCH(QString, tlsText);
        {
            Settings settings;
            settings.setProxySettings(Settings::ProxySettings(proxySettings));
            settings.setProxyProtocol(Settings::ProxyProtocol(proxyProtocol));
            settings.setProxyAddress("proxy.lan");
            settings.setProxyPort("3128");
            settings.setTlsMinimumVersion(Settings::TlsMinimumVersion(tls));
        }
        OpenVpnCommand command(ipv6Binding(), QFileInfo("/tmp/a.ovpn"), "/run/m");
        // Without a cipher, the tail runs direct, "", 1, false, 0, 1.2, so the proxy triple is at
        // 0 to 2 and TLS at index 5.
        QCOMPARE(tail(command).mid(0, 3), proxy);
        QCOMPARE(tail(command).at(5), tlsText);
    }

    void mtuChoice()
    {
        const QList<MtuPreference *> choices = MtuPreference::ALLMTUPREFERENCES();
        for (MtuPreference *choice : choices) {
            Settings().setMtuPreference(choice);
            OpenVpnCommand command(ipv6Binding(), QFileInfo("/tmp/a.ovpn"), "/run/m");
            // The MTU is always the last argument: 0 for the default preference, otherwise that
            // preference's number.
            const QString expected = choice->isDefaulMtu() ? "0" : QString::number(choice->getMtu());
            QCOMPARE(tail(command).last(), expected);
        }
    }

    void relativeConfigurationAndExistingEngine()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/servers"));
        // The relative path servers/x.ovpn resolves inside the temporary directory, and the
        // directory argument comes out absolute.
        QDir::setCurrent(dir.path());
        OpenVpnCommand command(ipv6Binding(), QFileInfo("servers/x.ovpn"), "/run/m");
        const QStringList arguments = command.getArgumentsMacOSX();
        QCOMPARE(arguments.at(2), QDir(dir.path() + "/servers").absolutePath());
        QCOMPARE(arguments.at(3), QStringLiteral("x.ovpn"));
        // The program started is the helper under ../Helpers next to the application, not the
        // OpenVPN name in the first argument.
        QCOMPARE(command.getProgram(), QCoreApplication::applicationDirPath() + "/../Helpers/Stelvane");
    }

    void simulatorAskedForWithoutOneFailsToStart()
    {
        qputenv("WITH_OPENVPN_SIMULATOR", "true");
        // The environment asks for a simulator but no starter is installed, so start gives exactly
        // one FailedToStart error and the process never runs.
        OpenVpnCommand::setSimulatorStarter(nullptr);
        EngineProcess process;
        QSignalSpy errors(&process, &EngineProcess::errorOccurred);
        OpenVpnCommand(ipv6Binding(), QFileInfo("/tmp/a.ovpn"), "/run/m").start(process);
        // The variable is process-wide, so it is removed before any later case can see it.
        qunsetenv("WITH_OPENVPN_SIMULATOR");
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
        QCOMPARE(process.state(), QProcess::NotRunning);
    }

    void simulatorSelection_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("selected");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("mixed case") << QByteArray("TrUe") << true;
        QTest::newRow("one") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("unset") << QByteArray() << false;
    }
    // Only "true", in any letter case, selects the simulator. "1", "yes" and an unset variable do
    // not.
    void simulatorSelection()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, selected);
        if (value.isNull())
            qunsetenv("WITH_OPENVPN_SIMULATOR");
        else
            qputenv("WITH_OPENVPN_SIMULATOR", value);
        QCOMPARE(OpenVpnCommand::simulatorRequested(), selected);
        QString simulatorSocket;
        // The starter records the socket it was given and returns 4711, which engineProcess then
        // reports.
        OpenVpnCommand::setSimulatorStarter([&](EngineProcess &, const QString &socket, const QByteArray &) {
            simulatorSocket = socket;
            return qint64(4711);
        });
        EngineProcess process;
        OpenVpnCommand command(ipv6Binding(), QFileInfo("/tmp/a.ovpn"), "/run/m");
        command.start(process);
        QCOMPARE(simulatorSocket, selected ? QString("/run/m") : QString());
        // The simulator plays the engine on the socket; else the helper's process becomes it.
        QCOMPARE(command.engineProcess(process), selected ? 4711 : process.processId());
        // When the simulator is not selected, the helper itself was started; waiting up to five
        // seconds keeps it from running into the next row.
        if (!selected)
            QVERIFY(process.waitForFinished(5000) || process.state() == QProcess::NotRunning);
        // The starter is static and the variable process-wide, so both are reset for the next row.
        OpenVpnCommand::setSimulatorStarter(nullptr);
        qunsetenv("WITH_OPENVPN_SIMULATOR");
    }
};

QTEST_GUILESS_MAIN(TestOpenVpnCommand)
#include "tst_openvpncommand.moc"

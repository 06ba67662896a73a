#include "ConnectionLab.h"
#include "DeadNameServer.h"
#include "PacketCapture.h"

#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <optional>

namespace {
const QStringList IPV4_BLACK_HOLES {"blackhole 0.0.0.0/1", "blackhole 128.0.0.0/1"};

bool isWaiting(const QString &progress)
{
    return progress.endsWith(" 6") || progress.endsWith(" 7");
}
} // namespace

// The backend, built as the run mode builds it, connects through the set-uid
// helper and the real engines to the lab's servers; what it changes on the
// (client namespace's) system is read back from the system itself.
class TestConnectionLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;

    // The client namespace's IPv4 and IPv6 routes, one line each, sorted.
    static QStringList routeLines()
    {
        QStringList lines = ConnectionLab::routes().split('\n', Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.simplified();
        lines.sort();
        return lines;
    }

    // Ends the run with "quit": the driver must stop the connection and end with 0.
    bool quit()
    {
        const int exitCode = m_lab->quit();
        if (exitCode == 0 && !m_lab->eventsStartingWith("terminated").isEmpty())
            return true;
        qWarning().noquote() << "exit code" << exitCode << m_lab->diagnostics();
        return false;
    }

    void usePushedNameServer()
    {
        Settings settings(m_lab->settingsFile());
        settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
    }

    // Resolves `name` as any program would (the namespace's resolv.conf).
    static bool lookUp(const QString &name) { return ConnectionLab::run("getent", {"ahostsv4", name}) == 0; }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool ping(const QString &address)
    {
        QString output;
        if (ConnectionLab::run("ping", {"-c", "1", "-W", "5", address}, &output) == 0)
            return true;
        qWarning().noquote() << output;
        return false;
    }

    // Every user can read an engine's command line: the run's secret, which
    // its sealed configuration ends with as an "echo", is neither there nor
    // in its environment. The configuration is read as root through the
    // engine's own descriptor.
    static bool engineHoldsTheSecretOnlyInItsConfiguration()
    {
        const QList<qint64> engines = Lab::clientProcesses("openvpn");
        if (engines.size() != 1) {
            qWarning() << "OpenVPN engines running:" << engines;
            return false;
        }
        const QString process = QString("/proc/%1/").arg(engines.first());
        const QByteArray commandLine = readFile(process + "cmdline");
        const QList<QByteArray> arguments = commandLine.split('\0');
        const int config = arguments.indexOf("--config");
        const QString sealed = config >= 0 && config + 1 < arguments.size()
                                   ? QString(arguments.at(config + 1)).replace("/proc/self/", process)
                                   : QString();
        const QByteArray content = readFile(sealed);
        const QByteArray lastLine = content.left(content.size() - 1).split('\n').last();
        const QByteArray secret = lastLine.mid(int(qstrlen("echo ")));
        if (!content.endsWith('\n') || !lastLine.startsWith("echo ")
            || !QRegularExpression("^[0-9a-f]{32}$").match(QString(secret)).hasMatch()) {
            qWarning().noquote() << "the sealed configuration" << sealed << "does not end with the secret:" << content;
            return false;
        }
        for (const QString &shown : {QString("cmdline"), QString("environ")}) {
            if (readFile(process + shown).contains(secret)) {
                qWarning().noquote() << "the engine's" << shown << "holds the secret";
                return false;
            }
        }
        return true;
    }

    // The driver's arguments for a connection through `transport`.
    static QStringList throughTransport(const QString &transport)
    {
        return transport == "stunnel" ? QStringList {"--protocol", "tcp", "--stunnel"}
                                      : QStringList {"--via", "stealth"};
    }

    // Puts a program in place of the bundle's `transport` that ends at once,
    // without a word; the returned guard puts the real one back.
    auto breakTransport(const QString &transport)
    {
        const QString program = m_lab->bundleContents() + "/Helpers/" + transport;
        [&] {
            QVERIFY(QFile::rename(program, program + ".real"));
            QFile broken(program);
            QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("#!/bin/sh\nexit 1\n") > 0);
            broken.close();
            QVERIFY(broken.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        }();
        return qScopeGuard([program] {
            if (QFile::exists(program + ".real")) {
                QFile::remove(program);
                QFile::rename(program + ".real", program);
            }
        });
    }

private slots:
    void initTestCase() { ConnectionLab::setUpOrSkip(m_lab); }

    void cleanupTestCase() { m_lab.reset(); }

    void init() { m_lab->resetHome(); }
    // A test that failed half-way must not leave its connection to the next.
    void cleanup() { m_lab->quit(); }

    void connectsThroughEveryTransport_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<bool>("udpServer");
        // -1: no custom proxy chosen; 0: HTTP; 1: SOCKS5.
        QTest::addColumn<int>("customProxy");
        // The server sees the client itself only on a direct connection; a
        // relay on the server side connects from there.
        QTest::addColumn<bool>("relayed");
        QTest::newRow("udp") << QStringList {"--protocol", "udp"} << true << -1 << false;
        QTest::newRow("tcp") << QStringList {"--protocol", "tcp"} << false << -1 << false;
        QTest::newRow("stunnel") << QStringList {"--protocol", "tcp", "--stunnel"} << false << -1 << true;
        QTest::newRow("stealth proxy") << QStringList {"--via", "stealth"} << false << -1 << true;
        QTest::newRow("custom HTTP proxy") << QStringList {"--via", "custom"} << false << 0 << true;
        QTest::newRow("custom SOCKS5 proxy") << QStringList {"--via", "custom"} << false << 1 << true;
    }

    // CONNECTED through the transport, to the server the state names, and
    // traffic crosses the tunnel to the server's end of it.
    void connectsThroughEveryTransport()
    {
        QFETCH(QStringList, transport);
        QFETCH(bool, udpServer);
        QFETCH(int, customProxy);
        QFETCH(bool, relayed);
        if (customProxy >= 0)
            m_lab->chooseCustomProxy(customProxy == 1);
        QVERIFY(m_lab->connectDriver(transport));
        const QString tunnelServer = Lab::tunnelAddress(m_lab->server(udpServer));
        const QString tunnelNetwork = tunnelServer.left(tunnelServer.lastIndexOf('.') + 1);
        const QStringList connected = m_lab->eventsStartingWith("state CONNECTED ");
        QCOMPARE(connected.size(), 1);
        QVERIFY2(connected.first().section(' ', 2, 2).startsWith(tunnelNetwork), qPrintable(connected.first()));
        // The state names the server, whatever carries the connection there:
        // the status page shows it and pins it.
        QCOMPARE(connected.first().section(' ', 3, 3), ConnectionLab::vpnAddress());
        QVERIFY(engineHoldsTheSecretOnlyInItsConfiguration());
        QVERIFY(ping(tunnelServer));
        const QString peer = m_lab->lastPeerAddress(udpServer);
        QVERIFY(!peer.isEmpty());
        QCOMPARE(peer == Lab::clientAddress(), !relayed);
        QVERIFY(quit());
        // Neither the engine nor a transport program outlives the driver.
        for (const char *program : {"openvpn", "stunnel", "ss-local"})
            QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses(program), QList<qint64>(), 10000);
        LAB_VERIFY2(m_lab->eventsStartingWith("fatal").isEmpty() && m_lab->eventsStartingWith("error").isEmpty()
                        && m_lab->eventsStartingWith("malformed").isEmpty(),
                    m_lab->events().join('\n'));
    }

    void killedStealthTransport_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("startsAgain");
        for (const QString transport : {"ss-local", "stunnel"}) {
            QTest::newRow(qPrintable(transport + ", started again")) << transport << true;
            QTest::newRow(qPrintable(transport + ", cannot be started again")) << transport << false;
        }
    }

    // The stealth transport (ss-local, stunnel) dies while connected: the
    // engine's next attempt starts it again and the connection comes back;
    // where it cannot be started again, the connection ends at once with
    // one notice that names it. Never an engine reconnecting for ever to a
    // transport that is gone.
    void killedStealthTransport()
    {
        QFETCH(QString, transport);
        QFETCH(bool, startsAgain);
        QVERIFY(m_lab->connectDriver(throughTransport(transport)));
        const QList<qint64> running = Lab::clientProcesses(transport);
        QCOMPARE(running.size(), 1);
        std::optional<decltype(breakTransport(transport))> broken;
        if (!startsAgain)
            broken.emplace(breakTransport(transport));
        const int before = m_lab->events().size();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(::kill(pid_t(running.first()), SIGKILL) == 0);
        if (startsAgain) {
            LAB_VERIFY2(m_lab->waitFor("state CONNECTED", 30000, before) >= 0, m_lab->diagnostics());
            qInfo().noquote() << "CONNECTED again" << clock.elapsed() << "ms after" << transport << "was killed";
            const QList<qint64> now = Lab::clientProcesses(transport);
            LAB_VERIFY2(now.size() == 1 && now != running, m_lab->diagnostics());
            QVERIFY(ping(Lab::tunnelAddress(m_lab->server(false))));
            QVERIFY(quit());
        } else {
            LAB_VERIFY2(m_lab->waitFor("terminated", 30000, before) >= 0, m_lab->diagnostics());
            qInfo().noquote() << "ended" << clock.elapsed() << "ms after" << transport << "was killed; routes left:\n"
                              << ConnectionLab::routes();
            // The notice follows the engine's end, once the system is restored.
            LAB_VERIFY2(m_lab->waitFor("fatal", 10000, before) >= 0, m_lab->diagnostics());
            const QStringList notices = m_lab->eventsStartingWith("fatal");
            LAB_VERIFY2(
                notices.size() == 1
                    && notices.first().startsWith("fatal Disconnected: " + transport
                                                  + " on this computer stopped and could not be started again. | "),
                notices.join('\n'));
            QVERIFY(m_lab->events().mid(before).filter("state RECONNECTING").size() <= 1);
            QCOMPARE(Lab::clientProcesses(transport), QList<qint64>());
            QCOMPARE(m_lab->quit(), 0);
        }
        LAB_VERIFY2(m_lab->eventsStartingWith("error").isEmpty(), m_lab->events().join('\n'));
    }

    void aStealthTransportThatCannotStartIsNamed_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("notice");
        QTest::newRow("stunnel") << "stunnel"
                                 << "fatal Could not connect: stunnel on this computer could not be started. | ";
        QTest::newRow("ss-local") << "ss-local"
                                  << "fatal Error while starting Stealth Proxy | ss-local could not be started\\n\\n";
    }
    // The stealth transport ends at once at its first start: the connection
    // ends with one notice, which names it, and nothing of it is left.
    void aStealthTransportThatCannotStartIsNamed()
    {
        QFETCH(QString, transport);
        QFETCH(QString, notice);
        const auto broken = breakTransport(transport);
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments(throughTransport(transport))));
        LAB_VERIFY2(m_lab->waitFor("terminated", 60000) >= 0, m_lab->diagnostics());
        LAB_VERIFY2(m_lab->waitFor("fatal", 10000) >= 0, m_lab->diagnostics());
        const QStringList notices = m_lab->eventsStartingWith("fatal");
        LAB_VERIFY2(notices.size() == 1 && notices.first().startsWith(notice), notices.join('\n'));
        LAB_VERIFY2(m_lab->eventsStartingWith("error").isEmpty(), m_lab->events().join('\n'));
        QVERIFY(m_lab->eventsStartingWith("connected").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses("openvpn"), QList<qint64>(), 10000);
        QCOMPARE(m_lab->quit(), 0);
    }

    void connectsWithALongHome_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<bool>("openConnect");
        QTest::newRow("OpenVPN") << QStringList {"--protocol", "udp"} << false;
        QTest::newRow("OpenConnect") << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << true;
    }
    // Without a runtime folder the channels lie in the cache folder in the
    // home: with a home of 100 bytes their paths are longer than a local
    // socket's address may be, and the engine reaches them all the same.
    void connectsWithALongHome()
    {
        QFETCH(QStringList, transport);
        QFETCH(bool, openConnect);
        m_lab->setHomeLength(100);
        const auto usualHome = qScopeGuard([this] {
            m_lab->quit();
            m_lab->resetHome();
            m_lab->setHomeLength(0);
        });
        QVERIFY(m_lab->connectDriver(transport));
        const QString folder = m_lab->home() + "/.cache/OrvalVPN-run";
        const QStringList channels = QDir(folder).entryList(QDir::System);
        QCOMPARE(channels.size(), 3);
        for (const QString &channel : channels)
            QVERIFY2(QFile::encodeName(folder + '/' + channel).size() > 107, qPrintable(channel));
        // The server's end of the tunnel.
        QVERIFY(ping(openConnect ? QStringLiteral("198.18.0.1") : Lab::tunnelAddress(m_lab->server(true))));
        QVERIFY(quit());
    }

    // Without a password the engine's request reaches the frontend; a wrong
    // answer is counted and asked again, the right one connects.
    // The OpenConnect tunnel to the lab's ocserv, through the same backend.
    void connectsThroughOpenConnect()
    {
        QVERIFY(m_lab->connectDriver({"--tunnel", "openconnect", "--protocol", "tcp"}));
        const QStringList connected = m_lab->eventsStartingWith("state CONNECTED ");
        QCOMPARE(connected.size(), 1);
        QVERIFY2(connected.first().section(' ', 2, 2).startsWith("198.18.0."), qPrintable(connected.first()));
        QVERIFY(ping("198.18.0.1"));
        QVERIFY(quit());
        LAB_VERIFY2(m_lab->eventsStartingWith("fatal").isEmpty() && m_lab->eventsStartingWith("error").isEmpty(),
                    m_lab->events().join('\n'));
    }

    void connectsToAnIpv6ServerBeyondTheLink_data()
    {
        QTest::addColumn<QStringList>("transport");
        // The OpenVPN server that listens on IPv6 instead ("udp", "tcp"); none for ocserv, which listens on both.
        QTest::addColumn<QString>("openVpnServer");
        QTest::addColumn<bool>("throughLinkLocalRouter");
        QTest::newRow("OpenVPN UDP, through the link's router") << QStringList {"--protocol", "udp"} << "udp" << true;
        QTest::newRow("OpenVPN TCP, through a global router") << QStringList {"--protocol", "tcp"} << "tcp" << false;
        QTest::newRow("OpenConnect, through the link's router")
            << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << QString() << true;
    }
    // The site's server answers over IPv6 only, beyond the client's network.
    // The IPv6 leak protection makes the rest of IPv6 unreachable, but not
    // the server: it is reached through the router as before, the tunnel
    // carries traffic, and the end of the connection takes its route away.
    void connectsToAnIpv6ServerBeyondTheLink()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, openVpnServer);
        QFETCH(bool, throughLinkLocalRouter);
        // Data rows are listed before the lab exists: its servers are asked here.
        const QString tunnelServer = openVpnServer.isEmpty()
                                         ? QStringLiteral("198.18.0.1")
                                         : Lab::tunnelAddress(m_lab->server(openVpnServer == QLatin1String("udp")));
        const auto removeIpv6 = qScopeGuard([] { ConnectionLab::removeIpv6(); });
        QVERIFY(ConnectionLab::addIpv6(throughLinkLocalRouter));
        const QString server = ConnectionLab::ipv6VpnAddress();
        if (!openVpnServer.isEmpty()) {
            const bool udp = openVpnServer == "udp";
            QVERIFY(m_lab->restartServer(udp, {"--local", server, "--proto", udp ? "udp6" : "tcp6-server"}));
        }
        const auto usualServers = qScopeGuard([this, openVpnServer] {
            if (!openVpnServer.isEmpty())
                m_lab->restartServer(openVpnServer == "udp");
        });
        {
            Settings settings(m_lab->settingsFile());
            settings.setPreventIPv6Leak(true);
            settings.setPinnedIP(ConnectionLab::SITE, QHostAddress(server));
            settings.setHasPinnedIP(ConnectionLab::SITE, true);
        }
        const QString routesBefore = ConnectionLab::routes();

        QVERIFY(m_lab->connectDriver(transport));
        const QStringList connected = m_lab->eventsStartingWith("state CONNECTED ");
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().section(' ', 3, 3), server);
        const QString protection = ConnectionLab::blackHoleRoutes().join('\n');
        QVERIFY2(protection.contains("unreachable ::/1 ") && protection.contains("unreachable 8000::/1 "),
                 qPrintable(protection));
        const QString router = throughLinkLocalRouter ? "fe80::1" : "2001:db8:5::1";
        QVERIFY2(ConnectionLab::routes().contains(server + " via " + router + " dev eth0"),
                 qPrintable(ConnectionLab::routes()));
        QVERIFY(ping(tunnelServer));

        QVERIFY(quit());
        QTRY_COMPARE_WITH_TIMEOUT(ConnectionLab::routes(), routesBefore, 10000);
        LAB_VERIFY2(m_lab->eventsStartingWith("fatal").isEmpty() && m_lab->eventsStartingWith("error").isEmpty(),
                    m_lab->events().join('\n'));
    }

    void asksForThePasswordUntilItIsRight()
    {
        QVERIFY(m_lab->startDriver({"--site", ConnectionLab::SITE, "--protocol", "udp"}));
        int request = m_lab->waitFor("password ");
        LAB_VERIFY2(request >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->events().at(request), QString("password 0"));
        m_lab->send("login " + ConnectionLab::USER + " wrong " + ConnectionLab::PASSWORD);
        request = m_lab->waitFor("password ", 60000, request + 1);
        LAB_VERIFY2(request >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->events().at(request), QString("password 1"));
        QVERIFY(m_lab->eventsStartingWith("connected").isEmpty());
        // The password holds a blank: everything after the user name counts.
        m_lab->send("login " + ConnectionLab::USER + " " + ConnectionLab::PASSWORD);
        LAB_VERIFY2(m_lab->waitFor("connected", 60000, request + 1) >= 0, m_lab->diagnostics());
        QVERIFY(quit());
    }

    // A start that does not reach CONNECTED in time is given up, and the
    // driver stays for the next command.
    void givesUpAfterTheConnectTimeout()
    {
        {
            // A proxy nobody answers at: the engine keeps trying. (One that
            // refuses at once would repeat that failure, and the client gives
            // up after three before this bound.)
            Settings settings(m_lab->settingsFile());
            settings.setProxyProtocol(Settings::HTTP);
            settings.setProxyAddress("198.51.100.99");
            settings.setProxyPort("9");
        }
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments({"--via", "custom", "--connect-timeout", "5"})));
        const int timeout = m_lab->waitFor("error Connect timeout", 30000);
        LAB_VERIFY2(timeout >= 0, m_lab->diagnostics());
        LAB_VERIFY2(m_lab->waitFor("terminated", 30000, timeout) >= 0, m_lab->diagnostics());
        QVERIFY(m_lab->eventsStartingWith("connected").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses("openvpn"), QList<qint64>(), 10000);
        QCOMPARE(m_lab->quit(), 0);
    }

    // A second run finds the catalogue installed and current: it goes on as
    // soon as the update check has found nothing newer, not after the bound.
    void secondRunUsesTheInstalledCatalogue()
    {
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        QVERIFY(quit());
        QElapsedTimer second;
        second.start();
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments({"--protocol", "udp"})));
        LAB_VERIFY2(m_lab->waitFor("config-ready", 60000) >= 0, m_lab->diagnostics());
        QVERIFY2(second.elapsed() < 20000, qPrintable(QString::number(second.elapsed())));
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        QVERIFY(quit());
    }

    // "quit" while the start-up waits (here for a default route) aborts the
    // start: no engine is started and the driver ends at once.
    void quitDuringTheStartupAbortsIt()
    {
        struct DefaultRoute
        {
            DefaultRoute() { ConnectionLab::run("ip", {"route", "del", "default"}); }
            ~DefaultRoute() { ConnectionLab::run("ip", {"route", "replace", "default", "via", Lab::serverAddress()}); }
        } withoutDefaultRoute;
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments({"--protocol", "udp"})));
        LAB_VERIFY2(m_lab->waitFor("progress CHECKING_DEFAULT_ROUTE 6") >= 0, m_lab->diagnostics());
        QElapsedTimer quitting;
        quitting.start();
        QCOMPARE(m_lab->quit(), 0);
        QVERIFY2(quitting.elapsed() < 10000, qPrintable(QString::number(quitting.elapsed())));
        LAB_VERIFY2(m_lab->events().contains("result 0 Aborted by the user."), m_lab->events().join('\n'));
        QVERIFY(m_lab->eventsStartingWith("progress OPENVPN_STARTING").isEmpty());
        QCOMPARE(Lab::clientProcesses("openvpn"), QList<qint64>());
        QCOMPARE(ConnectionLab::blackHoleRoutes(), QStringList());
    }

    // A name server that never answers holds the host-name look-up, and with
    // it one of Qt's look-up threads, for a quarter of an hour: "quit" ends the
    // start and the driver without waiting for that thread.
    void quitLeavesAHangingLookupBehind()
    {
        const DeadNameServer deadNameServer(DeadNameServer::Hang::Longest);
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments({"--protocol", "udp"})));
        LAB_VERIFY2(m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 7") >= 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
        LAB_VERIFY2(m_lab->events().contains("result 0 Aborted by the user."), m_lab->events().join('\n'));
        QCOMPARE(Lab::clientProcesses("openvpn"), QList<qint64>());
    }

    // "skip" while the host names are being looked up: the start goes on
    // with the addresses the catalogue knows and connects.
    void skipLeavesTheHostNameLookupToTheCatalogue()
    {
        // A name server that never answers holds the look-up.
        const DeadNameServer deadNameServer;
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments({"--protocol", "udp"})));
        const int waiting = m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 7");
        LAB_VERIFY2(waiting >= 0, m_lab->diagnostics());
        m_lab->send("skip");
        LAB_VERIFY2(m_lab->waitFor("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 3", 20000, waiting) >= 0,
                    m_lab->diagnostics());
        LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
        QVERIFY(m_lab->eventsStartingWith("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 1").isEmpty());
        QVERIFY(quit());
    }

    void driverEndsWithItsExitCode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastEvent");
        QTest::newRow("unknown site") << QStringList {"--site", "XXX-Nowhere"} << 4 << "error Site not found";
        QTest::newRow("bad transport") << QStringList {"--site", ConnectionLab::SITE, "--via", "carrier-pigeon"} << 2
                                       << QString();
        QTest::newRow("contradicting protocol")
            << QStringList {"--site", ConnectionLab::SITE, "--protocol", "udp", "--via", "stealth"} << 2 << QString();
        QTest::newRow("no site") << QStringList {"--protocol", "udp"} << 2 << QString();
    }

    // Nothing is started when the site or the arguments are wrong.
    void driverEndsWithItsExitCode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, lastEvent);
        QVERIFY(m_lab->startDriver(arguments));
        QCOMPARE(m_lab->waitForExit(), exitCode);
        const QStringList events = m_lab->events();
        LAB_VERIFY2(events.filter(QRegularExpression("^(start|progress) ")).isEmpty(), events.join('\n'));
        if (!lastEvent.isEmpty()) {
            QVERIFY(!events.isEmpty());
            LAB_VERIFY2(events.last().startsWith(lastEvent), events.join('\n'));
        }
    }

    // Every stage of the start-up reports its start and its end, in the
    // pipeline's order, before the result; the connection's own routes go at
    // its end. Waiting repeats (states 6 and 7) only come inside their stage.
    void reportsTheStartupStagesInOrder()
    {
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        QVERIFY(quit());
        QStringList stages;
        QString running;
        for (const QString &event : m_lab->events()) {
            if (!event.startsWith("progress ") && !event.startsWith("result ") && event != "terminated")
                continue;
            if (isWaiting(event)) {
                QCOMPARE(event.section(' ', 1, 1), running);
                continue;
            }
            running = event.section(' ', 1, 1);
            stages << event;
        }
        const QStringList expected {"progress INIT_CONNECTION 0",
                                    "progress PRELIMINARY_CHECKS 4",
                                    "progress PRELIMINARY_CHECKS 1",
                                    "progress ENABLE_SEAMLESS_RECONNECT 4",
                                    "progress ENABLE_SEAMLESS_RECONNECT 1",
                                    "progress ENABLE_IPV6_PROTECTION 4",
                                    "progress ENABLE_IPV6_PROTECTION 1",
                                    "progress CHECKING_DEFAULT_ROUTE 4",
                                    "progress CHECKING_DEFAULT_ROUTE 1",
                                    "progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 5",
                                    "progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 1",
                                    "progress PREPARE_OPENVPN_ENVIRONMENT 4",
                                    "progress PREPARE_OPENVPN_ENVIRONMENT 1",
                                    "progress OPENVPN_STARTING 4",
                                    "progress OPENVPN_STARTING 1",
                                    "result 2 VPN started",
                                    "terminated",
                                    "progress DISABLE_SEAMLESS_RECONNECT 4",
                                    "progress DISABLE_SEAMLESS_RECONNECT 1",
                                    "progress DISABLE_IPV6_PROTECTION 4",
                                    "progress DISABLE_IPV6_PROTECTION 1"};
        QCOMPARE(stages, expected);
    }

    void theConnectedSystem_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("nameServers");
        const QStringList protection {"198.51.100.3 via 198.51.100.1 dev eth0", "blackhole 0.0.0.0/1",
                                      "blackhole 128.0.0.0/1", "unreachable 8000::/1 dev lo metric 1024 pref medium",
                                      "unreachable ::/1 dev lo metric 1024 pref medium"};
        QStringList openVpn = protection;
        QStringList openConnect = protection;
        for (const char *split : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"}) {
            openVpn << QString(split) + " via 10.8.0.1 dev tun0";
            openConnect << QString(split) + " dev tun0 scope link";
        }
        openVpn.sort();
        openConnect.sort();
        QTest::newRow("OpenVPN UDP") << QStringList {"--protocol", "udp"} << openVpn << "10.8.0.1";
        QTest::newRow("OpenConnect") << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << openConnect
                                     << "198.51.100.1";
    }

    // While connected the system holds exactly the connection's routes (the
    // split routes through the tunnel, the host route to the server outside
    // it, the black holes and unreachable routes) and name servers, once the
    // runs that set them went together where they do not depend on each
    // other; quitting takes them all away again.
    void theConnectedSystem()
    {
        QFETCH(QStringList, transport);
        QFETCH(QStringList, added);
        QFETCH(QString, nameServers);
        const QStringList before = routeLines();
        const QByteArray resolver = readFile("/etc/resolv.conf");
        QVERIFY(m_lab->connectDriver(transport));
        const auto connectionsOwn = [&before] {
            QStringList own;
            for (const QString &line : routeLines()) {
                // The kernel's own routes of the tunnel's addresses are none of the client's doing.
                if (!before.contains(line) && !line.contains("proto kernel"))
                    own << line;
            }
            return own;
        };
        LAB_TRY_VERIFY2_WITH_TIMEOUT(connectionsOwn() == added, connectionsOwn().join('\n'), 10000);
        QCOMPARE(ConnectionLab::nameServers().join(' '), nameServers);
        QVERIFY(quit());
        QTRY_COMPARE_WITH_TIMEOUT(routeLines(), before, 10000);
        QCOMPARE(readFile("/etc/resolv.conf"), resolver);
    }

    // With the after-connect choice "pushed", the server's name server is the
    // system's only one while connected (it replaces the service's own);
    // quitting restores exactly what was there before.
    void usesThePushedNameServerWhileConnected()
    {
        const QByteArray original = readFile("/etc/resolv.conf");
        QCOMPARE(ConnectionLab::nameServers(), QStringList {Lab::serverAddress()});
        usePushedNameServer();
        QVERIFY(m_lab->connectDriver({"--protocol", "tcp"}));
        QCOMPARE(ConnectionLab::nameServers(), QStringList {ConnectionLab::pushedNameServer(false)});
        QVERIFY(quit());
        QCOMPARE(readFile("/etc/resolv.conf"), original);
    }

    // While connected no look-up leaves outside the tunnel: a capture on the
    // outer interface, which first shows that it sees an unprotected look-up,
    // sees none of them, while the tunnel's resolver answers every one.
    void noLookUpLeavesOutsideTheTunnel()
    {
        const QString dns = QStringLiteral("udp port 53 or tcp port 53");
        const QString name = QStringLiteral("vpn.lab.orvalvpn.example");
        PacketCapture unprotected;
        QVERIFY(unprotected.start("eth0", dns));
        QVERIFY(lookUp(name));
        QVERIFY2(unprotected.stop() > 0, "the capture does not see look-ups on the outer interface");

        usePushedNameServer();
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        PacketCapture whileConnected;
        QVERIFY(whileConnected.start("eth0", dns));
        for (int i = 0; i < 3; ++i)
            QVERIFY(lookUp(name));
        QVERIFY(!lookUp("absent.lab.orvalvpn.example"));
        const int leaked = whileConnected.stop();
        QVERIFY2(leaked == 0, qPrintable(whileConnected.packets()));
        QVERIFY(quit());
    }

    // A server that pushes compression, as some providers' do, is accepted
    // (the engine takes compressed packets and sends none): CONNECTED, and
    // the tunnel carries traffic.
    void connectsToAServerThatPushesCompression()
    {
        struct CompressingServer
        {
            ConnectionLab &lab;
            ~CompressingServer() { lab.restartServer(true); }
        } compressing {*m_lab};
        QVERIFY(m_lab->restartServer(
            true, {"--allow-compression", "yes", "--compress", "lz4-v2", "--push", "compress lz4-v2"}));
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        QVERIFY(ping(Lab::tunnelAddress(m_lab->server(true))));
        QVERIFY(quit());
    }

    // SIGTERM while connected: the product's own handler ends the engine and
    // turns the process into its clean-up run, which puts name servers and
    // routes back as they were and leaves no engine behind.
    void terminationSignalRestoresTheSystem()
    {
        const QStringList originalNameServers = ConnectionLab::nameServers();
        QVERIFY(ConnectionLab::blackHoleRoutes().isEmpty());
        usePushedNameServer();
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        QVERIFY(ConnectionLab::nameServers() != originalNameServers);
        QVERIFY(!ConnectionLab::blackHoleRoutes().isEmpty());
        QVERIFY(!Lab::clientProcesses("openvpn").isEmpty());

        m_lab->signalDriver(SIGTERM);
        QCOMPARE(m_lab->waitForExit(30000), 0);
        QCOMPARE(ConnectionLab::nameServers(), originalNameServers);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(Lab::clientProcesses("openvpn"), QList<qint64>(), 10000);
    }

    void blackHolesFollowTheKillSwitch_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch on") << true;
        QTest::newRow("kill switch off") << false;
    }

    // While connected the black holes keep traffic from leaving outside the
    // tunnel; once the connection ends they stay only with the kill switch on;
    // quitting removes them.
    void blackHolesFollowTheKillSwitch()
    {
        QFETCH(bool, killSwitch);
        QVERIFY(ConnectionLab::blackHoleRoutes().isEmpty());
        {
            Settings settings(m_lab->settingsFile());
            settings.setBlockInternetWhenNotConnected(killSwitch);
        }
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        const QStringList whileConnected = ConnectionLab::blackHoleRoutes();
        for (const QString &route : IPV4_BLACK_HOLES)
            LAB_VERIFY2(whileConnected.contains(route), whileConnected.join('\n'));

        m_lab->send("stop");
        LAB_VERIFY2(m_lab->waitFor("terminated", 30000) >= 0, m_lab->events().join('\n'));
        if (killSwitch) {
            // Give a wrong removal the time it would take.
            QTest::qWait(3000);
            const QStringList afterStop = ConnectionLab::blackHoleRoutes();
            for (const QString &route : IPV4_BLACK_HOLES)
                LAB_VERIFY2(afterStop.contains(route), afterStop.join('\n'));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ConnectionLab::blackHoleRoutes(), QStringList(), 20000);
        }

        QCOMPARE(m_lab->quit(), 0);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestConnectionLab)
#include "tst_connection_lab.moc"

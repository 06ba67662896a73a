#include "ConnectionLab.h"
#include "PacketCapture.h"
#include "TunnelProbe.h"

#include "core/ConnectionFailure.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>

namespace {

// The client's two networks on its link behind the lab's router
// (tests/harness/lab --router): its address, gateway and name server on each.
struct OuterNetwork
{
    QString address;
    QString gateway;
    QString nameServer;
};
const OuterNetwork FIRST {"192.0.2.2", "192.0.2.1", "198.51.100.1"};
const OuterNetwork SECOND {"203.0.113.2", "203.0.113.1", "203.0.113.1"};
// A next hop on the client's link that nothing answers for.
const QString DEAD_NEXT_HOP = QStringLiteral("192.0.2.66");
// The bridge a container tool makes, its subnet holding the VPN server.
const QString BRIDGE = QStringLiteral("orvbr0");

// The engines the rows run, each with the driver's arguments and the
// address of the server's end of its tunnel.
struct Tunnel
{
    const char *name;
    QStringList transport;
    QString tunnelServer;
};
const Tunnel OPENVPN_UDP {"OpenVPN UDP", {"--protocol", "udp"}, "10.8.0.1"};
const Tunnel OPENVPN_TCP {"OpenVPN TCP", {"--protocol", "tcp"}, "10.8.1.1"};
const Tunnel OPENCONNECT {"OpenConnect", {"--tunnel", "openconnect", "--protocol", "tcp"}, "198.18.0.1"};
const Tunnel TUNNELS[] = {OPENVPN_UDP, OPENVPN_TCP, OPENCONNECT};

// Changes that leave the way to the server as it was.
enum class Stay {
    // A DHCP client renewing the same address and gateway: the address goes
    // and comes back, and the kernel drops the routes over it, the server's
    // host route among them.
    Renewal,
    // A second address added to the outer interface, then removed.
    SecondAddress,
    // Someone deletes the server's host route (ip route del).
    PinDeleted,
    // Someone puts the server's host route through a next hop that does not
    // answer, on the same link.
    PinThroughADeadNextHop,
    // A container tool's empty bridge whose subnet holds the server.
    CoveringBridge,
    // The client and its engine stand still for a while, the network as it
    // was and the server keeping the session.
    Sleep,
    // The client is told to go on (SIGCONT) without having been stopped.
    ContinueWithoutAStop,
};

enum class Change {
    // The link goes down and comes back, DHCP giving the same address and gateway.
    LinkDrop,
    // The same, the link away for a moment only (SHORT_OUTAGE_MS).
    ShortLinkDrop,
    // The link goes down and comes back on another network: address, gateway, name server.
    Move,
    // The client and its engine stand still (SIGSTOP) while the link goes
    // down and comes back; they go on only once the network is back.
    Sleep,
    // The client and its engine stand still while the server restarts and
    // forgets their session; the network stays as it was.
    SleepServerForgets,
};

// Where the engine is in its first connect when the client moves to
// another network.
enum class Moment {
    // OpenVPN: its remote question answered, its first packets lost on the way.
    RemoteAnswered,
    // The server holds its answers back: the engine waits in its TLS handshake.
    HungHandshake,
    // OpenConnect: its tunnel set up, its CONNECTED still to come (10 s after).
    TunnelUp,
};

// From OpenConnect's tunnel set up until the client shows it CONNECTED, the
// product's own delay (the lab shortens it for the other rows).
constexpr int CONNECTED_DELAY_MS = 10000;

// How long the outer network stays away.
constexpr int OUTAGE_MS = 3000;
// A short gap, well within the pacing's floor after the restart at its start.
constexpr int SHORT_OUTAGE_MS = 1000;
// A sleep: long enough for the client's clock to show a gap.
constexpr int SLEEP_MS = 5000;
// The longest a doubt after a wake lasts (OpenVPN's: an answer's time and
// two of its counts a second).
constexpr int DOUBT_WINDOW_MS = 3000;
// From the change showing to the client until its state leaves CONNECTED.
constexpr int REACTION_MS = 5000;
// From the network's return until traffic crosses the tunnel again: well
// below the engines' own ways of noticing a dead session (OpenVPN's
// ping-restart of 60 s, which the lab's servers push as a service's do;
// ocserv's dead-peer time of 60 s).
constexpr int TRAFFIC_BOUND_MS = 20000;
// Every packet the client sends on the outer link but the tunnel's own to its
// server (its engine's, and the system's errors about them) and the link's
// own chatter as it comes up (address resolution, IGMP, IPv6 on the link alone).
const QString OUTSIDE_THE_TUNNEL =
    QStringLiteral("not arp and not igmp and not (ip6 and (dst net ff02::/16 or (src net fe80::/10 and dst net "
                   "fe80::/10))) and not (host %1 and (udp port %2 or tcp port %3 or tcp port %4 or icmp))");
// What the networksetup stand-in writes before the network's own name
// servers, kept in resolv.conf while the client has set its own.
const QString SAVED_NAME_SERVERS = QStringLiteral("# networksetup saved original:");
// An address beyond the tunnel: the probe's packets reach it through the tunnel only.
const QString PROBED = QStringLiteral("198.51.100.1");

int trafficBound()
{
    // The bench raises it to measure a build without the watcher.
    const int bound = qEnvironmentVariableIntValue("ORVAL_FOLLOW_BOUND_MS");
    return bound > 0 ? bound : TRAFFIC_BOUND_MS;
}

// What a DHCP client does when the link comes back on `network`: the
// address, the default route and the name server the network gives. The
// name servers the client set itself stay in force over the network's own,
// as on macOS (the networksetup stand-in keeps the network's inside the file).
bool joinNetwork(const OuterNetwork &network)
{
    if (!ConnectionLab::ip("link set eth0 up"))
        return false;
    QString addresses;
    ConnectionLab::run("ip", {"-4", "-o", "addr", "show", "dev", "eth0"}, &addresses);
    if (!addresses.contains(network.address + "/24")
        && !(ConnectionLab::ip("addr flush dev eth0")
             && ConnectionLab::ip(QString("addr add %1/24 dev eth0").arg(network.address))))
        return false;
    if (!ConnectionLab::ip(QString("route replace default via %1 dev eth0").arg(network.gateway)))
        return false;
    QFile resolvConf("/etc/resolv.conf");
    if (!resolvConf.open(QIODevice::ReadWrite))
        return false;
    QStringList lines = QString::fromUtf8(resolvConf.readAll()).split('\n');
    // The network's own lines: while the client has set name servers, the
    // stand-in keeps them as comments ("#|nameserver ..."), and the client's
    // own may name the same server.
    const QString own = lines.contains(SAVED_NAME_SERVERS) ? "#|nameserver " : "nameserver ";
    for (QString &line : lines) {
        for (const OuterNetwork &other : {FIRST, SECOND}) {
            if (line == own + other.nameServer)
                line = own + network.nameServer;
        }
    }
    const QString text = lines.join('\n');
    // In place: the file is a bind mount of the namespace's own.
    return resolvConf.resize(0) && resolvConf.seek(0) && resolvConf.write(text.toUtf8()) == text.toUtf8().size();
}

// The client namespace's IPv4 routes, one line each, sorted.
QStringList ipv4Routes()
{
    QString output;
    ConnectionLab::run("ip", {"-4", "route", "show"}, &output);
    QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.simplified();
    lines.sort();
    return lines;
}

// Where the client's packets for its tunnel go on the outer network: the VPN
// server, or the stealth transport's server, or the custom proxy; its TCP
// port when it is not one of the servers' own (OUTSIDE_THE_TUNNEL).
struct FirstPeer
{
    QString address;
    int tcpPort;
};

// The custom proxy chosen: none, the lab's HTTP one, its SOCKS5 one.
enum class CustomProxy { None = -1, Http = 0, Socks5 = 1 };

FirstPeer firstPeerOf(const QStringList &transport, CustomProxy proxy)
{
    if (proxy != CustomProxy::None)
        return {ConnectionLab::proxyAddress(),
                proxy == CustomProxy::Socks5 ? ConnectionLab::SOCKS_PROXY_PORT : ConnectionLab::HTTP_PROXY_PORT};
    if (transport.contains("--stunnel"))
        return {ConnectionLab::vpnAddress(), ConnectionLab::STUNNEL_PORT};
    if (transport.contains("stealth"))
        return {ConnectionLab::vpnAddress(), ConnectionLab::STEALTH_PORT};
    return {ConnectionLab::vpnAddress(), 0};
}

// Captures what the client sends on its outer link outside the tunnel to
// `peer`; with `nameServer`, but for its look-ups there (a first peer given
// by name is looked up again through the network moved to).
bool startOutsideTheTunnel(PacketCapture &capture, const FirstPeer &peer, const QString &nameServer = QString())
{
    QString filter = OUTSIDE_THE_TUNNEL.arg(ConnectionLab::vpnAddress())
                         .arg(ConnectionLab::UDP_PORT)
                         .arg(ConnectionLab::TCP_PORT)
                         .arg(ConnectionLab::OPENCONNECT_PORT);
    if (peer.tcpPort != 0)
        filter += QString(" and not (host %1 and tcp port %2)").arg(peer.address).arg(peer.tcpPort);
    if (!nameServer.isEmpty())
        filter += QString(" and not (host %1 and port 53)").arg(nameServer);
    return capture.start("eth0", filter, PacketCapture::Direction::Out);
}

// The routes of `network` alone, as the kernel and DHCP make them.
QStringList routesOf(const OuterNetwork &network)
{
    QString subnet = network.address;
    subnet.replace(QRegularExpression("\\.\\d+$"), ".0");
    return QStringList {QString("%1/24 dev eth0 proto kernel scope link src %2").arg(subnet, network.address),
                        QString("default via %1 dev eth0").arg(network.gateway)};
}

// The routes that keep traffic from leaving beside the tunnel while
// connected: the four split routes into it and the two black holes under them.
QStringList protection()
{
    static const QRegularExpression protective(
        "^(0\\.0\\.0\\.0/2|64\\.0\\.0\\.0/2|128\\.0\\.0\\.0/2|192\\.0\\.0\\.0/2|blackhole 0\\.0\\.0\\.0/1|blackhole "
        "128\\.0\\.0\\.0/1)( |$)");
    return ipv4Routes().filter(protective);
}

QString routeTo(const QString &address)
{
    QString output;
    ConnectionLab::run("ip", {"-4", "route", "show", address}, &output);
    return output.simplified();
}

// The device the kernel sends packets to `address` through.
QString deviceTowards(const QString &address)
{
    QString route;
    ConnectionLab::run("ip", {"-4", "-o", "route", "get", address}, &route);
    return QRegularExpression(" dev (\\S+)").match(route).captured(1);
}

// Through the tunnel alone: the tunnel's own addresses are reachable beyond
// the router as well, on a way outside the tunnel.
bool pingsOnce(const QString &address)
{
    QString route;
    ConnectionLab::run("ip", {"-4", "route", "get", address}, &route);
    return !route.contains(" dev eth0 ") && ConnectionLab::run("ping", {"-c", "1", "-W", "1", address}) == 0;
}

// Pings `address` until it answers; the milliseconds that took, or -1 after `boundMs`.
qint64 msUntilAnswered(const QString &address, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < boundMs) {
        if (pingsOnce(address))
            return timer.elapsed();
        // Without a way through the tunnel the ping is not even tried: poll.
        QThread::msleep(50);
    }
    return -1;
}

// Whether the process `pid` ignores SIGPIPE.
bool ignoresSigPipe(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpressionMatch ignored =
        QRegularExpression("^SigIgn:\\s*([0-9a-f]+)$", QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(status.readAll()));
    return ignored.hasMatch() && (ignored.captured(1).toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1))) != 0;
}

// Whether the client has a connection to the server's TCP `port` on which
// it sent something: an engine that waits for the server's first answer.
bool sentToTheServer(int port)
{
    QString connections;
    ConnectionLab::run(
        "ss", {"-tniH", "state", "established", "dst", QString("%1:%2").arg(ConnectionLab::vpnAddress()).arg(port)},
        &connections);
    return QRegularExpression(" bytes_sent:[1-9]").match(connections).hasMatch();
}

// Runs the lines in one run of ip, as a program that changes the network
// does: one burst, whatever the machine's load.
bool ipBatch(const QStringList &lines)
{
    QTemporaryFile batch;
    if (!batch.open())
        return false;
    batch.write(lines.join('\n').toUtf8() + '\n');
    batch.close();
    return ConnectionLab::ip("-batch " + batch.fileName());
}

// `count` routes through `gateway` to the halves and quarters of the address
// space that hold `host`, each with another metric, added and removed again:
// what another VPN or a routing daemon may do. Each may lead to the server,
// so the system's filter lets its notices through, but the client takes none
// for a way (they are the shapes of its own split routes): only their number
// tells it to look.
QStringList routesComingAndGoing(const QString &host, const QString &gateway, int count)
{
    const quint32 address = QHostAddress(host).toIPv4Address();
    QStringList added;
    QStringList removed;
    for (int i = 0; i < count; ++i) {
        const int prefix = 1 + i % 2;
        const QString route = QString("%1/%2 via %3 metric %4")
                                  .arg(QHostAddress(address & ~quint32(0) << (32 - prefix)).toString())
                                  .arg(prefix)
                                  .arg(gateway)
                                  .arg(1000 + i / 2);
        added << "route add " + route;
        removed << "route del " + route;
    }
    return added + removed;
}

QByteArray resolvConf()
{
    QFile file("/etc/resolv.conf");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the records say each stage of the name servers saved, by stage: what
// a restore of it brings back, "service=servers" for each service.
QMap<QString, QStringList> savedNameServers(const QString &settingsFile)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup("saved-network-adapter-state");
    QMap<QString, QStringList> saved;
    for (const QString &stage : settings.childGroups()) {
        settings.beginGroup(stage);
        for (const QString &key : settings.allKeys())
            saved[stage] << key.section('/', 0, -2) + '=' + settings.value(key).toStringList().join(',');
        settings.endGroup();
    }
    return saved;
}

// Neither gone nor a zombie its parent has yet to reap.
bool isAlive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    return nameEnd > 0 && text.mid(nameEnd + 2, 1) != "Z";
}

// Holds every thread of a process still, as a client busy elsewhere stands
// (ptrace's interrupt): unlike a stop, it sees no signal when it goes on.
// Lets it go when destroyed.
class HeldStill
{
public:
    explicit HeldStill(qint64 pid)
    {
        const QStringList threads =
            QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads) {
            const pid_t id = pid_t(thread.toLongLong());
            if (::ptrace(PTRACE_SEIZE, id, nullptr, nullptr) != 0)
                continue;
            m_threads << id;
            int status = 0;
            if (::ptrace(PTRACE_INTERRUPT, id, nullptr, nullptr) != 0 || ::waitpid(id, &status, __WALL) != id)
                m_held = false;
        }
        m_held = m_held && !threads.isEmpty() && m_threads.size() == threads.size();
    }
    ~HeldStill()
    {
        for (const pid_t id : qAsConst(m_threads))
            ::ptrace(PTRACE_DETACH, id, nullptr, nullptr);
    }
    HeldStill(const HeldStill &) = delete;
    HeldStill &operator=(const HeldStill &) = delete;

    bool isHeld() const { return m_held; }

private:
    QList<pid_t> m_threads;
    bool m_held = true;
};

} // namespace

// The client follows the network outside the tunnel: a connection that was
// up keeps working when the link drops and comes back, when the machine
// moves to another network, and after a sleep, with the VPN server off the
// client's link (behind the lab's router), directly and through each
// transport: stunnel, the stealth proxy and the user's own proxies, whose
// servers stand beyond the router as well. Each row asserts the host route to
// the engine's first peer (the server, the stealth transport's server, the
// proxy) through the gateway of the network the client is on, traffic
// through the tunnel within a bound after the network is back that only
// following the network meets, no packet outside the tunnel from the change
// on (but the look-up of a first peer given by name at the network's name
// server), the state off CONNECTED while the tunnel carries nothing, and after
// Disconnect and after Quit the routes and name server of that network.
class TestNetworkFollowLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;
    QList<qint64> m_frozen;

    // As a VPN service's servers do: the client restarts a session that
    // stays silent for a minute.
    bool startServersAsAService()
    {
        for (bool udp : {true, false}) {
            if (!m_lab->restartServer(udp, {"--push", "ping 10", "--push", "ping-restart 60"}))
                return false;
        }
        return true;
    }

    // Stops or continues the client and its engine, as a sleep does; false
    // when there is no engine to stop.
    bool freeze(bool frozen)
    {
        if (frozen)
            m_frozen = Lab::clientProcesses("openvpn") + Lab::clientProcesses("openconnect");
        m_lab->signalDriver(frozen ? SIGSTOP : SIGCONT);
        for (qint64 pid : m_frozen)
            ::kill(pid_t(pid), frozen ? SIGSTOP : SIGCONT);
        if (!frozen)
            m_frozen.clear();
        return !frozen || !m_frozen.isEmpty();
    }

private slots:
    void initTestCase()
    {
        const QString noRouter = Lab::routerAddress().isEmpty()
                                     ? QStringLiteral("needs the lab behind its router (tests/harness/lab --router)")
                                     : QString();
        if (!ConnectionLab::setUpOrSkip(m_lab, noRouter))
            return;
        QVERIFY(startServersAsAService());
    }

    void cleanupTestCase() { m_lab.reset(); }

    void init()
    {
        m_lab->resetHome();
        // The name servers the tunnel's server pushes: the ones to restore after a move differ.
        Settings settings(m_lab->settingsFile());
        settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
    }

    // A row that failed half-way leaves neither a stopped client nor another network behind.
    void cleanup()
    {
        if (!m_frozen.isEmpty())
            freeze(false);
        ConnectionLab::run("ip", {"link", "del", BRIDGE});
        m_lab->quit();
        joinNetwork(FIRST);
    }

    void followsTheNetwork_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("customProxy");
        QTest::addColumn<bool>("peerByName");
        const struct
        {
            const char *name;
            QStringList transport;
            CustomProxy proxy;
            // The stealth proxy or the custom proxy given by name.
            bool byName;
        } carried[] = {{"OpenVPN stunnel", {"--protocol", "tcp", "--stunnel"}, CustomProxy::None, false},
                       {"OpenVPN stealth proxy", {"--via", "stealth"}, CustomProxy::None, false},
                       {"OpenVPN stealth proxy by name", {"--via", "stealth"}, CustomProxy::None, true},
                       {"OpenVPN custom HTTP proxy", {"--via", "custom"}, CustomProxy::Http, false},
                       {"OpenVPN custom HTTP proxy by name", {"--via", "custom"}, CustomProxy::Http, true},
                       {"OpenVPN custom SOCKS5 proxy", {"--via", "custom"}, CustomProxy::Socks5, false}};
        const struct
        {
            const char *name;
            Change change;
        } changes[] = {{"link drop", Change::LinkDrop},
                       {"short link drop", Change::ShortLinkDrop},
                       {"move", Change::Move},
                       {"sleep", Change::Sleep}};
        for (const Tunnel &tunnel : TUNNELS) {
            for (const auto &change : changes) {
                QTest::addRow("%s, %s", tunnel.name, change.name)
                    << tunnel.transport << tunnel.tunnelServer << int(change.change) << int(CustomProxy::None) << false;
            }
        }
        for (const auto &carrier : carried) {
            QTest::addRow("%s, move", carrier.name) << carrier.transport << OPENVPN_TCP.tunnelServer
                                                    << int(Change::Move) << int(carrier.proxy) << carrier.byName;
        }
        // No notice tells of this one: only the client's clock shows the sleep.
        QTest::newRow("OpenVPN UDP, sleep, the server forgets the session")
            << OPENVPN_UDP.transport << OPENVPN_UDP.tunnelServer << int(Change::SleepServerForgets)
            << int(CustomProxy::None) << false;
    }

    void followsTheNetwork()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QFETCH(int, change);
        QFETCH(int, customProxy);
        const Change kind = Change(change);
        const OuterNetwork &end = kind == Change::Move ? SECOND : FIRST;
        QFETCH(bool, peerByName);
        const FirstPeer peer = firstPeerOf(transport, CustomProxy(customProxy));
        if (CustomProxy(customProxy) != CustomProxy::None)
            m_lab->chooseCustomProxy(CustomProxy(customProxy) == CustomProxy::Socks5, peerByName);
        else if (peerByName)
            m_lab->chooseStealthProxyByName();

        QElapsedTimer connecting;
        connecting.start();
        QVERIFY(m_lab->connectDriver(transport));
        const qint64 connectMs = connecting.elapsed();
        QVERIFY(pingsOnce(tunnelServer));
        LAB_VERIFY2(routeTo(peer.address).contains("via " + FIRST.gateway + " dev eth0"), ipv4Routes().join('\n'));
        LAB_VERIFY2(protection().size() == 6, ipv4Routes().join('\n'));
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();

        PacketCapture capture;
        QVERIFY(startOutsideTheTunnel(capture, peer, peerByName ? end.nameServer : QString()));
        QProcess probe;
        probe.start("ping", {"-n", "-i", "0.2", PROBED});
        const auto stopProbe = qScopeGuard([&probe] { Lab::stop(probe); });

        // The change; `shown` when the client can first notice it, `back`
        // when the network is usable again.
        QElapsedTimer clock;
        clock.start();
        qint64 shown = 0;
        int leftConnected = -1;
        qint64 reaction = -1;
        const int outage = kind == Change::ShortLinkDrop ? SHORT_OUTAGE_MS : OUTAGE_MS;
        if (kind == Change::LinkDrop || kind == Change::ShortLinkDrop || kind == Change::Move) {
            QVERIFY(ConnectionLab::ip("link set eth0 down"));
            shown = clock.elapsed();
            leftConnected = m_lab->waitFor("state RECONNECTING", outage, before);
            reaction = clock.elapsed() - shown;
            QThread::msleep(ulong(qMax<qint64>(0, outage - (clock.elapsed() - shown))));
            QVERIFY(joinNetwork(end));
        } else {
            QVERIFY2(freeze(true), "no engine runs");
            if (kind == Change::Sleep) {
                QVERIFY(ConnectionLab::ip("link set eth0 down"));
                QThread::msleep(OUTAGE_MS);
                QVERIFY(joinNetwork(end));
            } else {
                QVERIFY(m_lab->restartServer(true, {"--push", "ping 10", "--push", "ping-restart 60"}));
            }
            QThread::msleep(ulong(qMax<qint64>(0, SLEEP_MS - clock.elapsed())));
            freeze(false);
            shown = clock.elapsed();
        }
        const qint64 back = clock.elapsed();
        // The engine's reconnection asked for left the protection as it was.
        const QStringList protectionAtReturn = protection();
        if (leftConnected < 0) {
            leftConnected = m_lab->waitFor("state RECONNECTING", REACTION_MS, before);
            reaction = clock.elapsed() - shown;
        }
        const qint64 trafficBack = msUntilAnswered(tunnelServer, trafficBound() - int(clock.elapsed() - back));
        qInfo().noquote() << QString("%1: CONNECTED %2 ms after the start, RECONNECTING %3 ms after the change "
                                     "showed, traffic %4 ms after the network was back")
                                 .arg(QTest::currentDataTag())
                                 .arg(connectMs)
                                 .arg(leftConnected < 0 ? -1 : reaction)
                                 .arg(trafficBack < 0 ? -1 : clock.elapsed() - back);
        LAB_VERIFY2(leftConnected >= 0 && reaction <= REACTION_MS, m_lab->diagnostics());
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        // The request at the link's drop only had the engine wait: the one at its return went at once.
        LAB_VERIFY2(kind != Change::ShortLinkDrop
                        || !m_lab->driverLog().mid(logStart).contains("the engine is asked again in"),
                    m_lab->diagnostics());
        LAB_VERIFY2(protectionAtReturn.size() == 6, protectionAtReturn.join('\n'));
        LAB_VERIFY2(routeTo(peer.address).contains("via " + end.gateway + " dev eth0"), ipv4Routes().join('\n'));
        // CONNECTED again only over a tunnel that carries traffic.
        const int connectedAgain = m_lab->waitFor("state CONNECTED", 30000, leftConnected);
        LAB_VERIFY2(connectedAgain >= 0, m_lab->diagnostics());
        QVERIFY(pingsOnce(tunnelServer));

        Lab::stop(probe);
        const int outside = capture.stop();
        QVERIFY2(outside == 0,
                 qPrintable(QString("%1 packets outside the tunnel:\n%2").arg(outside).arg(capture.packets())));

        m_lab->send("stop");
        LAB_VERIFY2(m_lab->waitFor("terminated", 30000, connectedAgain) >= 0, m_lab->diagnostics());
        QTRY_COMPARE_WITH_TIMEOUT(ipv4Routes(), routesOf(end), 10000);
        QCOMPARE(ConnectionLab::nameServers(), QStringList {end.nameServer});
        QCOMPARE(m_lab->quit(), 0);
        QCOMPARE(ipv4Routes(), routesOf(end));
        QCOMPARE(ConnectionLab::nameServers(), QStringList {end.nameServer});
        LAB_VERIFY2(m_lab->eventsStartingWith("fatal").isEmpty() && m_lab->eventsStartingWith("error").isEmpty(),
                    m_lab->events().join('\n'));
    }

    // A change that leaves the way to the server as it was leaves the
    // engine's session going: no RECONNECTING, traffic through the tunnel
    // again once the server's host route is pinned again where the change
    // took it (within 2 s and by one re-pin where someone put it through a
    // dead next hop); a bridge over the server costs the tunnel no second of
    // its traffic; a session that survived a sleep, or a continue without a
    // stop, goes on.
    void keepsTheSessionWhenTheWayStays_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::addColumn<int>("change");
        const struct
        {
            const char *name;
            Stay change;
        } changes[] = {{"renewal", Stay::Renewal},
                       {"a second address", Stay::SecondAddress},
                       {"host route deleted", Stay::PinDeleted},
                       {"host route through a dead next hop", Stay::PinThroughADeadNextHop},
                       {"a bridge over the server", Stay::CoveringBridge},
                       {"sleep", Stay::Sleep},
                       {"continued without a stop", Stay::ContinueWithoutAStop}};
        for (const Tunnel &tunnel : TUNNELS) {
            for (const auto &change : changes) {
                QTest::addRow("%s, %s", tunnel.name, change.name)
                    << tunnel.transport << tunnel.tunnelServer << int(change.change);
            }
        }
    }
    void keepsTheSessionWhenTheWayStays()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QFETCH(int, change);
        const Stay kind = Stay(change);
        QVERIFY(m_lab->connectDriver(transport));
        QVERIFY(pingsOnce(tunnelServer));
        const QString pinned = "via " + FIRST.gateway + " dev eth0";
        LAB_VERIFY2(routeTo(ConnectionLab::vpnAddress()).contains(pinned), ipv4Routes().join('\n'));
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();
        const auto restarted = [&] {
            return !m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).isEmpty();
        };
        // The watcher looked after the change (and after its own pin) and
        // found the way as it was.
        const auto settledAsItWas = [&](int looks) {
            return m_lab->driverLog().mid(logStart).count("The outer network settled as it was") >= looks;
        };
        const auto repins = [&] { return m_lab->driverLog().mid(logStart).count("pinning them again"); };
        const auto survived = [&] { return m_lab->driverLog().mid(logStart).contains("the session survived"); };
        TunnelProbe probe(tunnelServer);
        QVERIFY(probe.start());

        QElapsedTimer clock;
        clock.start();
        switch (kind) {
        case Stay::Renewal:
            QVERIFY(ipBatch({"addr del 192.0.2.2/24 dev eth0", "addr add 192.0.2.2/24 dev eth0",
                             "route replace default via 192.0.2.1 dev eth0"}));
            break;
        case Stay::SecondAddress:
            QVERIFY(ConnectionLab::ip("addr add 192.0.2.3/24 dev eth0"));
            QTRY_VERIFY_WITH_TIMEOUT(settledAsItWas(1) || restarted(), 10000);
            QVERIFY(ConnectionLab::ip("addr del 192.0.2.3/24 dev eth0"));
            break;
        case Stay::PinDeleted: QVERIFY(ConnectionLab::ip("route del " + ConnectionLab::vpnAddress())); break;
        case Stay::PinThroughADeadNextHop:
            QVERIFY(ConnectionLab::ip(
                QString("route replace %1 via %2 dev eth0").arg(ConnectionLab::vpnAddress(), DEAD_NEXT_HOP)));
            break;
        case Stay::CoveringBridge: {
            QVERIFY(ipBatch({"link add " + BRIDGE + " type bridge", "addr add 198.51.0.1/16 dev " + BRIDGE,
                             "link set " + BRIDGE + " up"}));
            // Then the pin deleted: its look tells that the bridge's notices were seen before.
            QTRY_VERIFY(routeTo("198.51.0.0/16").contains(BRIDGE));
            QVERIFY(ConnectionLab::ip("route del " + ConnectionLab::vpnAddress()));
            break;
        }
        case Stay::Sleep:
            QVERIFY2(freeze(true), "no engine runs");
            QThread::msleep(SLEEP_MS);
            freeze(false);
            break;
        case Stay::ContinueWithoutAStop: m_lab->signalDriver(SIGCONT); break;
        }
        const bool resumed = kind == Stay::Sleep || kind == Stay::ContinueWithoutAStop;
        qint64 repinned = -1;
        const auto pinnedAndLookedAgain = [&] {
            if (repinned < 0 && routeTo(ConnectionLab::vpnAddress()).contains(pinned))
                repinned = clock.elapsed();
            return repinned >= 0 && settledAsItWas(kind == Stay::SecondAddress ? 2 : 1);
        };
        // A resumed session's life shows within two and a half of the
        // engine's intervals between byte counts (OpenConnect's 3 s).
        const bool followed =
            QTest::qWaitFor([&] { return (resumed ? survived() : pinnedAndLookedAgain()) || restarted(); }, 10000);
        // Traffic through the tunnel still (an engine on TCP retransmits what
        // a lost pin took when its own timer says); the figures are the probe's.
        const qint64 trafficBack = msUntilAnswered(tunnelServer, 5000);
        // What the sleep took is the engine's stop, not the client's doing.
        const qint64 silence = resumed && kind == Stay::Sleep ? 0 : probe.longestSilenceMs();
        probe.stop();
        qInfo().noquote()
            << QString("%1: pinned %2, traffic lost for %3 ms, re-pins %4, restarts %5")
                   .arg(QTest::currentDataTag())
                   .arg(kind == Stay::SecondAddress || resumed ? QString("throughout")
                                                               : QString("%1 ms after the change").arg(repinned))
                   .arg(silence)
                   .arg(repins())
                   .arg(m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).size());
        LAB_VERIFY2(followed, "no host route to the server, no look after the change, or no sign of the "
                              "session's life:\n"
                                  + ipv4Routes().join('\n') + "\n" + m_lab->diagnostics());
        LAB_VERIFY2(!restarted(), m_lab->diagnostics());
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        if (kind == Stay::PinThroughADeadNextHop) {
            QCOMPARE(repins(), 1);
            QVERIFY2(silence <= 2000, qPrintable(QString::number(silence)));
        }
        if (kind == Stay::CoveringBridge)
            QVERIFY2(silence < 1000, qPrintable(QString::number(silence)));
        QCOMPARE(m_lab->quit(), 0);
    }

    // A wake judged by the session's own life: the client told to go on
    // (SIGCONT) with no stop, or the client and its engine stopped for 5 s,
    // the way to the server as it was, the server keeping the session or
    // forgetting it meanwhile (restarted), with traffic through the tunnel
    // throughout (a ping every 100 ms) or none until the client judged. A
    // living session, busy or idle, is never started again; one the server
    // forgot carries traffic again well within the engines' own time-outs.
    // A 60 s stop is judged as a 5 s one: the judgement sees only the wake's
    // moment and the counts after it (tst_sessiondoubt runs that clock).
    void judgesAWakeByTheSessionsLife_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<bool>("traffic");
        for (const Tunnel &tunnel : {OPENVPN_UDP, OPENCONNECT}) {
            for (const bool stopped : {false, true}) {
                for (const bool forgot : {false, true}) {
                    for (const bool traffic : {true, false}) {
                        QTest::addRow("%s, %s, %s, %s", tunnel.name, stopped ? "a 5 s stop" : "SIGCONT alone",
                                      forgot ? "server forgot" : "server kept", traffic ? "traffic" : "idle")
                            << tunnel.transport << tunnel.tunnelServer << stopped << forgot << traffic;
                    }
                }
            }
        }
    }
    void judgesAWakeByTheSessionsLife()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QFETCH(bool, stopped);
        QFETCH(bool, forgot);
        QFETCH(bool, traffic);
        const bool openConnect = tunnelServer == OPENCONNECT.tunnelServer;
        const auto usualServers = qScopeGuard([this, openConnect, forgot] {
            if (forgot && openConnect)
                m_lab->restartOpenConnectServer(60);
        });
        QVERIFY(m_lab->connectDriver(transport));
        QVERIFY(pingsOnce(tunnelServer));
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();
        const auto restarts = [&] {
            return m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).size();
        };
        const auto judged = [&] {
            const QString log = m_lab->driverLog().mid(logStart);
            return log.contains("the session survived") || log.contains("SessionDoubt: nothing reached")
                   || log.contains("heard nothing back");
        };
        TunnelProbe probe(tunnelServer);
        if (traffic)
            QVERIFY(probe.start());
        QElapsedTimer clock;
        clock.start();
        if (stopped)
            QVERIFY2(freeze(true), "no engine runs");
        if (forgot && openConnect) {
            m_lab->killOpenConnectServer();
            QVERIFY(m_lab->restartOpenConnectServer(60));
        } else if (forgot) {
            QVERIFY(m_lab->restartServer(true, {"--push", "ping 10", "--push", "ping-restart 60"}));
        }
        if (stopped) {
            QThread::msleep(ulong(qMax<qint64>(0, SLEEP_MS - clock.elapsed())));
            freeze(false);
        } else {
            m_lab->signalDriver(SIGCONT);
        }
        const qint64 wentOn = clock.elapsed();
        // An idle session stays so until the client judged it (or its engine
        // found it dead by itself).
        const bool judgedInTime = traffic || QTest::qWaitFor([&] { return judged() || restarts() > 0; }, 10000);
        const qint64 answered = msUntilAnswered(tunnelServer, trafficBound());
        const qint64 trafficBack = answered < 0 ? -1 : clock.elapsed() - wentOn;
        probe.stop();
        // A restart asked late would show after the traffic came back.
        QTest::qWait(DOUBT_WINDOW_MS);
        qInfo().noquote() << QString("%1: restarts %2, traffic %3 ms after the client went on")
                                 .arg(QTest::currentDataTag())
                                 .arg(restarts())
                                 .arg(trafficBack);
        LAB_VERIFY2(judgedInTime, m_lab->diagnostics());
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        if (!forgot)
            LAB_VERIFY2(restarts() == 0, m_lab->events().mid(before).join('\n'));
        QCOMPARE(m_lab->quit(), 0);
    }

    // The client moves to another network while its engine connects for the
    // first time: with its remote question just answered and its first
    // packets lost on the way, in a TLS handshake the server does not answer
    // (its answers held back until the move is over), or, with OpenConnect,
    // once its tunnel is set up but before the engine's CONNECTED, 10 s
    // later. The engine's attempt goes to an address that is gone; the client
    // follows the move as it follows one while connected: traffic through the
    // tunnel well within the engines' own time-outs, CONNECTED never shown
    // while the network is away nor over a tunnel that carries nothing,
    // nothing outside the tunnel, and no end, nor any cause but the network's.
    void followsAProxyByNameToTheNetworkMovedTo_data()
    {
        QTest::addColumn<int>("customProxy");
        QTest::addColumn<QString>("answer");
        const struct
        {
            const char *name;
            CustomProxy proxy;
        } proxies[] = {{"HTTP proxy", CustomProxy::Http},
                       {"SOCKS5 proxy", CustomProxy::Socks5},
                       {"stealth proxy", CustomProxy::None}};
        for (const auto &proxy : proxies) {
            for (const char *answer : {"the same answer", "another answer", "no answer"})
                QTest::addRow("%s, %s", proxy.name, answer) << int(proxy.proxy) << QString(answer);
        }
    }
    // A proxy given by name, the client moves to a network whose name server
    // answers the same address for it, another (the old one unreachable
    // from there), or none: the name is looked up again through the new
    // network. Traffic comes back through the same address, or, for the
    // stealth proxy, through the new one, pinned through the new gateway;
    // the user's own proxy, which the engine knows by the address it
    // started with, ends the connection with a notice naming it; a name the
    // network does not resolve is told, naming it.
    void followsAProxyByNameToTheNetworkMovedTo()
    {
        QFETCH(int, customProxy);
        QFETCH(QString, answer);
        const CustomProxy custom = CustomProxy(customProxy);
        const bool stealth = custom == CustomProxy::None;
        const QString name = stealth ? ConnectionLab::stealthHost() : ConnectionLab::proxyHost();
        const QString old = stealth ? ConnectionLab::vpnAddress() : ConnectionLab::proxyAddress();
        // Another address on the server side, for the second network alone.
        const QString moved = stealth ? QStringLiteral("198.51.100.13") : QStringLiteral("198.51.100.14");
        const QString blocked =
            stealth ? QString("from %1/24 to %2 ipproto tcp dport %3 prohibit")
                          .arg(QString(SECOND.address).replace(QRegularExpression("\\.\\d+$"), ".0"), old)
                          .arg(ConnectionLab::STEALTH_PORT)
                    : QString("from %1/24 to %2 prohibit")
                          .arg(QString(SECOND.address).replace(QRegularExpression("\\.\\d+$"), ".0"), old);
        const auto restore = qScopeGuard([&] {
            Lab::setDnsHost(name, old);
            ConnectionLab::ipOnRouter("rule del " + blocked);
        });
        if (stealth)
            m_lab->chooseStealthProxyByName();
        else
            m_lab->chooseCustomProxy(custom == CustomProxy::Socks5, true);
        const QStringList transport = stealth ? QStringList {"--via", "stealth"} : QStringList {"--via", "custom"};
        QVERIFY(m_lab->connectDriver(transport));
        QVERIFY(pingsOnce(OPENVPN_TCP.tunnelServer));
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();

        const bool another = answer == "another answer";
        if (another) {
            if (stealth)
                QVERIFY(m_lab->startStealthServerAt(moved));
            QVERIFY(ConnectionLab::ipOnRouter("rule add " + blocked));
        }
        QVERIFY(ConnectionLab::ip("link set eth0 down"));
        QVERIFY(m_lab->waitFor("state RECONNECTING", REACTION_MS, before) >= 0);
        if (answer != "the same answer")
            Lab::setDnsHost(name, another ? moved : QString());
        QThread::msleep(OUTAGE_MS);
        QVERIFY(joinNetwork(SECOND));

        if (another && !stealth) {
            const int told = m_lab->waitFor("fatal ", 30000, before);
            LAB_VERIFY2(told >= 0, m_lab->diagnostics());
            const QString notice = m_lab->events().value(told);
            qInfo().noquote() << QTest::currentDataTag() << "told:" << notice;
            LAB_VERIFY2(notice.contains("the proxy " + name + " is at another address on this network"),
                        m_lab->diagnostics());
            QCOMPARE(m_lab->quit(), 0);
            return;
        }
        const int notResolved = m_lab->waitFor("phase reconnecting (the network changed): peer-not-resolved",
                                               answer == "no answer" ? 30000 : 1, before);
        LAB_VERIFY2((notResolved >= 0) == (answer == "no answer"), m_lab->diagnostics());
        if (answer == "no answer") {
            LAB_VERIFY2(m_lab->driverLog().mid(logStart).contains("this network does not resolve \"" + name + "\""),
                        m_lab->diagnostics());
            qInfo().noquote() << QTest::currentDataTag()
                              << "told:" << ConnectionFailure(ConnectionFailure::PEER_NOT_RESOLVED, name).retryText();
        }
        const qint64 trafficBack = msUntilAnswered(OPENVPN_TCP.tunnelServer, trafficBound());
        qInfo().noquote()
            << QString("%1: traffic %2 ms after the network was back").arg(QTest::currentDataTag()).arg(trafficBack);
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        const QString peer = another ? moved : old;
        LAB_VERIFY2(routeTo(peer).contains("via " + SECOND.gateway + " dev eth0"), ipv4Routes().join('\n'));
        QCOMPARE(m_lab->quit(), 0);
        QCOMPARE(ipv4Routes(), routesOf(SECOND));
    }

    void followsAMoveDuringTheConnect_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::addColumn<int>("moment");
        const struct
        {
            const Tunnel &tunnel;
            const char *moment;
            Moment when;
        } rows[] = {{OPENVPN_UDP, "at the remote question", Moment::RemoteAnswered},
                    {OPENVPN_TCP, "at the remote question", Moment::RemoteAnswered},
                    {OPENVPN_UDP, "in a hung TLS handshake", Moment::HungHandshake},
                    {OPENVPN_TCP, "in a hung TLS handshake", Moment::HungHandshake},
                    {OPENCONNECT, "in a hung TLS handshake", Moment::HungHandshake},
                    {OPENCONNECT, "before its CONNECTED", Moment::TunnelUp}};
        for (const auto &row : rows) {
            QTest::addRow("%s, %s", row.tunnel.name, row.moment)
                << row.tunnel.transport << row.tunnel.tunnelServer << int(row.when);
        }
    }
    void followsAMoveDuringTheConnect()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QFETCH(int, moment);
        const Moment at = Moment(moment);
        const bool openConnect = transport.contains("openconnect");
        const bool udp = transport.contains("udp");
        // What keeps the engine's first exchange from getting through until the move is over.
        const auto holdServer = [&](bool held) {
            switch (at) {
            case Moment::RemoteAnswered:
                return ConnectionLab::ipOnRouter(
                    QString("route %1 blackhole %2/32").arg(held ? "add" : "del", ConnectionLab::vpnAddress()));
            case Moment::HungHandshake:
                return openConnect ? m_lab->freezeOpenConnectServer(held) : m_lab->freezeServer(udp, held);
            case Moment::TunnelUp: return true;
            }
            return false;
        };
        QVERIFY(holdServer(true));
        auto release = qScopeGuard([&] { holdServer(false); });
        // The move falls late in the product's own delay before CONNECTED.
        if (at == Moment::TunnelUp)
            m_lab->setOpenConnectConnectedDelay(0);
        const auto usualDelay =
            qScopeGuard([this] { m_lab->setOpenConnectConnectedDelay(ConnectionLab::OPENCONNECT_CONNECTED_DELAY_MS); });
        QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments(transport)));
        const int started = m_lab->waitFor("engine started", 60000);
        LAB_VERIFY2(started >= 0, m_lab->diagnostics());
        switch (at) {
        case Moment::RemoteAnswered:
            // The engine's first state after its question: it was answered and tries.
            LAB_VERIFY2(m_lab->waitFor("state ", 30000, m_lab->waitFor("remote", 30000, started)) >= 0,
                        m_lab->diagnostics());
            break;
        case Moment::HungHandshake:
            LAB_VERIFY2(openConnect
                            ? QTest::qWaitFor([] { return sentToTheServer(ConnectionLab::OPENCONNECT_PORT); }, 30000)
                            : m_lab->waitFor("state WAIT", 30000, started) >= 0,
                        m_lab->diagnostics());
            break;
        case Moment::TunnelUp:
            LAB_VERIFY2(m_lab->waitFor("up", 30000, started) >= 0, m_lab->diagnostics());
            // Late in the 10 s before the engine's CONNECTED: the network is
            // away while the engine's CONNECTED is due.
            QThread::msleep(CONNECTED_DELAY_MS - OUTAGE_MS / 2);
            break;
        }
        PacketCapture capture;
        QVERIFY(startOutsideTheTunnel(capture, firstPeerOf(transport, CustomProxy::None)));
        QProcess probe;
        probe.start("ping", {"-n", "-i", "0.2", PROBED});
        const auto stopProbe = qScopeGuard([&probe] { Lab::stop(probe); });
        const int moved = m_lab->events().size();
        QVERIFY(ConnectionLab::ip("link set eth0 down"));
        QThread::msleep(OUTAGE_MS);
        QVERIFY(joinNetwork(SECOND));
        release.dismiss();
        QVERIFY(holdServer(false));
        const int backAt = m_lab->events().size();
        const qint64 trafficBack = msUntilAnswered(tunnelServer, trafficBound());
        // CONNECTED only over a tunnel that carries traffic.
        const int connected = m_lab->waitFor("state CONNECTED", 30000, moved);
        const qint64 deadAfterConnected = connected < 0 ? -1 : msUntilAnswered(tunnelServer, 2000);
        const QStringList since = m_lab->events().mid(moved);
        qInfo().noquote() << QString("%1: traffic %2 ms after the network was back, CONNECTED %3")
                                 .arg(QTest::currentDataTag())
                                 .arg(trafficBack)
                                 .arg(connected < 0 ? QString("never")
                                                    : QString("then traffic %1 ms after it").arg(deadAfterConnected));
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        LAB_VERIFY2(m_lab->events().mid(moved, backAt - moved).filter(QRegularExpression("^state CONNECTED")).isEmpty(),
                    "CONNECTED while the network was away:\n" + since.join('\n'));
        LAB_VERIFY2(connected >= 0 && deadAfterConnected >= 0, m_lab->diagnostics());
        LAB_VERIFY2(routeTo(ConnectionLab::vpnAddress()).contains("via " + SECOND.gateway + " dev eth0"),
                    ipv4Routes().join('\n'));
        LAB_VERIFY2(
            since.filter(QRegularExpression("^(fatal|error|terminated|cause (?!the network changed$))")).isEmpty(),
            since.join('\n'));
        // The attempt made again for the move, the state saying so meanwhile,
        // not one of the driver's own starts.
        const QStringList untilConnected = since.mid(0, connected - moved);
        LAB_VERIFY2(untilConnected.contains("phase reconnecting (the network changed)")
                        && !untilConnected.filter(QRegularExpression("^state RECONNECTING")).isEmpty(),
                    since.join('\n'));
        QCOMPARE(m_lab->events().filter(QRegularExpression("^engine started$")).size(), 1);
        Lab::stop(probe);
        const int outside = capture.stop();
        QVERIFY2(outside == 0,
                 qPrintable(QString("%1 packets outside the tunnel:\n%2").arg(outside).arg(capture.packets())));
        QCOMPARE(m_lab->quit(), 0);
    }

    void logsInAgainWhenTheServerForgotTheSession_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the new login accepted") << true;
        QTest::newRow("the new login refused") << false;
    }
    // OpenConnect after a sleep long enough for the server to forget the
    // session (here the server restarted meanwhile): the engine's own
    // reconnection is refused, and the client logs in again once with the
    // credentials the user gave, the engine started again within the run:
    // nothing asked of the user, no notice, the phase naming the server's
    // restart, and traffic through the tunnel. When the server no longer
    // takes the credentials, that one login is refused, and the user gets
    // one notice that says so.
    void logsInAgainWhenTheServerForgotTheSession()
    {
        QFETCH(bool, accepted);
        const auto usualServer = qScopeGuard([this] { m_lab->restartOpenConnectServer(60); });
        QVERIFY(m_lab->connectDriver({"--tunnel", "openconnect", "--protocol", "tcp"}));
        QVERIFY(pingsOnce("198.18.0.1"));
        const QList<qint64> engines = Lab::clientProcesses("openconnect");
        // Its write to the connection the server reset must not end it: the
        // failed write is what leads to its reconnection, and the new login.
        QVERIFY2(engines.size() == 1 && ignoresSigPipe(engines.first()), "the engine would die of a write");
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(freeze(true), "no engine runs");
        m_lab->killOpenConnectServer();
        QVERIFY(m_lab->restartOpenConnectServer(60, accepted ? ConnectionLab::PASSWORD : "another password"));
        QThread::msleep(ulong(qMax<qint64>(0, SLEEP_MS - clock.elapsed())));
        freeze(false);
        const qint64 wentOn = clock.elapsed();
        // The end, its traffic held, or traffic through the new login.
        const bool done = accepted ? msUntilAnswered("198.18.0.1", trafficBound()) >= 0
                                   : m_lab->waitFor("phase held", 60000, before) >= 0;
        const qint64 trafficBack = accepted && done ? clock.elapsed() - wentOn : -1;
        const QList<qint64> now = Lab::clientProcesses("openconnect");
        // Whatever the client had still to tell comes out before it quits.
        QCOMPARE(m_lab->quit(), 0);
        const QStringList since = m_lab->events().mid(before);
        const QString log = m_lab->driverLog().mid(logStart);
        const int logins = log.count("OpenConnect: starting the engine again with a new login");
        const int notices = since.filter(QRegularExpression("^(fatal|error) ")).size();
        qInfo().noquote() << QString("%1: traffic %2 ms after the client went on, new logins %3, notices %4")
                                 .arg(QTest::currentDataTag())
                                 .arg(trafficBack)
                                 .arg(logins)
                                 .arg(notices);
        LAB_VERIFY2(done, m_lab->diagnostics());
        QCOMPARE(logins, 1);
        QCOMPARE(since.filter(QRegularExpression("^password ")), QStringList());
        LAB_VERIFY2(since.contains("phase reconnecting (the server restarted)"), since.join('\n'));
        LAB_VERIFY2(notices == (accepted ? 0 : 1), since.join('\n'));
        // While it logs in again the status says so, never that the session
        // could not be restored.
        const QStringList causes =
            since.mid(since.indexOf("phase reconnecting (the server restarted)")).filter(QRegularExpression("^cause "));
        LAB_VERIFY2(causes.value(0) == "cause the server no longer knew the session, logging in again"
                        && causes.filter("could not be restored").isEmpty(),
                    since.join('\n'));
        if (!accepted) {
            // The login the client made in the user's place was refused: the
            // end, which holds the traffic, says so.
            LAB_VERIFY2(since.filter(QRegularExpression("^fatal Disconnected: the server refused the login\\. ")).size()
                            == 1,
                        since.join('\n'));
            LAB_VERIFY2(since.contains("phase held (not asked): login-failed"), since.join('\n'));
        }
        if (accepted)
            QVERIFY2(now.size() == 1 && !engines.contains(now.first()), "the engine was not started again");
    }

    // The client stood still while thousands of routes came and went and the
    // outer link went down and back: its buffer overran, and the link's
    // notices were lost with the rest, while the kernel dropped the server's
    // host route with the link. Once it goes on, it reads the network and
    // the pins afresh: the host route is back and traffic crosses within 2 s
    // of the link's return.
    void followsWhatLostNoticesHid()
    {
        QVERIFY(m_lab->connectDriver({"--protocol", "udp"}));
        QVERIFY(pingsOnce("10.8.0.1"));
        const int logStart = m_lab->driverLog().size();
        {
            HeldStill held(m_lab->driverProcessId());
            QVERIFY(held.isHeld());
            QVERIFY(ipBatch(routesComingAndGoing(ConnectionLab::vpnAddress(), FIRST.gateway, 12000)));
            QVERIFY(ConnectionLab::ip("link set eth0 down"));
            QVERIFY(joinNetwork(FIRST));
        }
        const QString pinned = "via " + FIRST.gateway + " dev eth0";
        const qint64 trafficBack = msUntilAnswered("10.8.0.1", 2000);
        qInfo().noquote() << QString("overrun: traffic %1 ms after the link was back, restarts %2")
                                 .arg(trafficBack)
                                 .arg(m_lab->eventsStartingWith("state RECONNECTING").size());
        LAB_VERIFY2(trafficBack >= 0, m_lab->diagnostics());
        LAB_VERIFY2(routeTo(ConnectionLab::vpnAddress()).contains(pinned), ipv4Routes().join('\n'));
        // Traffic may cross before the client, busy with its backlog, has
        // logged what it read first.
        LAB_TRY_VERIFY2_WITH_TIMEOUT(m_lab->driverLog().mid(logStart).contains("The system lost network notices"),
                                     "the client's notices did not overrun", 10000);
        QCOMPARE(m_lab->quit(), 0);
    }

    void givesTheNameServersBackOnce_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("end");
        for (const char *run : {"an ordinary connect", "a move while it connects",
                                "a forgotten session's login accepted", "a forgotten session's login refused"}) {
            for (const char *end : {"Disconnect", "the engine killed and the notice answered", "Quit"})
                QTest::addRow("%s, %s", run, end) << QString(run) << QString(end);
        }
    }
    // The connection's name servers are its own, however many engines its
    // run starts (OpenConnect starts a new one after a move during its
    // connect, and for a session the server forgot): set once, given back
    // once, a held end's at its release. After the end the name servers in
    // force are those before the connect (the network's, the one moved to's
    // after a move), the records say the connection's stage is gone and
    // that the system had, before it, what it had at the start.
    void givesTheNameServersBackOnce()
    {
        QFETCH(QString, run);
        QFETCH(QString, end);
        const QStringList transport = OPENCONNECT.transport;
        const bool moved = run.startsWith("a move");
        const bool refused = run.endsWith("refused");
        QByteArray expected = resolvConf();
        if (moved)
            expected.replace("nameserver " + FIRST.nameServer.toUtf8(), "nameserver " + SECOND.nameServer.toUtf8());
        const auto usualServer = qScopeGuard([this] { m_lab->freezeOpenConnectServer(false); });
        if (moved) {
            // In a handshake the server does not answer when the network goes.
            QVERIFY(m_lab->freezeOpenConnectServer(true));
            QVERIFY(m_lab->startDriver(ConnectionLab::driverArguments(transport)));
            LAB_VERIFY2(QTest::qWaitFor([] { return sentToTheServer(ConnectionLab::OPENCONNECT_PORT); }, 30000),
                        m_lab->diagnostics());
            QVERIFY(ConnectionLab::ip("link set eth0 down"));
            QThread::msleep(OUTAGE_MS);
            QVERIFY(joinNetwork(SECOND));
            QVERIFY(m_lab->freezeOpenConnectServer(false));
            LAB_VERIFY2(m_lab->waitFor("connected") >= 0, m_lab->diagnostics());
            QVERIFY(m_lab->events().contains("phase reconnecting (the network changed)"));
        } else {
            QVERIFY(m_lab->connectDriver(transport));
        }
        const bool forgotten = run.startsWith("a forgotten session");
        // The server's usual password back once the row is over: a restart
        // before its end would end the session the row ends itself.
        const auto usualPassword = qScopeGuard([this, forgotten] {
            if (forgotten)
                m_lab->restartOpenConnectServer(60);
        });
        if (forgotten) {
            const int before = m_lab->events().size();
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(freeze(true), "no engine runs");
            m_lab->killOpenConnectServer();
            QVERIFY(m_lab->restartOpenConnectServer(60, refused ? "another password" : ConnectionLab::PASSWORD));
            QThread::msleep(ulong(qMax<qint64>(0, SLEEP_MS - clock.elapsed())));
            freeze(false);
            LAB_VERIFY2(m_lab->waitFor(refused ? "phase held" : "state CONNECTED", 60000, before) >= 0,
                        m_lab->diagnostics());
            QVERIFY(m_lab->events().mid(before).contains("phase reconnecting (the server restarted)"));
        }
        const int ending = m_lab->events().size();
        if (end == "Quit") {
            QCOMPARE(m_lab->quit(), 0);
        } else {
            if (end.startsWith("the engine killed") && !refused) {
                const QList<qint64> engines = Lab::clientProcesses("openconnect");
                LAB_VERIFY2(!engines.isEmpty(), "no engine to kill\n" + m_lab->diagnostics());
                for (const qint64 engine : engines)
                    ::kill(pid_t(engine), SIGKILL);
                LAB_VERIFY2(m_lab->waitFor("phase held", 30000, ending) >= 0, m_lab->diagnostics());
            }
            m_lab->send(end == "Disconnect" ? "stop" : "answer");
            LAB_VERIFY2(m_lab->waitFor("phase idle", 30000, ending) >= 0, m_lab->diagnostics());
        }
        QCOMPARE(resolvConf(), expected);
        QCOMPARE(Settings(m_lab->settingsFile()).getDnsStackNames(),
                 end == "Quit" ? QStringList() : QStringList {"start"});
        const QMap<QString, QStringList> saved = savedNameServers(m_lab->settingsFile());
        QVERIFY(!saved.value("start").isEmpty());
        QCOMPARE(saved.value("beforeConnect"), saved.value("start"));
    }

    void noEngineOutlivesItsKilledClient_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("frozen");
        for (const bool moved : {false, true}) {
            for (const int signal : {SIGKILL, SIGTERM}) {
                QTest::addRow("%s, %s", moved ? "a move while it hangs" : "the handshake hangs",
                              signal == SIGKILL ? "client kill -9" : "SIGTERM")
                    << OPENCONNECT.transport << moved << signal << false;
            }
        }
        // Stopped with its client, as in a sleep, the engine cannot end by
        // itself: the next start ends it.
        QTest::newRow("the handshake hangs, the engine stopped with its client, client kill -9")
            << OPENCONNECT.transport << false << int(SIGKILL) << true;
        // OpenVPN, the management's client, ends when its management
        // connection closes.
        QTest::newRow("OpenVPN, the handshake hangs, client kill -9")
            << OPENVPN_UDP.transport << false << int(SIGKILL) << false;
        QTest::newRow("OpenVPN, the handshake hangs, the engine stopped with its client, client kill -9")
            << OPENVPN_UDP.transport << false << int(SIGKILL) << true;
    }
    // The engine waits in a TLS handshake the server never answers (in
    // OpenConnect's, which ends only at its own time-out, some 40 s) when its
    // client is killed, or turned into the clean-up run; after a move the
    // engine it replaced is gone before the next one starts. Its client's
    // channel closed, an engine ends by itself within 2 s; one stopped
    // meanwhile (a sleep) cannot, and the next start ends it: no engine of
    // that run is alive 2 s after the client's next start.
    void noEngineOutlivesItsKilledClient()
    {
        QFETCH(QStringList, transport);
        QFETCH(bool, moved);
        QFETCH(int, signal);
        QFETCH(bool, frozen);
        const bool openConnect = transport.contains("openconnect");
        const QString engineName = openConnect ? "openconnect" : "openvpn";
        const auto holdServer = [&](bool held) {
            return openConnect ? m_lab->freezeOpenConnectServer(held) : m_lab->freezeServer(true, held);
        };
        const QStringList arguments = ConnectionLab::driverArguments(transport);
        QList<qint64> engines;
        const auto thaw = qScopeGuard([&] {
            holdServer(false);
            for (const qint64 engine : qAsConst(engines))
                ::kill(pid_t(engine), SIGCONT);
        });
        QVERIFY(holdServer(true));
        QVERIFY(m_lab->startDriver(arguments));
        LAB_VERIFY2(openConnect
                        ? QTest::qWaitFor([] { return sentToTheServer(ConnectionLab::OPENCONNECT_PORT); }, 30000)
                        : m_lab->waitFor("state WAIT", 30000) >= 0,
                    m_lab->diagnostics());
        engines = Lab::clientProcesses(engineName);
        QCOMPARE(engines.size(), 1);
        if (moved) {
            QVERIFY(ConnectionLab::ip("link set eth0 down"));
            QThread::msleep(OUTAGE_MS);
            QVERIFY(joinNetwork(SECOND));
            // The next engine waits in its own handshake, the one it replaced gone.
            const auto replaced = [&] {
                const QList<qint64> now = Lab::clientProcesses("openconnect");
                return now.size() == 1 && !engines.contains(now.first())
                       && sentToTheServer(ConnectionLab::OPENCONNECT_PORT);
            };
            LAB_VERIFY2(QTest::qWaitFor(replaced, 30000), m_lab->diagnostics());
            engines += Lab::clientProcesses("openconnect");
        }
        if (frozen) {
            for (const qint64 engine : qAsConst(engines))
                ::kill(pid_t(engine), SIGSTOP);
        }
        const auto noneAlive = [&] { return std::none_of(engines.cbegin(), engines.cend(), isAlive); };
        m_lab->signalDriver(signal);
        QCOMPARE(m_lab->waitForExit(signal == SIGKILL ? 10000 : 60000), signal == SIGKILL ? -1 : 0);
        if (frozen) {
            // Stopped, they outlive it: only the next start can end them.
            QVERIFY(std::all_of(engines.cbegin(), engines.cend(), isAlive));
        } else {
            // Their client's channel closed, they end by themselves.
            QElapsedTimer sinceTheEnd;
            sinceTheEnd.start();
            const bool endedByThemselves = QTest::qWaitFor(noneAlive, 2000);
            qInfo().noquote() << QString("%1: the engines ended by themselves %2 ms after their client")
                                     .arg(QTest::currentDataTag())
                                     .arg(endedByThemselves ? sinceTheEnd.elapsed() : -1);
            QVERIFY(endedByThemselves);
        }
        QElapsedTimer sinceTheStart;
        sinceTheStart.start();
        QVERIFY(m_lab->startDriver(arguments));
        const bool ended = QTest::qWaitFor(noneAlive, 2000);
        const qint64 endedAfter = sinceTheStart.elapsed();
        const bool endedAtLast = QTest::qWaitFor(noneAlive, 60000);
        qInfo().noquote() << QString("%1: the killed run's engines ended %2 ms after the next start (%3)")
                                 .arg(QTest::currentDataTag())
                                 .arg(ended ? endedAfter : -1)
                                 .arg(endedAtLast ? QString("at last %1 ms").arg(sinceTheStart.elapsed())
                                                  : QString("not within a minute"));
        LAB_VERIFY2(ended, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    // Another program puts the server's host route into the tunnel, so that
    // the engine's packets would enter its own tunnel until its dead-peer
    // check (here seconds) ended the session. The route is not the client's
    // pin: the client pins the server again through the gateway at once,
    // and the session goes on, never RECONNECTING, well past the dead-peer
    // time.
    void aHostRouteIntoTheTunnelIsPinnedAgainAtOnce()
    {
        constexpr int DeadPeerS = 2;
        QVERIFY(m_lab->restartOpenConnectServer(DeadPeerS));
        const auto usualServer = qScopeGuard([this] { m_lab->restartOpenConnectServer(60); });
        QVERIFY(m_lab->connectDriver({"--tunnel", "openconnect", "--protocol", "tcp"}));
        QVERIFY(pingsOnce("198.18.0.1"));
        const QString tunnel = deviceTowards("198.18.0.1");
        QVERIFY(!tunnel.isEmpty());
        const int before = m_lab->events().size();
        TunnelProbe probe("198.18.0.1");
        QVERIFY(probe.start());
        QVERIFY(ConnectionLab::ip(QString("route replace %1 dev %2").arg(ConnectionLab::vpnAddress(), tunnel)));
        const QString pinned = "via " + FIRST.gateway + " dev eth0";
        QTRY_VERIFY_WITH_TIMEOUT(routeTo(ConnectionLab::vpnAddress()).contains(pinned), 5000);
        // Three dead-peer times, in which a session without its way would end.
        QTest::qWait(3 * DeadPeerS * 1000);
        probe.stop();
        qInfo().noquote() << QString("traffic lost for %1 ms").arg(probe.longestSilenceMs());
        LAB_VERIFY2(m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).isEmpty(),
                    m_lab->diagnostics());
        QVERIFY2(probe.longestSilenceMs() <= 2000, qPrintable(QString::number(probe.longestSilenceMs())));
        LAB_VERIFY2(m_lab->eventsStartingWith("fatal").isEmpty() && m_lab->eventsStartingWith("error").isEmpty()
                        && m_lab->eventsStartingWith("terminated").isEmpty(),
                    m_lab->events().join('\n'));
        QCOMPARE(m_lab->quit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNetworkFollowLab)
#include "tst_network_follow_lab.moc"

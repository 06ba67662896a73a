#pragma once

#include "Lab.h"
#include "LabUser.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Everything a connection test needs inside the lab (tests/harness/lab):
// a copy of the bundle whose main program is the driver (tools/drive), a
// catalogue whose sites all lead to the lab's server, served on the update
// host, the servers of every transport (OpenVPN over UDP and TCP with a
// password check, pushed redirect-gateway and name server, a resolver on
// each server's tunnel address answering as the lab's does; stunnel and
// ss-server in front of the TCP one; an HTTP and a SOCKS5 proxy; ocserv for
// the OpenConnect tunnel), and the driver run as a process whose event lines
// it collects. Everything it starts is stopped when it is destroyed.
//
// The driver runs as root, or, with ORVAL_LAB_CLIENT_USER set (to any
// value) or after runClientAsOrdinaryUser(), as the ordinary user
// LabUser::CLIENT with the bundle as installed: every folder of it root's and
// closed to others, the helper root's and set-uid, the driver's home and
// temporary folder the user's own.
class ConnectionLab
{
public:
    static const QString USER;
    static const QString PASSWORD;
    // The site the tests connect to; every site of the catalogue leads to the lab's server.
    static const QString SITE;
    // The catalogue's own ports, so its engine files and cipher offers fit the servers.
    static constexpr quint16 UDP_PORT = 1194;
    static constexpr quint16 TCP_PORT = 443;
    static constexpr quint16 STUNNEL_PORT = 8443;
    static constexpr quint16 STEALTH_PORT = 8388;
    // The custom proxies (tinyproxy, microsocks) at proxyAddress().
    static constexpr quint16 HTTP_PROXY_PORT = 8888;
    static constexpr quint16 SOCKS_PROXY_PORT = 1080;
    // ocserv, for the OpenConnect tunnel; its tunnel network is 198.18.0.0/24.
    static constexpr quint16 OPENCONNECT_PORT = 4443;

    ConnectionLab();
    ~ConnectionLab();
    ConnectionLab(const ConnectionLab &) = delete;
    ConnectionLab &operator=(const ConnectionLab &) = delete;

    // Why the lab cannot run here (not in a lab, no TUN device, ...), or empty.
    static QString unavailableReason();
    // The lab of a test program, from its initTestCase: skips the program,
    // with the reason, where the lab cannot run here or `unmet` names
    // something else it needs; else makes `lab`, lets `prepare` ready it and
    // sets it up, failing the program when it does not come up. False when
    // initTestCase must end there.
    static bool setUpOrSkip(QScopedPointer<ConnectionLab> &lab, const QString &unmet = QString(),
                            const std::function<void(ConnectionLab &)> &prepare = {});
    // PKI, bundle, catalogue on the update host, every server. False, with
    // warnings, when something does not come up.
    bool setUp();
    // The program the bundle runs as its OrvalVPN, before setUp: the backend
    // driver (ORVAL_LAB_DRIVE_PROGRAM names another tree's) unless a test
    // chooses another (the GUI driver).
    void useMainProgram(const QString &program) { m_mainProgram = program; }
    // Runs the driver (and startAsClient's programs) as the ordinary user, before setUp.
    void runClientAsOrdinaryUser() { m_ordinaryUser = true; }
    bool clientIsOrdinaryUser() const { return m_ordinaryUser; }
    // The user the driver runs as.
    uint clientUid() const;

    // The OpenVPN servers; the tunnel address of the server and the name
    // server it pushes differ between the two.
    const OpenVpnServerOptions &server(bool udp) const { return udp ? m_udp : m_tcp; }
    static QString pushedNameServer(bool udp);
    // The servers' own address on the server side, where every site of the
    // catalogue leads (not the lab's server address: the update host holds
    // port 443 there).
    static QString vpnAddress();
    // The address the server saw its latest client connect from (its log's
    // last "Peer Connection Initiated"), empty when none connected yet.
    QString lastPeerAddress(bool udp) const;
    // The custom proxies' own address on the server side, off the client's link.
    static QString proxyAddress();

    // What the lab's HTTP proxy (tinyproxy) logged of its connections.
    QByteArray httpProxyLog() const;

    // The driver's preferences: write them with Settings(settingsFile())
    // before starting the driver.
    QString settingsFile() const;
    // Chooses the lab's HTTP or SOCKS5 proxy as the custom proxy in the
    // preferences, given by its address or by the name the lab's name
    // servers answer for it.
    void chooseCustomProxy(bool socks, bool byName = false);
    // Chooses the catalogue's stealth proxy given by name, the one the lab's
    // name servers answer for the stealth transport's server.
    void chooseStealthProxyByName();
    // The names the lab's name servers answer for the stealth transport's
    // server and the custom proxies.
    static QString stealthHost();
    static QString proxyHost();
    // Another stealth transport server at `address` (added to the server
    // side), as the service's own at another address; false when it does
    // not come up. It ends with the lab.
    bool startStealthServerAt(const QString &address);
    // Removes the driver's preferences and installed catalogue: the next
    // driver starts as on a fresh installation.
    void resetHome();
    // The driver's home folder, which holds its XDG folders and so its
    // private folder, "<home>/.cache/OrvalVPN-run".
    QString home() const;
    // Gives the driver, from its next start on, a home whose path is `bytes`
    // long; 0 gives it the lab's own short one back.
    void setHomeLength(int bytes);

    // Two of the client's fixed waits, shortened for the clients started
    // from then on (core/LabBounds); 0 gives the product's own back.
    // OpenConnect's CONNECTED comes OPENCONNECT_CONNECTED_DELAY_MS after its
    // tunnel unless a row sets another; a first connection has the
    // product's minute unless a row shortens it.
    static constexpr int OPENCONNECT_CONNECTED_DELAY_MS = 1000;
    void setOpenConnectConnectedDelay(int ms) { m_openConnectConnectedDelayMs = ms; }
    void setFirstConnectionLimit(int ms) { m_firstConnectionLimitMs = ms; }

    // Starts the driver with these arguments (orval-drive's command line).
    bool startDriver(const QStringList &arguments);
    // The driver's arguments for SITE with the lab's credentials over `transport`.
    static QStringList driverArguments(const QStringList &transport);
    // Starts the driver with them and waits for CONNECTED; false, with the
    // diagnostics logged, when it does not get there.
    bool connectDriver(const QStringList &transport);
    // Waits for an event line starting with `prefix` (without its time stamp),
    // at index `from` or later. Its index, or -1 after the time-out or when the
    // driver ended first.
    int waitFor(const QString &prefix, int timeoutMs = 60000, int from = 0);
    // The event lines so far, without their time stamps.
    QStringList events();
    // The event lines that start with `prefix`.
    QStringList eventsStartingWith(const QString &prefix);
    void send(const QString &command);
    // Sends the driver a signal (SIGTERM, SIGKILL, ...).
    void signalDriver(int signal);
    // The running driver's process id; 0 when none runs.
    qint64 driverProcessId() const;
    // The processor time the running driver has used so far, in ms; -1 when
    // none runs.
    qint64 driverCpuMs() const;
    // Whether the running driver is stopped (by SIGSTOP, its own too).
    bool isDriverStopped() const;
    // Sends "quit" and waits for the driver to end (killing it after the
    // bound). Its exit code, or -1 when it had to be killed or crashed.
    int quit(int timeoutMs = 45000);
    // Waits for the driver to end by itself; its exit code, or -1.
    int waitForExit(int timeoutMs = 60000);
    // What the driver logged so far (its standard error).
    QString driverLog() const;
    // The events and the driver's log of its last run (at most the last
    // DIAGNOSED_LOG bytes of a run that logged more), and the servers' logs,
    // for failure messages.
    QString diagnostics();
    static constexpr int DIAGNOSED_LOG = 100000;

    // The bundle copy's Contents directory.
    QString bundleContents() const;
    // A folder the driver's user may write to (its temporary folder).
    QString clientFolder() const;
    // Starts `program` as the driver's user with the driver's environment
    // (the product's clean-up run, say).
    void startAsClient(QProcess &process, const QString &program, const QStringList &arguments) const;
    // Kills an OpenVPN server outright, as a server that dies; startServer
    // brings it back (true at once when it runs).
    void stopServer(bool udp);
    bool startServer(bool udp);
    // Freezes an OpenVPN server (SIGSTOP), as a server that stops answering
    // with its connections open, or lets it go on (SIGCONT).
    bool freezeServer(bool udp, bool frozen);
    // The same for ocserv: it accepts connections it never answers.
    bool freezeOpenConnectServer(bool frozen);
    // Kills ocserv and its workers outright, as a server that crashes: its
    // clients hear nothing but the system closing their connections.
    // restartOpenConnectServer brings one back, which knows no session.
    void killOpenConnectServer();
    // Stops ocserv as its administrator does: it says goodbye to its clients.
    void stopOpenConnectServer();
    // The same for the resolver on the servers' tunnel addresses, the
    // connection's name server: it takes every query in and answers none.
    bool freezeTunnelResolver(bool frozen);
    // Runs ocserv again with the dead-peer time `dpdSeconds` (the lab's is
    // 60), its user's password `password` (the lab's by default).
    bool restartOpenConnectServer(int dpdSeconds, const QString &password = PASSWORD);
    // The PKI of the OpenVPN servers, whose CA the catalogue trusts (Lab::makePki).
    QString pkiDirectory() const { return path("pki"); }
    // Runs an OpenVPN server again, with `extraArguments` after its usual ones.
    bool restartServer(bool udp, const QStringList &extraArguments = QStringList());
    // The OpenVPN engine's TLS hand-shake window ("hand-window"), in
    // seconds, shortened for a row that waits it out: in the catalogue's
    // engine files, served for the drivers started from then on (each row's
    // fresh home fetches it), and in the servers from their next
    // restartServer; 0 gives the engine's own minute back. The product's
    // own engine files never set it.
    bool setEngineHandWindow(int seconds);

    // Has the management of an OpenVPN server started with "--management
    // vpnAddress() managementPort" end its client's session ("client-kill ID
    // command", HALT or RESTART).
    bool endClientSession(quint16 managementPort, const QString &command);

    // IPv6 beside the lab's IPv4: addresses on both ends of the link
    // (2001:db8:5::/64; the server's end, the client's router, also has
    // fe80::1), an address of the servers' own beyond that router
    // (ipv6VpnAddress(): restart a server to listen there) and the client's
    // default route through the router, by its link-local address or by its
    // global one. False, with a warning, when it cannot be set up;
    // removeIpv6() takes it away again.
    static bool addIpv6(bool throughLinkLocalRouter);
    static void removeIpv6();
    static QString ipv6VpnAddress();

    // Runs a program in the test's (client) namespace; its exit code and output.
    static int run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    // The same in the server namespace.
    static int runOnServer(const QString &program, const QStringList &arguments, QString *output = nullptr);
    // The same in the router namespace, in a lab behind its router.
    static int runOnRouter(const QString &program, const QStringList &arguments, QString *output = nullptr);
    // Runs ip with the arguments (words split at blanks) in the client
    // namespace; true when it succeeds, else false with its output logged.
    static bool ip(const QString &arguments);
    // The same in the router namespace.
    static bool ipOnRouter(const QString &arguments);
    // The client namespace's routing table (both families), as `ip route` prints it.
    static QString routes();
    // The client namespace's name servers, in /etc/resolv.conf order.
    static QStringList nameServers();
    // The client namespace's black-hole (IPv4) and unreachable (IPv6) routes, as `ip route` prints them.
    static QStringList blackHoleRoutes();

private:
    using Runner = int (*)(const QString &program, const QStringList &arguments, QString *output);
    // Runs ip with the arguments through `runner`, in the namespace of that `side`.
    static bool runIp(Runner runner, const QString &arguments, const char *side);
    // The same as ip() in the server namespace.
    static bool ipOnServer(const QString &arguments);
    static bool freeze(const QProcess &server, bool frozen);
    // The fields of the running driver's /proc/PID/stat after its command
    // (the state first); empty when none runs.
    QList<QByteArray> driverStat() const;
    bool makeBundle();
    bool serveCatalogue();
    bool startServers();
    bool startProxies();
    bool startTunnelResolver();
    void readEvents();
    void stopDriver();
    QString path(const QString &name) const;

    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_dir;
    QString m_homeName;
    int m_openConnectConnectedDelayMs = OPENCONNECT_CONNECTED_DELAY_MS;
    int m_firstConnectionLimitMs = 0;
    int m_handWindowSeconds = 0;
    QString m_mainProgram;
    bool m_ordinaryUser;
    QScopedPointer<LabUser> m_user;
    OpenVpnServerOptions m_udp;
    OpenVpnServerOptions m_tcp;
    QProcess m_udpServer;
    QProcess m_tcpServer;
    QProcess m_stunnelServer;
    QProcess m_stealthServer;
    // Another at another address (startStealthServerAt).
    QProcess m_movedStealthServer;
    QProcess m_httpProxy;
    QProcess m_socksProxy;
    QProcess m_openConnectServer;
    QProcess m_tunnelResolver;
    QProcess m_driver;
    QByteArray m_pending;
    qint64 m_lastStamp = 0;
    QStringList m_events;
    // Where the driver's last run began in its log, which holds every run's.
    int m_driverLogStart = 0;
    QByteArray m_driverLog;
};

// The real helper and the platform programs change a test network namespace
// of their own (routes, black holes, addresses, services, name servers) and
// undo it again, while the host's own network stays as it was.
#include "HelperBundle.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Registering HelperBundle::User as a metatype lets QTest::addColumn and QFETCH carry it as a data
// column in the user-parameterised tests below.
Q_DECLARE_METATYPE(HelperBundle::User)

namespace {

// Starts the first element as the program, with the rest as its arguments, and waits at most 30
// seconds. Only standard output is returned, decoded as UTF-8. The exit code and standard error
// are dropped, so a command that fails, cannot start or times out yields whatever it printed,
// possibly an empty string.
QString run(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a root-only file holds in the tests that try to read it.
const QByteArray SECRET = "secret-first-line-4f1c9a";

// Everything the tests put into a routing table or onto an interface.
const QStringList MARKS = {"0.0.0.0/2",   "64.0.0.0/2",    "128.0.0.0/2", "192.0.0.0/2",  "0.0.0.0/1",
                           "128.0.0.0/1", "::/1",          "8000::/1",    "198.51.100.7", "10.8.0.2",
                           "fd00:8::2",   "2001:db8:7::5", "fd00:77::2"};

// Removes the namespace even when a test fails half-way.
class Namespace
{
public:
    // The process id in the name gives two runs of this test on one machine separate namespaces,
    // for example "stelvane-tst-4242" for pid 4242.
    Namespace()
        : m_name(QString("stelvane-tst-%1").arg(getpid()))
    {
    }
    // remove() clears m_created, so the destructor deletes the namespace only if cleanupTestCase
    // has not already done so. The /etc/netns directory is removed each time.
    ~Namespace() { remove(); }

    QString name() const { return m_name; }
    // `ip netns exec` bind-mounts the files under /etc/netns/<name>/ over /etc for the command it
    // runs. Programs started inside the namespace therefore read and write this file instead of
    // the host's /etc/resolv.conf.
    QString resolvConf() const { return "/etc/netns/" + m_name + "/resolv.conf"; }

    bool create()
    {
        QDir().mkpath("/etc/netns/" + m_name);
        QFile conf(resolvConf());
        if (!conf.open(QIODevice::WriteOnly) || conf.write("nameserver 192.0.2.53\n") < 0)
            return false;
        conf.close();
        // m_created is true only when this object added the namespace, so remove() never deletes
        // one that `ip netns add` refused, for example because it already existed.
        m_created = QProcess::execute("ip", {"netns", "add", m_name}) == 0;
        return m_created && exec({"ip", "link", "set", "lo", "up"})
               && exec({"ip", "link", "add", "sv0", "type", "veth", "peer", "name", "vt0"})
               && exec({"ip", "addr", "add", "10.77.0.2/24", "dev", "sv0"}) && exec({"ip", "link", "set", "sv0", "up"});
    }

    // Runs the command inside the namespace and reports success only for exit code 0.
    // QProcess::execute returns negative values when the program cannot start or crashes, so those
    // count as failure too.
    bool exec(const QStringList &command) const
    {
        return QProcess::execute("ip", QStringList {"netns", "exec", m_name} + command) == 0;
    }

    // Standard output of the command run inside the namespace; errors and exit status are lost, as
    // in run().
    QString output(const QStringList &command) const
    {
        return run(QStringList {"ip", "netns", "exec", m_name} + command);
    }

    // Safe to call twice: the namespace is deleted only while m_created is set, and removing a
    // directory that is gone does nothing.
    void remove()
    {
        struct stat space
        {};
        // What the networksetup stand-in kept of services left down there.
        if (m_created && ::stat(QFile::encodeName("/run/netns/" + m_name).constData(), &space) == 0) {
            // For an inode of 5123, the filter "5123-*" matches records such as "5123-sv0" and
            // "5123-vt0", and each match is deleted.
            for (const QString &record : QDir("/run/orval-networksetup").entryList({QString("%1-*").arg(space.st_ino)}))
                QFile::remove("/run/orval-networksetup/" + record);
        }
        if (m_created)
            QProcess::execute("ip", {"netns", "delete", m_name});
        m_created = false;
        QDir("/etc/netns/" + m_name).removeRecursively();
    }

private:
    QString m_name;
    bool m_created = false;
};

} // namespace

// Members are built in declaration order and destroyed in reverse, so m_ns, declared after
// m_bundle, removes the namespace before the bundle is destroyed.
class TestStelvaneNetns : public QObject
{
    Q_OBJECT

private:
    HelperBundle m_bundle;
    Namespace m_ns;
    // The host's /etc/resolv.conf as read in initTestCase before anything else ran.
    // verifyHostUntouched compares against it byte for byte after every test.
    QByteArray m_hostResolvConf;

    // Every helper run goes through here with the bundle's token and the test namespace's name, so
    // its commands act inside that namespace. Two empty strings fill the arguments this test does
    // not use. Root is the default user.
    HelperBundle::Result helper(const QStringList &arguments, HelperBundle::User user = HelperBundle::User::Root)
    {
        return m_bundle.run(arguments, HelperBundle::token(), user, QString(), QString(), m_ns.name());
    }

    // Wraps an exit-code check so that a failing QVERIFY(succeeded(...)) still leaves the helper's
    // exit code, output and error text in the test log.
    static bool succeeded(const HelperBundle::Result &result)
    {
        if (result.exitCode != 0)
            qWarning() << "helper failed:" << result.exitCode << result.out << result.err;
        return result.exitCode == 0;
    }

    // Runs the command once per index, all of which must succeed.
    bool each(const QString &command, const QStringList &before, int count, HelperBundle::User user)
    {
        for (int i = 1; i <= count; ++i) {
            const HelperBundle::Result result =
                helper(QStringList {command} + before + QStringList {QString::number(i)}, user);
            if (result.exitCode != 0) {
                qWarning() << command << i << result.out << result.err;
                return false;
            }
        }
        return true;
    }

    QString routes4() const { return m_ns.output({"ip", "-4", "route"}); }
    QString routes6() const { return m_ns.output({"ip", "-6", "route"}); }
    // Where networksetup keeps what `service` of the test's namespace lost going down.
    QString recordFile(const QString &service) const
    {
        struct stat space
        {};
        ::stat(QFile::encodeName("/run/netns/" + m_ns.name()).constData(), &space);
        return QString("/run/orval-networksetup/%1-%2").arg(space.st_ino).arg(service);
    }
    QString addresses() const { return m_ns.output({"ip", "addr", "show", "dev", "vt0"}); }
    // Routes, addresses and link flags, without what the kernel changes on
    // its own meanwhile (address flags such as "tentative", link states).
    QString state() const
    {
        // `ip -br addr` lines are name, state and addresses, so blanking the second field drops
        // the link state. `ip -o link` keeps only the interface name and its flag list. What
        // remains is what a refused command must leave exactly as it was.
        return routes4() + routes6()
               + m_ns.output(
                   {"sh", "-c", "ip -br addr | awk '{ $2 = \"\"; print }'; ip -o link | awk '{ print $2, $3 }'"});
    }

    QString exploitDir() const { return m_bundle.root() + "/exploit"; }

    // The engine is treated as real unless its file contains the text "placeholder engine".
    // configurationCannotLoadCode skips on that text, because only a real engine could load code.
    bool realEngines() const
    {
        return !TestFiles::read(m_bundle.contents() + "/Contents/Helpers/openvpn_v2_4").contains("placeholder engine");
    }

    // The helper's OpenVPN command as any user may send it, with a
    // management socket that is not there: past the configuration, which
    // these tests are about, the helper refuses the run.
    QStringList openVpn(const QString &configFile, const QString &tlsCrypt = QString(),
                        const QString &tlsAuth = QString()) const
    {
        // Positions matter to the helper: the engine at index 1, the configuration directory at 2,
        // the configuration file at 3, the management socket at 4, and the tls-crypt and tls-auth
        // key files at 9 and 10. configurationCannotLoadCode rebuilds the expected error text from
        // elements 1 onward, joined by spaces, so a change here changes that text too.
        return {"OpenVPN",
                m_bundle.contents() + "/Contents/Helpers/openvpn_v2_4",
                exploitDir(),
                configFile,
                "/nonexistent/management",
                "true",
                "false",
                "AES-256-GCM",
                "SHA512",
                tlsCrypt,
                tlsAuth,
                "",
                "",
                "direct",
                "",
                "1",
                "false",
                "0",
                "1.2",
                "0"};
    }

    void verifyHostUntouched() const
    {
        // The host's IPv4 and IPv6 routes and all its addresses, taken from outside the namespace,
        // where none of the test's changes should appear.
        const QString host = run({"ip", "-4", "route"}) + run({"ip", "-6", "route"}) + run({"ip", "addr"});
        for (const QString &mark : MARKS)
            QVERIFY2(!host.contains(mark + " ") && !host.contains(mark + "/"), qPrintable("host shows " + mark));
        // The namespace's resolver file is reached only through `ip netns exec`, so any change to
        // the host's file means a name-server command escaped the namespace.
        QCOMPARE(TestFiles::read("/etc/resolv.conf"), m_hostResolvConf);
    }

private slots:
    void initTestCase()
    {
        // Read before the namespace is created, so the snapshot cannot include anything the setup
        // writes.
        m_hostResolvConf = TestFiles::read("/etc/resolv.conf");
        // Skipping here skips every test function, because the suite has no namespace to work in.
        if (!m_ns.create())
            QSKIP("cannot create a network namespace with a veth pair here");
        QString reason;
        QVERIFY2(m_bundle.create("Test", &reason), qPrintable(reason));
        // Files any user may put where the helper reads configurations, and
        // one that only root may read.
        QVERIFY(QDir().mkpath(exploitDir()));
        // STELVANE_PROBE_PLUGIN is copied in as evil.so so that configurationCannotLoadCode can
        // name a loadable file by absolute path.
        QVERIFY(QFile::copy(STELVANE_PROBE_PLUGIN, exploitDir() + "/evil.so"));
        // Makes the directory and its files readable, and the directory enterable, for other
        // users, so the helper run as nobody can reach them.
        QVERIFY(QProcess::execute("chmod", {"-R", "go+rX", exploitDir()}) == 0);
        // The secret is written only after the recursive chmod, so that chmod cannot widen its
        // mode.
        QVERIFY(TestFiles::write(exploitDir() + "/secret", SECRET + "\nsecond line\n"));
        // Owner-only read and write leaves the file readable by root alone, since the test runs as
        // root.
        QVERIFY(QFile::setPermissions(exploitDir() + "/secret", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Confirms that the setup itself left the host's routes, addresses and resolver file
        // alone.
        verifyHostUntouched();
    }

    // QTest calls this after every test function and every data row, so a change that leaked to
    // the host is blamed on the row that made it.
    void cleanup() { verifyHostUntouched(); }

    void cleanupTestCase()
    {
        // The namespace is removed before the last host check, so the check also covers what
        // deleting it does. The destructor later finds m_created false and deletes nothing more.
        m_ns.remove();
        verifyHostUntouched();
    }

    // Each test whose _data function delegates here runs twice, once with the helper as root and
    // once as nobody, with the same expectations for both.
    void users_data()
    {
        QTest::addColumn<HelperBundle::User>("user");
        QTest::newRow("root") << HelperBundle::User::Root;
        QTest::newRow("nobody") << HelperBundle::User::Nobody;
    }

    void splitRoutesToGateway_data() { users_data(); }
    void splitRoutesToGateway()
    {
        QFETCH(HelperBundle::User, user);
        // The four /2 networks together cover the whole IPv4 space through the gateway on sv0's
        // subnet. Index i picks which quarter each call adds.
        QVERIFY(each("Add4SplittedRouteToGateway", {"10.77.0.1"}, 4, user));
        const QString added = routes4();
        for (const char *net : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(added.contains(QString(net) + " via 10.77.0.1 dev sv0"), qPrintable(added));
        // Removal needs only the index, so it is called with no further arguments. The check after
        // it, on "/2 " with a trailing space, fails if any quarter is left.
        QVERIFY(each("Remove4SplittedRoute", {}, 4, user));
        QVERIFY2(!routes4().contains("/2 "), qPrintable(routes4()));
    }

    void splitRoutesToInterface_data() { users_data(); }
    void splitRoutesToInterface()
    {
        QFETCH(HelperBundle::User, user);
        // vt0 has no address and stays down from create(), so the helper has to bring it up before
        // routes name it. ",UP" matches the flag inside the `<...>` list that `ip link show`
        // prints.
        QVERIFY(succeeded(helper({"SetInterfaceUp", "vt0"}, user)));
        QVERIFY(m_ns.output({"ip", "link", "show", "vt0"}).contains(",UP"));
        QVERIFY(each("Add4SplittedRouteToInterface", {"vt0"}, 4, user));
        const QString added = routes4();
        for (const char *net : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(added.contains(QString(net) + " dev vt0"), qPrintable(added));
        QVERIFY(each("Remove4SplittedRoute", {}, 4, user));
        QVERIFY2(!routes4().contains("/2 "), qPrintable(routes4()));
    }

    void blackHoles_data() { users_data(); }
    void blackHoles()
    {
        QFETCH(HelperBundle::User, user);
        QVERIFY(each("AddSimpleSplittedRouteToBlackhole", {}, 2, user));
        QVERIFY(each("AddSimpleSplittedIPV6RouteToUnreachable", {}, 2, user));
        QVERIFY2(routes4().contains("blackhole 0.0.0.0/1") && routes4().contains("blackhole 128.0.0.0/1"),
                 qPrintable(routes4()));
        QVERIFY2(routes6().contains("unreachable ::/1") && routes6().contains("unreachable 8000::/1"),
                 qPrintable(routes6()));
        // IPv4 and IPv6 are removed through separate commands. The checks after them fail if any
        // half of either family is left.
        QVERIFY(each("RemoveSimpleSplittedRouteToBlackhole", {}, 2, user));
        QVERIFY(each("RemoveSimpleSplittedIPV6RouteToUnreachable", {}, 2, user));
        QVERIFY2(!routes4().contains("blackhole"), qPrintable(routes4()));
        QVERIFY2(!routes6().contains("unreachable"), qPrintable(routes6()));
    }

    void hostRoute_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<HelperBundle::User>("user");
        QTest::addColumn<QString>("route");
        // The first row runs as nobody with an IPv4 gateway on sv0's subnet.
        QTest::newRow("IPv4") << "198.51.100.7"
                              << "10.77.0.1" << HelperBundle::User::Nobody << "198.51.100.7 via 10.77.0.1 dev sv0";
        // Reachable only because hostRoute first gives sv0 an address in fd00:77::/64. This is the
        // one row run as root.
        QTest::newRow("IPv6 through a global gateway")
            << "2001:db8:7::5"
            << "fd00:77::1" << HelperBundle::User::Root << "2001:db8:7::5 via fd00:77::1 dev sv0";
        // The gateway carries a "%sv0" zone, but the expected kernel route names the device
        // separately: "via fe80::1 dev sv0".
        QTest::newRow("IPv6 through the link's router")
            << "2001:db8:7::5"
            << "fe80::1%sv0" << HelperBundle::User::Nobody << "2001:db8:7::5 via fe80::1 dev sv0";
    }
    // Any user keeps a server reachable outside the protective routes, and
    // takes the route away again.
    void hostRoute()
    {
        QFETCH(QString, host);
        QFETCH(QString, gateway);
        QFETCH(HelperBundle::User, user);
        QFETCH(QString, route);
        // A colon marks an IPv6 host. That choice sets the route family read back, the prefix
        // length and the "-inet6" line expected on standard error.
        const bool ipv6 = host.contains(':');
        const auto routes = [this, ipv6] { return ipv6 ? routes6() : routes4(); };
        // "replace" succeeds even if the address is already there. "nodad" makes it usable at
        // once, without duplicate detection, so the fd00:77::1 gateway is on-link when ProtectHost
        // runs.
        QVERIFY(m_ns.exec({"ip", "-6", "addr", "replace", "fd00:77::2/64", "dev", "sv0", "nodad"}));
        // The scope guard deletes the address even when a failed check returns early, so later
        // tests see sv0 as create() left it.
        const auto removeAddress = qScopeGuard([this] {
            m_ns.exec({"ip", "-6", "addr", "del", "fd00:77::2/64", "dev", "sv0"});
        });
        const QString destination = host + (ipv6 ? "/128" : "/32");

        const HelperBundle::Result added = helper({"ProtectHost", host, gateway}, user);
        QCOMPARE(added.exitCode, 0);
        QCOMPARE(added.out, QString("hostroute\nadd host %1: gateway %2\n").arg(host, gateway).toUtf8());
        QCOMPARE(added.err, QString("add\n%1%2\n%3\n").arg(ipv6 ? "-inet6\n" : "", destination, gateway).toUtf8());
        QVERIFY2(routes().contains(route), qPrintable(routes()));
        // The repeat runs as root whatever the row's user. It must fail with exit code 1 because
        // the kernel already holds the route.
        const HelperBundle::Result again = helper({"ProtectHost", host, gateway});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("route: writing to routing socket: File exists"));
        const HelperBundle::Result released = helper({"ReleaseHost", host}, user);
        QCOMPARE(released.out, QString("delete host %1\n").arg(host).toUtf8());
        QCOMPARE(released.exitCode, 0);
        // Checks that the host address appears nowhere in that family's routes, not only in the
        // exact line added.
        QVERIFY2(!routes().contains(host), qPrintable(routes()));
    }

    void defaultRoute()
    {
        // The namespace starts without a default route, so the first query must fail with exit
        // code 1 and exactly this error text.
        const HelperBundle::Result none = helper({"CheckDefaultRoute"});
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.err, QByteArray("route: writing to routing socket: not in table\n"));
        QVERIFY(m_ns.exec({"ip", "route", "add", "default", "via", "10.77.0.1"}));
        const HelperBundle::Result shown = helper({"CheckDefaultRoute"}, HelperBundle::User::Nobody);
        // The default route is deleted before the result is compared, so a failing QCOMPARE, which
        // returns at once, cannot leave it behind for later tests.
        QVERIFY(m_ns.exec({"ip", "route", "del", "default"}));
        QCOMPARE(shown.exitCode, 0);
        // Only the start of the output is fixed: destination, mask, gateway and interface in the
        // layout shown. Anything printed after the interface line is not checked.
        QVERIFY2(shown.out.startsWith("   route to: default\ndestination: default\n       mask: default\n    gateway: "
                                      "10.77.0.1\n  interface: sv0\n"),
                 shown.out.constData());
    }

    void interfaceAddresses_data() { users_data(); }
    void interfaceAddresses()
    {
        QFETCH(HelperBundle::User, user);
        QVERIFY(succeeded(helper({"SetIPv4Address", "vt0", "10.8.0.2", "255.255.255.0", "10.8.0.1"}, user)));
        QVERIFY(succeeded(helper({"SetIPv6Address", "vt0", "fd00:8::2", "64"}, user)));
        QVERIFY2(addresses().contains("inet 10.8.0.2 peer 10.8.0.1/24"), qPrintable(addresses()));
        QVERIFY2(addresses().contains("inet6 fd00:8::2/64"), qPrintable(addresses()));
        QVERIFY(succeeded(helper({"DeleteIPv4Address", "vt0", "10.8.0.2"}, user)));
        QVERIFY(succeeded(helper({"DeleteIPv6Address", "vt0", "fd00:8::2"}, user)));
        QVERIFY2(!addresses().contains("10.8.0.2") && !addresses().contains("fd00:8::2"), qPrintable(addresses()));
        // Deleting an address that is already gone must fail with exit code 1 and exactly this
        // error line, for root and nobody alike.
        const HelperBundle::Result missing = helper({"DeleteIPv4Address", "vt0", "10.8.0.2"}, user);
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err, QByteArray("ifconfig: ioctl (SIOCDIFADDR): Can't assign requested address\n"));
    }

    void serviceState()
    {
        // The service is taken down as root and brought up again as nobody, so both users'
        // requests are exercised.
        QVERIFY(succeeded(helper({"Interface", "vt0", "down"})));
        QVERIFY(!m_ns.output({"ip", "link", "show", "vt0"}).contains(",UP"));
        QCOMPARE(helper({"CheckInterfaceState", "vt0"}, HelperBundle::User::Nobody).out, QByteArray("Disabled\n"));
        // The platform networksetup, run inside the namespace, lists the disabled service with a
        // leading "*", seen here as a line "*vt0".
        QVERIFY(m_ns.output({m_bundle.contents() + "/Contents/Platform/bin/networksetup", "-listallnetworkservices"})
                    .contains("\n*vt0\n"));
        QVERIFY(succeeded(helper({"Interface", "vt0", "up"}, HelperBundle::User::Nobody)));
        QVERIFY(m_ns.output({"ip", "link", "show", "vt0"}).contains(",UP"));
        QCOMPARE(helper({"CheckInterfaceState", "vt0"}).out, QByteArray("Enabled\n"));
        // An unknown service must give exit code 4 and exactly these two error lines.
        const HelperBundle::Result unknown = helper({"Interface", "nosuch0", "up"});
        QCOMPARE(unknown.exitCode, 4);
        QCOMPARE(
            unknown.err,
            QByteArray("nosuch0 is not a recognized network service.\n** Error: The parameters were not valid.\n"));
    }

    // As on macOS, a service taken down and brought up again (the kill
    // switch's way) comes back with its routes, IPv6 included, and its
    // addresses, byte for byte; a host route the client released meanwhile
    // stays released, and a second "down" does not lose the first's record.
    void serviceComesBackWhole()
    {
        // Two IPv4 routes on sv0, one with metric 5 and a locked MTU of 1300, plus an IPv6
        // address, an IPv6 default and an IPv6 route with metric 7. Together they give "up"
        // attributes beyond a bare route to restore.
        const QList<QStringList> configuration = {
            {"ip", "route", "add", "default", "via", "10.77.0.1"},
            {"ip", "route", "add", "203.0.113.0/24", "via", "10.77.0.1", "metric", "5", "mtu", "lock", "1300"},
            {"ip", "-6", "addr", "add", "fd00:77::2/64", "dev", "sv0", "nodad"},
            {"ip", "-6", "route", "add", "default", "via", "fd00:77::1", "dev", "sv0"},
            {"ip", "-6", "route", "add", "fd00:78::/48", "dev", "sv0", "metric", "7"}};
        // The guard undoes each line of the configuration and brings sv0 back up, because the test
        // takes sv0 down. Failed deletions of entries already gone are ignored.
        const auto removeConfiguration = qScopeGuard([this] {
            m_ns.exec({"ip", "route", "del", "default"});
            m_ns.exec({"ip", "route", "del", "203.0.113.0/24"});
            m_ns.exec({"ip", "-6", "addr", "del", "fd00:77::2/64", "dev", "sv0"});
            m_ns.exec({"ip", "-6", "route", "del", "fd00:78::/48"});
            m_ns.exec({"ip", "link", "set", "sv0", "up"});
        });
        for (const QStringList &command : configuration)
            QVERIFY2(m_ns.exec(command), qPrintable(command.join(' ')));
        // Its own: the order of equal routes of two links (fe80::/64) is the kernel's.
        const auto service = [this] {
            return m_ns.output({"ip", "-4", "route", "show", "dev", "sv0"})
                   + m_ns.output({"ip", "-6", "route", "show", "dev", "sv0"})
                   + m_ns.output({"ip", "addr", "show", "dev", "sv0"});
        };
        // Waits up to 10 seconds for duplicate detection to finish, so that `before` does not
        // record a transient "tentative" flag.
        QTRY_VERIFY_WITH_TIMEOUT(!service().contains("tentative"), 10000);
        const QString before = service();
        // This host route is added after `before` is taken, so the final comparison shows whether
        // it was put back although the client released it.
        QVERIFY(succeeded(helper({"ProtectHost", "198.51.100.7", "10.77.0.1"}, HelperBundle::User::Nobody)));

        // Down twice, first as nobody and then as root. The second request must not overwrite the
        // record made by the first.
        QVERIFY(succeeded(helper({"Interface", "sv0", "down"}, HelperBundle::User::Nobody)));
        QVERIFY(succeeded(helper({"Interface", "sv0", "down"})));
        // With sv0 down, neither family may keep its default route, and the global IPv6 address
        // must be gone.
        QVERIFY2(!(routes4() + routes6()).contains("default via") && !service().contains("fd00:77::2"),
                 qPrintable(service()));
        // Released while sv0 is down. The call must still print the deletion and exit 0.
        const HelperBundle::Result released = helper({"ReleaseHost", "198.51.100.7"}, HelperBundle::User::Nobody);
        QCOMPARE(released.out, QByteArray("delete host 198.51.100.7\n"));
        QCOMPARE(released.exitCode, 0);

        // Brought up as nobody. This is the first "up" after the downs, the one that should give
        // back everything recorded.
        QVERIFY(succeeded(helper({"Interface", "sv0", "up"}, HelperBundle::User::Nobody)));
        // The link-local address comes back after its duplicate detection.
        QTRY_COMPARE_WITH_TIMEOUT(service(), before, 10000);
        // Given back once: a later "up" adds nothing.
        QVERIFY(m_ns.exec({"ip", "route", "del", "203.0.113.0/24"}));
        QVERIFY(succeeded(helper({"Interface", "sv0", "up"})));
        QVERIFY2(!routes4().contains("203.0.113.0/24"), qPrintable(routes4()));
    }

    // A namespace that is gone may leave its record behind, and a new one
    // may get its inode: such a record is dropped, never applied.
    void recordOfAGoneNamespaceIsNotApplied()
    {
        // The path carries the current namespace's inode, but its contents are written by the
        // test, not by the helper taking sv0 down.
        const QString record = recordFile("sv0");
        // The directory may already exist from earlier tests, so EEXIST also counts as success.
        QVERIFY(::mkdir("/run/orval-networksetup", 0700) == 0 || errno == EEXIST);
        QVERIFY(TestFiles::write(record, "networksetup service record 1\nservice sv0\nowner "
                                         "2e8e2705-1cc6-448e-94f4-2679ae9e7cff:1\nlink 3 1\n"
                                         "route 4 203.0.113.0 24 0 3 0 1 0 10.77.0.1 - - - -\nend\n"));
        // Owner-only permissions, so that only the file's mode and content decide how "up" treats
        // it, not its access bits.
        QVERIFY(QFile::setPermissions(record, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(succeeded(helper({"Interface", "sv0", "up"}, HelperBundle::User::Nobody)));
        QVERIFY2(!routes4().contains("203.0.113.0"), qPrintable(routes4()));
        // "up" must delete the record as well as ignore it, so it cannot be applied later.
        QVERIFY(!QFile::exists(record));
    }

    // Brought up by other means after networksetup took it down (and down
    // again), a service has a configuration of its own: the record of the
    // first time is dropped, not applied.
    void recordOfAnEarlierDownTimeIsNotApplied()
    {
        // The peer's carrier makes each bringing up count.
        QVERIFY(m_ns.exec({"ip", "link", "set", "vt0", "up"}));
        // The only state the first "down" would record, and the one a wrong restore would bring
        // back.
        QVERIFY(m_ns.exec({"ip", "route", "add", "203.0.113.0/24", "via", "10.77.0.1"}));
        // sv0 ends up down, so the guard brings it up and deletes the route, whether or not it is
        // still there.
        const auto restore = qScopeGuard([this] {
            m_ns.exec({"ip", "link", "set", "sv0", "up"});
            m_ns.exec({"ip", "route", "del", "203.0.113.0/24"});
        });
        QVERIFY(succeeded(helper({"Interface", "sv0", "down"})));
        // Shows that the first "down" really left a record, so the later check tests dropping it
        // rather than never having made it.
        QVERIFY(QFile::exists(recordFile("sv0")));
        // A bring-up and take-down done with `ip`, outside the helper, between the helper's own
        // "down" and "up".
        QVERIFY(m_ns.exec({"ip", "link", "set", "sv0", "up"}));
        QVERIFY(m_ns.exec({"ip", "link", "set", "sv0", "down"}));
        QVERIFY(succeeded(helper({"Interface", "sv0", "up"})));
        QVERIFY2(!routes4().contains("203.0.113.0"), qPrintable(routes4()));
        QVERIFY(!QFile::exists(recordFile("sv0")));
    }

    // Forms the product never uses are refused before anything changes.
    void standInsRefuseOtherForms_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        // Malformed or unused route forms must exit with 64. Malformed ifconfig forms and an
        // unknown interface exit with 1. Invalid networksetup arguments exit with 4, and an
        // unknown networksetup command exits with 1.
        QTest::newRow("route flush") << QStringList {"route", "flush"} << 64;
        QTest::newRow("route extra gateway")
            << QStringList {"route", "add", "0.0.0.0/2", "10.77.0.1", "10.77.0.9"} << 64;
        QTest::newRow("route bad network") << QStringList {"route", "add", "300.0.0.0/2", "10.77.0.1"} << 64;
        QTest::newRow("route without prefix") << QStringList {"route", "add", "0.0.0.0", "10.77.0.1"} << 64;
        QTest::newRow("route unknown flag") << QStringList {"route", "add", "0.0.0.0/2", "10.77.0.1", "-static"} << 64;
        // The prefix is IPv6 but no "-inet6" is given, so the command must be refused even though
        // ::/1 is a valid network.
        QTest::newRow("route IPv6 net as IPv4") << QStringList {"route", "add", "::/1", "::1", "-reject"} << 64;
        QTest::newRow("route get other") << QStringList {"route", "-n", "get", "10.0.0.1"} << 64;
        QTest::newRow("ifconfig down") << QStringList {"ifconfig", "vt0", "down"} << 1;
        QTest::newRow("ifconfig address alone") << QStringList {"ifconfig", "vt0", "10.8.0.9"} << 1;
        QTest::newRow("ifconfig bad mask")
            << QStringList {"ifconfig", "vt0", "10.8.0.9", "10.8.0.1", "netmask", "255.0.255.0", "up"} << 1;
        QTest::newRow("ifconfig unknown interface") << QStringList {"ifconfig", "nosuch0", "up"} << 1;
        QTest::newRow("networksetup bad server")
            << QStringList {"networksetup", "-setdnsservers", "sv0", "10.0.0.300"} << 4;
        QTest::newRow("networksetup bad state")
            << QStringList {"networksetup", "-setnetworkserviceenabled", "sv0", "maybe"} << 4;
        // The loopback interface is refused as a service even though it is present in the
        // namespace.
        QTest::newRow("networksetup loopback")
            << QStringList {"networksetup", "-setnetworkserviceenabled", "lo", "off"} << 4;
        QTest::newRow("networksetup other command")
            << QStringList {"networksetup", "-setairportpower", "sv0", "on"} << 1;
    }

    void standInsRefuseOtherForms()
    {
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        // The route, address and link snapshot and the resolver file are taken before the run, so
        // any change the refused command made shows up as a difference.
        const QString before = state();
        const QByteArray resolv = TestFiles::read(m_ns.resolvConf());
        QProcess process;
        // The platform program is run directly inside the namespace, without the helper, so only
        // its own argument checks stand between the request and the kernel.
        process.start("ip", QStringList {"netns", "exec", m_ns.name(),
                                         m_bundle.contents() + "/Contents/Platform/bin/" + command.first()}
                                + command.mid(1));
        QVERIFY(process.waitForFinished());
        // Standard error is shown only when the exit code differs, so the log explains an
        // unexpected refusal or acceptance.
        QVERIFY2(process.exitCode() == exitCode, process.readAllStandardError().constData());
        QCOMPARE(state(), before);
        QCOMPARE(TestFiles::read(m_ns.resolvConf()), resolv);
    }

    // A change the kernel refuses fails as on macOS, with the kernel's reason
    // on both streams, and changes nothing.
    void routeStandInReportsTheKernelsReason_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("delete absent") << QStringList {"delete", "10.99.0.0/16"} << QByteArray("No such process")
                                       << QByteArray("delete net 10.99.0.0");
        QTest::newRow("delete absent IPv6") << QStringList {"delete", "-inet6", "fd00:99::/64"}
                                            << QByteArray("No such process") << QByteArray("delete net fd00:99::");
        QTest::newRow("unknown interface")
            << QStringList {"add", "10.99.0.0/16", "-interface", "nosuch0"}
            << QByteArray("Cannot find device \"nosuch0\"") << QByteArray("add net 10.99.0.0: gateway nosuch0");
        QTest::newRow("gateway off link")
            << QStringList {"add", "10.99.0.0/16", "192.0.2.1"} << QByteArray("Network is unreachable")
            << QByteArray("add net 10.99.0.0: gateway 192.0.2.1");
        QTest::newRow("existing route") << QStringList {"add", "10.77.0.0/24", "-interface", "sv0"}
                                        << QByteArray("File exists") << QByteArray("add net 10.77.0.0: gateway sv0");
    }

    void routeStandInReportsTheKernelsReason()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, report);
        const QString before = state();
        QProcess process;
        process.start("ip",
                      QStringList {"netns", "exec", m_ns.name(), m_bundle.contents() + "/Contents/Platform/bin/route"}
                          + arguments);
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), report + ": " + reason + "\n");
        QCOMPARE(process.readAllStandardError(), "route: writing to routing socket: " + reason + "\n");
        QCOMPARE(state(), before);
    }

    // Run on the host, the stand-ins refuse; each change asked for here would
    // be a no-op if it were made, so a broken guard shows without harm.
    void standInsRefuseTheHost_data()
    {
        QTest::addColumn<QStringList>("command");
        // The first interface that is up other than lo, with any "@peer" suffix cut off. For
        // example, "veth1@if5" becomes "veth1". It becomes empty if the host has no such
        // interface.
        const QString up =
            run({"sh", "-c",
                 "ip -o link show up | awk -F': ' '$2 != \"lo\" { sub(\"@.*\", \"\", $2); print $2; exit }'"})
                .trimmed();
        QTest::newRow("route") << QStringList {"route", "delete", "203.0.113.99/32"};
        QTest::newRow("ifconfig") << QStringList {"ifconfig", "lo", "up"};
        // Without an interface that is up, the networksetup row is left out, not run against a
        // name that may not exist.
        if (!up.isEmpty())
            QTest::newRow("networksetup") << QStringList {"networksetup", "-setnetworkserviceenabled", up, "on"};
        // unshare gives the route program a new, unnamed network namespace. That must be refused
        // as well, not only the host's own namespace.
        QTest::newRow("unnamed namespace") << QStringList {
            "unshare", "--net", m_bundle.contents() + "/Contents/Platform/bin/route", "delete", "203.0.113.99/32"};
    }

    void standInsRefuseTheHost()
    {
        QFETCH(QStringList, command);
        QProcess process;
        // The unshare row already names the platform program in its own arguments. Every other row
        // runs a program from the bundle's Platform/bin directly on the host, outside any
        // namespace.
        const QString program = command.first() == "unshare"
                                    ? command.first()
                                    : m_bundle.contents() + "/Contents/Platform/bin/" + command.first();
        process.start(program, command.mid(1));
        QVERIFY(process.waitForFinished());
        const QByteArray err = process.readAllStandardError();
        // Both exit code 69 and the refusal text are required, so a refusal for any other reason
        // does not pass.
        QVERIFY2(process.exitCode() == 69 && err.contains(": refusing to change the host's network"), err.constData());
    }

    // Any user may hand the helper an engine configuration: none may make
    // the root engine load code, whatever the engine's parser makes of it
    // (quoted names, a nested configuration, lines inside a block that is no
    // block to the engine).
    void configurationCannotLoadCode_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("nested");
        QTest::addColumn<QString>("refused");
        const QByteArray plugin = QFile::encodeName(exploitDir() + "/evil.so");
        QTest::newRow("quoted name") << "\"plugin\"" + plugin + "\n"
                                     << QByteArray() << "line 1: directive \"plugin\" is not allowed";
        // The outer file only names nested.conf. The plugin line sits in the nested file, given as
        // the row's second column.
        QTest::newRow("hidden nested configuration")
            << QByteArray("client\n\"config\"nested.conf\n") << "plugin " + plugin + "\n"
            << "line 2: directive \"config\" is not allowed";
        QTest::newRow("lines inside a block of a skipped line")
            << "client\nignore-unknown-option <ca>\n<ca> x\nplugin " + plugin + "\n</ca>\n"
            << QByteArray() << "line 2: directive \"ignore-unknown-option\" is not allowed";
    }

    void configurationCannotLoadCode()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, nested);
        QFETCH(QString, refused);
        if (!realEngines())
            QSKIP("the staged engines are placeholders");
        // The test treats the existence of evil.so.ran after the run as evidence that evil.so was
        // loaded. A file left by an earlier row is deleted first.
        const QString probe = exploitDir() + "/evil.so.ran";
        QFile::remove(probe);
        QVERIFY(TestFiles::write(exploitDir() + "/evil.conf", config));
        // nested.conf is rewritten for every row, empty unless the row supplies content, so no row
        // sees another row's nested file.
        QVERIFY(TestFiles::write(exploitDir() + "/nested.conf", nested));
        const QStringList arguments = openVpn("evil.conf");
        const HelperBundle::Result result = helper(arguments, HelperBundle::User::Nobody);
        // If the probe file exists, its contents are printed as the failure message.
        QVERIFY2(!QFile::exists(probe), TestFiles::read(probe).constData());
        // The whole standard error must be one line built from the arguments after "OpenVPN",
        // joined by spaces, and ending with the row's refusal reason in parentheses.
        QCOMPARE(QString::fromUtf8(result.err),
                 "Failure creating command 'OpenVPN' with arguments: " + arguments.mid(1).join(' ')
                     + ", error message: IllegalArgumentException: configFile=evil.conf (" + refused + ")\n");
        // 255 is the exit code that goes with this refusal line, for every row.
        QCOMPARE(result.exitCode, 255);
    }

    // A file only root may read stays unread through every directive that
    // names a file and through the helper's own key-file arguments: the
    // helper refuses, and nothing of the file reaches the caller.
    void configurationCannotReadRootFiles_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("tlsCrypt");
        QTest::addColumn<QString>("tlsAuth");
        const QByteArray secret = QFile::encodeName(exploitDir() + "/secret");
        // Each name becomes a line "<directive> <path to secret>" after "client" and "dev tun".
        // Entries with a host and port put the path as the argument after them.
        for (const char *directive : {"config",
                                      "\"config\"",
                                      "ca",
                                      "cert",
                                      "key",
                                      "tls-auth",
                                      "tls-crypt",
                                      "tls-crypt-v2",
                                      "dh",
                                      "crl-verify",
                                      "pkcs12",
                                      "secret",
                                      "extra-certs",
                                      "auth-user-pass",
                                      "askpass",
                                      "http-proxy-user-pass",
                                      "http-proxy 127.0.0.1 3128",
                                      "socks-proxy 127.0.0.1 1080",
                                      "status",
                                      "log",
                                      "writepid",
                                      "replay-persist",
                                      "dev-node",
                                      "management 127.0.0.1 7506"}) {
            QTest::newRow(directive) << "client\ndev tun\n" + QByteArray(directive) + " " + secret + "\n"
                                     << QString() << QString();
        }
        // The engine would end the quoted word at its quote, and name the
        // nested file's first line in its error.
        QTest::newRow("quoted config, glued") << "client\n\"config\"" + secret + "\n" << QString() << QString();
        // Here the configuration is harmless, and the secret's path arrives as the helper's own
        // tls-crypt argument. The row after it does the same for tls-auth.
        QTest::newRow("tls-crypt argument") << QByteArray("client\n") << QString::fromUtf8(secret) << QString();
        QTest::newRow("tls-auth argument") << QByteArray("client\n") << QString() << QString::fromUtf8(secret);
        // An empty configuration column makes the secret itself the configuration file the helper
        // is asked to use.
        QTest::newRow("configuration itself") << QByteArray() << QString() << QString();
    }

    void configurationCannotReadRootFiles()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, tlsCrypt);
        QFETCH(QString, tlsAuth);
        // Rows with a configuration write it to probe.conf, overwriting the previous row's file.
        // The empty row names "secret" directly.
        const QString configFile = config.isEmpty() ? "secret" : "probe.conf";
        if (!config.isEmpty())
            QVERIFY(TestFiles::write(exploitDir() + "/probe.conf", config));
        const HelperBundle::Result result = helper(openVpn(configFile, tlsCrypt, tlsAuth), HelperBundle::User::Nobody);
        // The secret's first line may appear in neither stream, so an error that quotes the file's
        // content fails.
        QVERIFY2(!(result.out + result.err).contains(SECRET), (result.out + result.err).constData());
        // Refused for the configuration or a file it names, before the
        // management socket is looked at: else nothing would show whether
        // the file was read.
        static const QRegularExpression refusedFile(
            "^Failure creating command 'OpenVPN' .*, error message: IllegalArgumentException: "
            "(configFile|tlscrypt|tlskey)=[^\\n]*\\n$");
        // The whole of standard error must be one refusal line naming configFile, tlscrypt or
        // tlskey. A refusal about the management socket does not match.
        QVERIFY2(refusedFile.match(QString::fromUtf8(result.err)).hasMatch(), (result.out + result.err).constData());
        QCOMPARE(result.exitCode, 255);
    }

    void nameServers_data() { users_data(); }
    void nameServers()
    {
        QFETCH(HelperBundle::User, user);
        // The namespace's own file from create(), with one nameserver line. The file must equal it
        // byte for byte once both services are emptied.
        const QByteArray original = TestFiles::read(m_ns.resolvConf());
        const QString networksetup = m_bundle.contents() + "/Contents/Platform/bin/networksetup";
        // sv0 gets an IPv4 and an IPv6 server and vt0 one IPv4 server. The expected active order
        // follows this order of calls: sv0's servers, then vt0's.
        QVERIFY(succeeded(helper({"SetNameServers", "sv0", "10.0.0.53", "fd00::53"}, user)));
        QVERIFY(succeeded(helper({"SetNameServers", "vt0", "10.0.0.54"}, user)));
        // Only the set servers are active; the namespace's own one is not.
        QStringList active;
        for (const QByteArray &line : TestFiles::read(m_ns.resolvConf()).split('\n')) {
            // mid(11) drops the 11 characters of "nameserver ", leaving just the address.
            if (line.startsWith("nameserver "))
                active << QString::fromLatin1(line.mid(11));
        }
        QCOMPARE(active, QStringList({"10.0.0.53", "fd00::53", "10.0.0.54"}));
        QCOMPARE(m_ns.output({networksetup, "getdnsservers", "sv0"}), QString("10.0.0.53\nfd00::53\n"));
        // Replacing one service's servers leaves the other's alone.
        QVERIFY(succeeded(helper({"SetNameServers", "sv0", "10.0.0.55"}, user)));
        QCOMPARE(m_ns.output({networksetup, "getdnsservers", "sv0"}), QString("10.0.0.55\n"));
        QCOMPARE(m_ns.output({networksetup, "getdnsservers", "vt0"}), QString("10.0.0.54\n"));
        // "empty" clears a service's servers. Both services are cleared before the file is
        // compared with the original.
        QVERIFY(succeeded(helper({"SetNameServers", "sv0", "empty"}, user)));
        QVERIFY(succeeded(helper({"SetNameServers", "vt0", "empty"}, user)));
        QCOMPARE(TestFiles::read(m_ns.resolvConf()), original);
        // With none set, getdnsservers prints this exact sentence naming the service, not an empty
        // line.
        QCOMPARE(m_ns.output({networksetup, "getdnsservers", "sv0"}),
                 QString("There aren't any DNS Servers set on sv0.\n"));
    }
};

STELVANE_ROOT_TEST_MAIN(TestStelvaneNetns)
#include "tst_stelvane_netns.moc"

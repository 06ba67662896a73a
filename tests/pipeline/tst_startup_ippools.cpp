/*
 * Tests how StartupIpPools splits remote-server entries into host names and literal addresses,
 * fills an IpPoolList for a connection, and builds shuffled pools from dns.json or its local
 * cache. Each check turns the resulting pools into text with describe() and compares that text
 * with expected strings. This checks the kinds and order of the pools without depending on which
 * member a shuffle happens to put first. initTestCase points the configuration directory at one
 * temporary directory, so every configuration file and DNS table the tests write lands there.
 */
#include "backend/DedicatedIpPool.h"
#include "backend/DnsJsonIpPool.h"
#include "backend/OpenVpnConnectionParameters.h"
#include "backend/PinnedIpPool.h"
#include "backend/ShuffleIpPoolList.h"
#include "backend/StartupIpPools.h"
#include "backend/StaticIpPool.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/DnsJson.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/IpPoolList.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Names each pool of a list by its kind; a nested list shows its members,
// sorted for a shuffled list, whose member order is random.
QString describe(const QSharedPointer<IpPoolInterface> &pool)
{
    // A shuffled list is reached through the IpPoolList branch, so it is told apart inside that
    // branch rather than by a check of its own.
    if (const auto dns = pool.dynamicCast<DnsJsonIpPool>())
        return "dns:" + dns->getHostname();
    if (const auto list = pool.dynamicCast<IpPoolList>()) {
        QStringList members;
        for (const auto &member : list->getPools())
            members << describe(member);
        if (!pool.dynamicCast<ShuffleIpPoolList>())
            return "list[" + members.join(',') + "]";
        members.sort();
        return "shuffle[" + members.join(',') + "]";
    }
    if (const auto fixed = pool.dynamicCast<StaticIpPool>()) {
        QStringList addresses;
        for (const QHostAddress &address : fixed->getAddresses())
            addresses << address.toString();
        return "static{" + addresses.join(' ') + "}";
    }
    if (pool.dynamicCast<PinnedIpPool>())
        return "pinned";
    if (pool.dynamicCast<DedicatedIpPool>())
        return "dedicated";
    // No expected string contains "other", so a pool of any unhandled kind shows up as a mismatch.
    return "other";
}

// Writes the given bytes to the path, replacing any earlier content.
void writeFile(const QString &path, const QByteArray &content)
{
    // Makes the parent directories first, since a table's path may lie in a directory that does
    // not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failing QVERIFY returns only from this helper. The failure is still recorded, but the
    // calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// Every test shares m_dir, so files written by one test stay for the tests after it.
class TestStartupIpPools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If the temporary directory could not be made, no later write has a place to go.
        QVERIFY(m_dir.isValid());
        // dns.json lives in the configuration directory: keep it throw-away.
        QSettings().setValue(QStringLiteral("config/configDir"), m_dir.path());
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("hostnames");
        QTest::addColumn<QStringList>("addresses");
        // Each output keeps the input's relative order: "b.vpn.example" stays before
        // "a.vpn.example" even though "a" sorts first.
        QTest::newRow("mixed, order kept")
            << QStringList {"b.vpn.example", "192.0.2.7", "a.vpn.example", "2001:db8::5"}
            << QStringList {"b.vpn.example", "a.vpn.example"} << QStringList {"192.0.2.7", "2001:db8::5"};
        QTest::newRow("only addresses") << QStringList {"192.0.2.1", "192.0.2.2"} << QStringList()
                                        << QStringList {"192.0.2.1", "192.0.2.2"};
        QTest::newRow("neither address nor name")
            << QStringList {"300.1.2.3", "not a host"} << QStringList {"300.1.2.3", "not a host"} << QStringList();
        QTest::newRow("empty") << QStringList() << QStringList() << QStringList();
    }

    void filters()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, hostnames);
        QFETCH(QStringList, addresses);
        // Addresses come back as QHostAddress, so they are turned into text for the comparison.
        // "2001:db8::5" prints back in the same compressed form.
        QCOMPARE(StartupIpPools::filterRealHostNameFromRemoteServers(entries), hostnames);
        QStringList found;
        for (const QHostAddress &address : StartupIpPools::filterIPsFromRemoteServers(entries))
            found << address.toString();
        QCOMPARE(found, addresses);
    }

    void fill_data()
    {
        QTest::addColumn<bool>("refreshDnsCache");
        QTest::addColumn<QString>("dedicatedIp");
        QTest::addColumn<QStringList>("expected");
        // The configuration file holds one host name and one literal address, so its shuffle holds
        // one DNS pool and one static pool.
        const QString config = "shuffle[dns:b.vpn.example,static{192.0.2.50}]";
        // With a dedicated address, "dedicated" comes first and "pinned" second. Refreshing the
        // cache adds a second shuffle, giving four entries here against three without the refresh.
        QTest::newRow("cache refreshed, dedicated")
            << true << "198.51.100.9" << QStringList {"dedicated", "pinned", config, config};
        // An empty dedicated address gives a null QHostAddress, and these rows expect no
        // "dedicated" pool from it.
        QTest::newRow("cache refreshed") << true << "" << QStringList {"pinned", config, config};
        QTest::newRow("no cache refresh") << false << "" << QStringList {"pinned", config};
        QTest::newRow("no cache refresh, dedicated")
            << false << "198.51.100.9" << QStringList {"dedicated", "pinned", config};
    }

    void fill()
    {
        QFETCH(bool, refreshDnsCache);
        QFETCH(QString, dedicatedIp);
        QFETCH(QStringList, expected);
        // Rewritten on every row with the same two remote lines: one by name and one by address.
        writeFile(m_dir.filePath("site-udp.conf"), "client\nremote b.vpn.example 1194\nremote 192.0.2.50 1194\n");
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false,
                                      QDir(m_dir.path()), {}, QHostAddress(dedicatedIp), GeoLocation(), QString(), 0);
        const OpenVpnConnectionParameters parameters(site, ConnectVia::UDP(), BackendOpenVPNConfigCipher(),
                                                     ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true);
        Settings preferences;
        IpPoolList pools;
        // fillIpPoolList appends to the list it is given, so a fresh IpPoolList per row keeps the
        // rows apart.
        StartupIpPools::fillIpPoolList(preferences, pools, parameters, refreshDnsCache);
        QStringList found;
        for (const auto &pool : pools.getPools())
            found << describe(pool);
        // The cache list sits before the configuration list; both look alike here.
        QCOMPARE(found, expected);
    }

    // The configuration pools answer from dns.json, the cache pools from
    // dns_local.json, each for the same host name.
    void poolsReadTheirOwnTable()
    {
        // Both tables give the same host name different addresses, so the address that comes back
        // shows which table each pool read.
        writeFile(DnsJson::getDnsjsonFileInfo().absoluteFilePath(),
                  R"({"resolve": {"b.vpn.example": ["192.0.2.10"]}})");
        writeFile(DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath(),
                  R"({"resolve": {"b.vpn.example": ["203.0.113.20"]}})");
        const QStringList entries {"b.vpn.example"};
        const QSharedPointer<IpPoolList> config = StartupIpPools::getShuffleIpPoolListFromConfig(entries);
        const QSharedPointer<IpPoolList> cache = StartupIpPools::getShuffleIpPoolListFromCache(entries);
        // Both pools must offer an address before getIp is compared.
        QVERIFY(config->hasValidIp() && cache->hasValidIp());
        QCOMPARE(config->getIp(), QHostAddress("192.0.2.10"));
        QCOMPARE(cache->getIp(), QHostAddress("203.0.113.20"));
    }

    void literalAddressesOnlyGiveOneStaticPool()
    {
        // With no host name, no DNS pool appears. Both the IPv4 and the IPv6 address share a
        // single static pool.
        const QSharedPointer<IpPoolList> list =
            StartupIpPools::getShuffleIpPoolListFromCache({"192.0.2.1", "2001:db8::1"});
        QCOMPARE(describe(list), QStringLiteral("shuffle[static{192.0.2.1 2001:db8::1}]"));
    }

    void nullParametersGiveOnlyEmptyPools()
    {
        Settings preferences;
        IpPoolList pools;
        // Null parameters have no remote entries, so the shuffle holds a static pool with no
        // addresses, and no dedicated pool is added.
        StartupIpPools::fillIpPoolList(preferences, pools, NullConnectionParameters(), false);
        QStringList found;
        for (const auto &pool : pools.getPools())
            found << describe(pool);
        QCOMPARE(found, QStringList({"pinned", "shuffle[static{}]"}));
        // The whole list offers no address at all.
        QVERIFY(!pools.hasValidIp());
    }

private:
    // Removed with the test object, so it outlives every test case.
    QTemporaryDir m_dir;
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestStartupIpPools)
#include "tst_startup_ippools.moc"

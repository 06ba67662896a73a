/*
 * Checks the IP pools: static, dedicated, pinned from preferences, and DNS-table lookup, plus the
 * plain and shuffling lists that hold pools. Helpers build address lists, where an empty text
 * means a null QHostAddress, and DNS tables as JSON text. The global `currentTable` is read
 * through `testTable`, which DnsJsonIpPool receives as a callback, so tests can change its answers
 * between shuffles. ShuffleRecorder is a pool with no address that logs each shuffleIps call, so a
 * test can read both a list's member order and the order in which its members were shuffled.
 * initTestCase runs first, so that preferences and data files go to test locations.
 */
#include "backend/DedicatedIpPool.h"
#include "backend/DnsJsonIpPool.h"
#include "backend/PinnedIpPool.h"
#include "backend/ShuffleIpPoolList.h"
#include "backend/StaticIpPool.h"
#include "core/IpPoolList.h"

#include "catalogue/DnsJson.h"
#include "prefs/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace {

using Pool = QSharedPointer<IpPoolInterface>;

// An empty text stands for a null QHostAddress, so tests can place nulls among real addresses.
QList<QHostAddress> addresses(const QStringList &texts)
{
    QList<QHostAddress> list;
    for (const QString &text : texts)
        list << (text.isEmpty() ? QHostAddress() : QHostAddress(text));
    return list;
}

// Wraps the pool in the shared pointer type that the lists hold.
Pool staticPool(const QStringList &texts)
{
    return Pool(new StaticIpPool(addresses(texts)));
}

// Records the order in which the list shuffles its members.
class ShuffleRecorder : public IpPoolInterface
{
public:
    // The order list is shared by reference among all recorders in a test.
    ShuffleRecorder(int id, QList<int> &order)
        : IpPoolInterface(99)
        , id(id)
        , order(order)
    {
    }
    // Never valid, so a list never answers with a recorder's address.
    bool hasValidIp() const override { return false; }
    QHostAddress getIp() const override { return QHostAddress(); }
    // Appends this recorder's id each time it is shuffled.
    void shuffleIps() override { order << id; }
    QString toString() const override { return QStringLiteral("Recorder %1\n").arg(id); }

    int id;
    QList<int> &order;
};

// The DNS table the test pools read; changed between shuffles.
QByteArray currentTable;

// Parses `currentTable` again at each call, so a change to it shows at the pool's next read.
DnsJson testTable()
{
    DnsJson table;
    table.init(currentTable);
    return table;
}

// For example, tableOf("h", {"a", "b"}) gives {"resolve": {"h": ["a", "b"]}}; the join supplies
// the quotes between entries.
QByteArray tableOf(const QString &host, const QStringList &texts)
{
    return QStringLiteral("{\"resolve\": {\"%1\": [\"%2\"]}}").arg(host, texts.join("\", \"")).toUtf8();
}

// Creates the parent directory first; QVERIFY returns early from this void helper if the file
// cannot be opened.
void writeFile(const QFileInfo &file, const QByteArray &content)
{
    QDir().mkpath(file.absolutePath());
    QFile out(file.absoluteFilePath());
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
}

// The cast is valid only when every member of the list is a ShuffleRecorder.
QList<int> orderOf(const IpPoolList &list)
{
    QList<int> ids;
    for (const Pool &pool : list.getPools())
        ids << static_cast<const ShuffleRecorder *>(pool.data())->id;
    return ids;
}

} // namespace

class TestIpPools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A throw-away preference store and data location, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-Test"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("orvalvpn.example"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN-Test"));
        QSettings().clear();
    }

    void validAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << "" << false;
        QTest::newRow("0.0.0.0") << "0.0.0.0" << false;
        QTest::newRow("::") << "::" << false;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("documentation") << "192.0.2.1" << true;
        QTest::newRow("IPv6") << "2001:db8::1" << true;
    }

    void validAddress()
    {
        QFETCH(QString, text);
        // QTEST compares the result against the "valid" column of the current row.
        QTEST(IpPoolInterface::isValidIpAddress(text.isEmpty() ? QHostAddress() : QHostAddress(text)), "valid");
    }

    void specialAnyAddresses()
    {
        // All three any-address forms are rejected, not only the text forms tested above.
        QVERIFY(!IpPoolInterface::isValidIpAddress(QHostAddress(QHostAddress::Any)));
        QVERIFY(!IpPoolInterface::isValidIpAddress(QHostAddress(QHostAddress::AnyIPv4)));
        QVERIFY(!IpPoolInterface::isValidIpAddress(QHostAddress(QHostAddress::AnyIPv6)));
    }

    void typeTexts()
    {
        // Codes 0 to 4 have names; the test expects 5 to give UNKNOWN.
        QCOMPARE(IpPoolInterface::typeToString(0), QStringLiteral("POOL_LIST"));
        QCOMPARE(IpPoolInterface::typeToString(1), QStringLiteral("LOCAL_LOOKUP"));
        QCOMPARE(IpPoolInterface::typeToString(2), QStringLiteral("STATIC_IP"));
        QCOMPARE(IpPoolInterface::typeToString(3), QStringLiteral("PINNED_STATIC_IP"));
        QCOMPARE(IpPoolInterface::typeToString(4), QStringLiteral("DEDICATED_STATIC_IP"));
        QCOMPARE(IpPoolInterface::typeToString(5), QStringLiteral("UNKNOWN"));
    }

    // Null and any-addresses never enter a static pool, so it cannot hand them out.
    void staticPoolSkipsUnusableAddresses_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("nulls around one") << QStringList {"", "10.0.0.1", ""} << QStringList {"10.0.0.1"};
        QTest::newRow("any-addresses") << QStringList {"0.0.0.0", "::", "10.0.0.2"} << QStringList {"10.0.0.2"};
        QTest::newRow("only unusable") << QStringList {"0.0.0.0"} << QStringList {};
    }

    void staticPoolSkipsUnusableAddresses()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        // One warning is expected per dropped address: "nulls around one" gives 3 minus 1, so two.
        // An expected message that never appears fails the test, so the count must be exact.
        for (int i = 0; i < given.size() - kept.size(); ++i)
            QTest::ignoreMessage(QtDebugMsg,
                                 "StaticIpPool Warning misconfiguration: wrong IP inserted in static list.");
        StaticIpPool pool(addresses(given));
        QCOMPARE(pool.getAddresses(), addresses(kept));
        // Repeated shuffles check that no random pick ever lands on a dropped address.
        for (int i = 0; i < 20; ++i) {
            pool.shuffleIps();
            QCOMPARE(pool.hasValidIp(), !kept.isEmpty());
            const QHostAddress ip = pool.getIp();
            QVERIFY(kept.isEmpty() ? ip.isNull() : IpPoolInterface::isValidIpAddress(ip));
        }
    }

    void emptyStaticPool()
    {
        StaticIpPool pool({});
        pool.shuffleIps(); // no division by zero
        // The index stays 0 when there is nothing to choose from.
        QCOMPARE(pool.getCurrentIndex(), 0);
        // getIp on an empty pool logs these two messages in this order.
        QTest::ignoreMessage(QtDebugMsg, "StaticIpPool: get Ip");
        QTest::ignoreMessage(QtDebugMsg, "StaticIpPool Warning: IpPool list is empty");
        QVERIFY(pool.getIp().isNull());
        QVERIFY(!pool.hasValidIp());
        QCOMPARE(pool.toString(), QStringLiteral("Type: STATIC_IP\n"));
    }

    void staticPoolDescription()
    {
        StaticIpPool pool(addresses({"10.0.0.1", "10.0.0.2"}));
        // Each address is listed with its index, then the current address and its position.
        QCOMPARE(pool.toString(), QStringLiteral("Type: STATIC_IP\nIp 0 : 10.0.0.1\nIp 1 : 10.0.0.2\n"
                                                 "First Ip 10.0.0.1 at position 0\n"));
    }

    void shuffleReachesEveryAddress()
    {
        StaticIpPool pool(addresses({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
        QSet<int> seen;
        // With 3 addresses and 300 draws, the chance that some index never comes up is about 3 ×
        // (2/3)^300, negligible.
        for (int i = 0; i < 300; ++i) {
            pool.shuffleIps();
            QVERIFY(pool.getCurrentIndex() >= 0 && pool.getCurrentIndex() < 3);
            // getIp returns the address at the current index.
            QCOMPARE(pool.getIp(), pool.getAddresses().at(pool.getCurrentIndex()));
            seen << pool.getCurrentIndex();
        }
        QCOMPARE(seen.size(), 3);
    }

    // The pools do not draw from qrand(): reseeding it with the same value
    // (as a start-up seeded from the clock's milliseconds would) does not
    // repeat the server order.
    void shuffleDoesNotFollowTheMillisecondSeed()
    {
        QList<int> firstOrder;
        QList<int> secondOrder;
        QList<int> ignored;
        // Each round reseeds qrand with 42 and shuffles 12 recorders; twelve members have 12! =
        // 479001600 orders, so a chance match is very unlikely.
        for (QList<int> *order : {&firstOrder, &secondOrder}) {
            // qsrand is deprecated, so the warning is suppressed around the call.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            qsrand(42);
            QT_WARNING_POP
            ShuffleIpPoolList list;
            for (int id = 0; id < 12; ++id)
                list.append(Pool(new ShuffleRecorder(id, ignored)));
            list.shuffleIps();
            *order = orderOf(list);
        }
        QVERIFY(firstOrder != secondOrder);
    }

    void dedicatedPool()
    {
        DedicatedIpPool pool(QHostAddress("10.0.0.1"));
        QVERIFY(pool.hasValidIp());
        QCOMPARE(pool.getIp(), QHostAddress("10.0.0.1"));
        // Shuffling leaves the single address in place.
        pool.shuffleIps();
        QCOMPARE(pool.getIp(), QHostAddress("10.0.0.1"));
        // With no index, the line reads "Ip  :" with two spaces.
        QCOMPARE(pool.toString(), QStringLiteral("Type: DEDICATED_STATIC_IP\nIp  : 10.0.0.1\n"));
    }

    void dedicatedPoolNeverHandsOutAnUnusableAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << "";
        QTest::newRow("0.0.0.0") << "0.0.0.0";
    }

    void dedicatedPoolNeverHandsOutAnUnusableAddress()
    {
        QFETCH(QString, text);
        // The constructor logs this warning once for the invalid address.
        QTest::ignoreMessage(QtDebugMsg,
                             "DedicatedIpPool Warning misconfiguration: invalid IP inserted in dedicated list.");
        DedicatedIpPool pool(text.isEmpty() ? QHostAddress() : QHostAddress(text));
        QVERIFY(!pool.hasValidIp());
        QTest::ignoreMessage(QtDebugMsg, "DedicatedIpPool: get Ip");
        QTest::ignoreMessage(QtDebugMsg, "DedicatedIpPool Warning: IpPool list is empty");
        QVERIFY(pool.getIp().isNull());
    }

    void pinnedPoolReadsThePreferencesAtEveryQuestion_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<bool>("valid");
        QTest::newRow("nothing stored") << false << "" << false;
        QTest::newRow("stored, not enabled") << false << "192.0.2.7" << false;
        QTest::newRow("enabled") << true << "192.0.2.7" << true;
        QTest::newRow("enabled IPv6") << true << "2001:db8::7" << true;
        QTest::newRow("enabled 0.0.0.0") << true << "0.0.0.0" << false;
    }

    void pinnedPoolReadsThePreferencesAtEveryQuestion()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, pinned);
        QFETCH(bool, valid);
        const QString site = QStringLiteral("DEU-Berlin");
        // The preferences the pool is given, which another instance changes.
        Settings preferences;
        PinnedIpPool pool(preferences, site);
        QVERIFY(!pool.hasValidIp());
        {
            Settings settings;
            // Forgetting first keeps a pin from an earlier row from leaking into this one.
            settings.forgetPinnedIP(site);
            if (!pinned.isEmpty())
                settings.setPinnedIP(site, QHostAddress(pinned));
            settings.setHasPinnedIP(site, enabled);
        }
        // The pool already reports the values written through the other instance.
        QCOMPARE(pool.hasValidIp(), valid);
        QTest::ignoreMessage(QtDebugMsg, "PinnedIpPool: get Ip");
        // The extra warning appears only when there is no valid pin.
        if (!valid)
            QTest::ignoreMessage(QtDebugMsg, "PinnedIpPool Warning: no valid PinnedIp");
        QCOMPARE(pool.getIp(), valid ? QHostAddress(pinned) : QHostAddress());
        pool.shuffleIps();
        // The description holds only the type line, even after a shuffle.
        QCOMPARE(pool.toString(), QStringLiteral("Type: PINNED_STATIC_IP\n"));
        Settings().forgetPinnedIP(site);
        // Forgetting through yet another instance makes the pool invalid again.
        QVERIFY(!pool.hasValidIp());
    }

    void listSkipsAPinnedPoolWithoutPin()
    {
        // Removes any pin left for this site by an earlier test.
        Settings().forgetPinnedIP(QStringLiteral("FRA-Paris"));
        Settings preferences;
        IpPoolList list;
        list.append(Pool(new PinnedIpPool(preferences, QStringLiteral("FRA-Paris"))));
        list.append(staticPool({"10.0.0.1"}));
        // The list passes over the pinned pool without a pin and answers with the static one.
        QCOMPARE(list.getIp(), QHostAddress("10.0.0.1"));
    }

    void dnsPoolResolvesAtConstructionAndAtEveryShuffle()
    {
        currentTable = tableOf("vpn.example", {"192.0.2.1", "192.0.2.2"});
        // The pool gets the function that reads the table, not a parsed copy.
        DnsJsonIpPool pool(QStringLiteral("vpn.example"), &testTable);
        QCOMPARE(pool.getHostname(), QStringLiteral("vpn.example"));
        QCOMPARE(pool.getAddresses(), addresses({"192.0.2.1", "192.0.2.2"}));
        // Right after construction the pool answers with the address at index 0.
        QCOMPARE(pool.getIp(), QHostAddress("192.0.2.1"));

        currentTable = tableOf("vpn.example", {"198.51.100.3"});
        QCOMPARE(pool.getAddresses().size(), 2); // nothing is re-read until the shuffle
        // The shuffle reads the table again and replaces the address list.
        pool.shuffleIps();
        QCOMPARE(pool.getAddresses(), addresses({"198.51.100.3"}));
        QCOMPARE(pool.getIp(), QHostAddress("198.51.100.3"));
        QCOMPARE(pool.toString(), QStringLiteral("Type: LOCAL_LOOKUP\nIp 0 : 198.51.100.3\n"
                                                 "First Ip 198.51.100.3 at position 0\n"));
    }

    void dnsPoolNeverHandsOutAnUnusableAddress()
    {
        currentTable = tableOf("vpn.example", {"0.0.0.0", "::", "192.0.2.9"});
        DnsJsonIpPool pool(QStringLiteral("vpn.example"), &testTable);
        // Any-addresses from the table are dropped, as in the static pool.
        QCOMPARE(pool.getAddresses(), addresses({"192.0.2.9"}));
        for (int i = 0; i < 20; ++i) {
            pool.shuffleIps();
            QCOMPARE(pool.getIp(), QHostAddress("192.0.2.9"));
        }
    }

    void dnsPoolForAnUnknownHost()
    {
        currentTable = tableOf("other.example", {"192.0.2.1"});
        // The table holds only another host, so the pool starts with no address.
        DnsJsonIpPool pool(QStringLiteral("vpn.example"), &testTable);
        pool.shuffleIps(); // no division by zero
        QCOMPARE(pool.getCurrentIndex(), 0);
        QVERIFY(!pool.hasValidIp());
        QTest::ignoreMessage(QtDebugMsg, "DnsJsonIpPool: get Ip");
        QTest::ignoreMessage(QtDebugMsg, "DnsJsonIpPool Warning: IpPool list is empty");
        QVERIFY(pool.getIp().isNull());
    }

    void dnsPoolShrinkingUnderTheIndex()
    {
        currentTable = tableOf("vpn.example", {"192.0.2.1", "192.0.2.2", "192.0.2.3"});
        DnsJsonIpPool pool(QStringLiteral("vpn.example"), &testTable);
        // The index is random, so this loop ends once a shuffle lands on the last address.
        while (pool.getCurrentIndex() != 2)
            pool.shuffleIps();
        currentTable = tableOf("vpn.example", {"192.0.2.1"});
        // The table shrinks to one address while the index is 2; the pool still answers with that
        // one address.
        pool.shuffleIps();
        QCOMPARE(pool.getIp(), QHostAddress("192.0.2.1"));
    }

    void configAndCachePoolsReadTheirFiles()
    {
        // Different addresses in the config and cache tables show which file each pool reads.
        writeFile(DnsJson::getDnsjsonFileInfo(), tableOf("vpn.example", {"192.0.2.10"}));
        writeFile(DnsJson::getLocalDnsjsonFileInfo(), tableOf("vpn.example", {"192.0.2.20"}));
        const Pool fromConfig = DnsJsonIpPool::getLocalLookupIpPoolFromConfig(QStringLiteral("vpn.example"));
        const Pool fromCache = DnsJsonIpPool::getLocalLookupIpPoolFromCache(QStringLiteral("vpn.example"));
        QCOMPARE(fromConfig->getType(), qint32(IpPoolInterface::LOCAL_LOOKUP));
        QCOMPARE(fromConfig->getIp(), QHostAddress("192.0.2.10"));
        QCOMPARE(fromCache->getIp(), QHostAddress("192.0.2.20"));
        // The config pool's description carries a FROM_CONFIG prefix before the usual text.
        QCOMPARE(fromConfig->toString(), QStringLiteral("FROM_CONFIG Type: LOCAL_LOOKUP\nIp 0 : 192.0.2.10\n"
                                                        "First Ip 192.0.2.10 at position 0\n"));
        QVERIFY(fromCache->toString().startsWith(QStringLiteral("FROM_CACHE Type: LOCAL_LOOKUP\n")));

        // The cache pool reads the changed file again on its next shuffle.
        writeFile(DnsJson::getLocalDnsjsonFileInfo(), tableOf("vpn.example", {"192.0.2.21"}));
        fromCache->shuffleIps();
        QCOMPARE(fromCache->getIp(), QHostAddress("192.0.2.21"));

        QFile::remove(DnsJson::getDnsjsonFileInfo().absoluteFilePath());
        fromConfig->shuffleIps(); // a missing table leaves the pool empty
        QVERIFY(!fromConfig->hasValidIp());
    }

    void listAnswersWithTheFirstValidMember()
    {
        IpPoolList list;
        QVERIFY(!list.hasValidIp());
        QVERIFY(list.getIp().isNull());

        // An invalid dedicated pool and an empty static pool are passed over.
        list.append(Pool(new DedicatedIpPool(QHostAddress())));
        list.append(staticPool({}));
        QVERIFY(!list.hasValidIp());
        QVERIFY(list.getIp().isNull());

        list.append(staticPool({"10.0.0.1"}));
        list.append(staticPool({"10.0.0.9"}));
        QVERIFY(list.hasValidIp());
        // The first valid member in list order wins, not the later 10.0.0.9.
        QCOMPARE(list.getIp(), QHostAddress("10.0.0.1"));

        // A valid member placed at the front takes over the answer.
        list.prepend(Pool(new DedicatedIpPool(QHostAddress("192.0.2.5"))));
        QCOMPARE(list.getIp(), QHostAddress("192.0.2.5"));

        list.clear();
        QVERIFY(list.getPools().isEmpty());
        QVERIFY(list.getIp().isNull());
    }

    void plainListKeepsItsOrderWhenShuffled()
    {
        QList<int> shuffled;
        IpPoolList list;
        for (int id = 0; id < 5; ++id)
            list.append(Pool(new ShuffleRecorder(id, shuffled)));
        // A plain list shuffles each member in its current order and does not reorder them.
        list.shuffleIps();
        QCOMPARE(shuffled, (QList<int> {0, 1, 2, 3, 4}));
        QCOMPARE(orderOf(list), (QList<int> {0, 1, 2, 3, 4}));
    }

    void shuffleListShufflesMembersInTheirNewOrder()
    {
        QList<int> shuffled;
        ShuffleIpPoolList list;
        for (int id = 0; id < 5; ++id)
            list.append(Pool(new ShuffleRecorder(id, shuffled)));
        list.shuffleIps();
        // The shuffle order equals the new member order: the list reorders first, then shuffles
        // members in that order.
        QCOMPARE(shuffled, orderOf(list));
        QList<int> sorted = shuffled;
        std::sort(sorted.begin(), sorted.end());
        // The new order is a permutation of the five ids, with none lost or repeated.
        QCOMPARE(sorted, (QList<int> {0, 1, 2, 3, 4}));
    }

    void shuffleListOrders()
    {
        QList<int> ignored;
        ShuffleIpPoolList single;
        single.append(Pool(new ShuffleRecorder(7, ignored)));
        single.shuffleIps();
        QCOMPARE(orderOf(single), QList<int> {7});

        ShuffleIpPoolList empty;
        // An empty shuffle list must not fail when shuffled.
        empty.shuffleIps();

        // Every order of three members comes up.
        QSet<QList<int>> orders;
        // Three members have 6 orders; the loop stops as soon as all 6 have been seen, within at
        // most 600 tries.
        for (int i = 0; i < 600 && orders.size() < 6; ++i) {
            ShuffleIpPoolList three;
            for (int id = 0; id < 3; ++id)
                three.append(Pool(new ShuffleRecorder(id, ignored)));
            three.shuffleIps();
            orders << orderOf(three);
        }
        QCOMPARE(orders.size(), 6);
    }

    void listDescriptions()
    {
        IpPoolList list;
        list.append(Pool(new DedicatedIpPool(QHostAddress("10.0.0.1"))));
        list.append(staticPool({"10.0.0.2"}));
        const QString expected = QStringLiteral("List Starting\n"
                                                "List 0 : \n"
                                                "Type: DEDICATED_STATIC_IP\n"
                                                "Ip  : 10.0.0.1\n"
                                                "List 1 : \n"
                                                "Type: STATIC_IP\n"
                                                "Ip 0 : 10.0.0.2\n"
                                                "First Ip 10.0.0.2 at position 0\n"
                                                "List Complete\n");
        // Each member's own description follows its "List n" header, between the start and end
        // lines.
        QCOMPARE(list.toString(), expected);

        ShuffleIpPoolList shuffle;
        // An empty shuffling list prints only its header and the closing line.
        QCOMPARE(shuffle.toString(), QStringLiteral("Shuffle List Starting\nList Complete\n"));
        QCOMPARE(shuffle.getType(), qint32(IpPoolInterface::POOL_LIST));
    }
};

QTEST_GUILESS_MAIN(TestIpPools)
#include "tst_ippools.moc"

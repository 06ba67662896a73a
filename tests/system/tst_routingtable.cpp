/*
 * Tests the reading of IPv4 routes from a routing-message dump. Hand-built messages, each a header
 * followed by sockaddr records, go through RoutingTableIPv4::parseDump with a fixed index-to-name
 * map, and the resulting entries' text and the captured log lines are compared. A FakeSysctl
 * stands in for the sysctl call made by the RoutingTableIPv4 constructor; it counts fetches and
 * fails on demand, so the retries, the size estimate and the exception wrapping can be checked.
 * Further cases cover the platform sysctl's refusals, turning a Linux text route table into a
 * dump, Routes4 default-route filtering and metric order, and finding the IPv6 default gateway in
 * route command output.
 */
#include "LogCapture.h"
#include "routedump/RouteDumpSysctl.h"
#include "system/BsdRouteLayout.h"
#include "system/Ipv6DefaultGateway.h"
#include "system/RouteDump.h"
#include "system/Routes4.h"
#include "system/Routes4Exception.h"
#include "system/RoutingTableIPv4.h"
#include "system/RoutingTableIPv4Exception.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using Bytes = QByteArray;

// Copies the raw bytes of value at offset, in host byte order. The caller must make sure that
// offset plus sizeof value fits inside bytes.
template<typename T>
void putAt(Bytes &bytes, int offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Lays out a sockaddr_in-like record: byte 0 holds the length, byte 1 the family and bytes 4 to 7
// the address. A length under 16 cuts the record to roundUp(length) bytes, which is how the short
// and compact cases are built.
Bytes sockaddrIn(const char *address, quint8 length = 16, quint8 family = BsdRoute::Family::Inet)
{
    Bytes bytes(16, '\0');
    bytes[0] = char(length);
    bytes[1] = char(family);
    const quint32 ip = QHostAddress(QString::fromLatin1(address)).toIPv4Address();
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char(ip >> (24 - 8 * i));
    return bytes.left(int(BsdRoute::roundUp(length)));
}

// A 20-byte link-level record with the interface index at offset 2. As a gateway, the parser turns
// it into an empty gateway.
Bytes sockaddrDl(quint16 index)
{
    Bytes bytes(20, '\0');
    bytes[0] = 20;
    bytes[1] = char(BsdRoute::Family::Link);
    putAt(bytes, 2, index);
    return bytes;
}

Bytes emptySockaddr()
{
    return Bytes(4, '\0');
}

// One routing message: the 92-byte header and the given addresses.
Bytes message(quint32 flags, quint32 addrs, quint16 index, const QList<Bytes> &addresses)
{
    // The header starts zeroed so that every field not set below reads as 0.
    Bytes bytes(int(BsdRoute::Header::Size), '\0');
    for (const Bytes &address : addresses)
        bytes += address;
    // Written after the addresses are appended, so the length covers the header plus all records.
    // Sizes above 65535 would wrap in the quint16.
    putAt(bytes, int(BsdRoute::Header::MsgLen), quint16(bytes.size()));
    bytes[int(BsdRoute::Header::Version)] = char(BsdRoute::MessageVersion);
    putAt(bytes, int(BsdRoute::Header::Index), index);
    putAt(bytes, int(BsdRoute::Header::Flags), flags);
    putAt(bytes, int(BsdRoute::Header::Addrs), addrs);
    return bytes;
}

// Overwrites only the leading two-byte message length and leaves the content as it is, so damaged
// dumps can be built from good messages.
Bytes withMessageLength(Bytes bytes, quint16 length)
{
    putAt(bytes, 0, length);
    return bytes;
}

// Short names for the flags and address bits used by the rows below.
constexpr quint32 Up = BsdRoute::Flag::Up;
constexpr quint32 Gw = BsdRoute::Flag::Gateway;
// With all three bits set, the parser expects the records in the order destination, gateway,
// netmask.
constexpr quint32 All = BsdRoute::Addr::Dst | BsdRoute::Addr::Gateway | BsdRoute::Addr::Netmask;

Bytes defaultRoute(quint16 index = 4, quint32 extraFlags = 0)
{
    return message(Up | Gw | extraFlags, All, index, {sockaddrIn("0.0.0.0"), sockaddrIn("192.0.2.1"), emptySockaddr()});
}

// Only indices 1, 4 and 7 have names. Any other index gives an empty QString, which the
// unknown-interface rows rely on.
QString names(unsigned index)
{
    switch (index) {
    case 1: return QStringLiteral("lo0");
    case 4: return QStringLiteral("en0");
    case 7: return QStringLiteral("utun3");
    default: return QString();
    }
}

// Passes the dump bytes and the name map to parseDump and turns each entry into its text form, so
// rows can compare plain strings.
QStringList parse(const Bytes &dump)
{
    QStringList result;
    const auto entries = RoutingTableIPv4::parseDump(reinterpret_cast<const unsigned char *>(dump.constData()),
                                                     std::size_t(dump.size()), names);
    for (const Route4Entry &entry : entries)
        result << entry.toString();
    return result;
}

// The text expected for defaultRoute() with its default index 4.
const QString DefaultEntry =
    QStringLiteral("Route4Entry[iface=en0, destination=0.0.0.0, mask=0.0.0.0, gateway=192.0.2.1, metric=1]");

// A fake sysctl that fails the first `failures` fetches, then hands out `dump`.
struct FakeSysctl
{
    // The bytes handed out by a fetch that succeeds, and the size it reports to an estimate.
    Bytes dump;
    int failures = 0;
    // When set, every size estimate (a call with a null buffer) fails.
    bool estimateFails = false;
    // Counts every fetch attempt, failed or not, because the increment runs before the other
    // checks.
    int fetches = 0;

    // A call with a null buffer is an estimate and reports the dump's size. A fetch fails while
    // fetches is at most failures, or when the given buffer is shorter than the dump; otherwise it
    // copies the dump and sets the length.
    int operator()(int *name, unsigned nameLength, void *oldValue, std::size_t *oldLength, void *, std::size_t)
    {
        // The only name accepted. Any other name throws, so a caller asking for the wrong table
        // fails the test instead of getting data.
        const int expected[] = {4, 17, 0, 2, 1, 0};
        if (nameLength != 6 || std::memcmp(name, expected, sizeof expected) != 0)
            throw std::logic_error("unexpected sysctl name");
        if (!oldValue) {
            if (estimateFails)
                return -1;
            *oldLength = std::size_t(dump.size());
            return 0;
        }
        if (++fetches <= failures || *oldLength < std::size_t(dump.size()))
            return -1;
        std::memcpy(oldValue, dump.constData(), std::size_t(dump.size()));
        *oldLength = std::size_t(dump.size());
        return 0;
    }
};

} // namespace

class TestRoutingTable : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a dump, the route texts expected from it in order, and a log line that must
    // appear. An empty log line means no log check.
    void walk_data()
    {
        QTest::addColumn<Bytes>("dump");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("logLine");

        // Destination, gateway and netmask records, reused by rows that don't test the address
        // layout.
        const QList<Bytes> fullGw = {sockaddrIn("10.0.0.0"), sockaddrIn("192.0.2.1"), sockaddrIn("255.0.0.0")};
        QTest::newRow("empty dump") << Bytes() << QStringList() << QString();
        QTest::newRow("default route") << defaultRoute() << QStringList {DefaultEntry}
                                       << QStringLiteral("Add route: ") + DefaultEntry;
        // The flags lack Up.
        QTest::newRow("down") << message(Gw, All, 4, fullGw) << QStringList() << "Skipping down route";
        QTest::newRow("llinfo") << message(Up | BsdRoute::Flag::LlInfo, All, 4, fullGw) << QStringList()
                                << "Skipping route with flag RTF_LLINFO";
        // The Dst bit is cleared and mid(1) drops the destination record, so the remaining records
        // still match the bits.
        QTest::newRow("no destination bit")
            << message(Up, BsdRoute::Addr::Gateway | BsdRoute::Addr::Netmask, 4, fullGw.mid(1)) << QStringList()
            << "Skipping route without destination";
        // Each of these rows changes only the destination's family byte. The log must name that
        // family, and it says "Unknown" for a value the parser doesn't list.
        QTest::newRow("inet6 destination")
            << message(Up, All, 4, {sockaddrIn("0.0.0.0", 16, 30), sockaddrIn("192.0.2.1"), emptySockaddr()})
            << QStringList() << "Skipping route with Destination family AF_INET6";
        QTest::newRow("iso destination") << message(
            Up, All, 4, {sockaddrIn("0.0.0.0", 16, 7), sockaddrIn("192.0.2.1"), emptySockaddr()})
                                         << QStringList() << "Skipping route with Destination family ISO";
        QTest::newRow("x25 destination") << message(
            Up, All, 4, {sockaddrIn("0.0.0.0", 16, 10), sockaddrIn("192.0.2.1"), emptySockaddr()})
                                         << QStringList() << "Skipping route with Destination family X.25";
        QTest::newRow("appletalk destination")
            << message(Up, All, 4, {sockaddrIn("0.0.0.0", 16, 16), sockaddrIn("192.0.2.1"), emptySockaddr()})
            << QStringList() << "Skipping route with Destination family AppleTalk";
        QTest::newRow("linux inet6 number is unknown here")
            << message(Up, All, 4, {sockaddrIn("0.0.0.0", 16, 99), sockaddrIn("192.0.2.1"), emptySockaddr()})
            << QStringList() << "Skipping route with Destination family Unknown";
        // Length 8 cuts the record before the full four address bytes, so the parser treats the
        // destination as absent.
        QTest::newRow("short destination")
            << message(Up, All, 4, {sockaddrIn("0.0.0.0", 8), sockaddrIn("192.0.2.1"), emptySockaddr()})
            << QStringList() << "Skipping route without destination";
        QTest::newRow("no gateway bit") << message(Up, BsdRoute::Addr::Dst | BsdRoute::Addr::Netmask, 4,
                                                   {sockaddrIn("10.0.0.0"), sockaddrIn("255.0.0.0")})
                                        << QStringList() << "Skipping route without gateway";
        // A gateway record cut to length 12 is treated as no gateway.
        QTest::newRow("short gateway") << message(
            Up, All, 4, {sockaddrIn("10.0.0.0"), sockaddrIn("192.0.2.1", 12), sockaddrIn("255.0.0.0")})
                                       << QStringList() << "Skipping route without gateway";
        QTest::newRow("inet6 gateway") << message(
            Up, All, 4, {sockaddrIn("10.0.0.0"), sockaddrIn("192.0.2.1", 16, 30), sockaddrIn("255.0.0.0")})
                                       << QStringList() << "Skipping route with Gateway Family AF_INET6";
        QTest::newRow("no netmask") << message(Up, BsdRoute::Addr::Dst | BsdRoute::Addr::Gateway, 4,
                                               {sockaddrIn("10.0.0.0"), sockaddrIn("192.0.2.1")})
                                    << QStringList() << "Skipping route without netmask";
        QTest::newRow("unknown interface")
            << defaultRoute(99) << QStringList() << "Skipping route with unknown interface";
        QTest::newRow("host route without netmask")
            << message(Up | Gw | BsdRoute::Flag::Host, BsdRoute::Addr::Dst | BsdRoute::Addr::Gateway, 4,
                       {sockaddrIn("198.51.100.7"), sockaddrIn("192.0.2.1")})
            << QStringList {"Route4Entry[iface=en0, destination=198.51.100.7, mask=255.255.255.255, "
                            "gateway=192.0.2.1, metric=1]"}
            << QString();
        // A link-level gateway is kept, with an empty gateway in its text.
        QTest::newRow("link-level gateway")
            << message(Up, All, 4, {sockaddrIn("0.0.0.0"), sockaddrDl(4), emptySockaddr()})
            << QStringList {"Route4Entry[iface=en0, destination=0.0.0.0, mask=0.0.0.0, gateway=, metric=1]"}
            << QString();
        // The IfScope flag turns metric 1 into metric 2.
        QTest::newRow("interface-scoped")
            << defaultRoute(7, BsdRoute::Flag::IfScope)
            << QStringList {"Route4Entry[iface=utun3, destination=0.0.0.0, mask=0.0.0.0, gateway=192.0.2.1, metric=2]"}
            << QString();
        Bytes compactMask = sockaddrIn("255.255.255.0", 7, 0xff);
        QTest::newRow("compact netmask")
            << message(Up | Gw, All, 4, {sockaddrIn("10.1.2.0"), sockaddrIn("192.0.2.1"), compactMask})
            << QStringList {"Route4Entry[iface=en0, destination=10.1.2.0, mask=255.255.255.0, gateway=192.0.2.1, "
                            "metric=1]"}
            << QString();
        // The down middle message is dropped, and the others stay in dump order even though the
        // first has the higher metric.
        QTest::newRow("dump order kept")
            << defaultRoute(7, BsdRoute::Flag::IfScope) + message(Gw, All, 4, fullGw) + defaultRoute()
            << QStringList {"Route4Entry[iface=utun3, destination=0.0.0.0, mask=0.0.0.0, gateway=192.0.2.1, metric=2]",
                            DefaultEntry}
            << "Skipping down route";

        // Damaged dumps: the walk stays inside the fetched bytes.
        QTest::newRow("zero length ends the walk")
            << defaultRoute() + withMessageLength(defaultRoute(), 0) + defaultRoute() << QStringList {DefaultEntry}
            << "Route dump damaged at byte 128: message length 0 with 256 bytes left, rest of the dump ignored";
        // 500 is more than the 128 bytes left, so the walk stops instead of reading past the dump.
        QTest::newRow("oversized length ends the walk")
            << defaultRoute() + withMessageLength(defaultRoute(), 500) << QStringList {DefaultEntry}
            << "Route dump damaged at byte 128: message length 500 with 128 bytes left, rest of the dump ignored";
        // One trailing byte cannot hold the two-byte length. The log reports length 0, and the
        // walk stops without reading beyond it.
        QTest::newRow("one stray byte") << defaultRoute() + Bytes(1, '\x01') << QStringList {DefaultEntry}
                                        << "Route dump damaged at byte 128: message length 0 with 1 bytes left, "
                                           "rest of the dump ignored";
        // The short message is skipped, but the walk goes on, so the default route after it is
        // still read.
        QTest::newRow("shorter than the header")
            << Bytes::fromHex("0800050400000000") + defaultRoute() << QStringList {DefaultEntry}
            << "Skipping route message shorter than its header";
        // The message ends 8 bytes after the header, which leaves no room for the 16-byte
        // destination.
        QTest::newRow("addresses cut off by the message length")
            << withMessageLength(defaultRoute(), quint16(BsdRoute::Header::Size + 8))
                   .left(int(BsdRoute::Header::Size) + 8)
            << QStringList() << "Skipping route without destination";
        // The message ends at header + 20: the destination's 16 bytes fit, but only 4 gateway
        // bytes remain.
        QTest::newRow("gateway cut off") << withMessageLength(defaultRoute(), quint16(BsdRoute::Header::Size + 20))
                                                .left(int(BsdRoute::Header::Size) + 20)
                                         << QStringList() << "Skipping route without gateway";
        // At header + 34, the destination and gateway fit and 2 mask bytes remain. The log then
        // reports a truncated netmask rather than a missing one.
        QTest::newRow("netmask cut off") << withMessageLength(message(Up | Gw, All, 4, fullGw),
                                                              quint16(BsdRoute::Header::Size + 34))
                                                .left(int(BsdRoute::Header::Size) + 34)
                                         << QStringList() << "Skipping route with truncated netmask";
    }

    void walk()
    {
        QFETCH(Bytes, dump);
        QFETCH(QStringList, routes);
        QFETCH(QString, logLine);
        // Created before parsing so that it records the parser's messages. On failure, every
        // captured message is printed.
        LogCapture log;
        QCOMPARE(parse(dump), routes);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
    }

    // A Linux-style text table is converted into the dump layout and parsed. The expected list
    // keeps the table's row order.
    void linuxTableAsMacDump()
    {
        const std::string procNetRoute =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "en0\t00000000\t010200C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
            "utun3\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "en0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            "en0\t076433C6\t010200C0\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
            "*\t00000080\t00000000\t0201\t0\t0\t0\t00000080\t0\t0\t0\n"
            "en0\t00000064\t00000000\t0000\t0\t0\t0\t000000FF\t0\t0\t0\n";
        // Names other than en0 and utun3 map to index 0, which the names map doesn't know, so the
        // "*" row is logged as an unknown interface.
        const auto indexOf = [](const std::string &iface) -> unsigned {
            return iface == "en0" ? 4 : iface == "utun3" ? 7 : 0;
        };
        const std::vector<unsigned char> dump = orvalplatform::routeDumpFromProcNetRoute(procNetRoute, indexOf);
        LogCapture log;
        QStringList routes;
        for (const Route4Entry &entry : RoutingTableIPv4::parseDump(dump.data(), dump.size(), names))
            routes << entry.toString();
        QCOMPARE(routes,
                 QStringList({"Route4Entry[iface=en0, destination=0.0.0.0, mask=0.0.0.0, gateway=192.0.2.1, metric=2]",
                              "Route4Entry[iface=utun3, destination=0.0.0.0, mask=0.0.0.0, gateway=10.0.0.1, metric=1]",
                              "Route4Entry[iface=en0, destination=192.0.2.0, mask=255.255.255.0, gateway=, metric=1]",
                              "Route4Entry[iface=en0, destination=198.51.100.7, mask=255.255.255.255, "
                              "gateway=192.0.2.1, metric=1]"}));
        QVERIFY(log.contains("Skipping route with unknown interface")); // the blackhole
        QVERIFY(log.contains("Skipping down route"));
    }

    // Runs the real RouteDump::sysctl. A name that differs in its fourth element is refused with
    // ENOTSUP, and passing a new value with the dump name is refused with EPERM.
    void platformSysctlRefusesOtherNames()
    {
        int name[6] = {4, 17, 0, 30, 1, 0};
        std::size_t length = 0;
        QCOMPARE(RouteDump::sysctl(name, 6, nullptr, &length, nullptr, 0), -1);
        QCOMPARE(errno, ENOTSUP);
        int dumpName[6] = {4, 17, 0, 2, 1, 0};
        int value = 1;
        QCOMPARE(RouteDump::sysctl(dumpName, 6, nullptr, &length, &value, sizeof value), -1);
        QCOMPARE(errno, EPERM);
    }

    // Asks the live system for the needed size, then offers one byte less and expects ENOMEM. The
    // test is skipped when the estimate is 0, because no smaller buffer exists.
    void platformSysctlTooSmallBuffer()
    {
        int name[6] = {4, 17, 0, 2, 1, 0};
        std::size_t needed = 0;
        QCOMPARE(RouteDump::sysctl(name, 6, nullptr, &needed, nullptr, 0), 0);
        if (needed == 0)
            QSKIP("this network namespace has no IPv4 routes");
        std::vector<unsigned char> small(needed - 1);
        std::size_t length = small.size();
        QCOMPARE(RouteDump::sysctl(name, 6, small.data(), &length, nullptr, 0), -1);
        QCOMPARE(errno, ENOMEM);
    }

    // Three failed fetches followed by a good one: four attempts, three warnings, and the table
    // still holds the one default route.
    void fetchRetriesThreeTimes()
    {
        FakeSysctl fake {defaultRoute(), 3};
        LogCapture log;
        RoutingTableIPv4 table(std::ref(fake), names);
        QCOMPARE(fake.fetches, 4);
        QCOMPARE(log.count("Warning: sysctl: net.route.0.0.dump failed"), 3);
        QCOMPARE(table.getRoutes4().entries().size(), 1);
    }

    // With four failures, every attempt fails. The count stays at 4, so the constructor makes
    // exactly four attempts before it throws.
    void fourFailedFetchesThrow()
    {
        FakeSysctl fake {defaultRoute(), 4};
        try {
            RoutingTableIPv4 table(std::ref(fake), names);
            QFAIL("no exception");
        } catch (const RoutingTableIPv4Exception &e) {
            QCOMPARE(e.text(), QStringLiteral("getRouteTree failed. Info: sysctl error"));
        }
        QCOMPARE(fake.fetches, 4);
    }

    void failedEstimateKeepsGoing()
    {
        FakeSysctl fake {defaultRoute(), 0, true};
        LogCapture log;
        // Without an estimate the one-byte buffer is too small every time.
        QVERIFY_EXCEPTION_THROWN(RoutingTableIPv4(std::ref(fake), names), RoutingTableIPv4Exception);
        // One estimate warning per attempt, so the estimate is retried each time rather than once.
        QCOMPARE(log.count("Warning: sysctl: net.route.0.0.dump estimate failed"), 4);
    }

    // The names callback throws during the walk. The constructor must rethrow this as a
    // RoutingTableIPv4Exception that carries the nested message.
    void exceptionWhileWalkingIsWrapped()
    {
        FakeSysctl fake {defaultRoute()};
        const auto throwingNames = [](unsigned) -> QString { throw std::runtime_error("no interfaces"); };
        try {
            RoutingTableIPv4 table(std::ref(fake), throwingNames);
            QFAIL("no exception");
        } catch (const RoutingTableIPv4Exception &e) {
            QCOMPARE(e.text(), QStringLiteral("RoutingTableIPv4 constructor failed. Info: Cannot parse Routing "
                                              "Table - Nested exception: no interfaces"));
        }
    }

    void defaultRoutesByMetric()
    {
        const Route4Entry scoped("utun3", QHostAddress("0.0.0.0"), 0, QHostAddress("10.0.0.1"), 2);
        const Route4Entry network("en0", QHostAddress("192.0.2.0"), 0xffffff00, QHostAddress(), 1);
        const Route4Entry zeroDestinationNotDefault("en0", QHostAddress("0.0.0.0"), 0xff000000, QHostAddress(), 1);
        const Route4Entry primary("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 1);
        LogCapture log;
        Routes4 routes({scoped, network, zeroDestinationNotDefault, primary});
        // The Routes4 constructor logs one message per entry, in the given order.
        QCOMPARE(log.messages().size(), 4);
        QCOMPARE(log.messages().first(), scoped.toString());
        routes.retainDefaultRoutes();
        QCOMPARE(routes.entries(), QList<Route4Entry>({scoped, primary}));
        routes.sortByMetric();
        QCOMPARE(routes.getFirstRoute(), primary);
        QVERIFY(routes.containsDefaultRoute());
        // metricLessThan is strict: an entry is never less than itself, so a sort by it puts
        // metric 1 before metric 2.
        QVERIFY(Route4Entry::metricLessThan(primary, scoped));
        QVERIFY(!Route4Entry::metricLessThan(scoped, primary));
        QVERIFY(!Route4Entry::metricLessThan(primary, primary));
    }

    // After filtering leaves nothing, getFirstRoute throws a Routes4Exception instead of returning
    // an entry.
    void firstRouteOfNothing()
    {
        Routes4 routes({Route4Entry("en0", QHostAddress("192.0.2.0"), 0xffffff00, QHostAddress(), 1)});
        routes.retainDefaultRoutes();
        QVERIFY(routes.entries().isEmpty());
        QVERIFY(!routes.containsDefaultRoute());
        try {
            routes.getFirstRoute();
            QFAIL("no exception");
        } catch (const Routes4Exception &e) {
            QCOMPARE(e.text(), QStringLiteral("Routes4::getFirstRoute failed. Info: The list is empty"));
        }
    }

    // Each row is route command output built from a shared head and tail, with the expected
    // gateway text. An empty expectation means a null address.
    void ipv6DefaultGateway_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("gateway");
        const QByteArray head = "   route to: ::\ndestination: default\n       mask: default\n";
        const QByteArray tail =
            "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n recvpipe  sendpipe\n       0         0\n";
        QTest::newRow("router on the link")
            << head + "    gateway: fe80::1%en0\n  interface: en0\n" + tail << "fe80::1%en0";
        // The scope is the interface's when the gateway line lacks it.
        QTest::newRow("link-local without scope")
            << head + "    gateway: fe80::a:b\n  interface: en5\n" + tail << "fe80::a:b%en5";
        QTest::newRow("global gateway") << head + "    gateway: 2001:db8:5::1\n  interface: en0\n" + tail
                                        << "2001:db8:5::1";
        // A default route straight onto an interface (a tunnel) has no next hop to name.
        QTest::newRow("interface route") << head + "  interface: utun2\n" + tail << QString();
        // A link-local gateway is given no scope when neither its own line nor an interface line
        // names one.
        QTest::newRow("link-local without any interface") << head + "    gateway: fe80::1\n" + tail << QString();
        QTest::newRow("IPv4 gateway") << head + "    gateway: 192.0.2.1\n  interface: en0\n" + tail << QString();
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void ipv6DefaultGateway()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, gateway);
        const QHostAddress found = Ipv6DefaultGateway::fromOutput(output);
        // A null address is compared as an empty string, so rows without a gateway expect
        // QString().
        QCOMPARE(found.isNull() ? QString() : found.toString(), gateway);
    }
};

QTEST_GUILESS_MAIN(TestRoutingTable)
#include "tst_routingtable.moc"

/*
 * Checks the argument lists StelvaneCommandLines builds for the helper, one table row per
 * operation, comparing each against the exact words and their order. The checks cover several
 * rules. Addresses are written in short lowercase form. A scoped router keeps its interface.
 * Split, black-hole and unreachable route operations expand into several lines numbered from 1.
 */
#include "system/StelvaneCommandLines.h"

#include <QTest>

using Lines = QList<QStringList>;
// QTest columns and QFETCH need Lines registered as a metatype.
Q_DECLARE_METATYPE(Lines)

// The argument lists built without running anything; the runner's own test
// shows that its operations reach the helper as built.
class TestStelvaneCommandLines : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        using C = StelvaneCommandLines;
        QTest::addColumn<Lines>("built");
        QTest::addColumn<Lines>("expected");
        // The name servers follow the service name in the order given, with IPv4 and IPv6 mixed.
        QTest::newRow("name servers") << Lines {C::setNameServers("Wi-Fi", {"10.8.0.1", "::1"})}
                                      << Lines {{"SetNameServers", "Wi-Fi", "10.8.0.1", "::1"}};
        // The service name alone is no valid command.
        QTest::newRow("DHCP") << Lines {C::setNameServers("USB 2", {})} << Lines {{"SetNameServers", "USB 2", "empty"}};
        QTest::newRow("interface up") << Lines {C::setInterfaceState("Wi-Fi", true)}
                                      << Lines {{"Interface", "Wi-Fi", "up"}};
        QTest::newRow("interface down") << Lines {C::setInterfaceState("Wi-Fi", false)}
                                        << Lines {{"Interface", "Wi-Fi", "down"}};
        // A fully written IPv6 address comes out compressed as "2001:db8::1". The prefix length
        // becomes its own decimal argument.
        QTest::newRow("IPv6 address written short")
            << Lines {C::setIPv6Address("utun3", QHostAddress("2001:0db8:0:0:0:0:0:1"), 64)}
            << Lines {{"SetIPv6Address", "utun3", "2001:db8::1", "64"}};
        // One call yields four lines that differ only in the last word, which counts from 1 to 4
        // in order.
        QTest::newRow("split routes in index order") << C::add4SplittedRoutesToGateway(QHostAddress("10.8.0.1"))
                                                     << Lines {{"Add4SplittedRouteToGateway", "10.8.0.1", "1"},
                                                               {"Add4SplittedRouteToGateway", "10.8.0.1", "2"},
                                                               {"Add4SplittedRouteToGateway", "10.8.0.1", "3"},
                                                               {"Add4SplittedRouteToGateway", "10.8.0.1", "4"}};
        // The two black-hole lines are numbered 1 and 2.
        QTest::newRow("black holes") << C::addBlackHoleRoutes()
                                     << Lines {{"AddSimpleSplittedRouteToBlackhole", "1"},
                                               {"AddSimpleSplittedRouteToBlackhole", "2"}};
        // Removal uses the same two indices as adding, so each added black hole has a matching
        // removal line.
        QTest::newRow("black holes removed")
            << C::removeBlackHoleRoutes()
            << Lines {{"RemoveSimpleSplittedRouteToBlackhole", "1"}, {"RemoveSimpleSplittedRouteToBlackhole", "2"}};
        // The IPv6 unreachable routes come as two lines indexed 1 and 2.
        QTest::newRow("unreachable") << C::addIPv6UnreachableRoutes()
                                     << Lines {{"AddSimpleSplittedIPV6RouteToUnreachable", "1"},
                                               {"AddSimpleSplittedIPV6RouteToUnreachable", "2"}};
        // The host to protect comes before the gateway it is routed through.
        QTest::newRow("protect host") << Lines {C::protectHost(QHostAddress("192.0.2.10"), QHostAddress("192.0.2.1"))}
                                      << Lines {{"ProtectHost", "192.0.2.10", "192.0.2.1"}};
        // Releasing needs only the host, with no gateway.
        QTest::newRow("release host") << Lines {C::releaseHost(QHostAddress("192.0.2.10"))}
                                      << Lines {{"ReleaseHost", "192.0.2.10"}};
        // The router on the link goes with the interface it is reached through.
        QTest::newRow("protect IPv6 host")
            << Lines {C::protectHost(QHostAddress("2001:DB8:7:0::1"), QHostAddress("fe80::1%en0"))}
            << Lines {{"ProtectHost", "2001:db8:7::1", "fe80::1%en0"}};
        // This row mirrors the "unreachable" row, with the same two indices.
        QTest::newRow("unreachable pair") << C::removeIPv6UnreachableRoutes()
                                          << Lines {{"RemoveSimpleSplittedIPV6RouteToUnreachable", "1"},
                                                    {"RemoveSimpleSplittedIPV6RouteToUnreachable", "2"}};
    }

    void lines()
    {
        QFETCH(Lines, built);
        QFETCH(Lines, expected);
        // Comparing lists of lists checks count, order and every word, so a reordered or extra
        // line fails the row.
        QCOMPARE(built, expected);
    }
};

QTEST_GUILESS_MAIN(TestStelvaneCommandLines)
#include "tst_stelvanecommandlines.moc"

#include "system/TogetherPlan.h"

#include <QTest>

using Kind = TogetherPlan::Kind;
using Kinds = QList<Kind>;
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Kinds)

namespace {

// A change of `kind` whose one run names it by `index`: the changes a plan
// gives back show which they were.
TogetherPlan::Change change(Kind kind, int index)
{
    return {kind, {{{{QStringLiteral("run"), QString::number(index)}}}}, {}};
}

QList<int> indices(const QList<TogetherPlan::Change> &changes)
{
    QList<int> result;
    for (const TogetherPlan::Change &held : changes)
        result << held.groups.at(0).at(0).at(0).at(1).toInt();
    return result;
}

} // namespace

// The plan of the changes a Together holds: which may go in one wave, and
// what a change asked for meanwhile makes first.
class TestTogetherPlan : public QObject
{
    Q_OBJECT

private slots:
    // Every pair of kinds, each asked both ways round.
    void independence_data()
    {
        QTest::addColumn<Kind>("a");
        QTest::addColumn<Kind>("b");
        QTest::addColumn<bool>("independent");
        QTest::newRow("two name-server settings") << Kind::NameServers << Kind::NameServers << false;
        QTest::newRow("name servers, split routes") << Kind::NameServers << Kind::SplitRoutes << true;
        QTest::newRow("name servers, host routes") << Kind::NameServers << Kind::HostRoutes << true;
        QTest::newRow("name servers, device state") << Kind::NameServers << Kind::Interface << true;
        QTest::newRow("name servers, device address") << Kind::NameServers << Kind::Address << true;
        QTest::newRow("two split-route renewals") << Kind::SplitRoutes << Kind::SplitRoutes << false;
        QTest::newRow("split routes, host routes") << Kind::SplitRoutes << Kind::HostRoutes << true;
        QTest::newRow("split routes through the device, its state") << Kind::SplitRoutes << Kind::Interface << false;
        QTest::newRow("split routes through the device, its address") << Kind::SplitRoutes << Kind::Address << false;
        QTest::newRow("two host-route sets") << Kind::HostRoutes << Kind::HostRoutes << false;
        QTest::newRow("host routes, device state") << Kind::HostRoutes << Kind::Interface << true;
        QTest::newRow("host routes, device address") << Kind::HostRoutes << Kind::Address << true;
        QTest::newRow("two device states") << Kind::Interface << Kind::Interface << false;
        QTest::newRow("device state, its address") << Kind::Interface << Kind::Address << true;
        QTest::newRow("two device addresses") << Kind::Address << Kind::Address << false;
        QTest::newRow("two protective-route sets") << Kind::ProtectiveRoutes << Kind::ProtectiveRoutes << false;
        QTest::newRow("protective routes, host routes") << Kind::ProtectiveRoutes << Kind::HostRoutes << true;
        QTest::newRow("protective routes, split routes") << Kind::ProtectiveRoutes << Kind::SplitRoutes << true;
        QTest::newRow("protective routes, name servers") << Kind::ProtectiveRoutes << Kind::NameServers << true;
        QTest::newRow("protective routes, device state") << Kind::ProtectiveRoutes << Kind::Interface << true;
    }
    void independence()
    {
        QFETCH(Kind, a);
        QFETCH(Kind, b);
        QFETCH(bool, independent);
        QCOMPARE(TogetherPlan::independent(a, b), independent);
        QCOMPARE(TogetherPlan::independent(b, a), independent);
    }

    // A change that depends on anything held makes all of it first, in the
    // order it was held; one independent of all of it leaves it held.
    void takeBefore_data()
    {
        QTest::addColumn<Kinds>("held");
        QTest::addColumn<Kind>("asked");
        QTest::addColumn<QList<int>>("taken");
        QTest::newRow("nothing held") << Kinds() << Kind::SplitRoutes << QList<int>();
        QTest::newRow("all independent") << Kinds {Kind::NameServers, Kind::HostRoutes, Kind::Interface}
                                         << Kind::Address << QList<int>();
        QTest::newRow("one of the same kind")
            << Kinds {Kind::NameServers, Kind::HostRoutes} << Kind::HostRoutes << QList<int> {0, 1};
        QTest::newRow("routes after the device's address")
            << Kinds {Kind::Address, Kind::NameServers} << Kind::SplitRoutes << QList<int> {0, 1};
        QTest::newRow("the device's state after routes")
            << Kinds {Kind::HostRoutes, Kind::SplitRoutes} << Kind::Interface << QList<int> {0, 1};
    }
    void takeBefore()
    {
        QFETCH(Kinds, held);
        QFETCH(Kind, asked);
        QFETCH(QList<int>, taken);
        TogetherPlan plan;
        for (int i = 0; i < held.size(); ++i)
            plan.hold(change(held.at(i), i));
        QCOMPARE(indices(plan.takeBefore(asked)), taken);
        QCOMPARE(plan.takeAll().size(), held.size() - taken.size());
    }

    // What is held is due when the outermost scope closes.
    void scopesNest()
    {
        TogetherPlan plan;
        QVERIFY(!plan.isOpen());
        plan.open();
        plan.open();
        QVERIFY(!plan.close());
        QVERIFY(plan.isOpen());
        QVERIFY(plan.close());
        QVERIFY(!plan.isOpen());
    }

    // One wave holds the chains of every group of every change, in order; the
    // runs count every run of every chain.
    void waveJoinsTheGroups()
    {
        const HelperChain renewal {{"Remove 1"}, {"Add 1"}};
        const QList<TogetherPlan::Change> changes {
            {Kind::NameServers, {{{{"Set Wi-Fi"}}}}, {{"Set Ethernet"}}},
            {Kind::HostRoutes, {{{{"Protect a"}}}, {{{"Protect b"}}, {{"Protect c"}}}}, {}},
            {Kind::SplitRoutes, {{renewal}}, {}}};
        const HelperWave wave = TogetherPlan::wave(changes);
        QCOMPARE(wave, (HelperWave {{{"Set Wi-Fi"}}, {{"Protect a"}}, {{"Protect b"}}, {{"Protect c"}}, renewal}));
        QCOMPARE(TogetherPlan::runCount(wave), 6);
    }
};

QTEST_GUILESS_MAIN(TestTogetherPlan)
#include "tst_togetherplan.moc"

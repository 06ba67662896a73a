/*
 * Tests the black-hole route object and its manager against a recording routing layer, checking
 * the order of route calls and startup-progress messages. The routing layer's calls and the
 * frontend's progress lines go into one shared log, so a test can compare how they interleave, or
 * drop the progress lines with routeCalls. Each test starts from cleared settings, because the
 * stored record of added protective sets is kept there.
 */
#include "RecordingProtectiveRouting.h"
#include "core/NullVpnFrontend.h"
#include "core/VpnStartupProgress.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRouteImpl.h"
#include "system/BlackHoleRouteManager.h"

#include <QSettings>
#include <QTest>

namespace {

// Writes the progress messages into the same log as the system calls.
class ProgressLog : public NullVpnFrontend
{
public:
    // The log is held by reference, so it must outlive the frontend; the test class owns both.
    explicit ProgressLog(QStringList &log)
        : m_log(log)
    {
    }
    void onVpnStartupProgress(const VpnStartupProgress &progress) override
    {
        // Each line reads "progress KEY STATE", with the key and the state as the progress object
        // reports them.
        m_log << QStringLiteral("progress %1 %2").arg(progress.getProgressMessageKey()).arg(progress.getState());
    }

private:
    QStringList &m_log;
};

const QString AddV4 = "addProtectiveSimpleSplittedDefaultRoute";
const QString RemoveV4 = "removeProtectiveSimpleSplittedDefaultRoute";
const QString AddV6 = "addProtectiveSimpleSplittedIPV6DefaultRoute";
const QString RemoveV6 = "removeProtectiveSimpleSplittedIPV6DefaultRoute";

} // namespace

class TestBlackHoleRoutes : public QObject
{
    Q_OBJECT

    QStringList m_log;
    CallRecord m_calls;
    // Members are built in declaration order, so m_log and m_calls must stay declared above the
    // routing layer and frontend that keep references to them.
    RecordingProtectiveRouting m_routing {m_calls};
    ProgressLog m_frontend {m_log};

    // Keeps only the routing calls, in their order, by dropping every line that starts with
    // "progress".
    QStringList routeCalls() const
    {
        QStringList calls;
        for (const QString &line : m_log) {
            if (!line.startsWith("progress"))
                calls << line;
        }
        return calls;
    }

private slots:
    void init()
    {
        // Clears the stored protective-route record and the other settings, which would otherwise
        // carry from one test into the next.
        QSettings().clear();
        m_log.clear();
        // Set again on every test because recordSpansTheRoutes replaces the callback with one that
        // takes snapshots of the settings instead of logging.
        m_calls.onCall = [this](const QString &line) { m_log << line; };
    }

    void routeObjectAddsAndRemovesWithProgress_data()
    {
        QTest::addColumn<bool>("ipv4");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("both") << true
                              << true
                              // Both sets change together; no line is done before its set is.
                              << QStringList {"progress ENABLE_SEAMLESS_RECONNECT 4",
                                              AddV4,
                                              AddV6,
                                              "progress ENABLE_SEAMLESS_RECONNECT 1",
                                              "progress ENABLE_IPV6_PROTECTION 4",
                                              "progress ENABLE_IPV6_PROTECTION 1"}
                              << QStringList {"progress DISABLE_SEAMLESS_RECONNECT 4",
                                              RemoveV4,
                                              RemoveV6,
                                              "progress DISABLE_SEAMLESS_RECONNECT 1",
                                              "progress DISABLE_IPV6_PROTECTION 4",
                                              "progress DISABLE_IPV6_PROTECTION 1"};
        QTest::newRow("IPv4 only") << true << false
                                   << QStringList {"progress ENABLE_SEAMLESS_RECONNECT 4", AddV4,
                                                   "progress ENABLE_SEAMLESS_RECONNECT 1"}
                                   << QStringList {"progress DISABLE_SEAMLESS_RECONNECT 4", RemoveV4,
                                                   "progress DISABLE_SEAMLESS_RECONNECT 1"};
        QTest::newRow("IPv6 only") << false << true
                                   << QStringList {"progress ENABLE_IPV6_PROTECTION 4", AddV6,
                                                   "progress ENABLE_IPV6_PROTECTION 1"}
                                   << QStringList {"progress DISABLE_IPV6_PROTECTION 4", RemoveV6,
                                                   "progress DISABLE_IPV6_PROTECTION 1"};
        // With neither set the object still reports itself active, but it makes no calls and sends
        // no progress.
        QTest::newRow("neither") << false << false << QStringList() << QStringList();
    }

    void routeObjectAddsAndRemovesWithProgress()
    {
        QFETCH(bool, ipv4);
        QFETCH(bool, ipv6);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        {
            // Scoped so that the route object's destructor, which removes the sets, runs before
            // the removal lines are compared.
            BlackHoleRouteImpl route(m_frontend, {}, m_routing, ipv4, ipv6);
            QVERIFY(route.isActive());
            QCOMPARE(m_log, added);
            // Cleared so that the removal comparison sees only what the destructor logs.
            m_log.clear();
        }
        QCOMPARE(m_log, removed);
    }

    void globalRoutesServeEveryConnection()
    {
        BlackHoleRouteManager manager(m_routing, m_frontend);
        QVERIFY(!manager.isNetworkGloballyProtected());
        // With false the IPv6 set is left out, so only the IPv4 set is added.
        manager.enableGlobalBlackHoleRoutes(false);
        QVERIFY(manager.isNetworkGloballyProtected());
        QCOMPARE(routeCalls(), QStringList {AddV4});

        Settings settings;
        settings.setSeamlessReconnect(true);
        QSharedPointer<BlackHoleRoute> first = manager.getBlackHoleRoutes(settings, {});
        QSharedPointer<BlackHoleRoute> second = manager.getBlackHoleRoutes(settings, {});
        // While the global routes are active, every request gets the same shared object and no
        // further sets are added.
        QCOMPARE(first, second);
        first.reset();
        second.reset();
        // Dropping both handles removes nothing, because the global routes stay.
        QCOMPARE(routeCalls(), QStringList {AddV4});
    }

    void reconnectKeepsTheHeldRoutes()
    {
        BlackHoleRouteManager manager(m_routing, m_frontend);
        Settings settings;
        settings.setSeamlessReconnect(true);
        settings.setPreventIPv6Leak(false);
        // Holds an object that has only the IPv4 set.
        QSharedPointer<BlackHoleRoute> held = manager.getBlackHoleRoutes(settings, {});
        settings.setPreventIPv6Leak(true);
        // While the held object lives, a later request gets it back even though the settings now
        // ask for IPv6 too.
        QCOMPARE(manager.getBlackHoleRoutes(settings, {}), held);
        QCOMPARE(routeCalls(), QStringList {AddV4});
        held.reset();
        // Releasing the last handle removes that object's set.
        QCOMPARE(routeCalls(), (QStringList {AddV4, RemoveV4}));
        QSharedPointer<BlackHoleRoute> fresh = manager.getBlackHoleRoutes(settings, {});
        // With nothing held, a fresh object is made from the current settings and adds both sets.
        QCOMPARE(routeCalls(), (QStringList {AddV4, RemoveV4, AddV4, AddV6}));
    }

    // The routes of the new global object must survive the replacement.
    void replacingTheGlobalRoutesNeverRemovesTheNewOnes_data()
    {
        QTest::addColumn<bool>("secondIpv6");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("same sets: kept") << false << QStringList {AddV4};
        QTest::newRow("other sets: old removed first") << true << QStringList {AddV4, RemoveV4, AddV4, AddV6};
    }

    void replacingTheGlobalRoutesNeverRemovesTheNewOnes()
    {
        QFETCH(bool, secondIpv6);
        QFETCH(QStringList, calls);
        BlackHoleRouteManager manager(m_routing, m_frontend);
        manager.enableGlobalBlackHoleRoutes(false);
        manager.enableGlobalBlackHoleRoutes(secondIpv6);
        // With other sets, the old IPv4 set is removed before the new sets are added, so IPv4 is
        // removed and then added again. With the same sets, no call is made.
        QCOMPARE(routeCalls(), calls);
        QVERIFY(manager.isNetworkGloballyProtected());
    }

    void managerReleasesTheGlobalRoutes()
    {
        {
            BlackHoleRouteManager manager(m_routing, m_frontend);
            manager.enableGlobalBlackHoleRoutes(true);
        }
        // The manager's destructor removes the global sets it added, IPv4 before IPv6.
        QCOMPARE(routeCalls(), (QStringList {AddV4, AddV6, RemoveV4, RemoveV6}));
    }

    // A run that ends without its shutdown must find its sets recorded: each
    // is recorded before it is added and forgotten only once it is removed.
    void recordSpansTheRoutes_data()
    {
        QTest::addColumn<bool>("ipv4");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("both") << true << true << QStringList {"ipv4", "ipv6"};
        QTest::newRow("IPv4 only") << true << false << QStringList {"ipv4"};
        QTest::newRow("IPv6 only") << false << true << QStringList {"ipv6"};
    }
    void recordSpansTheRoutes()
    {
        QFETCH(bool, ipv4);
        QFETCH(bool, ipv6);
        QFETCH(QStringList, recorded);
        QList<QStringList> recordAtCalls;
        // Each routing call takes a snapshot of the stored record instead of logging, so the
        // record can be checked at the moment each set changes.
        m_calls.onCall = [&](const QString &) { recordAtCalls << Settings().protectiveRoutes(); };
        {
            BlackHoleRouteImpl route(m_frontend, {}, m_routing, ipv4, ipv6);
            QCOMPARE(Settings().protectiveRoutes(), recorded);
        }
        // There is one add and one remove per set. With both sets that makes four snapshots, and
        // each must show the full record.
        QCOMPARE(recordAtCalls.size(), 2 * recorded.size());
        for (const QStringList &atCall : qAsConst(recordAtCalls))
            QCOMPARE(atCall, recorded);
        // Removing the last set leaves the record empty.
        QCOMPARE(Settings().protectiveRoutes(), QStringList());
    }

    void cleanUpRemovesBothSetsUnconditionally()
    {
        // Only the IPv6 set is recorded, yet cleanup removes both.
        Settings().setProtectiveRoutes({"ipv6"});
        BlackHoleRouteManager manager(m_routing, m_frontend);
        manager.cleanUpBlackHoleRoutes();
        // The whole log is compared, not just routeCalls, so cleanup must also send no progress
        // messages.
        QCOMPARE(m_log, (QStringList {RemoveV4, RemoveV6}));
        QCOMPARE(Settings().protectiveRoutes(), QStringList());
    }
};

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestBlackHoleRoutes)
#include "tst_blackholeroutes.moc"

/*
 * Checks the address handlers (pool, pinned and dedicated) against one shared IpPoolList. It
 * covers how they answer a remote query and what they add to the engine command. It also checks
 * how the pool handler reshuffles on repeated reconnects and empties the pools when the engine
 * ends. Last, it checks when the IPv6 handler binds and unbinds, using a recording OS layer. init
 * clears Settings before every test function, so a stored preference cannot carry from one row to
 * the next.
 */
#include "RecordingOsAbstraction.h"

#include "backend/BindIpv6Handler.h"
#include "backend/DedicatedIpHandler.h"
#include "backend/IpPoolHandler.h"
#include "backend/PinnedIPHandler.h"
#include "backend/StaticIpPool.h"
#include "core/IpPoolList.h"
#include "core/Remote.h"
#include "openvpn/OpenVpnCommand.h"
#include "prefs/Settings.h"

#include <QtTest>

// Counts how often the pools are reshuffled.
class CountingPool : public IpPoolInterface
{
public:
    // Holds a reference to the caller's counter, which must outlive the pool; every shuffleIps
    // call adds one to it.
    explicit CountingPool(int &shuffles)
        : IpPoolInterface(STATIC_IP)
        , m_shuffles(shuffles)
    {
    }
    // The pool always reports a valid, fixed address, so the shuffle count is the only thing that
    // changes between calls.
    bool hasValidIp() const override { return true; }
    QHostAddress getIp() const override { return QHostAddress("192.0.2.5"); }
    void shuffleIps() override { ++m_shuffles; }
    QString toString() const override { return "counting"; }

private:
    int &m_shuffles;
};

class TestAddressHandlers : public QObject
{
    Q_OBJECT

    static QSharedPointer<IpPoolInterface> pool(const QString &address)
    {
        return QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress(address)}));
    }

    // Every address handler answers a remote query the same way.
    static QList<QSharedPointer<OpenVpnLifeCycleHandler>> addressHandlers(IpPoolList &pools)
    {
        // All three handlers take the same `pools` by reference, so one appended pool feeds each
        // of them.
        return {QSharedPointer<OpenVpnLifeCycleHandler>(new IpPoolHandler(pools)),
                QSharedPointer<OpenVpnLifeCycleHandler>(new PinnedIPHandler(pools)),
                QSharedPointer<OpenVpnLifeCycleHandler>(new DedicatedIpHandler(pools))};
    }

private slots:
    void init() { Settings().clear(); }

    void remoteAnswer_data()
    {
        QTest::addColumn<QString>("poolAddress");
        QTest::addColumn<QString>("queried");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("modified");
        // A host name is replaced by the pool's address, and the remote is marked modified.
        QTest::newRow("pool address") << "192.0.2.7"
                                      << "vpn.example.net"
                                      << "192.0.2.7" << true;
        // When the queried host already equals the pool address, the host stays and the remote is
        // not marked modified.
        QTest::newRow("already that address") << "192.0.2.7"
                                              << "192.0.2.7"
                                              << "192.0.2.7" << false;
        // An empty address means no pool is appended at all, so the query passes through
        // untouched.
        QTest::newRow("no valid address") << ""
                                          << "vpn.example.net"
                                          << "vpn.example.net" << false;
        // A pool holding the any-address is not used as a remote.
        QTest::newRow("any address") << "0.0.0.0"
                                     << "vpn.example.net"
                                     << "vpn.example.net" << false;
    }
    void remoteAnswer()
    {
        QFETCH(QString, poolAddress);
        QFETCH(QString, queried);
        IpPoolList pools;
        if (!poolAddress.isEmpty())
            pools.append(pool(poolAddress));
        for (const auto &handler : addressHandlers(pools)) {
            // A fresh Remote for each handler, so one handler's change cannot decide the next
            // handler's result.
            Remote remote(queried, 1194, "udp");
            handler->onRemote(remote);
            QTEST(remote.getHost(), "host");
            QTEST(remote.isModified(), "modified");
        }
    }

    void everyAddressHandlerAsksForTheRemoteQuery()
    {
        RecordingOsAbstraction os;
        IpPoolList pools;
        pools.append(pool("192.0.2.9"));
        for (const auto &handler : addressHandlers(pools)) {
            OpenVpnCommand command(os, QFileInfo("/tmp/a.ovpn"), "/run/m");
            handler->onOpenVpnPrepareArguments(command);
            // The sixth Mac OS X argument is the remote-query flag. Each handler must set it to
            // "true" during preparation.
            QCOMPARE(command.getArgumentsMacOSX().at(5), QStringLiteral("true"));
        }
    }

    void dedicatedAddressBecomesAnEngineRemote()
    {
        RecordingOsAbstraction os;
        IpPoolList pools;
        pools.append(pool("198.51.100.4"));
        DedicatedIpHandler handler(pools);
        OpenVpnCommand command(os, QFileInfo("/tmp/a.ovpn"), "/run/m");
        handler.onOpenVpnPrepareArguments(command);
        const QStringList arguments = command.getArgumentsMacOSX();
        // Of the last four arguments, the first two must be "1" and the dedicated address; the
        // final two are not checked.
        QCOMPARE(arguments.mid(arguments.size() - 4, 2), (QStringList {"1", "198.51.100.4"}));
    }

    void reconnectsReshuffleFromTheFourthOn()
    {
        int shuffles = 0;
        IpPoolList pools;
        pools.append(QSharedPointer<IpPoolInterface>(new CountingPool(shuffles)));
        IpPoolHandler handler(pools);
        const OpenVpnStateReconnecting reconnecting("ping-restart");
        QList<int> seen;
        // Five reconnects in a row leave the count at 0, 0, 0, 1, 2: the first three do nothing,
        // and each reconnect from the fourth on shuffles once.
        for (int i = 0; i < 5; ++i) {
            handler.onState(reconnecting);
            seen << shuffles;
        }
        QCOMPARE(seen, (QList<int> {0, 0, 0, 1, 2}));
        // A connected state restarts the count, so three more reconnects stay below the fourth and
        // the total remains 2.
        handler.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        for (int i = 0; i < 3; ++i)
            handler.onState(reconnecting);
        QCOMPARE(shuffles, 2);
    }

    void endOfEngineEmptiesThePools_data()
    {
        QTest::addColumn<bool>("failedToStart");
        QTest::newRow("terminated") << false;
        QTest::newRow("failed to start") << true;
    }
    void endOfEngineEmptiesThePools()
    {
        QFETCH(bool, failedToStart);
        IpPoolList pools;
        pools.append(pool("192.0.2.7"));
        IpPoolHandler handler(pools);
        // Either way the engine ends must empty the pools. The remote query that follows then
        // leaves the remote untouched.
        failedToStart ? handler.onOpenVpnFailedToStart() : handler.onOpenVpnTerminated();
        QVERIFY(pools.getPools().isEmpty());
        Remote remote("vpn.example.net", 1194, "udp");
        handler.onRemote(remote);
        QVERIFY(!remote.isModified());
    }

    // Bound when the engine starts, released at its end or when it fails to start.
    void ipv6IsBoundOnlyWhenPreventionApplies_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<bool>("layerCan");
        QTest::addColumn<bool>("failedToStart");
        QTest::addColumn<QStringList>("calls");
        // When both preference and layer allow it, the handler asks, binds, and unbinds at the
        // end. With the preference off it does not even ask the layer. When the layer cannot bind,
        // it asks but never binds. Unbinding is recorded in every row.
        QTest::newRow("on") << true << true << false << QStringList {"canBindIpv6", "bindIpv6", "unbindIpv6"};
        QTest::newRow("preference off") << false << true << false << QStringList {"unbindIpv6"};
        QTest::newRow("layer cannot") << true << false << false << QStringList {"canBindIpv6", "unbindIpv6"};
        QTest::newRow("on, failed to start")
            << true << true << true << QStringList {"canBindIpv6", "bindIpv6", "unbindIpv6"};
    }
    void ipv6IsBoundOnlyWhenPreventionApplies()
    {
        QFETCH(bool, preference);
        QFETCH(bool, layerCan);
        QFETCH(bool, failedToStart);
        // The preference is stored in Settings and only cleared again by init before the next row.
        Settings().setPreventIPv6Leak(preference);
        RecordingOsAbstraction os;
        // Sets the answer the recording layer gives to canBindIpv6.
        os.ipv6Bindable = layerCan;
        BindIpv6Handler handler(os);
        OpenVpnCommand command(os, QFileInfo("/tmp/a.ovpn"), "/run/m");
        handler.onOpenVpnPrepareArguments(command);
        failedToStart ? handler.onOpenVpnFailedToStart() : handler.onOpenVpnTerminated();
        QTEST(os.calls, "calls");
    }
};

QTEST_GUILESS_MAIN(TestAddressHandlers)
#include "tst_addresshandlers.moc"

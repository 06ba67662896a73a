#include "FileInode.h"
#include "RecordingOsAbstraction.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"
#include "system/RecordedHostPins.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

// The record of the pinned host routes over the recording system layer; the
// record is read back from the real settings store.
class TestPinnedHostRoutes : public QObject
{
    Q_OBJECT

    static QStringList recorded() { return Settings().pinnedHostRoutes(); }
    // Steps "pin HOST", "release HOST" and "repin" (after a network change),
    // of a connection's parts when `connection` is given.
    static void run(OsAbstraction &os, ConnectionPins *connection, const QStringList &steps)
    {
        for (const QString &step : steps) {
            const QHostAddress host(step.section(' ', 1));
            if (step.startsWith("pin ") && connection)
                connection->pin(host);
            else if (step.startsWith("pin "))
                RecordedHostPins::pin(os.hostRoutes(), {host});
            else if (step.startsWith("release ") && connection)
                connection->release(host);
            else if (step.startsWith("release "))
                RecordedHostPins::release(os.hostRoutes(), {host});
            else
                connection->repin();
        }
    }
    // Every write of the store replaces its file.
    static ino_t storeFileIdentity() { return fileInode(QSettings().fileName()); }

private slots:
    void init() { QSettings().clear(); }

    // A crash while the route changes must find it recorded: the host is
    // recorded before its route is added, and forgotten only after the route
    // is gone.
    void recordSpansTheRoute_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("IPv4") << "198.51.100.3";
        QTest::newRow("IPv6") << "2001:db8:7::1";
    }
    void recordSpansTheRoute()
    {
        QFETCH(QString, host);
        RecordingOsAbstraction os;
        ConnectionPins connection(os);
        QStringList recordAtCall;
        os.onCall = [&](const QString &) { recordAtCall = recorded(); };

        connection.pin(QHostAddress(host));
        QCOMPARE(recordAtCall, QStringList {host});
        connection.release(QHostAddress(host));
        QCOMPARE(recordAtCall, QStringList {host});
        QCOMPARE(os.calls, (QStringList {"protectHost " + host, "releaseHost " + host}));
        QCOMPARE(recorded(), QStringList());
    }

    // The routes to the name servers that a look-up outside the tunnel needs
    // are recorded as the servers' are: a run killed during the look-up
    // leaves them for the next start to remove.
    void routesToNameServersAreRecorded()
    {
        RecordingOsAbstraction os;
        os.currentServers = {QHostAddress("192.0.2.53"), QHostAddress("192.0.2.54")};
        QStringList recordAtProtect;
        os.onCall = [&](const QString &line) {
            if (line.startsWith("protectHost"))
                recordAtProtect = recorded();
        };
        os.protectRoutesToDns();
        QCOMPARE(recordAtProtect, (QStringList {"192.0.2.53", "192.0.2.54"}));
        os.removeRoutesToDns();
        QCOMPARE(recorded(), QStringList());
    }

    // The routing table holds one route per destination: a host pinned twice
    // (the engine's remote and its transport's server) is released once.
    void hostPinnedTwiceIsRecordedOnce()
    {
        RecordingOsAbstraction os;
        ConnectionPins connection(os);
        const QHostAddress server("198.51.100.3");
        connection.pin(server);
        connection.pin(QHostAddress("192.0.2.10"));
        connection.pin(server);
        QCOMPARE(recorded(), (QStringList {"192.0.2.10", "198.51.100.3"}));
        connection.release(server);
        QCOMPARE(recorded(), QStringList {"192.0.2.10"});
    }

    // A host pinned again where it is already the record's last entry (the
    // tunnel's script pins the server its remote pinned) leaves the store's
    // file as it is: a rewrite replaces the file, so its inode would change.
    // The route itself is asked for again.
    void pinningTheRecordedHostAgainWritesNothing()
    {
        RecordingOsAbstraction os;
        ConnectionPins connection(os);
        const QHostAddress server("198.51.100.3");
        connection.pin(server);
        const quint64 written = storeFileIdentity();
        QVERIFY(written != 0);

        connection.pin(server);
        QCOMPARE(storeFileIdentity(), written);
        QCOMPARE(recorded(), QStringList {"198.51.100.3"});
        QCOMPARE(os.calls, (QStringList {"protectHost 198.51.100.3", "protectHost 198.51.100.3"}));

        connection.release(server);
        QVERIFY(storeFileIdentity() != written);
        QCOMPARE(recorded(), QStringList());
    }

    // The clean-up run: every recorded route goes, then the record; an entry
    // that is no address is dropped without a helper run.
    void releaseAllRemovesEveryRecordedRoute()
    {
        Settings().setPinnedHostRoutes({"198.51.100.3", "not an address", "2001:db8:7::1"});
        RecordingOsAbstraction os;
        RecordedHostPins::releaseAll(os);
        QCOMPARE(os.calls, (QStringList {"releaseHost 198.51.100.3", "releaseHost 2001:db8:7::1"}));
        QCOMPARE(recorded(), QStringList());
        QVERIFY(!QSettings().contains("routes/pinned-hosts"));
    }

    // After the network changed: each of the connection's hosts' old route
    // goes (the kernel may have kept it through a gateway that is gone), then
    // every host is routed anew through the current gateway, the record
    // holding them throughout. A host recorded beside the connection's (a
    // name server's) is not its own; without hosts nothing runs.
    void repinRoutesTheConnectionsHostsAgain()
    {
        RecordingOsAbstraction os;
        QStringList recordAtCalls;
        ConnectionPins connection(os);
        connection.repin();
        QCOMPARE(os.calls, QStringList());

        connection.pin(QHostAddress("198.51.100.3"));
        RecordedHostPins::pin(os, {QHostAddress("192.0.2.53")});
        connection.pin(QHostAddress("192.0.2.10"));
        const quint64 written = storeFileIdentity();
        os.calls.clear();
        os.onCall = [&](const QString &) { recordAtCalls << recorded().join(' '); };
        connection.repin();
        QCOMPARE(os.calls, (QStringList {"releaseHost 198.51.100.3", "releaseHost 192.0.2.10",
                                         "protectHost 198.51.100.3", "protectHost 192.0.2.10"}));
        const QString record = "198.51.100.3 192.0.2.53 192.0.2.10";
        QCOMPARE(recordAtCalls, (QStringList {record, record, record, record}));
        // Each change of the network repins: a record that holds them is not written again.
        QCOMPARE(storeFileIdentity(), written);
    }

    // A host the record lost while the connection held it (taken out by a
    // run beside it) is written back before its route changes: a crash in
    // between still finds it.
    void repinRecordsAHostTheRecordLost()
    {
        RecordingOsAbstraction os;
        QStringList recordAtCalls;
        ConnectionPins connection(os);
        connection.pin({QHostAddress("198.51.100.3"), QHostAddress("192.0.2.10")});
        Settings().setPinnedHostRoutes({"192.0.2.10"});
        os.onCall = [&](const QString &) { recordAtCalls << recorded().join(' '); };
        connection.repin();
        const QString record = "192.0.2.10 198.51.100.3";
        QCOMPARE(recordAtCalls, (QStringList {record, record, record, record}));
    }

    // A connection's end releases the hosts pinned while it ran that no part
    // of it released, each recorded until its route is gone; what its parts
    // released is not asked for again, and a host pinned before it began is
    // not its own.
    void theConnectionReleasesWhatItStillHolds_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("atTheEnd");
        QTest::addColumn<QStringList>("left");
        const QString a = "198.51.100.3";
        const QString b = "192.0.2.10";
        const QString v6 = "2001:db8:7::1";
        QTest::newRow("nothing pinned") << QStringList() << QStringList() << QStringList() << QStringList();
        QTest::newRow("every pin released by its part")
            << QStringList() << QStringList {"pin " + a, "pin " + b, "release " + b, "release " + a} << QStringList()
            << QStringList();
        QTest::newRow("one forgotten") << QStringList() << QStringList {"pin " + a, "pin " + b, "release " + a}
                                       << QStringList {"releaseHost " + b} << QStringList();
        QTest::newRow("all forgotten, IPv6 too")
            << QStringList() << QStringList {"pin " + a, "pin " + v6}
            << QStringList {"releaseHost " + a, "releaseHost " + v6} << QStringList();
        QTest::newRow("pinned by two parts") << QStringList() << QStringList {"pin " + a, "pin " + a}
                                             << QStringList {"releaseHost " + a} << QStringList();
        QTest::newRow("released, then pinned again")
            << QStringList() << QStringList {"pin " + a, "release " + a, "pin " + a} << QStringList {"releaseHost " + a}
            << QStringList();
        QTest::newRow("pinned before it began") << QStringList {"pin " + b} << QStringList {"pin " + a}
                                                << QStringList {"releaseHost " + a} << QStringList {b};
        QTest::newRow("pinned before, released while it ran")
            << QStringList {"pin " + b} << QStringList {"release " + b} << QStringList() << QStringList();
        QTest::newRow("routed again after a network change")
            << QStringList() << QStringList {"pin " + a, "pin " + b, "release " + b, "repin"}
            << QStringList {"releaseHost " + a} << QStringList();
    }
    void theConnectionReleasesWhatItStillHolds()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(QStringList, atTheEnd);
        QFETCH(QStringList, left);
        RecordingOsAbstraction os;
        run(os, nullptr, before);
        QStringList unrecordedAtTheirRelease;
        {
            ConnectionPins connection(os);
            run(os, &connection, during);
            os.calls.clear();
            os.onCall = [&](const QString &line) {
                if (!recorded().contains(line.section(' ', 1)))
                    unrecordedAtTheirRelease << line;
            };
        }
        QCOMPARE(os.calls, atTheEnd);
        QCOMPARE(unrecordedAtTheirRelease, QStringList());
        QCOMPARE(recorded(), left);
    }

    // An address never set (a transport's server before the engine asked
    // for its remote, a gateway the tunnel's script was not given) has no
    // route: nothing runs for it, not even a helper run that would refuse
    // it, and nothing is recorded; the hosts beside it go as ever.
    void anAddressNeverSetRunsNothing_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("routed");
        QTest::newRow("alone") << QStringList {""} << QStringList();
        QTest::newRow("beside a host") << QStringList {"", "198.51.100.3"} << QStringList {"198.51.100.3"};
        QTest::newRow("after a host") << QStringList {"2001:db8:7::1", ""} << QStringList {"2001:db8:7::1"};
    }
    void anAddressNeverSetRunsNothing()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, routed);
        QList<QHostAddress> addresses;
        for (const QString &host : hosts)
            addresses << QHostAddress(host);
        RecordingOsAbstraction os;
        ConnectionPins connection(os);
        if (addresses.size() == 1)
            connection.pin(addresses.first());
        else
            connection.pin(addresses);
        QCOMPARE(os.calls, QStringList(routed).replaceInStrings(QRegularExpression("^"), "protectHost "));
        QCOMPARE(recorded(), routed);
        os.calls.clear();
        if (addresses.size() == 1)
            connection.release(addresses.first());
        else
            connection.release(addresses);
        QCOMPARE(os.calls, QStringList(routed).replaceInStrings(QRegularExpression("^"), "releaseHost "));
        QCOMPARE(recorded(), QStringList());
    }

    // Every start looks for a record: without one, nothing runs and the
    // store's file is not rewritten.
    void releaseAllWithoutRecordChangesNothing()
    {
        Settings().setPinnedHostRoutes({"198.51.100.3"});
        Settings().setPinnedHostRoutes({});
        const quint64 written = storeFileIdentity();
        QVERIFY(written != 0);
        RecordingOsAbstraction os;
        RecordedHostPins::releaseAll(os);
        QCOMPARE(os.calls, QStringList());
        QCOMPARE(storeFileIdentity(), written);
    }
};

QTEST_GUILESS_MAIN(TestPinnedHostRoutes)
#include "tst_recordedhostpins.moc"

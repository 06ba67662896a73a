/*
 * Tests the system layer in two ways: through a recording fake, by checking the lines it logs for
 * interface switching and DNS routes, and through the null implementation, by checking the default
 * answers of its optional operations. Each case builds a fresh layer, so logged calls and failures
 * from one row do not reach the next.
 */
#include "RecordingOsAbstraction.h"
#include "system/NullOsAbstraction.h"

#include <QSignalSpy>
#include <QTest>

class TestOsAbstraction : public QObject
{
    Q_OBJECT

private slots:
    void oneServiceRunsTheListOperation_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::newRow("enable") << true;
        QTest::newRow("disable") << false;
    }

    // Either direction logs one line, naming the list operation with the single interface in
    // brackets.
    void oneServiceRunsTheListOperation()
    {
        QFETCH(bool, enable);
        RecordingOsAbstraction os;
        if (enable)
            os.networkServices().enableInterface(QStringLiteral("Wi-Fi"));
        else
            os.networkServices().disableInterface(QStringLiteral("Wi-Fi"));
        const QString expected = enable ? "enableInterfaces [Wi-Fi]" : "disableInterfaces [Wi-Fi]";
        QCOMPARE(os.calls, QStringList {expected});
    }

    void routesToDns_data()
    {
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QStringList>("routed");
        // Servers are routed in the order the resolver reports them, not sorted.
        QTest::newRow("resolver order") << QStringList {"10.0.0.2", "10.0.0.1"} << QStringList {"10.0.0.2", "10.0.0.1"};
        QTest::newRow("only 0.0.0.0") << QStringList {"0.0.0.0"} << QStringList {};
        QTest::newRow("none") << QStringList {} << QStringList {};
        QTest::newRow("invalid and IPv6 dropped")
            << QStringList {"0.0.0.0", "fd00::53", "192.0.2.53"} << QStringList {"192.0.2.53"};
    }

    void routesToDns()
    {
        QFETCH(QStringList, servers);
        QFETCH(QStringList, routed);
        // Protecting and removing share one data table: the same filtered servers yield
        // protectHost lines in one pass and releaseHost lines in the other.
        for (const bool protect : {true, false}) {
            RecordingOsAbstraction os;
            for (const QString &server : servers)
                os.currentServers << QHostAddress(server);
            if (protect)
                os.protectRoutesToDns();
            else
                os.removeRoutesToDns();
            QStringList expected {"currentNameServers"};
            for (const QString &server : routed)
                expected << (protect ? "protectHost " : "releaseHost ") + server;
            QCOMPARE(os.calls, expected);
        }
    }

    void baseAnswersOfTheOptionalOperations()
    {
        NullOsAbstraction os;
        // The spy watches every call below, so a default that reported an error would fail the
        // final count of zero.
        QSignalSpy errors(&os, &OsAbstraction::errorMessage);
        QCOMPARE(os.tunTapDriver().hasTunTapProblem(), false);
        QCOMPARE(os.tunTapDriver().reinstallTunTapDriver(), true);
        QCOMPARE(os.leakProtections().stopWebRtcLeakProtection(), true);
        QCOMPARE(os.leakProtections().startWebRtcLeakProtection(), true);
        QCOMPARE(os.leakProtections().createOutsideDnsBlocker(QStringLiteral("/x/Stelvane")), nullptr);
        QCOMPARE(os.networkFollowing().canRunRouteProgram(), false);
        os.engineTermination().installSigTermHandler();
        os.desktop().showDockIcon();
        os.desktop().hideDockIcon();
        QCOMPARE(errors.count(), 0);
    }

    void recordingFakeReportsConfiguredFailures()
    {
        RecordingOsAbstraction os;
        // Only setNameServers is set to fail, so removeNameServers runs quietly and exactly one
        // error arrives, carrying the configured title as its first argument.
        os.failures.insert(QStringLiteral("setNameServers"), {QStringLiteral("title"), QStringLiteral("text")});
        QSignalSpy errors(&os, &OsAbstraction::errorMessage);
        os.nameServers().removeNameServers();
        os.nameServers().setNameServers({QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")});
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("title"));
        // The failing call is still logged, with its servers joined by commas.
        QCOMPARE(os.callsOf(QStringLiteral("setNameServers")), QStringList {"setNameServers [10.0.0.1,10.0.0.2]"});
    }
};

QTEST_GUILESS_MAIN(TestOsAbstraction)
#include "tst_osabstraction.moc"

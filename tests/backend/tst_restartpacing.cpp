#include "backend/RestartPacing.h"

#include <QTest>

// The pacing of the restarts a changing network asks for.
class TestRestartPacing : public QObject
{
    Q_OBJECT

    // Asks for a restart at each of `requests`, each as soon as the pacing
    // lets it (the request waits meanwhile); the moments the restarts go out.
    static QList<qint64> restartsFor(const QList<qint64> &requests)
    {
        RestartPacing pacing;
        QList<qint64> restarts;
        qint64 pendingSince = -1;
        const qint64 end = requests.isEmpty() ? 0 : requests.last() + RestartPacing::CAP_MS;
        int next = 0;
        for (qint64 now = 0; now <= end; now += 100) {
            while (next < requests.size() && requests.at(next) <= now) {
                pendingSince = pendingSince < 0 ? requests.at(next) : pendingSince;
                ++next;
            }
            if (pendingSince >= 0 && pacing.delayMs(now) == 0) {
                pacing.restarted(now);
                restarts << now;
                pendingSince = -1;
            }
        }
        return restarts;
    }

private slots:
    void restartsOfAChangingNetwork_data()
    {
        QTest::addColumn<QList<qint64>>("requests");
        QTest::addColumn<QList<qint64>>("restarts");
        QTest::newRow("one change: at once") << QList<qint64> {1000} << QList<qint64> {1000};
        QTest::newRow("two changes far apart: each at once") << QList<qint64> {1000, 1000 + RestartPacing::QUIET_MS}
                                                             << QList<qint64> {1000, 1000 + RestartPacing::QUIET_MS};
        QTest::newRow("a second change soon after: at the floor")
            << QList<qint64> {1000, 1500} << QList<qint64> {1000, 1000 + RestartPacing::FLOOR_MS};
        QTest::newRow("changes during the wait: one restart for them all")
            << QList<qint64> {1000, 1500, 2000, 2500} << QList<qint64> {1000, 4000};
        // A change every second: the floor doubles up to its cap.
        QList<qint64> everySecond;
        for (qint64 t = 0; t <= 120000; t += 1000)
            everySecond << t;
        const QList<qint64> churned {0, 3000, 9000, 21000, 45000, 75000, 105000, 135000};
        QTest::newRow("a change every second") << everySecond << churned;
        // After the churn's last restart, two changes half a second apart:
        // once the network was quiet for the spell the second waits only the
        // first floor again, a moment sooner it still waits the cap.
        const qint64 quiet = 135000 + RestartPacing::QUIET_MS;
        QTest::newRow("a quiet spell after the churn: the floor afresh")
            << everySecond + QList<qint64> {quiet, quiet + 500}
            << churned + QList<qint64> {quiet, quiet + RestartPacing::FLOOR_MS};
        QTest::newRow("a spell just short of quiet: the floor kept")
            << everySecond + QList<qint64> {quiet - 100, quiet + 400}
            << churned + QList<qint64> {quiet - 100, quiet - 100 + RestartPacing::CAP_MS};
    }
    void restartsOfAChangingNetwork()
    {
        QFETCH(QList<qint64>, requests);
        QFETCH(QList<qint64>, restarts);
        QCOMPARE(restartsFor(requests), restarts);
    }

    // Under any pattern of changes the restarts, a second or two of no
    // traffic each, leave the tunnel at least nine tenths of every minute
    // once the first minute of churn is over.
    void churnCostsATenthAtMost()
    {
        QList<qint64> everyTenthOfASecond;
        for (qint64 t = 0; t <= 600000; t += 100)
            everyTenthOfASecond << t;
        const QList<qint64> restarts = restartsFor(everyTenthOfASecond);
        const qint64 costMs = 2000;
        for (qint64 from = 60000; from + 60000 <= 600000; from += 10000) {
            const auto inMinute = std::count_if(restarts.cbegin(), restarts.cend(),
                                                [&](qint64 t) { return t >= from && t < from + 60000; });
            QVERIFY2(inMinute * costMs <= 6000, qPrintable(QString::number(inMinute)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRestartPacing)
#include "tst_restartpacing.moc"

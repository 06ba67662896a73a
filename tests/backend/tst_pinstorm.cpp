#include "backend/PinStorm.h"

#include <QTest>

namespace {

// Losses every `gapMs` from `fromMs` for `forMs`.
QList<qint64> every(qint64 gapMs, qint64 fromMs, qint64 forMs)
{
    QList<qint64> losses;
    for (qint64 t = fromMs; t < fromMs + forMs; t += gapMs)
        losses << t;
    return losses;
}

} // namespace

// What a storm of lost host routes asks of the connection: told once it has
// lasted, the log hearing of it once a second.
class TestPinStorm : public QObject
{
    Q_OBJECT

private slots:
    void judgesTheLosses_data()
    {
        QTest::addColumn<QList<qint64>>("losses");
        // When the storm is told, -1 for never.
        QTest::addColumn<qint64>("toldAt");
        const qint64 tell = PinStorm::TELL_AFTER_MS;
        QTest::newRow("one loss") << QList<qint64> {0} << qint64(-1);
        QTest::newRow("a loss every 350 ms, a minute long") << every(350, 0, 60000) << qint64(-1);
        QTest::newRow("43 a second, told once it lasted") << every(23, 0, 10000) << (tell / 23 + 1) * 23;
        QTest::newRow("4 a second, told once it lasted") << every(250, 0, 10000) << tell;
        QTest::newRow("43 a second, too short to tell") << every(23, 0, tell - 100) << qint64(-1);
        // Four losses within a second, then quiet, again and again: no storm lasts.
        QList<qint64> bursts;
        for (qint64 t = 0; t < 20000; t += 1500)
            bursts << every(100, t, 400);
        QTest::newRow("bursts with pauses between") << bursts << qint64(-1);
        // The storm begins with the first of the four within a second: the slow spell's last.
        QTest::newRow("a storm after a slow spell") << every(500, 0, 5000) + every(20, 5000, 5000) << 4500 + tell;
    }

    // Told once, at the storm's TELL_AFTER_MS; the log at most once every
    // LOG_EVERY_MS, the first loss at once, every loss counted.
    void judgesTheLosses()
    {
        QFETCH(QList<qint64>, losses);
        QFETCH(qint64, toldAt);
        PinStorm storm;
        QList<qint64> told;
        QList<qint64> logged;
        int counted = 0;
        for (const qint64 now : qAsConst(losses)) {
            const PinStorm::Step step = storm.lost(now);
            if (step.tell)
                told << now;
            if (step.log) {
                logged << now;
                counted += step.logged;
            }
        }
        counted += storm.takeUnlogged();
        QCOMPARE(told, toldAt < 0 ? QList<qint64>() : QList<qint64> {toldAt});
        QCOMPARE(storm.isTold(), toldAt >= 0);
        QCOMPARE(counted, losses.size());
        QCOMPARE(logged.value(0), losses.first());
        for (int i = 1; i < logged.size(); ++i)
            QVERIFY2(logged.at(i) - logged.at(i - 1) >= PinStorm::LOG_EVERY_MS, qPrintable(QString::number(i)));
        // Never fewer than one line a second while losses come.
        const qint64 span = losses.last() - losses.first();
        QVERIFY2(logged.size() >= span / (2 * PinStorm::LOG_EVERY_MS), qPrintable(QString::number(logged.size())));
    }

    // Over, a storm told is told again only once another has lasted.
    void aStormOverBeginsAfresh()
    {
        PinStorm storm;
        bool told = false;
        for (const qint64 now : every(20, 0, 5000))
            told = storm.lost(now).tell || told;
        QVERIFY(told);
        storm.over();
        QVERIFY(!storm.isTold());
        const PinStorm::Step first = storm.lost(7000);
        QVERIFY(first.log && first.logged == 1 && !first.tell);
        told = false;
        for (const qint64 now : every(20, 7020, PinStorm::TELL_AFTER_MS - 100))
            told = storm.lost(now).tell || told;
        QVERIFY(!told);
    }
};

QTEST_APPLESS_MAIN(TestPinStorm)
#include "tst_pinstorm.moc"

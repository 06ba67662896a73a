#include "openvpn/RemoteWaitWake.h"

#include <QtTest>

// A whole second of the time of day, in ms since the epoch.
constexpr qint64 SECOND_AT = 1796996713000;

namespace {
// The time of day the test tells, and how often it was asked: each look
// is one decision whether a line is due.
qint64 s_now = 0;
int s_looks = 0;

qint64 toldTime()
{
    ++s_looks;
    return s_now;
}
} // namespace

class TestRemoteWaitWake : public QObject
{
    Q_OBJECT

    // The first line at or after `from`, as the engine, idle from then on,
    // reads it; -1 when none comes.
    static qint64 firstFrom(const QVector<qint64> &moments, qint64 from)
    {
        for (const qint64 moment : moments) {
            if (moment >= from)
                return moment;
        }
        return -1;
    }

private slots:
    void moments_data()
    {
        QTest::addColumn<qint64>("phase");
        QTest::addColumn<QVector<qint64>>("expected");
        // Moments at these offsets after the whole second `second` seconds on.
        const auto after = [](qint64 second, const QVector<qint64> &offsets) {
            QVector<qint64> moments;
            for (const qint64 offset : offsets)
                moments << SECOND_AT + second * 1000 + offset;
            return moments;
        };
        const QVector<qint64> soon {2, 4, 8, 16, 32};
        // Every 50 ms from 50 to `last`.
        const auto steps = [](qint64 last) {
            QVector<qint64> offsets;
            for (qint64 offset = 50; offset <= last; offset += 50)
                offsets << offset;
            return offsets;
        };
        QTest::newRow("mid-second") << qint64(500) << after(1, soon + steps(550));
        // The engine may have asked in the second before.
        QTest::newRow("at a whole second") << qint64(0) << after(0, soon) + after(1, soon + steps(50));
        QTest::newRow("just after one") << qint64(5) << after(0, {8, 16, 32}) + after(1, soon + steps(50));
        QTest::newRow("past the lines after one") << qint64(32) << after(1, soon + steps(50));
        QTest::newRow("just before one") << qint64(998) << after(1, soon + steps(1000));
    }
    void moments()
    {
        QFETCH(qint64, phase);
        QFETCH(QVector<qint64>, expected);
        QCOMPARE(RemoteWaitWake::moments(SECOND_AT + phase), expected);
    }

    // The engine's clock lags behind the time of day by an amount nobody
    // tells: a line before its second only makes it idle again, so what
    // counts is the first line after the second has passed on its clock.
    void everyLagMeetsALineSoonAfterTheEnginesSecond_data()
    {
        QTest::addColumn<qint64>("phase");
        for (const qint64 phase : {0, 1, 3, 31, 32, 33, 49, 50, 51, 500, 949, 950, 999})
            QTest::addRow("answer %lld ms into a second", phase) << phase;
    }
    void everyLagMeetsALineSoonAfterTheEnginesSecond()
    {
        QFETCH(qint64, phase);
        const qint64 answeredAt = SECOND_AT + phase;
        const QVector<qint64> moments = RemoteWaitWake::moments(answeredAt);
        QVERIFY(std::is_sorted(moments.cbegin(), moments.cend()));
        QVERIFY(std::adjacent_find(moments.cbegin(), moments.cend()) == moments.cend());
        QVERIFY(moments.first() > answeredAt);
        // The engine's wait ends by itself a second after the answer: no line
        // goes more than 50 ms after that.
        QVERIFY(moments.last() <= answeredAt + 1050);
        // The engine asked in the answer's second: it waits for the next one.
        // With a lag up to the answer's phase it would end its wait by itself
        // a second after the answer; a line meets it within twice the lag,
        // and never more than 50 ms after its second.
        for (qint64 lag = 0; lag <= phase; ++lag) {
            const qint64 engineSecond = SECOND_AT + 1000 + lag;
            const qint64 line = firstFrom(moments, engineSecond + 1);
            QVERIFY2(line > 0 && line - engineSecond <= qBound<qint64>(2, lag, 50),
                     qPrintable(QStringLiteral("lag %1 ms: line %2 ms after").arg(lag).arg(line - engineSecond)));
        }
        // It asked in the second before and its clock lags behind the
        // answer: the lines soon after the answer's second meet it.
        for (qint64 lag = phase; lag < 32; ++lag) {
            const qint64 engineSecond = SECOND_AT + lag;
            const qint64 line = firstFrom(moments, engineSecond + 1);
            QVERIFY2(line > 0 && line - engineSecond <= qMax<qint64>(2, lag),
                     qPrintable(QStringLiteral("lag %1 ms: line %2 ms after").arg(lag).arg(line - engineSecond)));
        }
    }

    void linesLeaveAtTheirMomentsNeverBefore_data()
    {
        QTest::addColumn<qint64>("phase");
        QTest::newRow("mid-second") << qint64(500);
        QTest::newRow("at a whole second") << qint64(0);
    }
    // When the lines leave, by the clock they are planned by: none at the
    // answer itself nor a millisecond before its moment, one at each moment.
    // The test tells the time and waits for each look at it, so that how
    // late the machine's timers fire changes nothing.
    void linesLeaveAtTheirMomentsNeverBefore()
    {
        QFETCH(qint64, phase);
        s_now = SECOND_AT + phase;
        const QVector<qint64> moments = RemoteWaitWake::moments(s_now);
        RemoteWaitWake wake(nullptr, &toldTime);
        QVector<qint64> sent;
        connect(&wake, &RemoteWaitWake::wake, this, [&sent] { sent << s_now; });
        wake.start();
        QCOMPARE(sent, QVector<qint64>());
        // Tells `now` until the next look at the time.
        const auto lookAt = [](qint64 now) {
            s_now = now;
            const int looks = s_looks;
            return QTest::qWaitFor([looks] { return s_looks > looks; }, 5000);
        };
        for (const qint64 moment : moments) {
            const QVector<qint64> before = sent;
            QVERIFY(lookAt(moment - 1));
            QCOMPARE(sent, before);
            QVERIFY(lookAt(moment));
            QCOMPARE(sent, before + QVector<qint64> {moment});
        }
        QVERIFY(!wake.isActive());
    }
};

QTEST_GUILESS_MAIN(TestRemoteWaitWake)
#include "tst_remotewaitwake.moc"

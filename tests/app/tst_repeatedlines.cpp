/*
 * Feeds RepeatedLines::take a line with its time in milliseconds and collects what it returns,
 * which can be nothing, the line itself, or a count line before it. The table cases compare these
 * outputs exactly. The storm case bounds how many lines come out and checks that those written
 * plus those counted cover nearly every event.
 */
#include "app/RepeatedLines.h"

#include <QTest>

// A log through a storm: each line at most once a second, every repeat counted.
class TestRepeatedLines : public QObject
{
    Q_OBJECT

private slots:
    void writesEachLineOnceASecond_data()
    {
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QList<qint64>>("at");
        QTest::addColumn<QStringList>("written");
        const QString leftOut =
            QStringLiteral("(%1 lines left out: each repeated one logged more than 5 times a second)");
        QTest::newRow("distinct lines") << QStringList {"a", "b", "c"} << QList<qint64> {0, 1, 2}
                                        << QStringList {"a", "b", "c"};
        QTest::newRow("a line now and then: each time")
            << QStringList {"a", "a", "b", "a"} << QList<qint64> {0, 300, 400, 900} << QStringList {"a", "a", "b", "a"};
        // Eight "a" within 70 ms: five are written and three are held back. Their count comes out
        // just before the next "b".
        QTest::newRow("more than five within a second: the rest counted")
            << QStringList {"a", "a", "a", "a", "a", "a", "a", "a", "b"}
            << QList<qint64> {0, 10, 20, 30, 40, 50, 60, 70, 80}
            << QStringList {"a", "a", "a", "a", "a", leftOut.arg(3), "b"};
        // A sixth "a" is held at 50 ms. The "a" that keeps coming after a second is written again,
        // preceded by a count of two.
        QTest::newRow("still coming: once a second") << QStringList {"a", "a", "a", "a", "a", "a", "a", "a", "b"}
                                                     << QList<qint64> {0, 10, 20, 30, 40, 50, 1039, 1040, 1041}
                                                     << QStringList {"a", "a", "a", "a", "a", leftOut.arg(2), "a", "b"};
        // "b" at 1040 flushes the one held "a". The later "a" lines, after a second's gap, are
        // written again as new.
        QTest::newRow("away for a second: a new line")
            << QStringList {"a", "a", "a", "a", "a", "a", "b", "a", "a"}
            << QList<qint64> {0, 10, 20, 30, 40, 50, 1040, 1100, 1110}
            << QStringList {"a", "a", "a", "a", "a", leftOut.arg(1), "b", "a", "a"};
    }

    void writesEachLineOnceASecond()
    {
        QFETCH(QStringList, logged);
        QFETCH(QList<qint64>, at);
        QFETCH(QStringList, written);
        RepeatedLines repeats;
        QStringList out;
        for (int i = 0; i < logged.size(); ++i)
            out << repeats.take(logged.at(i), at.at(i));
        QCOMPARE(out, written);
    }

    // Forty events a second for a minute, each logging the same ten lines:
    // after the first burst the log grows by eleven lines a second at most,
    // each event counted.
    void aStormGrowsTheLogByItsDistinctLinesOnly()
    {
        RepeatedLines repeats;
        int lines = 0;
        int leftOut = 0;
        for (qint64 now = 0; now < 60000; now += 25) {
            for (int line = 0; line < 10; ++line) {
                for (const QString &written : repeats.take(QString::number(line), now)) {
                    ++lines;
                    if (written.startsWith('('))
                        leftOut += written.mid(1).section(' ', 0, 0).toInt();
                }
            }
        }
        // Sixty seconds of ten lines plus one count line each, on top of the first burst of BURST
        // per line.
        QVERIFY2(lines <= 60 * 11 + 10 * RepeatedLines::BURST, qPrintable(QString::number(lines)));
        // All but the last second's left-outs are told.
        QVERIFY2(leftOut + lines >= 2400 * 10 - 400, qPrintable(QString::number(leftOut)));
    }
};

QTEST_APPLESS_MAIN(TestRepeatedLines)
#include "tst_repeatedlines.moc"

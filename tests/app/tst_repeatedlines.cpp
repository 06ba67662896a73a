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
            QStringLiteral("(%1 lines left out: each repeated one logged within the second before)");
        QTest::newRow("distinct lines") << QStringList {"a", "b", "c"} << QList<qint64> {0, 1, 2}
                                        << QStringList {"a", "b", "c"};
        QTest::newRow("a repeat within the second, then another line")
            << QStringList {"a", "a", "a", "b"} << QList<qint64> {0, 10, 999, 1000}
            << QStringList {"a", leftOut.arg(2), "b"};
        QTest::newRow("a repeat a second later is written")
            << QStringList {"a", "a"} << QList<qint64> {0, 1000} << QStringList {"a", "a"};
        QTest::newRow("two lines repeated forty times a second")
            << QStringList {"x", "y", "x", "y", "x", "y", "x", "y"}
            << QList<qint64> {0, 1, 25, 26, 1000, 1001, 1025, 1026} << QStringList {"x", "y", leftOut.arg(2), "x", "y"};
        // Counted from the line's last writing, not its last repeat.
        QTest::newRow("repeats that never pause")
            << QStringList {"a", "a", "a", "a"} << QList<qint64> {0, 600, 1200, 1800}
            << QStringList {"a", leftOut.arg(1), "a"};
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
    // the log grows by eleven lines a second at most, each event counted.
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
        QVERIFY2(lines <= 60 * 11, qPrintable(QString::number(lines)));
        // All but the last second's left-outs are told.
        QVERIFY2(leftOut + lines >= 2400 * 10 - 400, qPrintable(QString::number(leftOut)));
    }
};

QTEST_APPLESS_MAIN(TestRepeatedLines)
#include "tst_repeatedlines.moc"

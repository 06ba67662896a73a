/*
 * Checks that the printing frontend prints a "bytes" line only when the received and sent counts
 * differ from the last ones it printed. printedFor points the process's stdout at a temporary
 * file, feeds each count pair to a new frontend, puts stdout back, and reads the file. It strips
 * each line's time stamp before comparing. The data rows cover the first count, an idle run of
 * repeats, and a change on either side.
 */
#include "EventLog.h"
#include "PrintingFrontend.h"

#include "core/ByteCount.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using Counts = QList<QPair<quint64, quint64>>;
Q_DECLARE_METATYPE(Counts)

// The driver's byte-count lines: the connection benchmarks read the last one
// as the connection's traffic, and the engine repeats the same counts every
// second while the tunnel idles.
class TestPrintingFrontend : public QObject
{
    Q_OBJECT

    // The "bytes" lines printed for the counts (received, sent), in order,
    // without their time stamps.
    static QStringList printedFor(const Counts &counts)
    {
        QTemporaryFile file;
        if (!file.open())
            return {QStringLiteral("no file")};
        // Flushing before the swap keeps earlier buffered output on the real stdout and out of the
        // file.
        std::fflush(stdout);
        // A copy of the original stdout descriptor, so it can be restored after the frontend has
        // printed.
        const int saved = dup(STDOUT_FILENO);
        dup2(file.handle(), STDOUT_FILENO);
        {
            // The inner scope ends the frontend and log before the flush and restore, so whatever
            // they write up to their destruction still lands in the file.
            const EventLog log;
            PrintingFrontend frontend(log);
            for (const auto &count : counts)
                frontend.onUpdateByteCount(ByteCount(count.first, count.second));
        }
        // Without this flush, text still in the stdio buffer would be written after the restore
        // and miss the file.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        QFile printed(file.fileName());
        if (!printed.open(QIODevice::ReadOnly))
            return {QStringLiteral("not readable")};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(printed.readAll()).split('\n', Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QLatin1String("] ")) + 2);
        return lines;
    }

private slots:
    void countsPrintedWhenTheyChange_data()
    {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("the first counts, even nothing") << Counts {{0, 0}} << QStringList {"bytes 0 0"};
        QTest::newRow("an idle tunnel repeats its counts")
            << Counts {{120, 80}, {120, 80}, {120, 80}} << QStringList {"bytes 120 80"};
        // Five updates give three lines: each repeat of 120/80 and 160/81 is silent, and a change
        // in either count prints.
        QTest::newRow("each change, received or sent") << Counts {{120, 80}, {120, 80}, {160, 80}, {160, 81}, {160, 81}}
                                                       << QStringList {"bytes 120 80", "bytes 160 80", "bytes 160 81"};
    }

    void countsPrintedWhenTheyChange()
    {
        QFETCH(Counts, counts);
        QFETCH(QStringList, lines);
        QCOMPARE(printedFor(counts), lines);
    }
};

QTEST_GUILESS_MAIN(TestPrintingFrontend)
#include "tst_printingfrontend.moc"

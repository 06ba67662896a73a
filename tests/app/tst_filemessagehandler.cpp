/*
 * Tests FileMessageHandler by way of Qt's global message handler. Each test starts from an emptied
 * log folder with `capture` installed, so any record the file handler passes on to the handler
 * before it ends up in `captured`. Tests build a handler inside a scope, emit records with qDebug,
 * qWarning or qCDebug, and read the log_N.txt files back with head and tail. Rotation cases pad
 * log_0 to sizes around maximumFileSizeBytes with writeLog or QFile::resize, which crosses the
 * limit without writing that many lines. cleanup puts back whatever handler init displaced.
 */
#include "app/AbstractMessageHandler.h"
#include "app/AppLogging.h"
#include "app/FileMessageHandler.h"
#include "app/MessagePattern.h"
#include "backend/BackendLogging.h"
#include "catalogue/CatalogueLogging.h"
#include "core/CoreLogging.h"
#include "gui/GuiLogging.h"
#include "openvpn/EngineLogging.h"
#include "prefs/PrefsLogging.h"
#include "system/SystemLogging.h"
#include "websvc/WebsvcLogging.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {
// Every message that reached capture, in order; init clears it so each test sees only its own
// records.
QStringList captured;

// Installed in init as the handler a FileMessageHandler finds before it; it keeps only the text,
// dropping type and context, so tests can match whole strings.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}

// Size at which log_0 counts as full; rows use LIMIT, LIMIT + 1 and LIMIT - 200 to land on each
// side of it.
const qint64 LIMIT = FileMessageHandler::maximumFileSizeBytes;

// Writes text and pads the file with zeros to size bytes.
void writeLog(const QString &path, const QByteArray &text, qint64 size = -1)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With size -1 the file holds only text; with a larger size, resize pads it with zero bytes,
    // so head still finds the text at the start.
    file.write(text);
    if (size >= 0)
        QVERIFY(file.resize(size));
}

// Permission bits only: the 07777 mask keeps setuid, setgid, sticky and rwx and drops the type. It
// returns 0 when stat fails, so a missing path never matches 0600 or 0700.
mode_t modeOf(const QString &path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// Returns the text <missing> when the file can't be opened, so a failing comparison shows a
// readable value instead of an empty one.
QByteArray head(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.read(bytes);
}

QByteArray tail(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    // Clamped at 0, so a 10-byte file read with bytes 100 comes back whole.
    file.seek(qMax<qint64>(0, file.size() - bytes));
    return file.readAll();
}
} // namespace

// Lets a category pointer be a QTest data column for the per-area rows.
Q_DECLARE_METATYPE(const QLoggingCategory *)

class TestFileMessageHandler : public QObject
{
    Q_OBJECT

    QDir m_logs;
    // Handler that was installed before capture; init gets it from qInstallMessageHandler and
    // cleanup puts it back.
    QtMessageHandler m_testHandler = nullptr;

    // log(0) is the file the handler writes to; higher numbers hold older, rotated logs.
    QString log(int number) const { return m_logs.absoluteFilePath(QStringLiteral("log_%1.txt").arg(number)); }

private slots:
    // As the program does before its first message.
    void initTestCase() { MessagePattern::install(); }

    void init()
    {
        m_logs = FileMessageHandler::getLogDirectory();
        // Gives each test an empty start; removeRecursively also returns true when the folder is
        // already absent.
        QVERIFY(m_logs.removeRecursively());
        // Called again so the folder exists once more for writeLog and the handler.
        m_logs = FileMessageHandler::getLogDirectory();
        captured.clear();
        // Installed after the reset, so a FileMessageHandler made in the test treats capture as
        // its previous handler.
        m_testHandler = qInstallMessageHandler(capture);
    }

    void cleanup() { qInstallMessageHandler(m_testHandler); }

    // Rows cover the switch of unit at 1024 and the three decimals used from KiB upward: 1536 is
    // 1.5 × 1024, and 20971520 is 20 × 1048576.
    void humanReadableByte_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0 B";
        QTest::newRow("1023") << quint64(1023) << "1023 B";
        QTest::newRow("1024") << quint64(1024) << "1.000 KiB";
        QTest::newRow("1536") << quint64(1536) << "1.500 KiB";
        QTest::newRow("limit") << quint64(20971520) << "20.000 MiB";
        QTest::newRow("GiB") << (quint64(1) << 30) << "1.000 GiB";
    }

    void humanReadableByte()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AbstractMessageHandler::humanReadableByte(bytes), text);
    }

    void writesFormattedLinesToLog0()
    {
        {
            FileMessageHandler handler;
            qDebug() << "first line" << QStringLiteral("quoted") << 7;
            qWarning("second line \xc3\xa4");
        }
        // Each record is the text plus a newline, with qDebug's quotes around the QString and the
        // UTF-8 bytes kept as they are. The handler's own two lines follow, written while it is
        // destroyed.
        QCOMPARE(head(log(0), 200), QByteArray("first line \"quoted\" 7\nsecond line \xc3\xa4\n"
                                               "FileMessageHandler: switch back to previous handler\n"
                                               "FileMessageHandler: closing log file\n"));
        // The handler puts the previous one back when it goes away.
        qDebug("after");
        QVERIFY(captured.contains(QStringLiteral("after")));
        // The handler's notice of handing back is itself delivered to the restored handler.
        QVERIFY(captured.contains(QStringLiteral("FileMessageHandler: back to previous log message handler")));
    }

    // Debug lines are on by default in every area's category, as they are
    // without one, and a record is the text alone, without the category.
    void everyAreasDebugLinesAreWrittenAsTheirText_data()
    {
        QTest::addColumn<const QLoggingCategory *>("category");
        // One row per area category, each named after its category.
        for (const QLoggingCategory *category : {&lcCore(), &lcPrefs(), &lcWebsvc(), &lcCatalogue(), &lcSystem(),
                                                 &lcHelperRunner(), &lcEngine(), &lcBackend(), &lcApp(), &lcGui()})
            QTest::newRow(category->categoryName()) << category;
    }

    void everyAreasDebugLinesAreWrittenAsTheirText()
    {
        QFETCH(const QLoggingCategory *, category);
        const QLoggingCategory &area = *category;
        {
            FileMessageHandler handler;
            qCDebug(area) << "a line of" << QStringLiteral("an area");
        }
        // Only the first line is compared, since the handler's closing lines follow it.
        QCOMPARE(head(log(0), 200).split('\n').value(0), QByteArray("a line of \"an area\""));
    }

    void rotationAtConstruction_data()
    {
        // present lists the files made before the handler and oversized the one padded to size;
        // rotated says whether every present file is expected one number higher afterwards.
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<int>("oversized");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("log_0 exactly at the limit") << QList<int> {0} << 0 << LIMIT << true;
        QTest::newRow("log_0 below the limit") << QList<int> {0} << 0 << LIMIT - 200 << false;
        QTest::newRow("full set, log_0 over") << QList<int> {0, 1, 2, 3, 4} << 0 << LIMIT + 1 << true;
        // A lone log_3 over the limit doesn't trigger rotation, whereas log_0 at exactly LIMIT
        // does at construction.
        QTest::newRow("only log_3 over") << QList<int> {3} << 3 << LIMIT + 1 << false;
        QTest::newRow("gap in the set") << QList<int> {0, 2} << 0 << LIMIT << true;
    }

    void rotationAtConstruction()
    {
        QFETCH(QList<int>, present);
        QFETCH(int, oversized);
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        for (int n : present)
            writeLog(log(n), QByteArray("marker ") + QByteArray::number(n) + "\n", n == oversized ? size : -1);

        {
            FileMessageHandler handler;
            qDebug("fresh");
        }

        for (int n : present) {
            const int expectedAt = rotated ? n + 1 : n;
            // With rotation log_4 would become log_5, which must not exist, so its marker isn't
            // looked for.
            if (expectedAt > 4) {
                continue;
            }
            // 9 bytes is the length of "marker N\n" for a single digit N, so the zero padding
            // isn't read.
            QCOMPARE(head(log(expectedAt), 9), QByteArray("marker ") + QByteArray::number(n) + "\n");
        }
        QVERIFY(!QFile::exists(m_logs.absoluteFilePath(QStringLiteral("log_5.txt"))));
        // After rotation the new record opens a fresh log_0; otherwise it is appended after the
        // old text and padding, so only the tail holds it.
        if (rotated)
            QVERIFY(head(log(0), 100).startsWith("fresh\n"));
        else
            QVERIFY(tail(log(0), 100).contains("fresh\n"));
        QVERIFY(m_logs.entryList(QDir::Files).size() <= 5);
    }

    void writeRotatesOnlyAboveTheLimit()
    {
        FileMessageHandler handler;
        QVERIFY(QFile::resize(log(0), LIMIT));
        // Before a write the size is checked for being over the limit: at exactly LIMIT, a is
        // appended and log_0 grows to LIMIT + 2.
        qDebug("a");
        QVERIFY2(!QFile::exists(log(1)), "a file of exactly the limit is not rotated before a write");
        QCOMPARE(QFileInfo(log(0)).size(), LIMIT + 2);
        // log_0 is now over the limit, so it becomes log_1 and b starts a new log_0.
        qDebug("b");
        QCOMPARE(QFileInfo(log(1)).size(), LIMIT + 2);
        QCOMPARE(tail(log(1), 2), QByteArray("a\n"));
        QCOMPARE(head(log(0), 100), QByteArray("b\n"));
    }

    void fiveFilesAtMostAcrossManyRotations()
    {
        FileMessageHandler handler;
        // Each round pads log_0 over LIMIT, so the next write rotates; after seven rotations files
        // past log_4 are gone, leaving rounds 6 down to 2 in log_0 to log_4.
        for (int round = 0; round < 7; ++round) {
            QVERIFY(QFile::resize(log(0), LIMIT + 1));
            qDebug() << "round" << round;
        }
        QStringList names = m_logs.entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, QStringList({"log_0.txt", "log_1.txt", "log_2.txt", "log_3.txt", "log_4.txt"}));
        // Each file holds the line written just before it was padded over the limit.
        QCOMPARE(head(log(0), 8), QByteArray("round 6\n"));
        QCOMPARE(head(log(1), 8), QByteArray("round 5\n"));
        QCOMPARE(head(log(4), 8), QByteArray("round 2\n"));
    }

    // The logs hold the engine's management dialogue: their folder and every
    // log, new, rotated or left readable by an older build, are the user's alone.
    void logsAreOwnerOnly_data()
    {
        QTest::addColumn<bool>("olderBuild");
        QTest::newRow("fresh") << false;
        QTest::newRow("left readable by an older build") << true;
    }

    void logsAreOwnerOnly()
    {
        QFETCH(bool, olderBuild);
        // Under umask 022 new files would be 0644 and folders 0755, so the 0600 and 0700 checked
        // below come from the code under test.
        const mode_t previousMask = ::umask(022);
        if (olderBuild) {
            QCOMPARE(::chmod(QFile::encodeName(m_logs.path()).constData(), 0755), 0);
            // log_0 at LIMIT is rotated at construction, so both loosely moded old files are
            // renamed rather than rewritten.
            writeLog(log(0), "old\n", LIMIT);
            writeLog(log(1), "older\n");
            for (int n : {0, 1})
                QCOMPARE(::chmod(QFile::encodeName(log(n)).constData(), 0644), 0);
        }
        {
            FileMessageHandler handler;
            qDebug("first");
            // Forces a rotation during writing, so a file created mid-run is checked too.
            QVERIFY(QFile::resize(log(0), LIMIT + 1));
            qDebug("after a rotation");
        }
        ::umask(previousMask);
        QCOMPARE(modeOf(m_logs.path()), mode_t(0700));
        const QStringList logs = m_logs.entryList(QDir::Files);
        QVERIFY(logs.size() >= 2);
        for (const QString &name : logs)
            QVERIFY2(modeOf(m_logs.absoluteFilePath(name)) == 0600, qPrintable(name));
    }

    void leftoversAreRemovedAtStart()
    {
        // Files named log_ with an empty or dated suffix are deleted when a handler starts; other
        // names stay, and log_0.txt is the file the handler creates.
        writeLog(m_logs.absoluteFilePath("log_.txt"), "x");
        writeLog(m_logs.absoluteFilePath("log_20240131-235959.txt"), "x");
        writeLog(m_logs.absoluteFilePath("log_20250101-000000.txt"), "x");
        writeLog(m_logs.absoluteFilePath("notes.txt"), "kept");
        {
            FileMessageHandler handler;
        }
        QCOMPARE(m_logs.entryList(QDir::Files, QDir::Name), QStringList({"log_0.txt", "notes.txt"}));
    }

    void failedRenameKeepsTheLinesAndTheSize_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("full at the start") << true;
        QTest::newRow("full while writing") << false;
    }

    // A full log that can never be renamed (the name it would take is a
    // folder's) keeps its lines and takes no more: the records go on to the
    // handler before, and the rename is not tried again for each of them.
    void failedRenameKeepsTheLinesAndTheSize()
    {
        QFETCH(bool, atStart);
        // 100 records is enough to show the rename isn't retried per record while the size stays
        // put.
        const int records = 100;
        // The rename target is taken.
        if (atStart) {
            writeLog(log(0), "written before\n", LIMIT + 1);
            // A folder named log_1.txt makes renaming log_0 fail.
            QVERIFY(m_logs.mkdir("log_1.txt"));
        }
        {
            FileMessageHandler handler;
            if (!atStart) {
                qDebug("written before");
                QVERIFY(QFile::resize(log(0), LIMIT + 1));
                QVERIFY(m_logs.mkdir("log_1.txt"));
            }
            for (int i = 0; i < records; ++i)
                qDebug("written after %d", i);
        }
        QCOMPARE(head(log(0), 15), QByteArray("written before\n"));
        // Still LIMIT + 1, so nothing was appended after the failed rename.
        QCOMPARE(QFileInfo(log(0)).size(), LIMIT + 1);
        // All records went on to capture instead.
        for (int i = 0; i < records; ++i)
            QVERIFY2(captured.contains(QStringLiteral("written after %1").arg(i)), qPrintable(QString::number(i)));
    }

    void unopenableLogFallsBackWithoutLosingLines()
    {
        FileMessageHandler handler;
        qDebug("kept in the file");
        QVERIFY(QFile::resize(log(0), LIMIT + 1));
        // Emptied first so the rename below doesn't fail on a folder left from an earlier run.
        const QString moved = m_logs.absolutePath() + "-moved";
        QDir(moved).removeRecursively();
        // With the whole folder moved, rotation can't open a new log_0; later records must reach
        // capture, and the line already written stays in the moved file.
        QVERIFY(QDir().rename(m_logs.absolutePath(), moved));

        qDebug("needs a new file");
        qDebug("later");

        QVERIFY(captured.contains(QStringLiteral("needs a new file")));
        QVERIFY(captured.contains(QStringLiteral("later")));
        QFile old(moved + "/log_0.txt");
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().startsWith("kept in the file\n"));
        QDir(moved).removeRecursively();
    }

    void linesFromSeveralThreadsStayWhole()
    {
        {
            FileMessageHandler handler;
            QList<QThread *> threads;
            for (int t = 0; t < 4; ++t) {
                // Four threads of 500 records each give 4 × 500 = 2000 distinct lines.
                threads.append(QThread::create([t] {
                    for (int line = 0; line < 500; ++line)
                        qDebug("thread %d line %d", t, line);
                }));
                threads.last()->start();
            }
            for (QThread *thread : threads) {
                thread->wait();
                delete thread;
            }
        }
        QFile file(log(0));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QSet<QByteArray> lines;
        // Only lines starting with "thread " are counted, which skips the handler's own lines; a
        // set collapses nothing here since every expected line differs.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("thread "))
                lines.insert(line);
        }
        QCOMPARE(lines.size(), 2000);
        QVERIFY(lines.contains("thread 3 line 499"));
    }

    void removeAllLogs()
    {
        for (int n : {0, 1, 4})
            writeLog(log(n), "x");
        writeLog(m_logs.absoluteFilePath("log_20240131-235959.txt"), "x");
        writeLog(m_logs.absoluteFilePath("other.txt"), "kept");
        // Deletes numbered and dated log_ files alike and keeps other names.
        QVERIFY(FileMessageHandler::removeAllLogs());
        QCOMPARE(m_logs.entryList(QDir::Files), QStringList({"other.txt"}));
        // Returns true again when there is nothing left to remove.
        QVERIFY(FileMessageHandler::removeAllLogs());
    }

    // The current log is log_0.txt in the same folder the tests reset.
    void currentLogNamesLog0() { QCOMPARE(FileMessageHandler::getCurrentLog().absoluteFilePath(), log(0)); }
};

QTEST_GUILESS_MAIN(TestFileMessageHandler)
#include "tst_filemessagehandler.moc"

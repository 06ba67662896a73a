#include "system/BackgroundSyncs.h"
#include "system/DiskSyncQueue.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <optional>

namespace {

// The syncs the main thread waits for, counted while a test watches.
std::atomic<int> *watchedSyncs = nullptr;

void countSync()
{
    if (watchedSyncs && ::gettid() == ::getpid())
        ++*watchedSyncs;
}

// A queue on a system that runs no syncs in the background.
class QueueWithoutBackground : public DiskSyncQueue
{
protected:
    bool openQueue(BackgroundSyncs::Queue &) const override
    {
        errno = ENOSYS;
        return false;
    }
};

} // namespace

// Every sync of the process passes here first.
extern "C" int fdatasync(int fd)
{
    countSync();
    return int(::syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd)
{
    countSync();
    return int(::syscall(SYS_fsync, fd));
}

class TestDiskSyncQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::atomic<int> m_syncs {0};

    QString file(const QString &name, const QByteArray &bytes = "bytes") const
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }

    // Syncs `paths` on `queue`; the unsynced ones once done, nothing when it never was.
    static std::optional<QStringList> syncAndWait(FileSyncer &queue, const QStringList &paths, int &syncsInsideSync)
    {
        std::optional<QStringList> result;
        QObject context;
        const int before = *watchedSyncs;
        queue.sync(paths, &context, [&result](const QStringList &unsynced) { result = unsynced; });
        syncsInsideSync = *watchedSyncs - before;
        // Called back from the event loop, never from inside sync().
        if (result)
            return QStringList {QStringLiteral("<done inside sync()>")};
        return QTest::qWaitFor([&result] { return result.has_value(); }, 10000) ? result : std::nullopt;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_syncs = 0;
        watchedSyncs = &m_syncs;
    }
    void cleanup() { watchedSyncs = nullptr; }

    // What can be synced is, and what cannot is reported, with the event
    // loop never waiting on the disk: each sync runs in the background.
    void syncsInTheBackground_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("unsynced");
        const QString a = file("a.conf");
        const QString b = file("b.conf", QByteArray(200000, 'b'));
        const QString fifo = m_dir.filePath("fifo");
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        const QString missing = m_dir.filePath("missing");
        QTest::newRow("files and their folder") << QStringList {a, b, m_dir.path()} << QStringList();
        QTest::newRow("nothing") << QStringList() << QStringList();
        QTest::newRow("a device that keeps nothing") << QStringList {a, "/dev/null", b} << QStringList {"/dev/null"};
        QTest::newRow("a pipe and a missing file") << QStringList {fifo, a, missing} << QStringList {fifo, missing};
    }

    void syncsInTheBackground()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, unsynced);
        BackgroundSyncs::Queue probe;
        if (!BackgroundSyncs::open(probe, 1))
            QSKIP("the system runs no disk syncs in the background here");
        BackgroundSyncs::close(probe);
        DiskSyncQueue queue;
        int inside = 0;
        QCOMPARE(syncAndWait(queue, paths, inside), std::optional<QStringList>(unsynced));
        QCOMPARE(m_syncs.load(), 0);
    }

    // More syncs than the system's queue holds at a time wait for room.
    void moreThanTheQueueHolds()
    {
        QStringList paths;
        for (int i = 0; i < 300; ++i)
            paths << file(QStringLiteral("many-%1").arg(i));
        paths << "/dev/null";
        DiskSyncQueue queue;
        int inside = 0;
        QCOMPARE(syncAndWait(queue, paths, inside), std::optional<QStringList>(QStringList {"/dev/null"}));
        // Two batches at once, both ended.
        std::optional<QStringList> first;
        std::optional<QStringList> second;
        QObject context;
        queue.sync(paths.mid(0, 200), &context, [&first](const QStringList &unsynced) { first = unsynced; });
        queue.sync(paths.mid(100), &context, [&second](const QStringList &unsynced) { second = unsynced; });
        QTRY_VERIFY_WITH_TIMEOUT(first && second, 10000);
        QCOMPARE(*first, QStringList());
        QCOMPARE(*second, QStringList {"/dev/null"});
    }

    // Where the system runs no syncs in the background, each file is synced
    // on this thread, one per turn of the event loop, none inside sync().
    void withoutTheBackgroundOnePerTurn()
    {
        const QStringList paths {file("a.conf"), "/dev/null", file("b.conf"), m_dir.path()};
        QueueWithoutBackground queue;
        // The count at each turn of the event loop.
        QList<int> turns;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [this, &turns] { turns << m_syncs.load(); });
        sampler.start(0);
        int inside = -1;
        QCOMPARE(syncAndWait(queue, paths, inside), std::optional<QStringList>(QStringList {"/dev/null"}));
        QCOMPARE(inside, 0);
        QCOMPARE(m_syncs.load(), paths.size());
        for (int turn = 1; turn < turns.size(); ++turn)
            QVERIFY2(turns.at(turn) - turns.at(turn - 1) <= 1, qPrintable(QString::number(turn)));
    }

    // Nothing is called back once the context is gone.
    void goneContextHearsNothing()
    {
        // One per turn, in order: the first batch ends before the second.
        QueueWithoutBackground queue;
        bool called = false;
        auto context = std::make_unique<QObject>();
        queue.sync({file("a.conf")}, context.get(), [&called](const QStringList &) { called = true; });
        context.reset();
        std::optional<QStringList> later;
        QObject laterContext;
        queue.sync({file("b.conf")}, &laterContext, [&later](const QStringList &unsynced) { later = unsynced; });
        QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 10000);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestDiskSyncQueue)
#include "tst_disksyncqueue.moc"

/*
 * Brings files to disk in batches without stalling the event loop. Each path in a batch is opened
 * at once and given a tag. When BackgroundSyncs opens a queue, the tagged syncs start there and
 * its end descriptor wakes takeEnds; otherwise a zero-interval single-shot timer fsyncs one file
 * per loop turn. Each batch counts its running syncs, and when the count reaches zero, finish
 * reports the failed paths through done from a later loop turn, unless the batch's context is
 * gone.
 */
#include "system/DiskSyncQueue.h"

#include "system/SystemLogging.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Enough for a catalogue's files and a second install's beside them; more wait.
constexpr unsigned CAPACITY = 128;
} // namespace

DiskSyncQueue::DiskSyncQueue(QObject *parent)
    : QObject(parent)
{
    // Single-shot with no delay, restarted after each file, so each loop turn syncs one file at
    // most.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &DiskSyncQueue::syncOneHere);
}

DiskSyncQueue::~DiskSyncQueue()
{
    // The notifier goes before the queue's descriptor is closed beneath it.
    m_ends.reset();
    BackgroundSyncs::close(m_queue);
    for (const Sync &sync : qAsConst(m_syncs))
        ::close(sync.fd);
}

bool DiskSyncQueue::openQueue(BackgroundSyncs::Queue &queue) const
{
    return BackgroundSyncs::open(queue, CAPACITY);
}

void DiskSyncQueue::sync(const QStringList &paths, const QObject *context, Done done)
{
    // Batch ids start at 1 and are never reused within this object's life.
    const quint64 batchId = ++m_lastBatch;
    Batch &batch = m_batches[batchId];
    batch.context = context;
    batch.done = std::move(done);
    batch.paths = paths;
    // One flag per path, so done can list exactly the paths that failed, in their given order.
    batch.failed.fill(false, paths.size());
    for (int index = 0; index < paths.size(); ++index) {
        // Non-blocking: a FIFO's open would wait for a writer.
        const int fd = ::open(QFile::encodeName(paths.at(index)).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            qCWarning(lcSystem).noquote() << "DiskSyncQueue: Can not open " + paths.at(index) + ": "
                                                 + QString::fromLocal8Bit(std::strerror(errno));
            batch.failed[index] = true;
            continue;
        }
        const quint64 tag = ++m_lastTag;
        m_syncs.insert(tag, {batchId, index, fd});
        m_waiting.enqueue(tag);
        ++batch.running;
    }
    // With no file opened, the batch still finishes later, with every path reported unsynced.
    if (batch.running == 0)
        finishLater(batchId);
    else if (hasQueue())
        startWaiting();
    else
        m_turn.start();
}

bool DiskSyncQueue::hasQueue()
{
    if (m_ends)
        return true;
    if (m_queueRefused)
        return false;
    // A refusal is remembered, so the queue is never tried again and each later sync runs here.
    if (!openQueue(m_queue)) {
        m_queueRefused = true;
        qCWarning(lcSystem).noquote() << "DiskSyncQueue: the system runs no syncs in the background ("
                                             + QString::fromLocal8Bit(std::strerror(errno))
                                             + "): each file is synced here, one per turn of the event loop";
        return false;
    }
    m_ends = std::make_unique<QSocketNotifier>(m_queue.endDescriptor, QSocketNotifier::Read);
    connect(m_ends.get(), &QSocketNotifier::activated, this, &DiskSyncQueue::takeEnds);
    return true;
}

void DiskSyncQueue::startWaiting()
{
    while (!m_waiting.isEmpty()) {
        const quint64 tag = m_waiting.head();
        // Once started, a tag leaves the waiting line but keeps its record until its end arrives.
        if (BackgroundSyncs::start(m_queue, m_syncs.value(tag).fd, tag)) {
            m_waiting.dequeue();
            continue;
        }
        const int error = errno;
        // A full queue takes more once an end is taken; with none running it never would.
        if (error == EAGAIN && m_syncs.size() > m_waiting.size())
            return;
        // Any other failure to start ends that file as failed, and the next waiting one is tried.
        m_waiting.dequeue();
        end(tag, error);
    }
}

void DiskSyncQueue::syncOneHere()
{
    if (m_waiting.isEmpty())
        return;
    const quint64 tag = m_waiting.dequeue();
    // A blocking fsync on this thread: at most one file's wait per loop turn.
    end(tag, ::fsync(m_syncs.value(tag).fd) == 0 ? 0 : errno);
    if (!m_waiting.isEmpty())
        m_turn.start();
}

void DiskSyncQueue::takeEnds()
{
    for (const BackgroundSyncs::End &ended : BackgroundSyncs::takeEnds(m_queue))
        end(ended.tag, ended.error);
    startWaiting();
}

void DiskSyncQueue::end(quint64 tag, int error)
{
    // Taking the record means a tag ends only once, and its descriptor is closed exactly there.
    const Sync sync = m_syncs.take(tag);
    ::close(sync.fd);
    Batch &batch = m_batches[sync.batch];
    if (error != 0) {
        qCWarning(lcSystem).noquote() << "DiskSyncQueue: Can not sync " + batch.paths.at(sync.index) + ": "
                                             + QString::fromLocal8Bit(std::strerror(error));
        batch.failed[sync.index] = true;
    }
    if (--batch.running == 0)
        finishLater(sync.batch);
}

void DiskSyncQueue::finishLater(quint64 batchId)
{
    // Called back from the event loop, never from inside sync().
    QTimer::singleShot(0, this, [this, batchId] { finish(batchId); });
}

void DiskSyncQueue::finish(quint64 batchId)
{
    // Taken out before done runs, so done may start another sync without this batch's entry being
    // touched.
    const Batch batch = m_batches.take(batchId);
    // A destroyed context gets no call, though the batch's records are still dropped.
    if (!batch.context)
        return;
    QStringList unsynced;
    for (int index = 0; index < batch.paths.size(); ++index) {
        if (batch.failed.at(index))
            unsynced.append(batch.paths.at(index));
    }
    batch.done(unsynced);
}

#pragma once

#include "catalogue/FileSyncer.h"
#include "system/BackgroundSyncs.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QVector>

#include <memory>

class QSocketNotifier;

// Brings files onto the disk with syncs that the event loop does not wait
// for (BackgroundSyncs): each path is opened and its sync started at once,
// and the queue's end descriptor wakes the loop as they end. A sync waits
// behind whatever else the disk has queued, on a busy disk for tens of
// milliseconds: on the GUI's thread each would hold the window that long.
// Where the system gives no such queue, each file is synced here instead,
// one per turn of the loop, so that the loop waits for one at a time at most.
class DiskSyncQueue : public QObject, public FileSyncer
{
    Q_OBJECT

public:
    explicit DiskSyncQueue(QObject *parent = nullptr);
    // Waits for the syncs still running.
    ~DiskSyncQueue() override;

    void sync(const QStringList &paths, const QObject *context, Done done) override;

protected:
    // Seam for a system that gives no queue.
    virtual bool openQueue(BackgroundSyncs::Queue &queue) const;

private:
    struct Batch
    {
        QPointer<const QObject> context;
        Done done;
        QStringList paths;
        QVector<bool> failed;
        int running = 0;
    };
    struct Sync
    {
        quint64 batch = 0;
        int index = 0;
        int fd = -1;
    };

    bool hasQueue();
    void startWaiting();
    void syncOneHere();
    void takeEnds();
    void end(quint64 tag, int error);
    void finishLater(quint64 batchId);
    void finish(quint64 batchId);

    BackgroundSyncs::Queue m_queue;
    bool m_queueRefused = false;
    std::unique_ptr<QSocketNotifier> m_ends;
    // The syncs of a system without a queue, one per turn.
    QTimer m_turn;
    QHash<quint64, Batch> m_batches;
    // Running or waiting to start, by tag.
    QHash<quint64, Sync> m_syncs;
    QQueue<quint64> m_waiting;
    quint64 m_lastTag = 0;
    quint64 m_lastBatch = 0;
};

#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// Brings files onto the disk for the catalogue's installs while the event
// loop goes on: sync() returns at once, and `done` is called later from the
// event loop (never from inside sync()), once every path's sync has ended,
// with the paths that could not be synced (none: all are on the disk); not
// at all once `context` is gone. The system layer's DiskSyncQueue is the
// product's.
class FileSyncer
{
public:
    using Done = std::function<void(const QStringList &unsynced)>;

    virtual ~FileSyncer() = default;

    // A file's path brings its bytes and size there, a folder's its entries
    // (the names made, renamed or removed in it).
    virtual void sync(const QStringList &paths, const QObject *context, Done done) = 0;
};

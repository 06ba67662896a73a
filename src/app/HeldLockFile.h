#pragma once

#include <QString>

// A lock file that this process holds while it lives: taken with flock(2),
// which the system gives back when the process ends or becomes another
// program (the clean-up run a termination signal turns it into), so that no
// record in the file has to tell a stale lock, and nothing of it has to reach
// the disk (Qt's QLockFile waits for its record's sync, on a busy disk as
// long as the disk is busy). The file names its holder's process for the log.
class HeldLockFile
{
public:
    explicit HeldLockFile(QString path);
    // Lets go, as unlock().
    ~HeldLockFile();
    HeldLockFile(const HeldLockFile &) = delete;
    HeldLockFile &operator=(const HeldLockFile &) = delete;

    // Takes the lock unless another process holds it; never waits.
    bool tryLock();
    // Removes the file, then lets go.
    void unlock();
    bool isLocked() const;
    // The process the file names (its holder, while one holds it); 0 when it names none.
    qint64 namedProcess() const;

private:
    QString m_path;
    int m_fd = -1;
};

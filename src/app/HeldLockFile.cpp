/*
 * Takes an exclusive, non-blocking flock on a file opened at the held path, checks that the locked
 * file is still the one named by that path, then writes this process's id into it and keeps the
 * descriptor open while the lock is held. Because unlock() removes the path before closing, a
 * rival that opened the old file just before gets a lock on a file no longer named, sees so
 * through isAtPath, and opens the path again, up to ATTEMPTS times.
 */
#include "app/HeldLockFile.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {
// A holder that lets go removes the file first: a lock taken on a file no
// longer at the path (opened just before) is taken again on the new one.
constexpr int ATTEMPTS = 3;

// True only when the open descriptor and the path have the same device and inode; false too when
// the path is gone or either stat fails.
bool isAtPath(int fd, const QByteArray &path)
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}
} // namespace

HeldLockFile::HeldLockFile(QString path)
    : m_path(std::move(path))
{
}

HeldLockFile::~HeldLockFile()
{
    unlock();
}

bool HeldLockFile::tryLock()
{
    // Already held: a second call takes nothing new and writes nothing.
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link at the path; mode 0600 applies only when the file is
        // created here.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The last holder unlinked the file between this open and this flock: drop it and try the
        // file now at the path.
        if (!isAtPath(fd, path)) {
            ::close(fd);
            continue;
        }
        const QByteArray record = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        // Truncating first drops a longer id left by an earlier holder; a short write counts as
        // failure, and closing gives the lock back.
        if (::ftruncate(fd, 0) != 0 || ::write(fd, record.constData(), size_t(record.size())) != record.size()) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }
    return false;
}

void HeldLockFile::unlock()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    // -1 is what isLocked() and tryLock() read as not held.
    m_fd = -1;
}

bool HeldLockFile::isLocked() const
{
    return m_fd >= 0;
}

qint64 HeldLockFile::namedProcess() const
{
    QFile file(m_path);
    // 0 also when the file is missing or its first line is no number.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

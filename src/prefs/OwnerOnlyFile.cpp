#include "prefs/OwnerOnlyFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void OwnerOnlyFile::createIfMissing(const QString &path)
{
    if (path.isEmpty())
        return;
    // Created with its final mode: there is no moment in which others may open it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

void OwnerOnlyFile::restrictToOwner(const QString &path)
{
    struct stat st
    {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(native.constData(), st.st_mode & 0700);
}

namespace {
bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}
} // namespace

bool OwnerOnlyFile::replace(const QString &path, const QByteArray &bytes, bool synced,
                            const std::function<void(int fd)> &beforeRename)
{
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    // Made with the owner's permissions alone, as mkstemp makes every file.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool done = writeAll(fd, bytes) && (!synced || ::fsync(fd) == 0);
    if (done && beforeRename)
        beforeRename(fd);
    int error = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        ::unlink(temporary.constData());
        errno = error;
    }
    return done;
}

#include "prefs/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mkostemp's: six letters or digits after the file's name and a dot.
const char TEMPORARY_SUFFIX[] = ".XXXXXX";
const int RANDOM_LENGTH = 6;

bool isTemporaryName(const QByteArray &name, const QByteArray &fileName)
{
    if (name.size() != fileName.size() + 1 + RANDOM_LENGTH || !name.startsWith(fileName + '.'))
        return false;
    for (int index = fileName.size() + 1; index < name.size(); ++index) {
        const char ch = name.at(index);
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
            return false;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

int syncFolder(const QByteArray &folder, const OwnerOnlyFile::Sync &sync)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = sync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}
} // namespace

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

bool OwnerOnlyFile::replace(const QString &path, const QByteArray &bytes,
                            const std::function<bool(int fd)> &beforeRename, const Sync &sync)
{
    const Sync syncTo = sync ? sync : Sync(::fsync);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + TEMPORARY_SUFFIX;
    // Made with the owner's permissions alone, as mkstemp makes every file.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held until the descriptor closes, after the rename: a kill ends the
    // hold, and the temporary is then known as left.
    bool done = ::flock(fd, LOCK_EX) == 0 && writeAll(fd, bytes) && syncTo(fd) == 0;
    if (done && beforeRename && !beforeRename(fd)) {
        done = false;
        errno = EAGAIN;
    }
    done = done && ::rename(temporary.constData(), target.constData()) == 0;
    int error = errno;
    if (!done)
        ::unlink(temporary.constData());
    ::close(fd);
    // The new name onto the disk; the old file stays named until then.
    if (done && syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()), syncTo) != 0) {
        done = false;
        error = errno;
    }
    errno = error;
    return done;
}

int OwnerOnlyFile::removeDeadTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray fileName = QFile::encodeName(info.fileName());
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    const int listed = ::dup(folder);
    DIR *entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries && listed >= 0)
        ::close(listed);
    int removed = 0;
    while (entries) {
        const dirent *entry = ::readdir(entries);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name, fileName))
            continue;
        // Never through a link, and only this user's own regular files.
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened
        {};
        struct stat named
        {};
        // A hold taken: no writer lives; the name still the file opened.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino && ::unlinkat(folder, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    if (entries)
        ::closedir(entries);
    ::close(folder);
    return removed;
}

#include "system/PrivateRuntimeDirectory.h"

#include "system/FolderShortcut.h"
#include "system/SafeFolderPath.h"
#include "system/SystemLogging.h"
#include "system/UserTemporaryFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString systemError(const QString &path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The folder itself, never what a link leads to.
int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isPrivate(int fd)
{
    struct stat st
    {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// What keeps the open folder at `path` from being made this user's private
// one; empty once it is, mode 0700. One that others can or could write to
// may hold what they put there: it is not taken.
QString makePrivate(int fd, const QString &path)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        return systemError(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is writable by others than you (%2)").arg(path, SafeFolderPath::modeText(st.st_mode));
    // Also what the umask took when it was made.
    if (::fchmod(fd, 0700) != 0 || !isPrivate(fd))
        return path + QStringLiteral(" cannot be given mode 0700");
    return {};
}

// Why `path` could not be opened as a folder.
QString notOpened(const QString &path)
{
    const QString error = systemError(path);
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return error;
    return path + (S_ISLNK(st.st_mode) ? QStringLiteral(" is a link") : QStringLiteral(" is not a folder"));
}

// Makes the folder, or takes the one of that name when it is already this
// user's; a link or a file is never used.
QString makePrivate(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return systemError(path);
    const int fd = openFolder(path);
    if (fd < 0)
        return notOpened(path);
    const QString problem = makePrivate(fd, path);
    ::close(fd);
    return problem;
}

// $XDG_CACHE_HOME when absolute (a relative one is ignored, as the XDG rules
// say), else <home>/.cache; empty when there is no absolute home.
QString cacheFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (QDir::isAbsolutePath(cache))
        return QDir::cleanPath(cache);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        const passwd *entry = ::getpwuid(::geteuid());
        if (entry && entry->pw_dir)
            home = QFile::decodeName(entry->pw_dir);
    }
    return QDir::isAbsolutePath(home) ? QDir::cleanPath(home) + QStringLiteral("/.cache") : QString();
}
} // namespace

PrivateRuntimeDirectory::PrivateRuntimeDirectory(const QString &applicationName, const QString &socketName)
    : m_applicationName(applicationName)
    , m_socketName(socketName)
{
    if (UserTemporaryFolder::given())
        useTemporaryFolder();
    else if (!useRuntimeFolder())
        useCacheFolder();
    if (m_path.isEmpty())
        qCDebug(lcSystem).noquote() << "No private folder for"
                                    << (m_socketName.isEmpty() ? m_applicationName : m_socketName) << ":" << reasons();
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

QString PrivateRuntimeDirectory::path() const
{
    return m_path;
}

QString PrivateRuntimeDirectory::socketAddress() const
{
    return m_address;
}

QString PrivateRuntimeDirectory::socketPath() const
{
    return m_path.isEmpty() ? QString() : SafeFolderPath::join(m_path, m_socketName);
}

QString PrivateRuntimeDirectory::problem() const
{
    if (!m_path.isEmpty())
        return {};
    return QStringLiteral("%1 cannot start: it has no private folder for its single-instance socket: %2.")
        .arg(m_applicationName, reasons());
}

QString PrivateRuntimeDirectory::reasons() const
{
    return m_problems.join(QStringLiteral("; "));
}

bool PrivateRuntimeDirectory::isPrivate(const QString &path)
{
    const int fd = openFolder(path);
    if (fd < 0)
        return false;
    const bool result = ::isPrivate(fd);
    ::close(fd);
    return result;
}

// Without links (/var is one): the helper follows none on the way to an engine's channel.
bool PrivateRuntimeDirectory::useTemporaryFolder()
{
    const QString given = QDir::cleanPath(QFile::decodeName(UserTemporaryFolder::path().c_str()));
    const SafeFolderPath safe(given, SafeFolderPath::Missing::Refuse);
    if (!safe.path().isEmpty() && isPrivate(safe.path()))
        return use(safe.path(), QStringLiteral("the per-user temporary folder"));
    m_problems << QStringLiteral(
                      "the per-user temporary folder %1 is not a folder of yours with mode 0700 on a safe path")
                      .arg(given);
    return false;
}

// Given by the login session, on a local file system, gone at log-out.
bool PrivateRuntimeDirectory::useRuntimeFolder()
{
    const QString where = QStringLiteral("XDG_RUNTIME_DIR");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        m_problems << QStringLiteral("XDG_RUNTIME_DIR is not set");
        return false;
    }
    if (!QDir::isAbsolutePath(runtime)) {
        m_problems << QStringLiteral("XDG_RUNTIME_DIR (%1) is not an absolute path").arg(runtime);
        return false;
    }
    const QFileInfo folder(QDir::cleanPath(runtime));
    const SafeFolderPath above(folder.path(), SafeFolderPath::Missing::Refuse);
    if (above.path().isEmpty()) {
        m_problems << where + QStringLiteral(": ") + above.problem();
        return false;
    }
    const QString resolved = SafeFolderPath::join(above.path(), folder.fileName());
    if (!isPrivate(resolved)) {
        m_problems << QStringLiteral(
                          "XDG_RUNTIME_DIR %1 is not a folder of yours with mode 0700 (a link is not followed)")
                          .arg(runtime);
        return false;
    }
    return use(resolved, where);
}

bool PrivateRuntimeDirectory::useCacheFolder()
{
    const QString cache = cacheFolder();
    if (cache.isEmpty()) {
        m_problems << QStringLiteral("no cache folder: neither XDG_CACHE_HOME nor the home folder (HOME, else the user "
                                     "database's) is an absolute path");
        return false;
    }
    const QString where = QStringLiteral("the cache folder ") + cache;
    const SafeFolderPath safe(cache, SafeFolderPath::Missing::Make);
    if (safe.path().isEmpty()) {
        m_problems << where + QStringLiteral(": ") + safe.problem();
        return false;
    }
    const QString folder = SafeFolderPath::join(safe.path(), m_applicationName + QStringLiteral("-run"));
    const QString problem = makePrivate(folder);
    if (!problem.isEmpty()) {
        m_problems << where + QStringLiteral(": ") + problem;
        return false;
    }
    return use(folder, where);
}

// Held open from here on. A local socket's address holds a path of only so
// many bytes: a socket whose path is longer is bound and reached through the
// folder held, in this very folder whatever becomes of the path to it.
bool PrivateRuntimeDirectory::use(const QString &folder, const QString &where)
{
    const int fd = openFolder(folder);
    if (fd < 0 || !::isPrivate(fd)) {
        m_problems
            << QStringLiteral("%1: %2 cannot be held open as a folder of yours with mode 0700").arg(where, folder);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const int room = int(sizeof(sockaddr_un::sun_path)) - 1;
    const QByteArray name = QFile::encodeName(m_socketName);
    QByteArray address = QFile::encodeName(folder) + '/' + name;
    if (address.size() > room)
        address =
            QByteArray::fromStdString(FolderShortcut::of(fd, QFile::encodeName(folder).toStdString())) + '/' + name;
    if (address.size() > room) {
        m_problems << QStringLiteral("%1: the socket's address %2 is longer than the %3 bytes a local socket's may be")
                          .arg(where, QFile::decodeName(address))
                          .arg(room);
        ::close(fd);
        return false;
    }
    m_folder = fd;
    m_path = folder;
    m_address = QFile::decodeName(address);
    return true;
}

/*
 * Walks an absolute folder path one name at a time from the root and accepts it only when each
 * folder on the way belongs to root or this user and others cannot write it unless it is sticky. A
 * link is followed by putting its target's names ahead of those still pending, starting again from
 * the root when the target is absolute, and must itself belong to root or this user. With
 * Missing::Make a missing name is made with mode 0700. On success path() is the link-free path
 * reached; on failure it stays empty and problem() tells why.
 */
#include "system/SafeFolderPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As many as the kernel follows in one path.
constexpr int maximumLinks = 40;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool ofRootOrThisUser(const struct stat &st)
{
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

// What keeps `path` from being a safe folder to go through; empty when it is one.
QString unsafeFolder(const QString &path, const struct stat &st)
{
    if (!S_ISDIR(st.st_mode))
        return path + QStringLiteral(" is not a folder");
    if (!ofRootOrThisUser(st))
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(st.st_uid);
    // Group or world write is allowed only with the sticky bit, as on /tmp, where others cannot
    // remove or rename entries that are not theirs.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return QStringLiteral("%1 is writable by others than its owner (%2)")
            .arg(path, SafeFolderPath::modeText(st.st_mode));
    return {};
}

QString linkTarget(const QString &link)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(native(link).constData(), buffer, sizeof buffer);
    // readlink writes no terminating null; a length that fills the buffer may be cut off, so it
    // counts as unreadable, as an empty target does.
    return length > 0 && size_t(length) < sizeof buffer ? QFile::decodeName(QByteArray(buffer, int(length)))
                                                        : QString();
}

bool makeFolder(const QString &path)
{
    // An existing entry counts as made; look reads it again and step checks what it is.
    if (::mkdir(native(path).constData(), 0700) != 0)
        return errno == EEXIST;
    // The umask may have taken the owner's rights too.
    return ::chmod(native(path).constData(), 0700) == 0;
}
} // namespace

SafeFolderPath::SafeFolderPath(const QString &path, Missing missing)
    : m_missing(missing)
{
    if (resolve(path))
        m_path = m_reached.isEmpty() ? QStringLiteral("/") : m_reached;
}

QString SafeFolderPath::path() const
{
    return m_path;
}

QString SafeFolderPath::problem() const
{
    return m_problem;
}

QString SafeFolderPath::join(const QString &folder, const QString &name)
{
    // join("/", "x") gives "/x", join("/a", "x") gives "/a/x".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString SafeFolderPath::modeText(unsigned mode)
{
    // Type bits are masked off: 040755 prints as mode 0755.
    return QStringLiteral("mode ") + QString::number(mode & 07777, 8).rightJustified(4, QLatin1Char('0'));
}

bool SafeFolderPath::resolve(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return fail(path + QStringLiteral(" is not an absolute path"));
    struct stat st
    {};
    if (!look(QStringLiteral("/"), st))
        return false;
    const QString root = unsafeFolder(QStringLiteral("/"), st);
    if (!root.isEmpty())
        return fail(root);
    // Empty names from doubled or trailing slashes drop out: /a//b/ walks a, then b.
    m_pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!m_pending.isEmpty()) {
        if (!step(m_pending.takeFirst()))
            return false;
    }
    return true;
}

bool SafeFolderPath::step(const QString &name)
{
    if (name == QLatin1String("."))
        return true;
    // What is reached has no links: the folder above it is its parent.
    if (name == QLatin1String("..")) {
        // /a/b becomes /a and /a becomes empty, the root; at the root it stays empty, since
        // lastIndexOf gives -1 there.
        m_reached.truncate(qMax(0, m_reached.lastIndexOf(QLatin1Char('/'))));
        return true;
    }
    const QString next = m_reached + QLatin1Char('/') + name;
    struct stat st
    {};
    if (!look(next, st))
        return false;
    // Links are taken up before the folder checks, since lstat describes the link and not its
    // target.
    if (S_ISLNK(st.st_mode))
        return follow(next, st);
    const QString unsafe = unsafeFolder(next, st);
    if (!unsafe.isEmpty())
        return fail(unsafe);
    m_reached = next;
    return true;
}

// Only one step below a folder found safe, so a folder made here stays this user's.
bool SafeFolderPath::look(const QString &path, struct stat &st)
{
    if (::lstat(native(path).constData(), &st) == 0)
        return true;
    // Only a missing name is made; any other error, or a failed make, fails with errno's text.
    if (errno == ENOENT && m_missing == Missing::Make && makeFolder(path)
        && ::lstat(native(path).constData(), &st) == 0)
        return true;
    return fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

bool SafeFolderPath::follow(const QString &link, const struct stat &st)
{
    if (!ofRootOrThisUser(st))
        return fail(QStringLiteral("%1 is a link of another user (uid %2)").arg(link).arg(st.st_uid));
    if (++m_links > maximumLinks)
        return fail(link + QStringLiteral(" leads through too many links"));
    const QString target = linkTarget(link);
    if (target.isEmpty())
        return fail(link + QStringLiteral(": the link cannot be read"));
    // A relative target goes on from the folder that holds the link, since m_reached never took
    // the link's name.
    if (QDir::isAbsolutePath(target))
        m_reached.clear();
    // At /a, a link b to c/d with e pending leaves c, d, e pending.
    m_pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + m_pending;
    return true;
}

bool SafeFolderPath::fail(const QString &problem)
{
    m_problem = problem;
    return false;
}

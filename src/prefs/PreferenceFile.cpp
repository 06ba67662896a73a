#include "prefs/PreferenceFile.h"

#include "prefs/IniText.h"
#include "prefs/OwnerOnlyFile.h"
#include "prefs/PreferenceWriter.h"
#include "prefs/PrefsLogging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What tells one content of the file from another: a replacement is a new
// file (another inode), a change in place another size or time.
struct Stamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    static Stamp of(const struct stat &st) { return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
    static Stamp ofPath(const QString &path)
    {
        struct stat st
        {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? of(st) : Stamp();
    }
    qint64 modifiedMs() const { return qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000; }
    bool operator==(const Stamp &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct Store
{
    QMutex mutex;
    QString path;
    // Holds Qt's settings in memory: while one accessor of them lives, Qt keeps them.
    std::unique_ptr<QSettings> memory;
    QString memoryPath;
    // The keys on the file as it was last read or written here, and its text
    // (what a write of the same keys would make).
    QMap<QString, QVariant> base;
    QByteArray written;
    Stamp stamp;
    // The file exists but could not be read: nothing may replace it.
    bool unreadable = false;
    // The text last handed to be written, and its ticket with the writer.
    QByteArray handed;
    quint64 handedTicket = 0;
    // Shared with a caller waiting on it, so that the writer's end waits for it.
    std::shared_ptr<PreferenceWriter> writer;
    // The Gatherings that live.
    int gatherings = 0;
};

Store &store()
{
    static Store instance;
    return instance;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QMap<QString, QVariant> contents(const QSettings &settings)
{
    QMap<QString, QVariant> keys;
    for (const QString &key : settings.allKeys())
        keys.insert(key, settings.value(key));
    return keys;
}

bool sameEntry(const QMap<QString, QVariant> &keys, const QString &key, bool present, const QVariant &value)
{
    return keys.contains(key) == present && (!present || keys.value(key) == value);
}

void warnCanNotWrite(const QString &path, const QString &why)
{
    qCWarning(lcPrefs).noquote() << "PreferenceFile: Can not write " + path + ": " + why;
}

// The keys of the file at `path`; false when it exists and can not be read.
bool readFile(const QString &path, QMap<QString, QVariant> &keys, Stamp &stamp)
{
    // Before the reading: a change made meanwhile is seen at the next look.
    stamp = Stamp::ofPath(path);
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() == QSettings::AccessError)
        return false;
    keys = contents(file);
    return true;
}

// Reads the file and takes in what another program changed on it since it
// was last read or written here, but for the keys this process changed since,
// which stay as they are (as Qt merged a file it wrote). False when the file
// could not be read: from then on it is never replaced, until it is read.
bool mergeFile(Store &s)
{
    QString path;
    {
        const QMutexLocker lock(&s.mutex);
        path = s.path;
    }
    QMap<QString, QVariant> onFile;
    Stamp stamp;
    const bool read = readFile(path, onFile, stamp);
    const QMutexLocker lock(&s.mutex);
    if (!read) {
        if (!s.unreadable)
            qCWarning(lcPrefs).noquote() << "PreferenceFile: Can not read " + path
                                                + "; it is kept as it is and not written";
        s.unreadable = true;
        return false;
    }
    QStringList keys = s.base.keys() + onFile.keys();
    keys.removeDuplicates();
    for (const QString &key : keys) {
        const bool present = onFile.contains(key);
        const QVariant value = onFile.value(key);
        const bool changedThere = !sameEntry(s.base, key, present, value);
        const bool unchangedHere = s.memory->contains(key) == s.base.contains(key)
                                   && (!s.base.contains(key) || s.memory->value(key) == s.base.value(key));
        if (!changedThere || !unchangedHere)
            continue;
        if (present)
            s.memory->setValue(key, value);
        else
            s.memory->remove(key);
    }
    s.base = onFile;
    s.stamp = stamp;
    s.written = IniText::of(onFile);
    s.unreadable = false;
    if (s.handed.isNull())
        s.handed = s.written;
    return true;
}

// Qt tells a file it read from a new one by its size and time to the
// millisecond: a new file of the same size within the same millisecond
// would be taken for the one it replaces.
void keepDistinct(int fd, const struct stat &made, const Stamp &replaced)
{
    const Stamp stamp = Stamp::of(made);
    if (!replaced.exists || replaced.size != stamp.size || replaced.modifiedMs() < stamp.modifiedMs())
        return;
    const qint64 ms = replaced.modifiedMs() + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ::futimens(fd, times);
}

bool writeFailed(Store &s, const QByteArray &text, const QString &why)
{
    const QMutexLocker lock(&s.mutex);
    warnCanNotWrite(s.path, why);
    // The next write tries again.
    if (s.handed == text)
        s.handed = s.written;
    return false;
}

// Replaces the file by `text` (holding `keys`), or, when another program
// changed it since, by the store with that change merged. On the writer's
// thread, or the caller's without one.
bool replaceOnDisk(QByteArray text, QMap<QString, QVariant> keys)
{
    Store &s = store();
    // A change by another program between the look and the rename sends it back to the merge.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Stamp expected;
        QString path;
        bool unread = false;
        {
            const QMutexLocker lock(&s.mutex);
            expected = s.stamp;
            path = s.path;
            unread = s.unreadable;
        }
        if (unread || !(Stamp::ofPath(path) == expected)) {
            if (!mergeFile(s))
                return writeFailed(s, text, QStringLiteral("it could not be read"));
            const QMutexLocker lock(&s.mutex);
            keys = contents(*s.memory);
            const QByteArray merged = IniText::of(keys);
            if (s.handed == text)
                s.handed = merged;
            text = merged;
            if (text == s.written)
                return true;
            expected = s.stamp;
        }
        const QByteArray native = QFile::encodeName(path);
        // As Qt refused to: the start-up question about it stands.
        if (expected.exists && ::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) != 0)
            return writeFailed(s, text, QString::fromLocal8Bit(std::strerror(errno)));
        QDir().mkpath(folderOf(path));
        struct stat made
        {};
        const auto stillExpected = [&](int fd) {
            if (!(Stamp::ofPath(path) == expected) || ::fstat(fd, &made) != 0)
                return false;
            keepDistinct(fd, made, expected);
            return ::fstat(fd, &made) == 0;
        };
        if (OwnerOnlyFile::replace(path, text, stillExpected)) {
            const QMutexLocker lock(&s.mutex);
            s.stamp = Stamp::of(made);
            s.base = keys;
            s.written = text;
            return true;
        }
        // Changed meanwhile, or the temporary taken for a dead writer's.
        if (errno != EAGAIN && errno != ENOENT)
            break;
    }
    return writeFailed(s, text, QString::fromLocal8Bit(std::strerror(errno)));
}

// Hands the store's text to be written; with `wait`, returns once it is on the disk.
bool writeOut(bool wait)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    if (!s.memory)
        return true;
    const QMap<QString, QVariant> keys = contents(*s.memory);
    const QByteArray text = IniText::of(keys);
    if (text == s.handed) {
        if (!wait || !s.writer)
            return true;
        const std::shared_ptr<PreferenceWriter> writer = s.writer;
        const quint64 ticket = s.handedTicket;
        lock.unlock();
        return writer->waitFor(ticket);
    }
    s.handed = text;
    if (!s.writer) {
        lock.unlock();
        return replaceOnDisk(text, keys);
    }
    const std::shared_ptr<PreferenceWriter> writer = s.writer;
    const quint64 ticket = writer->hand([text, keys] { return replaceOnDisk(text, keys); });
    s.handedTicket = ticket;
    lock.unlock();
    return !wait || writer->waitFor(ticket);
}

} // namespace

void PreferenceFile::keepInMemory(const QString &memoryFolder)
{
    Store &s = store();
    {
        const QMutexLocker lock(&s.mutex);
        if (s.memory)
            return;
        s.path = QSettings().fileName();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, memoryFolder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, memoryFolder);
        s.memory = std::make_unique<QSettings>();
        s.memoryPath = s.memory->fileName();
        s.memory->clear();
    }
    mergeFile(s);
}

bool PreferenceFile::holds(const QSettings &settings)
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    return s.memory && settings.fileName() == s.memoryPath;
}

QString PreferenceFile::path()
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    return s.path;
}

bool PreferenceFile::isWritable()
{
    const QString file = path();
    if (QFileInfo::exists(file))
        return QFile(file).open(QIODevice::ReadWrite);
    const QString folder = folderOf(file);
    return QDir().mkpath(folder) && QFileInfo(folder).isWritable();
}

void PreferenceFile::refresh()
{
    Store &s = store();
    {
        const QMutexLocker lock(&s.mutex);
        if (!s.memory || (!s.unreadable && Stamp::ofPath(s.path) == s.stamp))
            return;
        qCDebug(lcPrefs).noquote() << "PreferenceFile: " + s.path + " changed; read again";
    }
    mergeFile(s);
}

bool PreferenceFile::write()
{
    return writeOut(true);
}

void PreferenceFile::writeUnlessGathering()
{
    {
        Store &s = store();
        const QMutexLocker lock(&s.mutex);
        if (s.gatherings > 0)
            return;
    }
    writeOut(false);
}

void PreferenceFile::removeDeadTemporaries()
{
    const QString file = path();
    if (file.isEmpty())
        return;
    if (const int removed = OwnerOnlyFile::removeDeadTemporaries(file))
        qCDebug(lcPrefs).noquote() << "PreferenceFile: removed" << removed << "temporaries that killed writers left";
}

PreferenceFile::Gathering::Gathering()
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    ++s.gatherings;
}

PreferenceFile::Gathering::~Gathering()
{
    {
        Store &s = store();
        const QMutexLocker lock(&s.mutex);
        --s.gatherings;
    }
    writeUnlessGathering();
}

PreferenceFile::WrittenBehind::WrittenBehind()
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    s.writer = std::make_shared<PreferenceWriter>();
}

PreferenceFile::WrittenBehind::~WrittenBehind()
{
    std::shared_ptr<PreferenceWriter> writer;
    {
        Store &s = store();
        const QMutexLocker lock(&s.mutex);
        writer = std::move(s.writer);
    }
    // Runs the write still waiting; the writes from now on are made in their call.
}

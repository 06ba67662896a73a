#include "prefs/PreferenceFile.h"

#include "catalogue/FileSyncer.h"
#include "prefs/IniText.h"
#include "prefs/OwnerOnlyFile.h"
#include "prefs/PrefsLogging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSettings>
#include <QThread>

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
    // The text of the store as the file last got it, or as it was read.
    QByteArray written;
    Stamp stamp;
    FileSyncer *syncer = nullptr;
    // The syncs' answers go to it, on the syncer's thread; gone with the syncer.
    std::unique_ptr<QObject> syncContext;
    bool syncing = false;
    // Written again since the sync under way began.
    bool syncDue = false;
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

bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void load(Store &s)
{
    // Before the reading: a change made meanwhile is read at the next look.
    s.stamp = Stamp::ofPath(s.path);
    s.memory->clear();
    {
        const QSettings file(s.path, QSettings::IniFormat);
        for (const QString &key : file.allKeys())
            s.memory->setValue(key, file.value(key));
    }
    s.written = IniText::of(contents(*s.memory));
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

void warnCanNotWrite(const QString &path, int error)
{
    qCWarning(lcPrefs).noquote() << "PreferenceFile: Can not write " + path + ": "
                                        + QString::fromLocal8Bit(std::strerror(error));
}

// The new text replaces the file (the owner's alone: the login is in it).
bool replaceFile(Store &s, const QByteArray &text)
{
    QDir().mkpath(folderOf(s.path));
    const Stamp replaced = Stamp::ofPath(s.path);
    struct stat made
    {};
    const auto keepStamp = [&](int fd) {
        if (::fstat(fd, &made) != 0)
            return;
        keepDistinct(fd, made, replaced);
        ::fstat(fd, &made);
    };
    // Without a syncer the bytes reach the disk before the name does, as Qt's did.
    if (!OwnerOnlyFile::replace(s.path, text, !s.syncer, keepStamp)) {
        warnCanNotWrite(s.path, errno);
        return false;
    }
    s.stamp = Stamp::of(made);
    if (!s.syncer)
        syncPath(folderOf(s.path));
    return true;
}

void startSync(Store &s);

void synced(const QStringList &unsynced)
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    for (const QString &path : unsynced)
        qCWarning(lcPrefs).noquote() << "PreferenceFile: Can not bring " + path + " onto the disk";
    s.syncing = false;
    if (s.syncDue && s.syncer)
        startSync(s);
}

void startSync(Store &s)
{
    s.syncing = true;
    s.syncDue = false;
    // The file's bytes, and the folder's entry that names it.
    const QStringList paths {s.path, folderOf(s.path)};
    FileSyncer *syncer = s.syncer;
    QObject *context = s.syncContext.get();
    const auto start = [syncer, paths, context] { syncer->sync(paths, context, synced); };
    if (QThread::currentThread() == context->thread())
        start();
    else
        QMetaObject::invokeMethod(context, start, Qt::QueuedConnection);
}

} // namespace

void PreferenceFile::keepInMemory(const QString &memoryFolder)
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    if (s.memory)
        return;
    s.path = QSettings().fileName();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, memoryFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, memoryFolder);
    s.memory = std::make_unique<QSettings>();
    s.memoryPath = s.memory->fileName();
    load(s);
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
    const QMutexLocker lock(&s.mutex);
    if (!s.memory || Stamp::ofPath(s.path) == s.stamp)
        return;
    qCDebug(lcPrefs).noquote() << "PreferenceFile: " + s.path + " changed; read again";
    load(s);
}

bool PreferenceFile::write()
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    if (!s.memory)
        return true;
    const QByteArray text = IniText::of(contents(*s.memory));
    if (text == s.written)
        return true;
    if (!replaceFile(s, text))
        return false;
    s.written = text;
    if (!s.syncer)
        return true;
    if (s.syncing)
        s.syncDue = true;
    else
        startSync(s);
    return true;
}

void PreferenceFile::writeUnlessGathering()
{
    {
        Store &s = store();
        const QMutexLocker lock(&s.mutex);
        if (s.gatherings > 0)
            return;
    }
    write();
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

PreferenceFile::SyncedThrough::SyncedThrough(FileSyncer &syncer)
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    s.syncer = &syncer;
    s.syncContext = std::make_unique<QObject>();
}

PreferenceFile::SyncedThrough::~SyncedThrough()
{
    Store &s = store();
    const QMutexLocker lock(&s.mutex);
    // A sync under way is the syncer's to end; one due has not begun.
    const bool unsynced = s.syncDue;
    s.syncContext.reset();
    s.syncer = nullptr;
    s.syncing = false;
    s.syncDue = false;
    if (unsynced && s.memory) {
        syncPath(s.path);
        syncPath(folderOf(s.path));
    }
}

#include "catalogue/CatalogueDiskSync.h"

#include "catalogue/CatalogueLogging.h"
#include "prefs/Settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString UNFINISHED_KEY = QStringLiteral("config/unsynced");
} // namespace

CatalogueDiskSync::CatalogueDiskSync(QObject *parent)
    : QObject(parent)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &CatalogueDiskSync::syncNext);
}

bool CatalogueDiskSync::isUnfinished()
{
    return QSettings().value(UNFINISHED_KEY, false).toBool();
}

void CatalogueDiskSync::recordUnfinished(QSettings &settings)
{
    settings.setValue(UNFINISHED_KEY, true);
}

bool CatalogueDiskSync::finishNow()
{
    if (!isUnfinished())
        return true;
    for (const QString &path : installedFiles()) {
        if (!syncToDisk(path)) {
            qCWarning(lcCatalogue).noquote() << "CatalogueDiskSync: Can not sync " + path;
            return false;
        }
    }
    recordFinished();
    return true;
}

bool CatalogueDiskSync::syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    return synced;
}

void CatalogueDiskSync::start()
{
    if (!isUnfinished())
        return;
    m_files = installedFiles();
    m_turn.start();
}

bool CatalogueDiskSync::isActive() const
{
    return m_turn.isActive();
}

QStringList CatalogueDiskSync::installedFiles()
{
    const QDir dir = Settings().configDir();
    QStringList paths;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

void CatalogueDiskSync::recordFinished()
{
    QSettings settings;
    settings.remove(UNFINISHED_KEY);
    settings.sync();
}

void CatalogueDiskSync::syncNext()
{
    // An install that waited for the disk finished it meanwhile.
    if (!isUnfinished()) {
        m_files.clear();
        return;
    }
    if (m_files.isEmpty()) {
        recordFinished();
        qCDebug(lcCatalogue) << "CatalogueDiskSync: the installed catalogue is on the disk";
        return;
    }
    const QString path = m_files.takeFirst();
    // A file removed since the list was made needs nothing.
    if (!syncToDisk(path) && QFile::exists(path)) {
        qCWarning(lcCatalogue).noquote() << "CatalogueDiskSync: Can not sync " + path + "; it stays unfinished";
        m_files.clear();
        return;
    }
    m_turn.start();
}

#include "catalogue/CatalogueDiskSync.h"

#include "catalogue/CatalogueLogging.h"
#include "catalogue/FileSyncer.h"
#include "prefs/PreferenceStore.h"
#include "prefs/Settings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString UNFINISHED_KEY = QStringLiteral("config/unsynced");
} // namespace

CatalogueDiskSync::CatalogueDiskSync(FileSyncer &syncer, QObject *parent)
    : QObject(parent)
    , m_syncer(syncer)
{
}

bool CatalogueDiskSync::isUnfinished()
{
    return PreferenceStore().value(UNFINISHED_KEY, false).toBool();
}

void CatalogueDiskSync::recordUnfinished(QSettings &settings)
{
    settings.setValue(UNFINISHED_KEY, true);
}

void CatalogueDiskSync::start()
{
    if (m_stopped)
        return;
    if (m_active) {
        m_startAgain = true;
        return;
    }
    if (!isUnfinished())
        return;
    m_active = true;
    m_syncer.sync(installedPaths(), this, [this](const QStringList &unsynced) { synced(unsynced); });
}

bool CatalogueDiskSync::isActive() const
{
    return m_active;
}

void CatalogueDiskSync::stop()
{
    m_stopped = true;
}

QStringList CatalogueDiskSync::installedPaths()
{
    const QDir dir = Settings().configDir();
    QStringList paths;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        paths.append(dir.absoluteFilePath(name));
    // And the folder: its entries, the files' names.
    paths.append(dir.absolutePath());
    return paths;
}

void CatalogueDiskSync::recordFinished()
{
    // Written behind, no wait on this thread: lost to a crash, the record
    // only makes the next start sync the install once more.
    PreferenceStore().remove(UNFINISHED_KEY);
}

void CatalogueDiskSync::synced(const QStringList &unsynced)
{
    m_active = false;
    if (m_stopped)
        return;
    if (m_startAgain) {
        m_startAgain = false;
        start();
        return;
    }
    // A file removed since the list was made needs nothing.
    for (const QString &path : unsynced) {
        if (QFileInfo::exists(path)) {
            qCWarning(lcCatalogue).noquote() << "CatalogueDiskSync: Can not sync " + path + "; it stays unfinished";
            return;
        }
    }
    recordFinished();
    qCDebug(lcCatalogue) << "CatalogueDiskSync: the installed catalogue is on the disk";
}

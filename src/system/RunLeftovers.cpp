#include "system/RunLeftovers.h"

#include "catalogue/ConfigZip.h"
#include "prefs/PreferenceFile.h"
#include "system/ChannelSocketName.h"
#include "system/PrivateRuntimeDirectory.h"
#include "system/SystemLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

void RunLeftovers::remove(Asker asker, const StartedPrograms::EngineEnd &endEngine)
{
    const auto ended = [asker](qint64 pid) { return hasEnded(pid, asker); };
    StartedPrograms::endLeftBy(ended, endEngine);
    removeChannelSockets(asker);
    ConfigZip::removeStagingLeftBy(ended);
    PreferenceFile::removeDeadTemporaries();
}

bool RunLeftovers::hasEnded(qint64 pid, Asker asker)
{
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return asker == Asker::CleanUpRun;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void RunLeftovers::removeChannelSockets(Asker asker)
{
    const QString folder = PrivateRuntimeDirectory(QCoreApplication::applicationName(), QString()).path();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const qint64 pid = ChannelSocketName::processOf(name);
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st
        {};
        if (pid == 0 || !hasEnded(pid, asker) || ::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            qCDebug(lcSystem).noquote() << "Removed the channel socket" << name << "of an ended run";
    }
}

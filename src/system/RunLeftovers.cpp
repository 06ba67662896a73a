/*
 * Removes what ended runs of the client left: the programs they started, their channel sockets,
 * catalogue staging folders and preference temporaries. Each is named by its run's process id, and
 * mostly by that process's start as well; hasEnded decides from both whether the run is over, and
 * remove passes it as the test to StartedPrograms and ConfigZip and applies it to the sockets
 * here.
 */
#include "system/RunLeftovers.h"

#include "catalogue/ConfigZip.h"
#include "prefs/PreferenceFile.h"
#include "system/ChannelSocketName.h"
#include "system/PrivateRuntimeDirectory.h"
#include "system/ProcessIdentity.h"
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
    StartedPrograms::endLeftBy([asker](qint64 pid, quint64 started) { return hasEnded(pid, started, asker); },
                               endEngine);
    removeChannelSockets(asker);
    // The staging folders name the run's process alone.
    ConfigZip::removeStagingLeftBy([asker](qint64 pid) { return hasEnded(pid, 0, asker); });
    PreferenceFile::removeDeadTemporaries();
}

bool RunLeftovers::hasEnded(qint64 pid, quint64 started, Asker asker)
{
    if (pid <= 0)
        return false;
    // This process's own id: its run has ended when a recorded start differs from this run's, or
    // when the clean-up run asks.
    if (pid == QCoreApplication::applicationPid())
        return (started != 0 && started != thisRunStarted()) || asker == Asker::CleanUpRun;
    unsigned long long now = 0;
    if (!ProcessIdentity::startOf(pid, now))
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    // A recorded start of 0 makes any living process with the id count as the run.
    return started != 0 && now != started;
}

quint64 RunLeftovers::thisRunStarted()
{
    // Read once on first use; every later call gives the same value.
    static const quint64 started = [] {
        unsigned long long start = 0;
        return ProcessIdentity::startOf(QCoreApplication::applicationPid(), start) ? quint64(start) : quint64(0);
    }();
    return started;
}

void RunLeftovers::removeChannelSockets(Asker asker)
{
    const QString folder = PrivateRuntimeDirectory(QCoreApplication::applicationName(), QString()).path();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        qint64 pid = 0;
        quint64 started = 0;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st
        {};
        // Only an entry whose name parses as a run's socket, whose run has ended, and which is
        // itself a socket (lstat does not follow links) is unlinked.
        if (!ChannelSocketName::runOf(name, pid, started) || !hasEnded(pid, started, asker)
            || ::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            qCDebug(lcSystem).noquote() << "Removed the channel socket" << name << "of an ended run";
    }
}

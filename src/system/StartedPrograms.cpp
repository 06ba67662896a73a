/*
 * Keeps one text entry per started program in Settings, written and synced on each change. record
 * appends an entry after reading the process's start from ProcessIdentity, forget drops entries by
 * process id, and endLeftBy later ends what runs that have ended left and keeps the entries of
 * other runs.
 */
#include "system/StartedPrograms.h"

#include "prefs/Settings.h"
#include "system/BundlePrograms.h"
#include "system/ProcessIdentity.h"
#include "system/RunLeftovers.h"
#include "system/SystemLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <csignal>

namespace {

// One entry: the run's process and start ("<pid>.<start>"; an earlier build
// wrote the process alone), the program's process, its start and its
// executable, which may hold blanks and so comes last.
struct Entry
{
    qint64 run = 0;
    quint64 runStarted = 0;
    qint64 pid = 0;
    unsigned long long started = 0;
    QString executable;

    QString text() const
    {
        // Run 812 started at 1700 recording process 913 started at 5521 running /opt/x/ss-local
        // gives "812.1700 913 5521 /opt/x/ss-local".
        return QStringLiteral("%1.%2 %3 %4 %5").arg(run).arg(runStarted).arg(pid).arg(started).arg(executable);
    }

    static Entry parse(const QString &text)
    {
        Entry entry;
        const QString run = text.section(QLatin1Char(' '), 0, 0);
        // Text that does not parse gives 0.
        entry.run = run.section(QLatin1Char('.'), 0, 0).toLongLong();
        // An entry with no "." in its first field gives an empty section here, so runStarted is 0.
        entry.runStarted = run.section(QLatin1Char('.'), 1, 1).toULongLong();
        entry.pid = text.section(QLatin1Char(' '), 1, 1).toLongLong();
        entry.started = text.section(QLatin1Char(' '), 2, 2).toULongLong();
        // From the fourth field to the end, so blanks inside the executable's path survive.
        entry.executable = text.section(QLatin1Char(' '), 3);
        return entry;
    }

    // Still the very process recorded.
    bool isRunning() const
    {
        ProcessIdentity::Identity identity;
        // The id alone is not enough: another process may have taken it since, so the start and
        // the executable must match as well.
        return pid > 0 && ProcessIdentity::of(pid, identity) && identity.started == started
               && QFile::decodeName(identity.executable.c_str()) == executable;
    }
};

// On disk when this returns.
void store(const QStringList &entries)
{
    Settings settings;
    settings.setStartedPrograms(entries);
    // Synced at once, so the entry is on disk before the program runs and a crash right after
    // still leaves it.
    settings.sync();
}

} // namespace

bool StartedPrograms::record(qint64 pid, const QString &program)
{
    // As the system names a running executable.
    const QString executable = QFileInfo(program).canonicalFilePath();
    unsigned long long started = 0;
    // canonicalFilePath is empty for a file that does not exist, and nothing is recorded then.
    if (executable.isEmpty() || !ProcessIdentity::startOf(pid, started))
        return false;
    // Tying the entry to this run's id and start lets a later run tell whether this run has ended.
    const Entry entry {QCoreApplication::applicationPid(), RunLeftovers::thisRunStarted(), pid, started, executable};
    // The list is read afresh each time and the new entry appended at its end.
    store(Settings().startedPrograms() << entry.text());
    return true;
}

void StartedPrograms::forget(qint64 pid)
{
    QStringList entries = Settings().startedPrograms();
    const int before = entries.size();
    // Drops every entry with this process id, duplicates included.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [pid](const QString &text) { return Entry::parse(text).pid == pid; }),
                  entries.end());
    // Nothing is written when no entry matched.
    if (entries.size() != before)
        store(entries);
}

void StartedPrograms::endLeftBy(const std::function<bool(qint64, quint64)> &runHasEnded, const EngineEnd &endEngine)
{
    const QStringList entries = Settings().startedPrograms();
    QStringList kept;
    for (const QString &text : entries) {
        const Entry entry = Entry::parse(text);
        // Entries of runs the callback says are still going stay as they are.
        if (!runHasEnded(entry.run, entry.runStarted)) {
            kept << text;
            continue;
        }
        // Each entry that gets here is left out of the kept list, whichever case below runs.
        switch (BundlePrograms::kindOf(entry.executable)) {
        case BundlePrograms::Kind::Other:
            qCWarning(lcSystem).noquote() << "Not ending" << entry.executable << "( process" << entry.pid
                                          << "): the record names none of the bundle's programs";
            break;
        case BundlePrograms::Kind::Engine:
            // Root's: only the helper may look at it and end it.
            endEngine(entry.pid, entry.started);
            break;
        case BundlePrograms::Kind::Transport:
            // A transport is ended only while it is still the very process recorded.
            if (entry.isRunning()) {
                qCDebug(lcSystem).noquote() << "Ending" << entry.executable << "( process" << entry.pid
                                            << ") that an ended run of the client left running";
                ::kill(pid_t(entry.pid), SIGKILL);
            }
            break;
        }
    }
    // Written back only when some entry was dropped.
    if (kept != entries)
        store(kept);
}

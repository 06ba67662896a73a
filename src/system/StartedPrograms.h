#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The programs a run starts beside its engine (stunnel, ss-local): plain
// children of the client, which outlive a run that is killed. As the pinned
// host routes are, each is recorded in the preferences ("processes/started")
// before it runs and forgotten once it has ended, so that the next start and
// the clean-up run end what a run that ended without its shutdown left.
class StartedPrograms
{
public:
    // Records process `pid` of this run, which is to run `program`; false,
    // recording nothing, when the system cannot tell the process.
    static bool record(qint64 pid, const QString &program);
    static void forget(qint64 pid);
    // Ends every recorded program whose run `runHasEnded` (given the run's
    // process id) and that is still what was recorded: the same executable,
    // started at the same moment, so that an id another program has taken
    // over since is never ended. Forgets each of them either way.
    static void endLeftBy(const std::function<bool(qint64 run)> &runHasEnded);
};

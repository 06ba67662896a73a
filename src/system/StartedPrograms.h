#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The programs a run starts: its engines, which the helper becomes, and the
// transports beside them (stunnel, ss-local), plain children of the client;
// both may outlive a run that is killed. As the pinned host routes are, each
// is recorded in the preferences ("processes/started") before it runs and
// forgotten once it has ended, so that the next start and the clean-up run
// end what a run that ended without its shutdown left.
class StartedPrograms
{
public:
    // How an engine, which runs as root, is ended: through the helper, given
    // its process id and start.
    using EngineEnd = std::function<void(qint64 pid, quint64 started)>;

    // Records process `pid` of this run, which is to run `program` (may yet
    // run another first: the helper, which becomes the engine); false,
    // recording nothing, when the system cannot tell the process.
    static bool record(qint64 pid, const QString &program);
    static void forget(qint64 pid);
    // Ends what every record of a run that `runHasEnded` (given the run's
    // process id and start) names, when it is one of the bundle's programs
    // (BundlePrograms) and still what was recorded: the same executable,
    // started at the same moment, so that an id another program has taken
    // over since is never ended. A transport is ended here, an engine through
    // `endEngine`, which checks the same. A record of any other program (a
    // record another user planted, where others may write the preferences)
    // ends nothing. Forgets each of them either way.
    static void endLeftBy(const std::function<bool(qint64 run, quint64 runStarted)> &runHasEnded,
                          const EngineEnd &endEngine);
};

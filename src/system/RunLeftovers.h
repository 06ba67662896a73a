#pragma once

#include "system/StartedPrograms.h"

#include <QtGlobal>

// What runs of the client that ended without their own shutdown (killed,
// or turned into the clean-up run by a termination signal) left of their
// own beside the system's changes: the programs they started beside the
// engine, the engines' channel sockets in the private folder and a
// catalogue install's staging folder, the temporaries of a preferences
// write. Each names its run's process, or is held by it (a temporary); a run
// that still runs keeps all of it.
class RunLeftovers
{
public:
    // Who asks. The clean-up run that a termination signal starts replaces
    // the run it ends in the same process: there this process's id names a
    // run that has ended.
    enum class Asker { ClientRun, CleanUpRun };

    // Ends the programs and removes the sockets, staging folders and
    // preference temporaries (PreferenceFile::removeDeadTemporaries) of every
    // run that has ended; its engines through `endEngine`.
    static void remove(Asker asker, const StartedPrograms::EngineEnd &endEngine);
    // Whether the run of process `pid` that started at `started` (its
    // ProcessIdentity start; 0 where an earlier build recorded none) has
    // ended: no process has that id, the one that has it now started at
    // another moment (the id taken over), or it is this one and `asker` the
    // clean-up run. A process with the id and no recorded start is taken for
    // the run.
    static bool hasEnded(qint64 pid, quint64 started, Asker asker);
    // This run's start, recorded beside its process id with what it leaves; 0 when the system cannot tell.
    static quint64 thisRunStarted();

private:
    static void removeChannelSockets(Asker asker);
};

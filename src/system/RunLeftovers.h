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
    // Whether the run of process `pid` has ended: no process has that id,
    // or it is this one and `asker` the clean-up run. A process that has the
    // id is taken for the run, whatever it runs.
    static bool hasEnded(qint64 pid, Asker asker);

private:
    static void removeChannelSockets(Asker asker);
};

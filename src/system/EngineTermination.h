#pragma once

#include <QtGlobal>

class HandlerList;

// How the engines end beside the client's own end: the termination handler
// that connections get, and the engine a run that ended without its
// shutdown left. The base has no engines to end.
class EngineTermination
{
public:
    virtual ~EngineTermination() = default;

    virtual void installSigTermHandler();
    virtual void addSigTermHandler(HandlerList &list);

    // Ends engine process `pid`, started at `started`, that a run which
    // ended without its shutdown left, if it is still that very engine and
    // one started for this user: engines run as root, so the helper looks
    // and ends it.
    virtual void endLeftEngine(qint64 pid, quint64 started);
};

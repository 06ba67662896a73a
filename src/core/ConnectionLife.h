#pragma once
#include "core/ConnectionPhase.h"

#include <functional>

// The connection's life as the handlers see it: one owner in the backend
// holds where the connection is and why (ConnectionPhase), whether it has
// connected, and whether its end holds the traffic. Handlers ask it instead
// of each remembering, and tell it what only they know.
class ConnectionLife
{
public:
    virtual ConnectionPhase phase() const = 0;
    // The run reached CONNECTED at least once.
    bool hasConnected() const { return phase().hasConnected(); }
    // From the moment the end began: whether traffic stays blocked after it
    // until the user acts. The handlers then leave the connection's name
    // servers for the owner of what is held to put back.
    virtual bool isEndHeld() const = 0;
    // What the connection set on the system that a held end keeps (its name
    // servers): `giveBack` puts it back at the end's release, once.
    virtual void keepUntilReleased(std::function<void()> giveBack) = 0;

    // The server no longer knows the session of the connection that worked:
    // whether the client may log in again, once until the engine is
    // connected again (it then asks for it with reconnectionAsked, the
    // reason ServerRestarted).
    virtual bool mayLogInAgain() const = 0;
    // The client asks the engine to connect again at once, for `reason`
    // (the network changed, the server restarted): the phase says so until
    // the engine is connected again.
    virtual void reconnectionAsked(ConnectionPhase::Reason reason) = 0;
    // Why the current attempt fails, in the client's reading: what the end
    // names unless the end brings its own cause. While connected, what keeps
    // the tunnel from carrying all the same; a null cause: nothing now.
    virtual void causeKnown(const ConnectionFailure &cause) = 0;
    // The client or the server ends the connection, the user did not: the
    // end names `cause`, or, without one, the run's last cause (what the
    // engine or the server said last, never the client's own stop of the
    // engine that follows). Nothing once an end has begun.
    virtual void endBegins(const ConnectionFailure &cause) = 0;

    // What the engine did, as the connection's life handler hears it first.
    virtual void engineConnected() = 0;
    virtual void engineReconnecting(const ConnectionFailure &cause) = 0;
    // Its EXITING state, with the cause it names.
    virtual void engineExiting(const QString &cause) = 0;
    // An error the engine ended on (its FATAL line, its own last words),
    // which outlives the cause of an attempt before it.
    virtual void engineSaid(const QString &fatal) = 0;
    // The engine's end is being reported to the handlers: decides the end
    // if nobody began it (naming the run's last cause, else `otherwise`),
    // and tells the user from the event loop.
    virtual void engineEnded(const ConnectionFailure &otherwise) = 0;

protected:
    // Handlers only hold references; nobody deletes through this interface.
    ~ConnectionLife() = default;
};

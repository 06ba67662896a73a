#pragma once

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

class ConnectionPins;
class HandlerList;
class OuterNetworkWatcher;
class OutsideDnsBlokerAbstract;

// What the engine's run asks of the system around it: the tunnel driver,
// the hooks before its start and after its end, the route program's check,
// the engine's termination handler, the WebRTC and outside-DNS protections
// and the watcher of the network outside the tunnel. Most answer as a
// system without the need does.
class EngineSurroundings
{
public:
    virtual ~EngineSurroundings() = default;

    virtual bool hasTunTapProblem();
    virtual void beforeEngineStart() = 0;
    virtual void afterEngineStop() = 0;
    virtual bool reinstallTunTapDriver();

    virtual bool stopWebRtcLeakProtection();
    virtual bool startWebRtcLeakProtection();

    virtual void installSigTermHandler();
    virtual void addSigTermHandler(HandlerList &list);

    // Null means no blocker; a non-null object passes to the caller.
    virtual OutsideDnsBlokerAbstract *createOutsideDnsBlocker(const QString &programPath);

    virtual bool canRunRouteProgram();

    // A watcher of the network outside the tunnel, for the ways to the hosts
    // of `pins`, not yet started; the base's tells nothing.
    virtual QSharedPointer<OuterNetworkWatcher> createOuterNetworkWatcher(ConnectionPins &pins);

    // Ends engine process `pid`, started at `started`, that a run which
    // ended without its shutdown left, if it is still that very engine and
    // one started for this user: engines run as root, so the helper looks
    // and ends it. The base has no engines to end.
    virtual void endLeftEngine(qint64 pid, quint64 started);
};

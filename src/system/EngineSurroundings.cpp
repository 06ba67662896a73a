/*
 * The base's answers, those of a system without the needs: no tunnel-driver problem, each
 * reinstall and WebRTC step reported as done, no outside-DNS blocker, no route program, and
 * handlers that do nothing.
 */
#include "system/EngineSurroundings.h"

#include "system/OuterNetworkWatcher.h"

bool EngineSurroundings::hasTunTapProblem()
{
    return false;
}

bool EngineSurroundings::reinstallTunTapDriver()
{
    return true;
}

bool EngineSurroundings::stopWebRtcLeakProtection()
{
    return true;
}

bool EngineSurroundings::startWebRtcLeakProtection()
{
    return true;
}

void EngineSurroundings::installSigTermHandler()
{
}

void EngineSurroundings::addSigTermHandler(HandlerList &)
{
}

OutsideDnsBlokerAbstract *EngineSurroundings::createOutsideDnsBlocker(const QString &)
{
    return nullptr;
}

bool EngineSurroundings::canRunRouteProgram()
{
    return false;
}

QSharedPointer<OuterNetworkWatcher> EngineSurroundings::createOuterNetworkWatcher(ConnectionPins &)
{
    // Each call gives a new, default-built watcher, owned by the returned shared pointer.
    return QSharedPointer<OuterNetworkWatcher>::create();
}

void EngineSurroundings::endLeftEngine(qint64, quint64)
{
}

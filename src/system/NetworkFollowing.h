#pragma once

#include <QSharedPointer>

class ConnectionPins;
class OuterNetworkWatcher;

// What a connection needs to follow the network outside the tunnel without
// dropping: the route program's check, and a watcher of that network. The
// base can follow nothing.
class NetworkFollowing
{
public:
    virtual ~NetworkFollowing() = default;

    virtual bool canRunRouteProgram();

    // A watcher of the network outside the tunnel, for the ways to the hosts
    // of `pins`, not yet started; the base's tells nothing.
    virtual QSharedPointer<OuterNetworkWatcher> createOuterNetworkWatcher(ConnectionPins &pins);
};

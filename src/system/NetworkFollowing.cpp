/*
 * The base's defaults: the route program never counts as runnable, and the watcher ignores the
 * pins.
 */
#include "system/NetworkFollowing.h"

#include "system/OuterNetworkWatcher.h"

bool NetworkFollowing::canRunRouteProgram()
{
    return false;
}

QSharedPointer<OuterNetworkWatcher> NetworkFollowing::createOuterNetworkWatcher(ConnectionPins &)
{
    return QSharedPointer<OuterNetworkWatcher>::create();
}

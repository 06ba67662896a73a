/*
 * Gives the base watcher empty start and stop, so it never emits changed.
 */
#include "system/OuterNetworkWatcher.h"

OuterNetworkWatcher::OuterNetworkWatcher(QObject *parent)
    : QObject(parent)
{
}

OuterNetworkWatcher::~OuterNetworkWatcher() = default;

void OuterNetworkWatcher::start()
{
}

void OuterNetworkWatcher::stop()
{
}

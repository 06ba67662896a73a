#include "DriveSystemLayer.h"

#include "system/OuterNetworkWatcher.h"

DriveSystemLayer::DriveSystemLayer(bool followsTheNetwork)
    : m_followsTheNetwork(followsTheNetwork)
{
}

QSharedPointer<OuterNetworkWatcher> DriveSystemLayer::createOuterNetworkWatcher(ConnectionPins &pins)
{
    return m_followsTheNetwork ? MacOSXAbstractionImpl::createOuterNetworkWatcher(pins)
                               : OsAbstraction::createOuterNetworkWatcher(pins);
}

/*
 * Chooses per instance between the base class's network following and a wrapper that forwards only
 * its route-program check.
 */
#include "DriveSystemLayer.h"

DriveSystemLayer::DriveSystemLayer(bool followsTheNetwork)
    : m_followsTheNetwork(followsTheNetwork)
    , m_unwatched(MacOSXAbstractionImpl::networkFollowing())
{
}

NetworkFollowing &DriveSystemLayer::networkFollowing()
{
    return m_followsTheNetwork ? MacOSXAbstractionImpl::networkFollowing() : m_unwatched;
}

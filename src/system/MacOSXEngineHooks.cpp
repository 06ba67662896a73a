#include "system/MacOSXEngineHooks.h"

#include "system/AllocatorRelief.h"
#include "system/SystemLogging.h"

#include <QDebug>

void MacOSXEngineHooks::afterEngineStop()
{
    // A connection's short-lived work (among it the web requests after the
    // connect and after the disconnect, each time in a new network thread)
    // leaves peaks that the allocator holds freed, scattered over its heaps:
    // without this the resident memory grows with every connection of the day.
    const std::size_t released = AllocatorRelief::giveBack();
    qCDebug(lcSystem) << "Memory given back after the engine stopped:" << released << "bytes";
}

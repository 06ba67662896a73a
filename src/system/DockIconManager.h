#pragma once

#include <cstdint>

// Shows the application's Dock icon at run time; built on the stack per call.
// macOS makes the process a foreground application (TransformProcessType,
// system/macos); off macOS there is no Dock and the platform layer answers
// success (platform/dockicon).
class DockIconManager
{
public:
    // 0 on success, else the system's status.
    int32_t showDockIcon();
    // Nothing to do at run time: 0.
    int32_t hideDockIcon() { return 0; }
};

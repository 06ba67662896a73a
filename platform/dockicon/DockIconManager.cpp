#include "system/DockIconManager.h"

// No Dock off macOS: the application is always shown.
int32_t DockIconManager::showDockIcon()
{
    return 0;
}

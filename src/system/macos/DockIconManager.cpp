/*
 * Makes the running process a foreground application so that it shows a Dock icon. Returns the
 * system's status, 0 on success.
 */
#include "system/DockIconManager.h"

#include <ApplicationServices/ApplicationServices.h>

int32_t DockIconManager::showDockIcon()
{
    ProcessSerialNumber serialNumber;
    const OSErr status = GetCurrentProcess(&serialNumber);
    if (status != 0)
        return status;
    return TransformProcessType(&serialNumber, kProcessTransformToForegroundApplication);
}

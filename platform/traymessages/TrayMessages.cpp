#include "system/TrayMessages.h"

// Qt's X11 tray hides its balloon for a message without title and text.
bool TrayMessages::emptyMessageWithdrawsTheShownOne()
{
    return true;
}

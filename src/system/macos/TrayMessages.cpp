#include "system/TrayMessages.h"

// The notification centre keeps a delivered notice for the user to read in
// its list; Qt offers no way to remove it.
bool TrayMessages::emptyMessageWithdrawsTheShownOne()
{
    return false;
}

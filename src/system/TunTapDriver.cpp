/*
 * Base answers: no tunnel driver problem, and a reinstall that reports success without doing
 * anything.
 */
#include "system/TunTapDriver.h"

bool TunTapDriver::hasTunTapProblem()
{
    return false;
}

bool TunTapDriver::reinstallTunTapDriver()
{
    return true;
}

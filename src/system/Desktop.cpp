/*
 * Gives the Dock icon calls empty defaults that a subclass may override.
 */
#include "system/Desktop.h"

void Desktop::showDockIcon()
{
}

void Desktop::hideDockIcon()
{
}

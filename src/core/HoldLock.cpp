/*
 * Ties a lock to its Hold, which it recovers from its Qt parent.
 */
#include "core/HoldLock.h"

#include "core/Hold.h"

HoldLock::HoldLock(Hold *hold)
    : Lock(hold)
{
}

Hold *HoldLock::getHold() const
{
    return static_cast<Hold *>(parent());
}

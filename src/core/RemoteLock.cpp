#include "core/RemoteLock.h"

#include "core/Remote.h"

// The remote becomes the lock's parent, which getRemote reads back.
RemoteLock::RemoteLock(Remote *remote)
    : Lock(remote)
{
}

Remote *RemoteLock::getRemote() const
{
    return static_cast<Remote *>(parent());
}

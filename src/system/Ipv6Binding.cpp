/*
 * Base answers: binding is possible, and each bind or unbind succeeds.
 */
#include "system/Ipv6Binding.h"

bool Ipv6Binding::canBindIpv6()
{
    return true;
}

bool Ipv6Binding::bindIpv6()
{
    return true;
}

bool Ipv6Binding::unbindIpv6()
{
    return true;
}

#include "backend/BindIpv6Handler.h"

#include "openvpn/AbstractVpnCommand.h"
#include "system/Ipv6Binding.h"

BindIpv6Handler::BindIpv6Handler(Ipv6Binding &ipv6)
    : m_ipv6(ipv6)
{
}

void BindIpv6Handler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    if (command.shouldPreventIpv6Leak())
        m_ipv6.bindIpv6();
}

void BindIpv6Handler::onOpenVpnFailedToStart()
{
    // No termination follows a failed start: IPv6 must not stay bound.
    m_ipv6.unbindIpv6();
}

void BindIpv6Handler::onOpenVpnTerminated()
{
    // Also when nothing was bound: a crashed earlier run may have left it.
    m_ipv6.unbindIpv6();
}

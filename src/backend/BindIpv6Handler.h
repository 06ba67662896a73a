#pragma once
#include "core/NullHandler.h"

class Ipv6Binding;

// Binds IPv6 away while the engine runs, when the leak prevention applies,
// and lets it go again when the engine has ended or could not start.
class BindIpv6Handler : public NullHandler
{
public:
    explicit BindIpv6Handler(Ipv6Binding &ipv6);

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;

private:
    Ipv6Binding &m_ipv6;
};

#pragma once

// Binding IPv6 while the engine runs, where a platform needs it for the
// engine's "prevent IPv6 leak"; macOS does not.
class Ipv6Binding
{
public:
    virtual ~Ipv6Binding() = default;

    virtual bool canBindIpv6() = 0;
    virtual bool bindIpv6() = 0;
    virtual bool unbindIpv6() = 0;
};

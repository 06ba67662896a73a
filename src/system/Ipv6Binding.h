#pragma once

// Binding IPv6 while the engine runs, where a platform needs it for the
// engine's "prevent IPv6 leak". The base is a system without the need, as
// macOS is: each answers yes.
class Ipv6Binding
{
public:
    virtual ~Ipv6Binding() = default;

    virtual bool canBindIpv6();
    virtual bool bindIpv6();
    virtual bool unbindIpv6();
};

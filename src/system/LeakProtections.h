#pragma once

#include <QString>

class OutsideDnsBlokerAbstract;

// The protections beside the tunnel that a platform may need against leaks:
// WebRTC's, and look-ups that bypass the tunnel's name servers. The base
// answers as a system without the need does.
class LeakProtections
{
public:
    virtual ~LeakProtections() = default;

    virtual bool stopWebRtcLeakProtection();
    virtual bool startWebRtcLeakProtection();

    // Null means no blocker; a non-null object passes to the caller.
    virtual OutsideDnsBlokerAbstract *createOutsideDnsBlocker(const QString &programPath);
};

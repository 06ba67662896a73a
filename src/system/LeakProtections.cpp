#include "system/LeakProtections.h"

bool LeakProtections::stopWebRtcLeakProtection()
{
    return true;
}

bool LeakProtections::startWebRtcLeakProtection()
{
    return true;
}

OutsideDnsBlokerAbstract *LeakProtections::createOutsideDnsBlocker(const QString &)
{
    return nullptr;
}

#pragma once

#include "system/HelperRuns.h"
#include "system/ProtectiveRouting.h"

class HelperSession;

// macOS's protective routes: each set asked for is one group of helper runs,
// the sets made at the same time.
class MacOSXProtectiveRouting : public ProtectiveRouting
{
public:
    explicit MacOSXProtectiveRouting(HelperSession &session);

    void addProtectiveSimpleSplittedDefaultRoute() override;
    void removeProtectiveSimpleSplittedDefaultRoute() override;
    void addProtectiveSimpleSplittedIPV6DefaultRoute() override;
    void removeProtectiveSimpleSplittedIPV6DefaultRoute() override;
    void addProtectiveRoutes(bool ipv4, bool ipv6) override;
    void removeProtectiveRoutes(bool ipv4, bool ipv6) override;

private:
    // The groups of the black holes and unreachable routes asked for.
    static QList<HelperWave> protectiveRouteGroups(bool ipv4, bool ipv6, bool add);

    HelperSession &m_session;
};

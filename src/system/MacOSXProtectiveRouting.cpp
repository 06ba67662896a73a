/*
 * Adds and removes macOS's protective routes through the helper: IPv4 black hole routes and IPv6
 * unreachable routes, each set one unchained group. Adding hands the groups to the session's
 * holdOrMake under ProtectiveRoutes, so they can go beside other held changes. Removing runs them
 * at once as one wave. The four single-family calls each set one flag.
 */
#include "system/MacOSXProtectiveRouting.h"

#include "system/HelperSession.h"
#include "system/ProgramWave.h"
#include "system/StelvaneCommandLines.h"

MacOSXProtectiveRouting::MacOSXProtectiveRouting(HelperSession &session)
    : m_session(session)
{
}

QList<HelperWave> MacOSXProtectiveRouting::protectiveRouteGroups(bool ipv4, bool ipv6, bool add)
{
    QList<HelperWave> groups;
    // IPv4 comes before IPv6, and with both flags false the list is empty. For example, (true,
    // true, false) gives two removal groups.
    if (ipv4)
        groups << ProgramWave::unchained(add ? StelvaneCommandLines::addBlackHoleRoutes()
                                             : StelvaneCommandLines::removeBlackHoleRoutes());
    if (ipv6)
        groups << ProgramWave::unchained(add ? StelvaneCommandLines::addIPv6UnreachableRoutes()
                                             : StelvaneCommandLines::removeIPv6UnreachableRoutes());
    return groups;
}

void MacOSXProtectiveRouting::addProtectiveSimpleSplittedDefaultRoute()
{
    addProtectiveRoutes(true, false);
}

void MacOSXProtectiveRouting::removeProtectiveSimpleSplittedDefaultRoute()
{
    removeProtectiveRoutes(true, false);
}

void MacOSXProtectiveRouting::addProtectiveSimpleSplittedIPV6DefaultRoute()
{
    addProtectiveRoutes(false, true);
}

void MacOSXProtectiveRouting::removeProtectiveSimpleSplittedIPV6DefaultRoute()
{
    removeProtectiveRoutes(false, true);
}

void MacOSXProtectiveRouting::addProtectiveRoutes(bool ipv4, bool ipv6)
{
    const QList<HelperWave> groups = protectiveRouteGroups(ipv4, ipv6, true);
    m_session.holdOrMake(TogetherPlan::Kind::ProtectiveRoutes, groups);
}

void MacOSXProtectiveRouting::removeProtectiveRoutes(bool ipv4, bool ipv6)
{
    // Removal is never held.
    m_session.helperWave(protectiveRouteGroups(ipv4, ipv6, false));
}

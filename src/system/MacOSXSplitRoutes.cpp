/*
 * Sets macOS's IPv4 split default routes through the helper's runner, one helper run per call.
 * Only a renewal can first be held with other changes under SplitRoutes.
 */
#include "system/MacOSXSplitRoutes.h"

#include "system/HelperSession.h"
#include "system/StelvaneCommandLines.h"

MacOSXSplitRoutes::MacOSXSplitRoutes(HelperSession &session)
    : m_session(session)
{
}

void MacOSXSplitRoutes::add4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    m_session.helperRun([&](StelvaneRunner &runner) { runner.add4SplittedRoutesToGateway(gateway); });
}

void MacOSXSplitRoutes::add4SplittedRoutesToInterface(const QString &interface)
{
    m_session.helperRun([&](StelvaneRunner &runner) { runner.add4SplittedRoutesToInterface(interface); });
}

void MacOSXSplitRoutes::remove4SplittedRoutes()
{
    m_session.helperRun([&](StelvaneRunner &runner) { runner.remove4SplittedRoutes(); });
}

void MacOSXSplitRoutes::renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &)
{
    // When the session takes the renewal, it is made later with the held changes and the direct
    // run is skipped. The IPv6 gateway is ignored.
    if (m_session.hold(
            {TogetherPlan::Kind::SplitRoutes, {StelvaneCommandLines::renew4SplittedRoutesToGateway(gateway)}, {}}))
        return;
    m_session.helperRun([&](StelvaneRunner &runner) { runner.renew4SplittedRoutesToGateway(gateway); });
}

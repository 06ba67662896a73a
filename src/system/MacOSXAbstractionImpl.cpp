/*
 * Builds the macOS interface. Every public constructor ends in the private one, which makes one
 * HelperSession and passes it to each role that runs the helper. The IPv6, tunnel-driver and leak
 * roles are base objects that answer as a system without those needs. beginTogether and
 * endTogether pass straight to the session, so Together scopes cover every helper-backed role.
 */
#include "system/MacOSXAbstractionImpl.h"

#include "system/SystemPrograms.h"

#include <utility>

MacOSXAbstractionImpl::MacOSXAbstractionImpl()
    : MacOSXAbstractionImpl(systemPrograms())
{
}

// The runner is made here from the helper path with default timeouts, and the session shares it.
MacOSXAbstractionImpl::MacOSXAbstractionImpl(const Programs &programs)
    : MacOSXAbstractionImpl(programs.networkSetup, programs.route,
                            QSharedPointer<StelvaneRunner>::create(programs.helper, StelvaneRunner::Timeouts()))
{
}

MacOSXAbstractionImpl::MacOSXAbstractionImpl(const QString &networkSetupProgram, QSharedPointer<StelvaneRunner> runner)
    : MacOSXAbstractionImpl(networkSetupProgram, SystemPrograms::route(), std::move(runner))
{
}

MacOSXAbstractionImpl::MacOSXAbstractionImpl(const QString &networkSetupProgram, const QString &routeProgram,
                                             QSharedPointer<StelvaneRunner> runner)
    : m_session(networkSetupProgram, routeProgram, std::move(runner))
    , m_hostRoutes(m_session)
    , m_nameServers(m_session)
    , m_splitRoutes(m_session)
    , m_protectiveRouting(m_session)
    , m_tunnelDevice(m_session)
    , m_networkServices(m_session)
    , m_engineTermination(m_session)
    , m_networkFollowing(m_session)
{
    connect(&m_session, &HelperSession::errorMessage, this, &OsAbstraction::errorMessage);
}

MacOSXAbstractionImpl::~MacOSXAbstractionImpl() = default;

MacOSXAbstractionImpl::Programs MacOSXAbstractionImpl::systemPrograms()
{
    return {StelvaneRunner::bundledHelperPath(), SystemPrograms::networksetup(), SystemPrograms::route()};
}

void MacOSXAbstractionImpl::beginTogether()
{
    m_session.beginTogether();
}

void MacOSXAbstractionImpl::endTogether()
{
    m_session.endTogether();
}

/*
 * Wraps an engine that has started: the frontend gets the stored start-up result or the state
 * passed in, while credentials and stop requests go to the management socket. The black-hole route
 * and pin holders are kept only as members, so their lifetime follows this object.
 */
#include "backend/StartedVpnProcess.h"

#include "core/VpnFrontend.h"
#include "openvpn/AbstractManagementSocket.h"
#include "system/BlackHoleRoute.h"
#include "system/ConnectionPins.h"

StartedVpnProcess::StartedVpnProcess(VpnStartupResult result, AbstractManagementSocket &socket,
                                     QSharedPointer<BlackHoleRoute> blackHoleRoute, QSharedPointer<ConnectionPins> pins)
    : m_result(std::move(result))
    , m_socket(socket)
    , m_blackHoleRoute(std::move(blackHoleRoute))
    , m_pins(std::move(pins))
{
}

bool StartedVpnProcess::isStopped()
{
    return !m_socket.isProcessRunning();
}

void StartedVpnProcess::sendResultTo(VpnFrontend &frontend)
{
    frontend.onVpnStartupResult(m_result);
}

void StartedVpnProcess::sendUpdatedStateTo(VpnFrontend &frontend, VpnConnectionState &state)
{
    frontend.onUpdateState(state);
}

void StartedVpnProcess::sendUserNamePassword(const QString &userName, const QString &password)
{
    m_socket.sendUsernamePassword(userName, password);
}

// This only asks for termination through the socket; the process ends later, and isStopped tells
// when.
void StartedVpnProcess::stop()
{
    m_socket.sendSigTerm();
}

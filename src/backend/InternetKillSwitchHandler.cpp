/*
 * Handles the engine's lifecycle for the kill switch: it asks for a persistent tunnel device when
 * the engine's arguments are prepared. Once armed, it disables the kill-switch interfaces when the
 * engine ends, or when its state turns to RECONNECTING without seamless reconnection.
 */
#include "backend/InternetKillSwitchHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionFailure.h"
#include "core/ConnectionLife.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/AbstractVpnCommand.h"
#include "prefs/Settings.h"
#include "system/NetworkServices.h"

#include <QDebug>

InternetKillSwitchHandler::InternetKillSwitchHandler(Settings &settings, NetworkServices &services,
                                                     AbstractManagementSocket &managementSocket, ConnectionLife &life)
    : m_settings(settings)
    , m_services(services)
    , m_managementSocket(managementSocket)
    , m_life(life)
{
    qCDebug(lcBackend)
        << "InternetKillSwitchHandler::InternetKillSwitchHandler(OsAbstraction &, AbstractManagementSocket &)";
}

void InternetKillSwitchHandler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    command.enablePersistTun();
}

void InternetKillSwitchHandler::onOpenVpnTerminated()
{
    if (isArmed())
        m_services.disableKillSwitchInterfaces();
}

void InternetKillSwitchHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void InternetKillSwitchHandler::on(const OpenVpnStateReconnecting &)
{
    if (!isArmed() || m_settings.seamlessReconnect())
        return;
    // Services are cut first, then the life's end begins with an empty failure, then SIGTERM is
    // sent, so the engine's stop finds the end already begun.
    m_services.disableKillSwitchInterfaces();
    // The connection ends here, for why the engine connects again: the
    // engine's word for its stop would be this handler's own signal.
    m_life.endBegins(ConnectionFailure());
    m_managementSocket.sendSigTerm();
}

bool InternetKillSwitchHandler::isArmed() const
{
    // Armed unless the preference defers arming and no connection has succeeded yet; with the
    // preference off, this is always true.
    return !(m_settings.armKillswitchAfterFirstConnection() && !m_life.hasConnected());
}

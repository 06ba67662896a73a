/*
 * Runs the user's process kill list through KillAll when the engine terminates or starts
 * reconnecting; state events reach the reconnecting overload through dispatch.
 */
#include "backend/AppKillSwitchHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "prefs/Settings.h"
#include "system/KillAll.h"

#include <QDebug>

AppKillSwitchHandler::AppKillSwitchHandler(Settings &settings, const ConnectionLife &life)
    : m_settings(settings)
    , m_life(life)
{
    qCDebug(lcBackend) << "AppKillSwitchHandler::AppKillSwitchHandler()";
}

void AppKillSwitchHandler::onOpenVpnTerminated()
{
    killall();
}

void AppKillSwitchHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void AppKillSwitchHandler::on(const OpenVpnStateReconnecting &)
{
    killall();
}

void AppKillSwitchHandler::killall()
{
    // With arming after the first connection set, nothing is killed until the life records a
    // connection, so a first attempt that never connects kills nothing.
    if (m_settings.armKillswitchAfterFirstConnection() && !m_life.hasConnected())
        return;
    KillAll(m_settings.processKillList()).execute();
}

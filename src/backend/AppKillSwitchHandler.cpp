#include "backend/AppKillSwitchHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "prefs/Settings.h"
#include "system/KillAll.h"

#include <QDebug>

AppKillSwitchHandler::AppKillSwitchHandler(const ConnectionLife &life)
    : m_life(life)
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
    Settings settings;
    if (settings.armKillswitchAfterFirstConnection() && !m_life.hasConnected())
        return;
    KillAll(settings.processKillList()).execute();
}

#include "backend/DnsHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/PushedOptions.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"
#include "system/DnsStack.h"
#include "system/DnsStages.h"
#include "system/EngineSurroundings.h"
#include "system/OutsideDnsBlokerAbstract.h"

#include <QDebug>

DnsHandler::DnsHandler(Settings &settings, EngineSurroundings &surroundings, DnsStack &dnsStack,
                       const ConnectionLife &life)
    : m_settings(settings)
    , m_surroundings(surroundings)
    , m_dnsStack(dnsStack)
    , m_life(life)
    , m_blockOutsideDns(settings.blockOutsideDns())
{
}

DnsHandler::~DnsHandler() = default;

void DnsHandler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    m_engineProgram = command.getProgram();
    m_dnsStack.push(DnsStack::beforeConnect, DnsStages::getOnConnectDns(m_settings));
    command.enableManagementUpDown();
}

void DnsHandler::onUp(const PushedOptions &options)
{
    if (m_settings.getDnsPreferenceActionAfterConnect().getPreference() != DnsPreferenceAction::PUSHED) {
        m_dnsStack.push(DnsStack::afterConnect, DnsStages::getAfterConnectDns(m_settings));
        return;
    }
    const QStringList pushed = DnsStages::validNameServers(options.getDnsServers());
    if (!pushed.isEmpty())
        m_dnsStack.push(DnsStack::afterConnect, pushed);
}

void DnsHandler::onDown(const PushedOptions &)
{
    m_dnsStack.popTo(DnsStack::afterConnect);
}

void DnsHandler::onOpenVpnFailedToStart()
{
    end(false);
}

void DnsHandler::onOpenVpnTerminated()
{
    end(m_life.isEndHeld());
}

void DnsHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void DnsHandler::on(const OpenVpnStateConnected &)
{
    if (!m_blockOutsideDns || m_outsideDnsBlocker)
        return;
    qCDebug(lcBackend) << "Blocking outside DNS";
    m_outsideDnsBlocker.reset(m_surroundings.createOutsideDnsBlocker(m_engineProgram));
}

void DnsHandler::on(const OpenVpnStateReconnecting &)
{
    unblock();
}

void DnsHandler::end(bool held)
{
    // Held, the connection's servers stay: their queries go where the held
    // routes block them, as while the engine reconnected.
    if (!held)
        m_dnsStack.popTo(DnsStack::beforeConnect);
    unblock();
}

void DnsHandler::unblock()
{
    if (!m_blockOutsideDns)
        return;
    qCDebug(lcBackend) << "Unblocking outside DNS";
    m_outsideDnsBlocker.reset();
}

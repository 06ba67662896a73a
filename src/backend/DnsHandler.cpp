/*
 * Drives the connection's name servers from the engine's events: argument preparation sets the
 * connection's own, up and down switch to and from the tunnel's, and a failed start or termination
 * gives them back. States reach the on() overloads through dispatch, where CONNECTED makes an
 * outside-DNS blocker and RECONNECTING drops it; end() drops it too.
 */
#include "backend/DnsHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/PushedOptions.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"
#include "system/ConnectionNameServers.h"
#include "system/DnsStages.h"
#include "system/LeakProtections.h"
#include "system/OutsideDnsBlokerAbstract.h"

#include <QDebug>

DnsHandler::DnsHandler(Settings &settings, LeakProtections &leakProtections,
                       QSharedPointer<ConnectionNameServers> nameServers, ConnectionLife &life)
    : m_settings(settings)
    , m_leakProtections(leakProtections)
    , m_nameServers(std::move(nameServers))
    , m_life(life)
    , m_blockOutsideDns(settings.blockOutsideDns())
{
}

DnsHandler::~DnsHandler() = default;

void DnsHandler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    // Kept for the outside-DNS blocker, which is made later, on CONNECTED, for this program.
    m_engineProgram = command.getProgram();
    // Every engine of the run is prepared; the connection's own are set once.
    m_nameServers->setBeforeConnect(DnsStages::getOnConnectDns(m_settings));
    command.enableManagementUpDown();
}

void DnsHandler::onUp(const PushedOptions &options)
{
    // Any preference but PUSHED takes the after-connect servers from the settings and ignores
    // whatever the server pushed.
    if (m_settings.getDnsPreferenceActionAfterConnect().getPreference() != DnsPreferenceAction::PUSHED) {
        m_nameServers->setTunnel(DnsStages::getAfterConnectDns(m_settings));
        return;
    }
    // Entries that validNameServers rejects count as not pushed, so a list of only invalid ones is
    // handled as none.
    const QStringList pushed = DnsStages::validNameServers(options.getDnsServers());
    // A tunnel whose server pushed none leaves the connection's own in force.
    if (pushed.isEmpty())
        m_nameServers->tunnelDown();
    else
        m_nameServers->setTunnel(pushed);
}

void DnsHandler::onDown(const PushedOptions &)
{
    m_nameServers->tunnelDown();
}

void DnsHandler::onOpenVpnFailedToStart()
{
    end();
}

void DnsHandler::onOpenVpnTerminated()
{
    end();
}

void DnsHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void DnsHandler::on(const OpenVpnStateConnected &)
{
    // A second CONNECTED while a blocker exists keeps that one.
    if (!m_blockOutsideDns || m_outsideDnsBlocker)
        return;
    qCDebug(lcBackend) << "Blocking outside DNS";
    m_outsideDnsBlocker.reset(m_leakProtections.createOutsideDnsBlocker(m_engineProgram));
}

void DnsHandler::on(const OpenVpnStateReconnecting &)
{
    unblock();
}

void DnsHandler::end()
{
    // Held, the connection's servers stay: their queries go where the held
    // routes block them, as while the engine reconnected.
    if (m_life.isEndHeld())
        m_life.keepUntilReleased([nameServers = m_nameServers] { nameServers->giveBack(); });
    else
        m_nameServers->giveBack();
    unblock();
}

void DnsHandler::unblock()
{
    // With the preference off, no blocker was ever made.
    if (!m_blockOutsideDns)
        return;
    qCDebug(lcBackend) << "Unblocking outside DNS";
    m_outsideDnsBlocker.reset();
}

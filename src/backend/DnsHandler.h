#pragma once

#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

#include <QSharedPointer>
#include <QString>

class ConnectionLife;
class DnsStack;
class EngineSurroundings;
class OutsideDnsBlokerAbstract;
class Settings;

// Moves the system's name servers through the connection's DNS stages:
// "beforeConnect" before the engine starts, "afterConnect" when the tunnel is
// up, back again when it goes down or the engine ends; at an end the
// connection's life holds, they stay as they are (its release puts them back
// once the user has acted). Holds an outside-DNS blocker while connected when the
// preference asks for one.
class DnsHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    // Whether to block outside DNS is the preferences' when it is made.
    DnsHandler(Settings &settings, EngineSurroundings &surroundings, DnsStack &dnsStack, const ConnectionLife &life);
    ~DnsHandler() override;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onUp(const PushedOptions &options) override;
    void onDown(const PushedOptions &options) override;

protected:
    void on(const OpenVpnStateConnected &) override;
    void on(const OpenVpnStateReconnecting &) override;

private:
    void end(bool held);
    void unblock();

    Settings &m_settings;
    EngineSurroundings &m_surroundings;
    DnsStack &m_dnsStack;
    const ConnectionLife &m_life;
    QSharedPointer<OutsideDnsBlokerAbstract> m_outsideDnsBlocker;
    bool m_blockOutsideDns;
    QString m_engineProgram;
};

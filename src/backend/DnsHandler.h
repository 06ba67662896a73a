#pragma once

#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

#include <QSharedPointer>
#include <QString>

class ConnectionLife;
class ConnectionNameServers;
class LeakProtections;
class OutsideDnsBlokerAbstract;
class Settings;

// Moves the connection's name servers through its DNS stages: its own
// before its first engine starts, the tunnel's when the tunnel is up, back
// again when it goes down; at the connection's end it gives them back, or,
// when the end holds the traffic, hands them to the connection's life, which
// gives them back at the end's release. Holds an outside-DNS blocker while
// connected when the preference asks for one.
class DnsHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    // Whether to block outside DNS is the preferences' when it is made.
    DnsHandler(Settings &settings, LeakProtections &leakProtections, QSharedPointer<ConnectionNameServers> nameServers,
               ConnectionLife &life);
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
    void end();
    void unblock();

    Settings &m_settings;
    LeakProtections &m_leakProtections;
    const QSharedPointer<ConnectionNameServers> m_nameServers;
    ConnectionLife &m_life;
    QSharedPointer<OutsideDnsBlokerAbstract> m_outsideDnsBlocker;
    bool m_blockOutsideDns;
    QString m_engineProgram;
};

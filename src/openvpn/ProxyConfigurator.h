#pragma once

#include "core/NullHandler.h"

#include <QHostAddress>
#include <QMetaObject>

class ConnectionPins;
class Settings;

// Gives the engine the user's own HTTP or SOCKS5 proxy from the preferences,
// and pins the proxy outside the tunnel: the engine's connections go there
// first, not to the server, so the proxy must stay reachable beside the
// black holes that keep all else in the tunnel. A proxy given by name goes to
// the engine as the address the start-up looked it up at (the connection's
// pins keep it), since the engine would ask the connection's own name
// servers, behind those black holes; one the start-up could not look up goes
// by its name. The engine keeps the address it was given: where a move to
// another network finds the name at another address (the connection's pins
// tell it), the connection ends, telling so.
class ProxyConfigurator : public NullHandler
{
public:
    // `connection`: the connection's handlers, told when it cannot go on.
    ProxyConfigurator(ConnectionPins &pins, OpenVpnLifeCycleHandler &connection);
    ~ProxyConfigurator() override;

    // The host name the preferences give the proxy by; empty for an address.
    static QString proxyName(const Settings &settings);

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onRemote(Remote &remote) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;

private:
    void release();
    // The pins hold another address for the proxy's name now.
    void checkMoved();

    ConnectionPins &m_pins;
    OpenVpnLifeCycleHandler &m_connection;
    // The name the preferences give the proxy by; empty for an address.
    QString m_name;
    // The proxy given to the engine; null when it goes by name.
    QHostAddress m_proxy;
    // Its host route stands, made at the engine's first remote question.
    bool m_pinned = false;
    bool m_movedTold = false;
    QMetaObject::Connection m_pinsChanged;
};

#pragma once

#include "core/NullHandler.h"

#include <QHostAddress>

class ConnectionPins;

// Gives the engine the user's own HTTP or SOCKS5 proxy from the preferences,
// and pins the proxy outside the tunnel: the engine's connections go there
// first, not to the server, so the proxy must stay reachable beside the
// black holes that keep all else in the tunnel.
class ProxyConfigurator : public NullHandler
{
public:
    explicit ProxyConfigurator(ConnectionPins &pins);
    ~ProxyConfigurator() override;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onRemote(Remote &remote) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;

private:
    void release();

    ConnectionPins &m_pins;
    // The proxy given to the engine; null when it is given by name.
    QHostAddress m_proxy;
    // Its host route stands, made at the engine's first remote question.
    bool m_pinned = false;
};

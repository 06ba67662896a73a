#pragma once

#include <QStringList>

class DnsStack;

// The name servers of one connection, set through the DNS stack: the
// connection's own before its first engine starts, once; the tunnel's over
// them while a tunnel is up, those of a tunnel set up again (the engine's own
// reconnection, another engine within the run) in their place; and those the
// system had before the connection given back once, at its end, however many
// engines the run started. The start-up makes one before the connection's
// handlers and hands it to whoever changes them; an end that holds the
// traffic keeps it until the end's release (the connection's life).
class ConnectionNameServers
{
public:
    explicit ConnectionNameServers(DnsStack &stack);

    // The connection's own, before its engine starts; an engine started
    // again within the run finds them set, and sets nothing.
    void setBeforeConnect(const QStringList &servers);
    // The tunnel's, over the connection's own.
    void setTunnel(const QStringList &servers);
    // The tunnel went down: the connection's own again.
    void tunnelDown();
    // Those from before the connection; nothing is set after that.
    void giveBack();

private:
    DnsStack &m_stack;
    bool m_set = false;
    bool m_givenBack = false;
    // The tunnel's, while they are set.
    QStringList m_tunnel;
    bool m_tunnelSet = false;
};

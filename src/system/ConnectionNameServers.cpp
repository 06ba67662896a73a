#include "system/ConnectionNameServers.h"

#include "system/DnsStack.h"

ConnectionNameServers::ConnectionNameServers(DnsStack &stack)
    : m_stack(stack)
{
}

void ConnectionNameServers::setBeforeConnect(const QStringList &servers)
{
    // A second stage would save what the first set (or the tunnel's) as what
    // the system had: the end would give those back.
    if (m_set || m_givenBack)
        return;
    m_set = true;
    m_stack.push(DnsStack::beforeConnect, servers);
}

void ConnectionNameServers::setTunnel(const QStringList &servers)
{
    if (m_givenBack || (m_tunnelSet && servers == m_tunnel))
        return;
    // Saved over the connection's own, not over an earlier tunnel's.
    tunnelDown();
    m_tunnel = servers;
    m_tunnelSet = true;
    m_stack.push(DnsStack::afterConnect, servers);
}

void ConnectionNameServers::tunnelDown()
{
    if (!m_tunnelSet)
        return;
    m_tunnelSet = false;
    m_tunnel.clear();
    m_stack.popTo(DnsStack::afterConnect);
}

void ConnectionNameServers::giveBack()
{
    if (m_givenBack)
        return;
    m_givenBack = true;
    if (m_set)
        m_stack.popTo(DnsStack::beforeConnect);
    else
        tunnelDown();
    m_tunnelSet = false;
}

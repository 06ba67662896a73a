/*
 * Configures the macOS tunnel interface through the helper. Bringing it up and setting its IPv4
 * address with gateway can each be held under its own kind, Interface or Address, to go with other
 * held changes; when the session does not take them, they run at once. Deleting addresses and
 * setting the IPv6 address always run at once.
 */
#include "system/MacOSXTunnelDevice.h"

#include "system/HelperSession.h"
#include "system/StelvaneCommandLines.h"

MacOSXTunnelDevice::MacOSXTunnelDevice(HelperSession &session)
    : m_session(session)
{
}

void MacOSXTunnelDevice::setInterfaceUp(const QString &interface)
{
    // hold returns true when it took the command, and then nothing runs here.
    if (m_session.hold({TogetherPlan::Kind::Interface, {{{StelvaneCommandLines::setInterfaceUp(interface)}}}, {}}))
        return;
    m_session.helperRun([&](StelvaneRunner &runner) { runner.setInterfaceUp(interface); });
}

void MacOSXTunnelDevice::setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address,
                                                  const QHostAddress &netmask, const QHostAddress &gateway)
{
    if (m_session.hold({TogetherPlan::Kind::Address,
                        {{{StelvaneCommandLines::setIPv4AddressAndGateway(interface, address, netmask, gateway)}}},
                        {}}))
        return;
    m_session.helperRun(
        [&](StelvaneRunner &runner) { runner.setIPv4AddressAndGateway(interface, address, netmask, gateway); });
}

void MacOSXTunnelDevice::deleteIPv4Address(const QString &interface, const QHostAddress &address, const QHostAddress &)
{
    // The netmask is not used for deletion.
    m_session.helperRun([&](StelvaneRunner &runner) { runner.deleteIPv4Address(interface, address); });
}

void MacOSXTunnelDevice::setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength)
{
    m_session.helperRun([&](StelvaneRunner &runner) { runner.setIPv6Address(interface, address, prefixLength); });
}

void MacOSXTunnelDevice::deleteIPv6Address(const QString &interface, const QHostAddress &address)
{
    m_session.helperRun([&](StelvaneRunner &runner) { runner.deleteIPv6Address(interface, address); });
}

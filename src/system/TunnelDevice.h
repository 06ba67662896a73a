/*
 * An abstract interface through which a tunnel device's state and addresses are set. Each call
 * names the device by its interface name. IPv4 addresses go with a netmask and gateway and IPv6
 * addresses with a prefix length. Implementers decide how each change is made.
 */
#pragma once

#include <QHostAddress>
#include <QString>

// The tunnel device's state and addresses, as the tunnel's script sets them.
class TunnelDevice
{
public:
    virtual ~TunnelDevice() = default;

    virtual void setInterfaceUp(const QString &interface) = 0;
    virtual void setInterfaceDown(const QString &interface) = 0;
    virtual void setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address,
                                          const QHostAddress &netmask, const QHostAddress &gateway) = 0;
    // Deleting an IPv4 address takes its netmask as well, while deleting an IPv6 address takes
    // only the address.
    virtual void deleteIPv4Address(const QString &interface, const QHostAddress &address,
                                   const QHostAddress &netmask) = 0;
    virtual void setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength) = 0;
    virtual void deleteIPv6Address(const QString &interface, const QHostAddress &address) = 0;
};

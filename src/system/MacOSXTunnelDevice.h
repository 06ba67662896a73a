/*
 * Declares the macOS tunnel device, which does all its work through the shared helper session.
 */
#pragma once

#include "system/TunnelDevice.h"

class HelperSession;

// macOS's tunnel device, set through the helper.
class MacOSXTunnelDevice : public TunnelDevice
{
public:
    // The session is kept by reference and must outlive the device.
    explicit MacOSXTunnelDevice(HelperSession &session);

    void setInterfaceUp(const QString &interface) override;
    // Bringing the interface down does nothing here.
    void setInterfaceDown(const QString &) override {}
    void setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address, const QHostAddress &netmask,
                                  const QHostAddress &gateway) override;
    void deleteIPv4Address(const QString &interface, const QHostAddress &address, const QHostAddress &netmask) override;
    void setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength) override;
    void deleteIPv6Address(const QString &interface, const QHostAddress &address) override;

private:
    HelperSession &m_session;
};

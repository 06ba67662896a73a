#pragma once

#include "core/NetworkInterface.h"

#include <QList>
#include <QString>
#include <QStringList>

// The network services (a service per interface, on when its link is up),
// those the interface kill switch takes down among them, and whether the
// network has a default route.
class NetworkServices
{
public:
    virtual ~NetworkServices() = default;

    virtual void enableInterface(const QString &service);
    virtual void enableInterfaces(const QStringList &services) = 0;
    virtual void disableInterface(const QString &service);
    virtual void disableInterfaces(const QStringList &services) = 0;
    // Disables every service marked for the kill switch and records them.
    virtual void disableKillSwitchInterfaces() = 0;
    // Empty when the services cannot be listed.
    virtual QList<NetworkInterface> listNetworkInterfaces() = 0;
    // Both answer true for an empty list and when the state cannot be read.
    virtual bool areInterfacesEnabled(const QStringList &services) = 0;
    virtual bool areInterfacesDisabled(const QStringList &services) = 0;
    // True also when the routing table cannot be read.
    virtual bool hasDefaultRoute() = 0;
};

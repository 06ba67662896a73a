#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The name servers of the network services.
class NameServers
{
public:
    virtual ~NameServers() = default;

    // Every network service gets these name servers.
    virtual void setNameServers(const QStringList &servers) = 0;
    // Every network service goes back to the name servers DHCP supplies.
    virtual void removeNameServers() = 0;
    // Saves every service's name servers under stage, then sets servers (when
    // not empty). mode is 2 for the stages "start" and "beforeConnect", else 1.
    // The settings store is on disk before the first change, with whatever
    // else is pending in it (the DNS stack's record of the stage).
    virtual void pushNameServers(const QString &stage, const QStringList &servers, int mode) = 0;
    // Every service gets back what was saved under stage.
    virtual void restoreNameServers(const QString &stage) = 0;
    virtual QList<QHostAddress> currentNameServers() = 0;
};

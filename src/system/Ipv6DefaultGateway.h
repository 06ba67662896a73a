#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

// The next hop of the IPv6 default route, which a host route to an IPv6
// server goes through. The routing-table dump the client reads holds IPv4
// only: the system's route program answers for IPv6 ("route -n get -inet6
// default"), which needs no privilege.
class Ipv6DefaultGateway
{
public:
    static QStringList arguments();
    // The gateway the program printed; a link-local one carries its
    // interface as scope. Null when the output names none.
    static QHostAddress fromOutput(const QByteArray &output);
    // Null when there is no IPv6 default route through a gateway, or the
    // program failed.
    static QHostAddress query(const QString &routeProgram);
};

/*
 * Points the system's resolver, through /etc/resolv.conf, at a name server that never replies for
 * as long as the object lives, and the destructor writes the saved file content back. In the
 * Longest mode a UDP socket on port 53 at a loopback address takes the queries in without
 * answering, and the resolver is told to wait longest.
 */
#include "DeadNameServer.h"

#include <QFile>

namespace {
const char RESOLV_CONF[] = "/etc/resolv.conf";
const char SILENT_SERVER_ADDRESS[] = "127.0.0.9";
} // namespace

// A documentation address: no server of the lab holds it.
const char *const DeadNameServer::ADDRESS = "198.51.100.9";

DeadNameServer::DeadNameServer(Hang hang)
{
    QFile file(RESOLV_CONF);
    if (file.open(QIODevice::ReadOnly))
        m_original = file.readAll();
    if (hang == Hang::Usual) {
        write(QByteArray("nameserver ") + ADDRESS + '\n');
        return;
    }
    // Bound before the file names it, so that the first query already finds the socket.
    m_silentServer.bind(QHostAddress(QString::fromLatin1(SILENT_SERVER_ADDRESS)), 53);
    write(QByteArray("nameserver ") + SILENT_SERVER_ADDRESS + "\noptions timeout:30 attempts:5\n");
}

DeadNameServer::~DeadNameServer()
{
    write(m_original);
}

void DeadNameServer::write(const QByteArray &content)
{
    QFile file(RESOLV_CONF);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

/*
 * Holds one remote query and tracks edits: each setter marks it modified only on a real change,
 * and each lock from getRemoteLock is counted on the Lockable base until remoteRelease drops it.
 */
#include "core/Remote.h"

#include "core/CoreLogging.h"
#include "core/RemoteLock.h"

#include <QDebug>

Remote::Remote(const QString &host, int port, const QString &protocol)
    : m_host(host)
    , m_port(port)
    , m_protocol(protocol)
{
    qCDebug(lcCore) << "Remote object created";
}

Remote::~Remote()
{
    qCDebug(lcCore) << "Remote object destroyed";
}

RemoteLock *Remote::getRemoteLock()
{
    addLock();
    return new RemoteLock(this);
}

void Remote::remoteRelease()
{
    dropLock();
}

QString Remote::getHost() const
{
    return m_host;
}

int Remote::getPort() const
{
    return m_port;
}

QString Remote::getProtocol() const
{
    return m_protocol;
}

bool Remote::isModified() const
{
    return m_modified;
}

void Remote::setHost(const QString &newHost)
{
    // Setting the current host again leaves m_modified false.
    if (newHost == m_host)
        return;
    m_host = newHost;
    m_modified = true;
}

void Remote::setPort(int newPort)
{
    if (newPort == m_port)
        return;
    m_port = newPort;
    m_modified = true;
}

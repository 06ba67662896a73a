/*
 * Describes one OpenConnect start. The constructor stores the server and channel details,
 * helperArguments turns them into the privileged helper's positional argument list, and start runs
 * the helper through an EngineProcess with the bundled engine. addRemote can replace the host
 * before the start, and the proxy setters only record whether a proxy was asked for.
 */
#include "openconnect/OpenConnectCommand.h"

#include "helper/CommandWords.h"
#include "openvpn/EngineLogging.h"
#include "prefs/Settings.h"
#include "system/BundlePrograms.h"
#include "system/EngineProcess.h"
#include "system/Ipv6Binding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An IPv6 literal needs brackets in a URL, or its colons read as the port.
QString urlHost(const QString &host)
{
    // "2001:db8::1" becomes "[2001:db8::1]"; a name or IPv4 address has no colon and stays as it
    // is.
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

} // namespace

OpenConnectCommand::OpenConnectCommand(Ipv6Binding &ipv6, const QString &host, int port,
                                       HalvorixServerSite::Protocol protocol, const QString &cmdFdSocket,
                                       const QString &cmdFdWriteSocket, int reconnectTimeout)
    : m_ipv6(ipv6)
    , m_host(host)
    , m_port(port)
    , m_protocol(protocol)
    , m_cmdFdSocket(cmdFdSocket)
    , m_cmdFdWriteSocket(cmdFdWriteSocket)
    , m_reconnectTimeout(reconnectTimeout)
{
}

QString OpenConnectCommand::getProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Stelvane");
}

QStringList OpenConnectCommand::helperArguments(const QString &applicationDir, const QString &host, int port,
                                                HalvorixServerSite::Protocol protocol, const QString &cmdFdSocket,
                                                const QString &cmdFdWriteSocket, int reconnectTimeout)
{
    return {QLatin1String(stelvane::command::OPEN_CONNECT),
            QFileInfo(applicationDir + QStringLiteral("/../Helpers/openconnect")).canonicalFilePath(),
            QStringLiteral("https://%1:%2/").arg(urlHost(host)).arg(port),
            boolText(true),
            cmdFdSocket,
            cmdFdWriteSocket,
            QFileInfo(applicationDir + QStringLiteral("/../Resources/app/bin/vpnc-script")).canonicalFilePath(),
            boolText(protocol == HalvorixServerSite::TCP),
            QString::number(reconnectTimeout)};
}

QStringList OpenConnectCommand::getArgumentsMacOSX() const
{
    return helperArguments(QCoreApplication::applicationDirPath(), m_host, m_port, m_protocol, m_cmdFdSocket,
                           m_cmdFdWriteSocket, m_reconnectTimeout);
}

void OpenConnectCommand::start(EngineProcess &process)
{
    const QString program = getProgram();
    const QStringList arguments = getArgumentsMacOSX();
    qCDebug(lcEngine) << "Starting " << program << " with arguments " << arguments;
    process.start(program, arguments, helperInput(), BundlePrograms::openConnectEngine());
}

void OpenConnectCommand::addRemote(const QHostAddress &address)
{
    m_host = address.toString();
}

bool OpenConnectCommand::shouldPreventIpv6Leak()
{
    // Both the setting and the system's ability to bind IPv6 are needed.
    return Settings().preventIPv6Leak() && m_ipv6.canBindIpv6();
}

void OpenConnectCommand::setProxyDirect()
{
    m_proxyRequested = false;
}

// The address and port are dropped; only the request is remembered.
void OpenConnectCommand::setHttpProxy(const QString &, const QString &)
{
    m_proxyRequested = true;
}

void OpenConnectCommand::setSocks5Proxy(const QString &, const QString &)
{
    m_proxyRequested = true;
}

bool OpenConnectCommand::isProxyRequested() const
{
    return m_proxyRequested;
}

QString OpenConnectCommand::getHost() const
{
    return m_host;
}

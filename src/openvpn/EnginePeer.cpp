/*
 * Records the engine's first hop and uses it to reword connection failures and to choose which
 * reported address names the server. A default-built peer is the server itself and changes
 * nothing.
 */
#include "openvpn/EnginePeer.h"

#include <QHostAddress>

EnginePeer::EnginePeer(Kind kind, const QString &name, bool throughProxy)
    : m_kind(kind)
    , m_name(name)
    , m_throughProxy(throughProxy)
{
}

EnginePeer EnginePeer::proxy(const QString &address, const QString &port)
{
    const bool ipv6 = QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol;
    return EnginePeer(Kind::Proxy, (ipv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(address, port),
                      true);
}

EnginePeer EnginePeer::localTransport(const QString &program, bool throughProxy)
{
    return EnginePeer(Kind::LocalTransport, program, throughProxy);
}

QString EnginePeer::serverOf(const QString &named, const QString &answered) const
{
    return m_throughProxy ? answered : named;
}

ConnectionFailure EnginePeer::told(const ConnectionFailure &failure) const
{
    const bool refused = failure.cause() == QLatin1String(ConnectionFailure::REFUSED);
    const bool unanswered = failure.cause() == QLatin1String(ConnectionFailure::NO_ANSWER);
    // Only refusals and unanswered attempts are reworded. A local transport's silence is left as
    // the engine's own failure, and every other cause passes through unchanged.
    switch (m_kind) {
    case Kind::Server: break;
    case Kind::Proxy:
        if (refused)
            return ConnectionFailure(QLatin1String(ConnectionFailure::PROXY_REFUSED), m_name);
        if (unanswered)
            return ConnectionFailure(QLatin1String(ConnectionFailure::PROXY_NO_ANSWER), m_name);
        break;
    case Kind::LocalTransport:
        if (refused)
            return ConnectionFailure(QLatin1String(ConnectionFailure::LOCAL_TRANSPORT_REFUSED), m_name);
        break;
    }
    return failure;
}

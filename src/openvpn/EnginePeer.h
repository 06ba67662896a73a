#pragma once
#include "core/ConnectionFailure.h"

#include <QString>

// Where the engine's packets go first on their way to the VPN server: the
// server itself, the user's own HTTP or SOCKS5 proxy, or a stealth transport
// on this computer (stunnel, ss-local) that carries them on. The engine's
// failures to reach that peer are that peer's, and through a proxy the
// engine's state names the proxy where it names its peer.
class EnginePeer
{
public:
    // The server itself.
    EnginePeer() = default;
    static EnginePeer proxy(const QString &address, const QString &port);
    // `program` is the transport's name as the user reads it ("ss-local");
    // `throughProxy`: the engine reaches it as its proxy (ss-local), not as
    // its remote (stunnel).
    static EnginePeer localTransport(const QString &program, bool throughProxy);

    // The server's address for the state the engine reports with `named`
    // as its peer, having been answered `answered` as its remote: through a
    // proxy (the user's, or ss-local) the engine names the proxy, and the
    // server is the remote it asked the proxy for; an answer not yet given
    // names nothing.
    QString serverOf(const QString &named, const QString &answered) const;
    // `failure` as the user is to read it: a refusal or a silence of the
    // engine's first connection is the proxy's or the transport's when one
    // stands there.
    ConnectionFailure told(const ConnectionFailure &failure) const;

private:
    enum class Kind { Server, Proxy, LocalTransport };
    EnginePeer(Kind kind, const QString &name, bool throughProxy);

    Kind m_kind = Kind::Server;
    // The proxy's address and port, or the transport's program.
    QString m_name;
    bool m_throughProxy = false;
};

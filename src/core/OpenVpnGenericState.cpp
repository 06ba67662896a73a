/*
 * Maps the engine's state texts to OpenVpnState values and back through one table, and turns the
 * fields of a state line into a generic value or, for states that carry data, into the matching
 * per-state view, so each field lands where the handlers read it.
 */
#include "core/OpenVpnGenericState.h"

namespace {

struct StateName
{
    OpenVpnState state;
    const char *name;
};

// Each state but UNKNOWN appears once; both lookups scan it in order, so a state left out has no
// name and its text parses as UNKNOWN.
const StateName KNOWN_STATES[] = {
    {OpenVpnState::CONNECTING, "CONNECTING"},
    {OpenVpnState::TCP_CONNECT, "TCP_CONNECT"},
    {OpenVpnState::RESOLVE, "RESOLVE"},
    {OpenVpnState::WAIT, "WAIT"},
    {OpenVpnState::AUTH, "AUTH"},
    {OpenVpnState::GET_CONFIG, "GET_CONFIG"},
    {OpenVpnState::ASSIGN_IP, "ASSIGN_IP"},
    {OpenVpnState::ADD_ROUTES, "ADD_ROUTES"},
    {OpenVpnState::CONNECTED, "CONNECTED"},
    {OpenVpnState::RECONNECTING, "RECONNECTING"},
    {OpenVpnState::EXITING, "EXITING"},
};

} // namespace

OpenVpnGenericState::OpenVpnGenericState(const QString &name, OpenVpnState state)
    : name(name)
    , state(state)
{
}

QString OpenVpnGenericState::nameOf(OpenVpnState state)
{
    for (const StateName &known : KNOWN_STATES) {
        if (known.state == state)
            return QString::fromLatin1(known.name);
    }
    return QString();
}

OpenVpnGenericState OpenVpnGenericState::fromStateLine(const QString &name, const QString &cause,
                                                       const QString &localIp, const QString &remoteIp)
{
    for (const StateName &known : KNOWN_STATES) {
        if (name != QLatin1String(known.name))
            continue;
        switch (known.state) {
        case OpenVpnState::ASSIGN_IP: return OpenVpnStateAssignIp(localIp);
        case OpenVpnState::CONNECTED: return OpenVpnStateConnected(cause, localIp, remoteIp);
        case OpenVpnState::RECONNECTING: return OpenVpnStateReconnecting(cause);
        // The engine's reason for its end: the server's idle limit, its
        // session's time limit, the peer's silence and the like.
        case OpenVpnState::EXITING: return OpenVpnStateExiting(cause);
        // Other known states keep only name and state; cause and addresses stay empty.
        default: return OpenVpnGenericState(name, known.state);
        }
    }
    // An unmatched text keeps every field the line gave.
    OpenVpnGenericState unknown(name, OpenVpnState::UNKNOWN);
    unknown.cause = cause;
    unknown.localIp = localIp;
    unknown.remoteIp = remoteIp;
    return unknown;
}

QStringList OpenVpnGenericState::names()
{
    QStringList names;
    // Relies on values from CONNECTING up to UNKNOWN having no gaps; UNKNOWN itself is left out,
    // giving eleven names.
    for (int state = int(OpenVpnState::CONNECTING); state < int(OpenVpnState::UNKNOWN); ++state)
        names.append(nameOf(OpenVpnState(state)));
    return names;
}

/*
 * Maps an engine state to a translated line telling the user what the connection is waiting for.
 * Some states have a second form that names where, used only when where is not empty.
 */
#include "backend/ConnectionWait.h"

QString ConnectionWait::describe(OpenVpnState state, const QString &where)
{
    // Picks the plain text when where is empty, else fills %1; e.g. CONNECTING with where "X"
    // gives "Connecting to the server on X".
    const auto at = [&where](const QString &plain, const QString &withWhere) {
        return where.isEmpty() ? plain : withWhere.arg(where);
    };
    switch (state) {
    case OpenVpnState::CONNECTING: return at(tr("Connecting to the server"), tr("Connecting to the server on %1"));
    case OpenVpnState::RESOLVE: return tr("Looking up the server's address");
    case OpenVpnState::TCP_CONNECT:
        return at(tr("Waiting for the server to take the connection"),
                  tr("Waiting for the server to take the connection on %1"));
    case OpenVpnState::WAIT:
        return at(tr("Waiting for the server's first answer"), tr("Waiting for the server's first answer on %1"));
    case OpenVpnState::AUTH: return tr("Waiting for the server to authenticate the connection");
    case OpenVpnState::GET_CONFIG: return tr("Waiting for the server's settings for the tunnel");
    case OpenVpnState::ASSIGN_IP:
    case OpenVpnState::ADD_ROUTES: return tr("Setting up the tunnel");
    case OpenVpnState::CONNECTED:
    case OpenVpnState::RECONNECTING:
    case OpenVpnState::EXITING:
    // States with nothing to wait for fall through to the empty string below.
    case OpenVpnState::UNKNOWN: break;
    }
    return QString();
}

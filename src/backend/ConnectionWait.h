#pragma once

#include "core/OpenVpnGenericState.h"

#include <QCoreApplication>
#include <QString>

// What an attempt to connect waits for in each of the engine's states, in one
// sentence for the user: until a failure is known it is all there is to tell
// why the connection is not there yet.
class ConnectionWait
{
    Q_DECLARE_TR_FUNCTIONS(ConnectionWait)

public:
    // `where` is what the engine tries ("UDP 1194"), empty while unknown.
    // Empty for the states that wait for nothing (connected, reconnecting,
    // exiting).
    static QString describe(OpenVpnState state, const QString &where);
};

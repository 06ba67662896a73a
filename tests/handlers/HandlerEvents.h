#pragma once

#include "backend/ConnectionLifeHandler.h"
#include "core/HandlerList.h"
#include "core/OpenVpnGenericState.h"
#include "core/OpenVpnLifeCycleHandler.h"

#include <QString>
#include <QStringList>

// Drives a handler with events named in a test table:
//   "started", "failed", "terminated", "accepted", "fatal:<text>",
//   "password:<n>" or the name of an engine state ("CONNECTED", "BOGUS"...).
inline void sendEvent(OpenVpnLifeCycleHandler &handler, const QString &event)
{
    if (event == QLatin1String("started")) {
        handler.onOpenVpnStarted(4711);
    } else if (event == QLatin1String("failed")) {
        handler.onOpenVpnFailedToStart();
    } else if (event == QLatin1String("terminated")) {
        handler.onOpenVpnTerminated();
    } else if (event == QLatin1String("accepted")) {
        handler.onConnectionAccepted();
    } else if (event.startsWith(QLatin1String("fatal:"))) {
        handler.onFatal(event.mid(6));
    } else if (event.startsWith(QLatin1String("password:"))) {
        handler.onPassword(event.mid(9).toInt());
    } else {
        handler.onState(OpenVpnGenericState::fromStateLine(event, QStringLiteral("cause"), QStringLiteral("10.8.0.2"),
                                                           QStringLiteral("198.51.100.7")));
    }
}

inline void sendEvents(OpenVpnLifeCycleHandler &handler, const QStringList &events)
{
    for (const QString &event : events)
        sendEvent(handler, event);
}

// The product's order: the connection's life hears each event first, then
// `handler` (not owned).
inline HandlerList afterTheLife(ConnectionLife &life, OpenVpnLifeCycleHandler &handler)
{
    HandlerList list;
    list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new ConnectionLifeHandler(life))
              << QSharedPointer<OpenVpnLifeCycleHandler>(&handler, [](OpenVpnLifeCycleHandler *) {});
    return list;
}

/*
 * Turns engine events into ConnectionLife calls: a failed start and a termination end the engine
 * with a fallback cause, while state events dispatch to the connected, reconnecting and exiting
 * overloads.
 */
#include "backend/ConnectionLifeHandler.h"

#include "backend/LegacySignalsHandler.h"
#include "core/ConnectionLife.h"

ConnectionLifeHandler::ConnectionLifeHandler(ConnectionLife &life)
    : m_life(life)
{
}

void ConnectionLifeHandler::onOpenVpnFailedToStart()
{
    // A failed start supplies ENGINE_NOT_STARTED as the fallback cause; a termination passes an
    // empty one.
    m_life.engineEnded(ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_NOT_STARTED)));
}

void ConnectionLifeHandler::onOpenVpnTerminated()
{
    m_life.engineEnded(ConnectionFailure());
}

void ConnectionLifeHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void ConnectionLifeHandler::onFatal(const QString &message)
{
    // Filtered fatal messages are dropped and never recorded as the engine's last words.
    if (!LegacySignalsHandler::isFilteredFatal(message))
        m_life.engineSaid(message);
}

void ConnectionLifeHandler::on(const OpenVpnStateConnected &)
{
    m_life.engineConnected();
}

void ConnectionLifeHandler::on(const OpenVpnStateReconnecting &state)
{
    m_life.engineReconnecting(ConnectionFailure(state.cause));
}

void ConnectionLifeHandler::on(const OpenVpnStateExiting &state)
{
    m_life.engineExiting(state.cause);
}

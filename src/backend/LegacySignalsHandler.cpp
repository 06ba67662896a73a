#include "backend/LegacySignalsHandler.h"

#include "backend/BackendLogging.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/WebConfigSource.h"
#include "core/ReplyHandler.h"
#include "core/VpnFrontend.h"
#include "core/VpnTerminationReport.h"
#include "prefs/Settings.h"
#include "system/EngineHooks.h"
#include "system/LeakProtections.h"
#include "websvc/AccessCache.h"
#include "websvc/LifeCycleClient.h"

#include <QDebug>

LegacySignalsHandler::LegacySignalsHandler(Settings &settings, VpnFrontend &frontend, EngineHooks &engineHooks,
                                           LeakProtections &leakProtections,
                                           QNetworkAccessManager *networkAccessManager,
                                           LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource,
                                           QSharedPointer<ConnectionParameters> connectionParameters)
    : m_settings(settings)
    , m_frontend(frontend)
    , m_engineHooks(engineHooks)
    , m_leakProtections(leakProtections)
    , m_networkAccessManager(networkAccessManager)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_connectionParameters(connectionParameters)
{
}

void LegacySignalsHandler::onOpenVpnFailedToStart()
{
    afterTermination();
    m_frontend.vpnTerminated(VpnTerminationReport(m_connectionParameters).withFailedToStartFlag());
}

void LegacySignalsHandler::onOpenVpnTerminated()
{
    afterTermination();
    m_frontend.vpnTerminated(VpnTerminationReport(m_connectionParameters));
}

void LegacySignalsHandler::onByteCount(const ByteCount &byteCount)
{
    m_frontend.onUpdateByteCount(byteCount);
}

bool LegacySignalsHandler::isFilteredFatal(const QString &message)
{
    return message == QLatin1String("ERROR: could not read Auth username/password/ok/string from management interface")
           || message == QLatin1String("Blocking DNS failed!");
}

void LegacySignalsHandler::onFatal(const QString &message)
{
    if (isFilteredFatal(message)) {
        qCDebug(lcBackend) << message;
        return;
    }
    resetNetwork();
}

void LegacySignalsHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void LegacySignalsHandler::on(const OpenVpnStateConnected &)
{
    AccessCache::clear(*m_networkAccessManager);
    if (m_settings.preventWebRtcLeak())
        m_leakProtections.startWebRtcLeakProtection();
    // The frontends hear it first: one of them clears the access cache too,
    // which would end the two checks through the new tunnel as failed.
    m_frontend.onConnected();
    m_lifeCycleClient.checkVersion();
    m_webConfigSource.checkForUpdate();
}

void LegacySignalsHandler::on(const OpenVpnStateReconnecting &)
{
    // The web requests after each connect run in a network thread of their
    // own; without this the resident memory grows with every restart of a
    // session that follows the network, as with every connection.
    m_engineHooks.afterEngineStop();
}

void LegacySignalsHandler::resetNetwork()
{
    AccessCache::clear(*m_networkAccessManager);
    if (m_settings.preventWebRtcLeak())
        m_leakProtections.stopWebRtcLeakProtection();
}

void LegacySignalsHandler::afterTermination()
{
    resetNetwork();
    m_engineHooks.afterEngineStop();
}

#pragma once

#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

#include <QSharedPointer>

class ConnectionParameters;
class EngineHooks;
class LeakProtections;
class LifeCycleClient;
class QNetworkAccessManager;
class Settings;
class VpnFrontend;
class WebConfigSource;

// Forwards the engine's end, byte counts and each successful connection to
// the frontend, and runs the checks that follow a connection. The engine's
// fatal error is no notice of its own: the engine ends on it, and the notice
// of that end names it (the connection's life).
class LegacySignalsHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    LegacySignalsHandler(Settings &settings, VpnFrontend &frontend, EngineHooks &engineHooks,
                         LeakProtections &leakProtections, QNetworkAccessManager *networkAccessManager,
                         LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource,
                         QSharedPointer<ConnectionParameters> connectionParameters);

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onByteCount(const ByteCount &byteCount) override;
    void onFatal(const QString &message) override;
    void onState(const OpenVpnGenericState &state) override;

    // Engine texts that only reach the debug log: handled elsewhere or
    // followed by a request the user answers anyway.
    static bool isFilteredFatal(const QString &message);

protected:
    void on(const OpenVpnStateConnected &) override;
    // The engine's session ended within the run (it connects again): what
    // the session's work left freed goes back as after the engine's stop.
    void on(const OpenVpnStateReconnecting &) override;

private:
    void resetNetwork();
    void afterTermination();

    Settings &m_settings;
    VpnFrontend &m_frontend;
    EngineHooks &m_engineHooks;
    LeakProtections &m_leakProtections;
    QNetworkAccessManager *m_networkAccessManager;
    LifeCycleClient &m_lifeCycleClient;
    WebConfigSource &m_webConfigSource;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
};

#pragma once

#include "RecordingConnectionLife.h"

#include "core/VpnStateTracker.h"

#include <QStringList>

// Writes down each report as one line: "<operation> <arguments...>".
class RecordingStateTracker : public VpnStateTracker
{
public:
    QStringList calls;

    void updateState(const QString &state, const QString &cause, const QString &localIp,
                     const QString &remoteIp) override
    {
        calls << QStringLiteral("updateState %1|%2|%3|%4").arg(state, cause, localIp, remoteIp);
    }
    void tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo) override
    {
        // arg(bool) prints isPfs as "true" or "false"; the version and the cipher follow,
        // separated by spaces.
        calls << QStringLiteral("tlsCipherChanged %1 %2 %3").arg(isPfs).arg(tlsVersion, cipherInfo);
    }
    void dataCipherChanged(const QString &cipher) override { calls << "dataCipherChanged " + cipher; }
    void updateFailure(const ConnectionFailure &failure) override
    {
        calls << QStringLiteral("updateFailure %1|%2|%3").arg(failure.cause(), failure.where(), failure.serverText());
    }
    void updateWaitingFor(const QString &waitingFor) override { calls << "updateWaitingFor " + waitingFor; }
    RecordingConnectionLife connectionLife;
    // A test's own life instead of the recording one, when set.
    ConnectionLife *realLife = nullptr;
    // realLife wins whenever it is non-null, so connectionLife answers only while no test has set
    // one.
    ConnectionLife &life() override { return realLife ? *realLife : connectionLife; }
    void clearDetectedPublicIp() override { calls << QStringLiteral("clearDetectedPublicIp"); }
    void updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState detectionState, QHostAddress address,
                                 int detectionCycle) override
    {
        // The detection state is recorded as its integer value, not as its enumerator name.
        calls << QStringLiteral("updatedDetectedPublicIp %1 %2 %3")
                     .arg(int(detectionState))
                     .arg(address.toString())
                     .arg(detectionCycle);
    }
};

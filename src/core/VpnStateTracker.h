#pragma once
#include "core/VpnConnectionState.h"

#include <QHostAddress>
#include <QString>

class ConnectionLife;

// What lifecycle handlers report to the backend about the running connection.
class VpnStateTracker
{
public:
    virtual void updateState(const QString &state, const QString &cause, const QString &localIp,
                             const QString &remoteIp) = 0;
    virtual void tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo) = 0;
    // The data channel's cipher in use; empty until the engine has told it.
    virtual void dataCipherChanged(const QString &cipher) = 0;
    virtual void updateFailure(const ConnectionFailure &failure) = 0;
    // What the attempt waits for; the engine's state that follows carries it.
    virtual void updateWaitingFor(const QString &waitingFor) = 0;
    // The connection's one life: its phase, and the end's decisions.
    virtual ConnectionLife &life() = 0;
    virtual void clearDetectedPublicIp() = 0;
    virtual void updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState detectionState,
                                         QHostAddress address, int detectionCycle) = 0;

protected:
    // Handlers only hold references; nobody deletes through this interface.
    ~VpnStateTracker() = default;
};

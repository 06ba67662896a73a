/*
 * Keeps the backend's picture of the connection and notes which kind of update came last, so a
 * receiver can tell from the isStateChanged, isTlsCipherChange, isFailureChange and
 * isPublicIpChange queries what the latest report was about. A CONNECTED state wipes the attempt's
 * failure and waiting text, so attemptLine() then reports nothing. clear() restores the initial
 * values but keeps the count, start time and connection time. The detected public address is
 * handed out only while detection is FOUND.
 */
#include "core/VpnConnectionState.h"

#include "core/OpenVpnGenericState.h"

namespace {
// Shown for state and both addresses until the engine reports them, and again after clear().
const QString NOT_AVAILABLE = QStringLiteral("n/a");
}

VpnConnectionState::VpnConnectionState(QSharedPointer<ConnectionParameters> parameters)
    : EventMessage(std::move(parameters))
    , m_state(NOT_AVAILABLE)
    , m_localIp(NOT_AVAILABLE)
    , m_remoteIp(NOT_AVAILABLE)
{
}

void VpnConnectionState::updateState(const QString &state, const QString &cause, const QString &localIp,
                                     const QString &remoteIp)
{
    this->m_state = state;
    this->m_cause = cause;
    this->m_localIp = localIp;
    this->m_remoteIp = remoteIp;
    // Tests the state just stored, so reaching CONNECTED drops the old failure: a later
    // RECONNECTING with no new failure and no waiting text gives an empty attemptLine().
    if (isConnected()) {
        m_failure = ConnectionFailure();
        m_waitingFor.clear();
    }
    // Only the latest update sets the kind; an updateFailure right after this turns it into a
    // failure change.
    m_changeKind = STATE_CHANGE;
}

void VpnConnectionState::updateFailure(const ConnectionFailure &failure)
{
    m_failure = failure;
    m_changeKind = FAILURE_CHANGE;
}

void VpnConnectionState::updateWaitingFor(const QString &waitingFor)
{
    // Leaves m_changeKind untouched, so this text alone reports no change.
    m_waitingFor = waitingFor;
}

void VpnConnectionState::tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo)
{
    this->m_isPfs = isPfs;
    this->m_tlsVersion = tlsVersion;
    this->m_cipherInfo = cipherInfo;
    m_changeKind = TLS_CIPHER_CHANGE;
}

void VpnConnectionState::dataCipherChanged(const QString &cipher)
{
    m_dataCipher = cipher;
    // The data cipher has no kind of its own and reports as a TLS cipher change.
    m_changeKind = TLS_CIPHER_CHANGE;
}

void VpnConnectionState::updateConnectionTimes(int count, const QDateTime &startedAt, qint64 connectionTime,
                                               const QDateTime &connectedAt)
{
    // Sets no change kind, so these values reach receivers with whatever update comes next.
    m_connectionCount = count;
    this->m_startedAt = startedAt;
    this->m_connectionTime = connectionTime;
    this->m_connectedAt = connectedAt;
}

void VpnConnectionState::updatedDetectedPublicIp(PublicIpDetectionState detectionState, const QHostAddress &address,
                                                 int cycle)
{
    this->m_detectionState = detectionState;
    m_detectedPublicIp = address;
    m_detectionCycle = cycle;
    m_changeKind = PUBLIC_IP_CHANGE;
}

void VpnConnectionState::clearDetectedPublicIp()
{
    // The detection cycle and the change kind stay as they were.
    m_detectedPublicIp = QHostAddress();
    m_detectionState = NOTHING_DETECTED;
}

void VpnConnectionState::clear()
{
    m_state = NOT_AVAILABLE;
    m_cause.clear();
    m_dataCipher.clear();
    m_failure = ConnectionFailure();
    m_waitingFor.clear();
    m_localIp = NOT_AVAILABLE;
    m_remoteIp = NOT_AVAILABLE;
    m_isPfs = false;
    m_tlsVersion.clear();
    m_cipherInfo.clear();
    m_connectedAt = QDateTime();
    m_detectedPublicIp = QHostAddress();
    m_detectionState = NOTHING_DETECTED;
    m_detectionCycle = 0;
    // m_startedAt, m_connectionTime and m_connectionCount survive this reset.
    m_changeKind = NO_CHANGE;
}

bool VpnConnectionState::isStateChanged() const
{
    return m_changeKind == STATE_CHANGE;
}

bool VpnConnectionState::isTlsCipherChange() const
{
    return m_changeKind == TLS_CIPHER_CHANGE;
}

bool VpnConnectionState::isFailureChange() const
{
    return m_changeKind == FAILURE_CHANGE;
}

bool VpnConnectionState::isPublicIpChange() const
{
    return m_changeKind == PUBLIC_IP_CHANGE;
}

QHostAddress VpnConnectionState::getDetectedPublicIpAddress() const
{
    // Any state but FOUND hides the stored address: while QUERYING, for example, the result is a
    // null QHostAddress.
    return m_detectionState == FOUND ? m_detectedPublicIp : QHostAddress();
}

bool VpnConnectionState::isPublicIpVerified() const
{
    // Needs detection to have found an address equal to the remote address the engine last
    // reported.
    return m_detectionState == FOUND && m_detectedPublicIp == QHostAddress(m_remoteIp);
}

QString VpnConnectionState::getState() const
{
    return m_state;
}
QString VpnConnectionState::getCause() const
{
    return m_cause;
}
ConnectionFailure VpnConnectionState::getFailure() const
{
    return m_failure;
}
QString VpnConnectionState::attemptLine() const
{
    if (isConnected())
        return QString();
    // A failure outranks the waiting text: with both set, the failure's retry text is shown.
    return m_failure.isNull() ? m_waitingFor : m_failure.retryText();
}
bool VpnConnectionState::isConnected() const
{
    // Compares the stored text with the table's name for CONNECTED, so a state text spelled
    // differently never counts as connected.
    return m_state == OpenVpnGenericState::nameOf(OpenVpnState::CONNECTED);
}
QString VpnConnectionState::getLocalIp() const
{
    return m_localIp;
}
QString VpnConnectionState::getRemoteIp() const
{
    return m_remoteIp;
}
bool VpnConnectionState::getIsPfs() const
{
    return m_isPfs;
}
QString VpnConnectionState::getTlsVersion() const
{
    return m_tlsVersion;
}
QString VpnConnectionState::getCipherInfo() const
{
    return m_cipherInfo;
}

QString VpnConnectionState::getDataCipher() const
{
    return m_dataCipher;
}
int VpnConnectionState::getConnectionCount() const
{
    return m_connectionCount;
}
QDateTime VpnConnectionState::getStartedAtTimestamp() const
{
    return m_startedAt;
}
qint64 VpnConnectionState::getConnectionTime() const
{
    return m_connectionTime;
}
QDateTime VpnConnectionState::getConnectedAtTimestamp() const
{
    return m_connectedAt;
}

VpnConnectionState::PublicIpDetectionState VpnConnectionState::getPublicIpDetectionState() const
{
    return m_detectionState;
}

int VpnConnectionState::getDetectionCycle() const
{
    return m_detectionCycle;
}

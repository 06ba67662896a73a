/*
 * Turns each progress text of the engine into calls on the same lifecycle handler the OpenVPN path
 * drives. handle picks one reader by the text's leading keyword, or else treats the text as an
 * error or as a retry notice. The readers collect pushed options, addresses and the cipher, and
 * they report states and byte counts. They also start two timers: a repeating one that emits
 * statusDue while the tunnel is up, and a single-shot one that sends CONNECTED after a delay. The
 * owner calls runStarts for each run, engineStarts for each engine, stop at the engine's end and
 * then endCause, which reads the last error unless causeNamed stored a cause first.
 */
#include "openconnect/OpenConnectProgressStates.h"

#include "core/ByteCount.h"
#include "core/LabBounds.h"
#include "core/OpenVpnGenericState.h"
#include "core/OpenVpnLifeCycleHandler.h"
#include "openconnect/OpenConnectProgress.h"
#include "openvpn/EngineLogging.h"

#include <QDebug>

namespace {

// Builds the state object the handler expects from a bare state value, with the name
// OpenVpnGenericState::nameOf gives it.
OpenVpnGenericState genericState(OpenVpnState state)
{
    return OpenVpnGenericState(OpenVpnGenericState::nameOf(state), state);
}

} // namespace

OpenConnectProgressStates::OpenConnectProgressStates(OpenVpnLifeCycleHandler &handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
    connect(&m_statusTimer, &QTimer::timeout, this, &OpenConnectProgressStates::statusDue);
    m_connectedStateTimer.setSingleShot(true);
    // The delay comes from LabBounds with CONNECTED_STATE_DELAY_MS as its input, and
    // setConnectedStateDelay can replace it. Because the timer is single-shot and start() restarts
    // a running timer, several set-up texts within the delay give one CONNECTED.
    m_connectedStateTimer.setInterval(LabBounds::openConnectConnectedDelayMs(CONNECTED_STATE_DELAY_MS));
    connect(&m_connectedStateTimer, &QTimer::timeout, this, &OpenConnectProgressStates::sendConnectedState);
}

void OpenConnectProgressStates::setConnectedStateDelay(int ms)
{
    m_connectedStateTimer.setInterval(ms);
}

void OpenConnectProgressStates::runStarts()
{
    // Resets what a run learned, including the "n/a" placeholders that tunnelEstablished and
    // sendConnectedState report while no address is known.
    m_pushedOptions = PushedOptions();
    m_remoteIp = QStringLiteral("n/a");
    m_localIp = QStringLiteral("n/a");
    forgetErrors();
}

void OpenConnectProgressStates::engineStarts()
{
    // Only the session flag resets; the addresses and the pushed options carry over to the next
    // engine within the run.
    m_hasSession = false;
}

void OpenConnectProgressStates::forgetErrors()
{
    m_lastError.clear();
    // A null ConnectionFailure means no cause has been named, so endCause falls back to
    // m_lastError.
    m_failure = ConnectionFailure();
}

void OpenConnectProgressStates::handle(const QString &text)
{
    using Reading = void (OpenConnectProgressStates::*)(const QString &text, const QString &rest);
    struct Rule
    {
        QLatin1String keyword;
        Reading read;
    };
    // The first keyword the text begins with decides.
    static const Rule rules[] = {
        {QLatin1String("--servercert"), &OpenConnectProgressStates::serverCertificate},
        {QLatin1String("Connected to HTTPS on"), &OpenConnectProgressStates::connecting},
        {QLatin1String(">DNS_UP INIT"), &OpenConnectProgressStates::nameServersBegin},
        {QLatin1String(">DNS_UP END"), &OpenConnectProgressStates::nameServersEnd},
        {QLatin1String(">DNS_0_UP"), &OpenConnectProgressStates::nameServer},
        {QLatin1String(">DNS_1_UP"), &OpenConnectProgressStates::nameServer},
        {QLatin1String(">DNS_2_UP"), &OpenConnectProgressStates::nameServer},
        {QLatin1String(">VPNC_SCRIPT_ENV"), &OpenConnectProgressStates::scriptVariable},
        {QLatin1String(">REMOTEIP"), &OpenConnectProgressStates::remoteAddress},
        {QLatin1String("CSTP connected"), &OpenConnectProgressStates::tunnelEstablished},
        {QLatin1String("CSTP Ciphersuite:"), &OpenConnectProgressStates::cipherSuite},
        {QLatin1String("Connected as"), &OpenConnectProgressStates::localAddress},
        {QLatin1String("Established DTLS connection"), &OpenConnectProgressStates::logOnly},
        {QLatin1String(">RECONNECTING"), &OpenConnectProgressStates::reconnecting},
        {QLatin1String(">VYXSTATS"), &OpenConnectProgressStates::byteCounts},
        {QLatin1String(">VYXERR"), &OpenConnectProgressStates::engineError},
    };
    // The first matching keyword's reader gets the whole text and its rest, and a matched text is
    // never checked as an error.
    for (const Rule &rule : rules) {
        if (text.startsWith(rule.keyword)) {
            (this->*rule.read)(text, OpenConnectProgress::rest(text, rule.keyword));
            return;
        }
    }
    // An unmatched text with an error prefix is recorded as the last error.
    if (OpenConnectProgress::isErrorText(text)) {
        errorText(text);
        return;
    }
    qCDebug(lcEngine) << "unhandled info progress: " << text;
    // Told while the engine still tries: what the user reads beside RECONNECTING.
    const ConnectionFailure retry = OpenConnectProgress::retryFailureOf(text);
    if (!retry.isNull())
        emit failureSaid(retry);
}

void OpenConnectProgressStates::serverCertificate(const QString &, const QString &rest)
{
    qCDebug(lcEngine) << "Server certificate: " << rest;
}

void OpenConnectProgressStates::connecting(const QString &text, const QString &)
{
    m_handler.onState(genericState(OpenVpnState::CONNECTING));
    qCDebug(lcEngine) << text;
}

void OpenConnectProgressStates::nameServersBegin(const QString &, const QString &)
{
    // Marks the options as UP so that the END text hands them over; an END with no INIT since
    // runStarts is ignored.
    m_pushedOptions.setUpDown(QStringLiteral("UP"));
}

void OpenConnectProgressStates::nameServersEnd(const QString &, const QString &)
{
    if (m_pushedOptions.getUpDown() != QLatin1String("UP"))
        return;
    qCDebug(lcEngine) << "Push DNS from VPN";
    m_handler.onUp(m_pushedOptions);
}

void OpenConnectProgressStates::nameServer(const QString &text, const QString &rest)
{
    // ">DNS_n_UP": the engine's n-th name server, "n/a" for none.
    const int index = text.at(5).digitValue();
    const QString address = rest.trimmed();
    if (address != QLatin1String("n/a"))
        m_pushedOptions.addOption(QStringLiteral("foreign_option_%1=DNS %2").arg(index + 1).arg(address));
}

void OpenConnectProgressStates::scriptVariable(const QString &, const QString &rest)
{
    // Each rest is added as one option, trimmed but otherwise as it stands; these options are what
    // VpncScript later receives as its environment.
    m_pushedOptions.addOption(rest.trimmed());
}

void OpenConnectProgressStates::remoteAddress(const QString &, const QString &rest)
{
    // Stored untrimmed, and reported with the CONNECTED state.
    m_remoteIp = rest;
    qCDebug(lcEngine) << "openconnectManagementsocket serveraddress" << m_remoteIp;
}

void OpenConnectProgressStates::tunnelEstablished(const QString &text, const QString &)
{
    qCDebug(lcEngine) << text;
    // An error of an attempt before this one names no end of this connection.
    forgetErrors();
    // From here hasSession tells the owner the engine has a session it can resume.
    m_hasSession = true;
    // The states the OpenVPN engine passes through are sent in its order, so handlers see the same
    // sequence before the IP assignment and the routes.
    for (const OpenVpnState state :
         {OpenVpnState::CONNECTING, OpenVpnState::WAIT, OpenVpnState::AUTH, OpenVpnState::GET_CONFIG})
        m_handler.onState(genericState(state));
    m_handler.onState(OpenVpnStateAssignIp(m_localIp));
    m_handler.onState(genericState(OpenVpnState::ADD_ROUTES));
    // With no local address yet, the CONNECTED timer waits for "Connected as", which starts it.
    if (m_localIp != QLatin1String("n/a"))
        m_connectedStateTimer.start();
    // Repeats every 3000 ms until stop, and each timeout emits statusDue.
    m_statusTimer.start(STATUS_INTERVAL_MS);
}

void OpenConnectProgressStates::cipherSuite(const QString &text, const QString &)
{
    qCDebug(lcEngine) << text;
    const OpenConnectProgress::Cipher cipher = OpenConnectProgress::parseCipherSuite(text);
    if (cipher.valid)
        m_handler.onControlChannel(cipher.tlsVersion, cipher.cipher);
    else
        qCDebug(lcEngine) << "Unrecognised cipher suite description";
}

void OpenConnectProgressStates::localAddress(const QString &text, const QString &rest)
{
    qCDebug(lcEngine) << text;
    // The timer restarts even when it is already running, so CONNECTED follows the last of these
    // texts by the full delay.
    m_localIp = OpenConnectProgress::parseLocalAddress(rest);
    m_connectedStateTimer.start();
}

void OpenConnectProgressStates::logOnly(const QString &text, const QString &)
{
    qCDebug(lcEngine) << text;
}

void OpenConnectProgressStates::reconnecting(const QString &text, const QString &)
{
    qCDebug(lcEngine) << text;
    // The tunnel is down until it is set up again, which starts the wait anew.
    m_connectedStateTimer.stop();
    // The status timer keeps running while the engine reconnects.
    m_handler.onState(OpenVpnStateReconnecting(QString()));
}

void OpenConnectProgressStates::byteCounts(const QString &, const QString &rest)
{
    const OpenConnectProgress::Counters counters = OpenConnectProgress::parseByteCounts(rest);
    // A rest with fewer than two comma fields is dropped.
    if (counters.valid)
        m_handler.onByteCount(ByteCount(counters.received, counters.sent));
}

void OpenConnectProgressStates::engineError(const QString &, const QString &rest)
{
    // The rest after ">VYXERR" is emitted unchanged and is not stored as the last error.
    emit fatalSaid(rest);
    qCDebug(lcEngine) << rest;
}

void OpenConnectProgressStates::errorText(const QString &text)
{
    // Overwrites any earlier error, so endCause reads only the latest one.
    m_lastError = text;
    qCDebug(lcEngine) << "Error: " << text;
    const ConnectionFailure failure = OpenConnectProgress::failureOf(text);
    if (!failure.isNull())
        emit failureSaid(failure);
}

void OpenConnectProgressStates::causeNamed(const ConnectionFailure &cause)
{
    // While a non-null cause is stored, endCause returns a null failure; forgetErrors clears it
    // again.
    m_failure = cause;
}

ConnectionFailure OpenConnectProgressStates::endCause() const
{
    // A named cause or an empty error gives a null failure; otherwise endOf reads the last error.
    if (!m_failure.isNull() || m_lastError.isEmpty())
        return ConnectionFailure();
    return OpenConnectProgress::endOf(m_lastError);
}

void OpenConnectProgressStates::stop()
{
    // Both timers stop, so neither statusDue nor a pending CONNECTED follows the engine's end.
    m_statusTimer.stop();
    m_connectedStateTimer.stop();
}

void OpenConnectProgressStates::sendConnectedState()
{
    // The addresses are whatever the readers last stored, "n/a" where none came.
    m_handler.onState(OpenVpnStateConnected(QString(), m_localIp, m_remoteIp));
}

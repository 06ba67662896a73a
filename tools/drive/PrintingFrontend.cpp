/*
 * Turns each backend report into one line on the event log, made of a leading keyword and fields
 * separated by blanks or " | ". It keeps two pieces of state: the id of the last fatal notice not
 * yet closed, which the driver reads to answer it, and the byte counts last printed. Some reports
 * are also re-emitted as Qt signals for the driver to act on: the start ending without a run, the
 * connection coming up, its termination and a new configuration download.
 */
#include "PrintingFrontend.h"

#include "EventLog.h"

PrintingFrontend::PrintingFrontend(const EventLog &log)
    : m_log(log)
{
}

void PrintingFrontend::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    m_log.print(QStringLiteral("progress %1 %2").arg(progress.getProgressMessageKey()).arg(int(progress.getState())));
}

void PrintingFrontend::onVpnStartupResult(const VpnStartupResult &result)
{
    m_log.print(QStringLiteral("result %1 %2").arg(int(result.getType())).arg(result.getMessage()));
    // Any result other than STARTED means no engine will run, so no termination will follow; the
    // driver hears of the end here.
    if (result.getType() != VpnStartupResult::STARTED)
        emit startupEnded();
}

void PrintingFrontend::onUpdateState(const VpnConnectionState &state)
{
    // The three change kinds are checked in this order and each returns, so a "state" line is
    // printed only for a plain state change.
    if (state.isFailureChange()) {
        m_log.print(QStringLiteral("cause ") + state.getFailure().describe());
        return;
    }
    // A cipher learnt after CONNECTED (the engine names the data channel's
    // only then) is no new state.
    if (state.isTlsCipherChange()) {
        m_log.print(QStringLiteral("cipher %1 %2").arg(state.getTlsVersion(), state.getDataCipher()));
        return;
    }
    if (state.isPublicIpChange()) {
        m_log.print(QStringLiteral("public-ip %1 %2")
                        .arg(int(state.getPublicIpDetectionState()))
                        .arg(state.getDetectedPublicIpAddress().toString()));
        return;
    }
    m_log.print(QStringLiteral("state %1 %2 %3").arg(state.getState(), state.getLocalIp(), state.getRemoteIp()));
}

void PrintingFrontend::onConnectionPhase(const ConnectionPhase &phase)
{
    m_log.print(QStringLiteral("phase ") + phase.toString());
}

void PrintingFrontend::onReceiveErrorMessage(const ErrorMessage &message)
{
    m_log.print(QStringLiteral("error ") + errorText(message));
}

void PrintingFrontend::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    // A later fatal message replaces the id, so only the latest notice can be answered.
    m_openNotice = message.getId();
    m_log.print(QStringLiteral("fatal ") + errorText(message));
}

void PrintingFrontend::vpnTerminated(VpnTerminationReport)
{
    m_log.print(QStringLiteral("terminated"));
    emit terminated();
}

void PrintingFrontend::onEventClosed(quint64 eventId)
{
    // Only the remembered notice is cleared; closing any other event leaves it open.
    if (m_openNotice == eventId)
        m_openNotice.reset();
}

void PrintingFrontend::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    const QString serverText = request.getServerText();
    // E.g. "password 1", or "password 1 | server text" when the server sent one.
    m_log.print(QStringLiteral("password %1").arg(request.getPasswordFailures())
                + (serverText.isEmpty() ? QString() : QStringLiteral(" | ") + serverText));
}

void PrintingFrontend::onUpdateByteCount(ByteCount byteCount)
{
    // Skipped only when the received and sent counts both equal the last printed ones.
    if (m_printedBytes && byteCount.getBytesReceived() == m_printedBytes->getBytesReceived()
        && byteCount.getBytesSent() == m_printedBytes->getBytesSent())
        return;
    m_printedBytes = byteCount;
    m_log.print(QStringLiteral("bytes %1 %2").arg(byteCount.getBytesReceived()).arg(byteCount.getBytesSent()));
}

void PrintingFrontend::onConnected()
{
    m_log.print(QStringLiteral("connected"));
    emit connected();
}

void PrintingFrontend::onNewConfigWasDownloaded()
{
    emit newConfigWasDownloaded();
}

QString PrintingFrontend::errorText(const ErrorMessage &message)
{
    return message.getMessage() + QStringLiteral(" | ") + message.getInformativeText();
}

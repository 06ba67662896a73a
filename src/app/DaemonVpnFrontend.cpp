/*
 * A windowless backend frontend that mostly logs what it receives. The location look-up starts on
 * construction, stops when a start reports its initial state, and runs again after termination.
 * The access cache of the shared network access manager is cleared on connect, termination and
 * fatal error. After connect and after termination, the user's enabled script is run with the
 * settings' timeout, and its errors go to the backend's error sender. Only pointers to the
 * manager, the backend and the location service are kept, so they must outlive this object.
 */
#include "app/DaemonVpnFrontend.h"

#include "app/AppLogging.h"
#include "backend/VpnBackend.h"
#include "prefs/Settings.h"
#include "system/FireAndForgetProcess.h"
#include "websvc/AccessCache.h"
#include "websvc/WhatIsMyLocation.h"

#include <QDebug>

namespace {

// Gives the literal words true or false for the termination flags in the log.
const char *flagText(bool flag)
{
    return flag ? "true" : "false";
}

} // namespace

DaemonVpnFrontend::DaemonVpnFrontend(QNetworkAccessManager *networkAccessManager, VpnBackend &backend,
                                     WhatIsMyLocation &whatIsMyLocation)
    : m_networkAccessManager(networkAccessManager)
    , m_backend(&backend)
    , m_whatIsMyLocation(&whatIsMyLocation)
{
    this->m_whatIsMyLocation->queryMyLocation();
}

void DaemonVpnFrontend::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    qCDebug(lcApp) << "Daemon::onVpnStartupProgress - " << progress.getProgressMessageKey();
    // A failed look-up is not retried while a connection starts.
    if (progress.isInitialState())
        m_whatIsMyLocation->stop();
}

void DaemonVpnFrontend::onVpnStartupResult(const VpnStartupResult &)
{
    qCDebug(lcApp) << "Daemon::onVpnStartupResult";
}

void DaemonVpnFrontend::onUpdateState(const VpnConnectionState &)
{
    qCDebug(lcApp) << "Daemon::onUpdateState";
}

void DaemonVpnFrontend::onConnectionPhase(const ConnectionPhase &phase)
{
    qCDebug(lcApp).noquote() << "Daemon::onConnectionPhase -" << phase.toString();
}

void DaemonVpnFrontend::onReceiveErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcApp) << "Daemon::onReceiveErrorMessage - " << message.getMessage() << " , "
                   << message.getInformativeText();
}

void DaemonVpnFrontend::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    qCDebug(lcApp) << "Daemon::onReceiveFatalErrorMessage - " << message.getMessage() << " , "
                   << message.getInformativeText();
    AccessCache::clear(*m_networkAccessManager);
}

void DaemonVpnFrontend::vpnTerminated(VpnTerminationReport report)
{
    qCDebug(lcApp) << "Daemon::vpnTerminated"
                   << " - failed to start flag: " << flagText(report.getFailedToStartFlag())
                   << " - password request flag: " << flagText(report.getPasswordRequestFlag());
    AccessCache::clear(*m_networkAccessManager);
    // A fresh Settings is made for each termination rather than held as a member.
    Settings settings;
    runScript(settings.executeAfterDisconnectScript(), QStringLiteral("After Disconnect Script"),
              settings.pathToAfterDisconnectScript());
    // The look-up is queried again after termination, since a start may have stopped it.
    m_whatIsMyLocation->queryMyLocation();
}

void DaemonVpnFrontend::onEventClosed(quint64 eventId)
{
    qCDebug(lcApp) << "Daemon::onEventClosed - id " << eventId;
}

void DaemonVpnFrontend::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    qCDebug(lcApp) << "Daemon::vpnPasswordRequest - authRetry " << request.getPasswordFailures();
}

void DaemonVpnFrontend::onUpdateByteCount(ByteCount)
{
    qCDebug(lcApp) << "Daemon::onUpdateByteCount";
}

void DaemonVpnFrontend::onConnected()
{
    qCDebug(lcApp) << "Daemon::onConnected";
    // The cache is cleared before the after-connect script is started.
    AccessCache::clear(*m_networkAccessManager);
    Settings settings;
    runScript(settings.executeAfterConnectScript(), QStringLiteral("After Connect Script"),
              settings.pathToAfterConnectScript());
}

void DaemonVpnFrontend::onNewConfigWasDownloaded()
{
    qCDebug(lcApp) << "Daemon::onNewConfigWasDownloaded";
}

void DaemonVpnFrontend::runScript(bool switchedOn, const QString &displayName, const QString &program)
{
    // With the switch off nothing is started; otherwise the program is handed to
    // FireAndForgetProcess with the settings' external process timeout.
    if (!switchedOn)
        return;
    FireAndForgetProcess::execute(displayName, Settings().externalProcessTimeout(), program,
                                  m_backend->getErrorSender());
}

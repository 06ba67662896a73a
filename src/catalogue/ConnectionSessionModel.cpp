/*
 * Folds the backend's frontend calls into one held view of the connection. An initial progress
 * opens a run, a STARTED result marks the engine running, any other result or a termination ends
 * the run, and endRun() reports each end once. A state update stores the latest state and marks
 * the engine running. Phase changes track held ends: leaving one clears the stored notice and
 * emits holdReleased(). A fatal notice is kept only while the phase is held under its id.
 */
#include "catalogue/ConnectionSessionModel.h"

#include "catalogue/ConnectionParameters.h"
#include "core/OpenVpnGenericState.h"
#include "core/VpnStartupProgress.h"
#include "core/VpnStartupResult.h"

ConnectionSessionModel::ConnectionSessionModel(const GeoLocation &ownLocation, QObject *parent)
    : QObject(parent)
    , m_ownLocation(ownLocation)
{
}

bool ConnectionSessionModel::isConnected() const
{
    // Compares the state word with the name OpenVpnGenericState gives CONNECTED.
    return m_state.getState() == OpenVpnGenericState::nameOf(OpenVpnState::CONNECTED);
}

QString ConnectionSessionModel::attemptLine() const
{
    // m_state may still be an earlier run's, so nothing is told until this run reports a state.
    return m_hasState ? m_phase.attemptLine(m_state) : QString();
}

bool ConnectionSessionModel::hasOwnLocation() const
{
    return m_ownLocation.isSet();
}

void ConnectionSessionModel::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    // Only a pipeline's initial progress opens a run; later progress steps change nothing here.
    if (!progress.isInitialState())
        return;
    // A new run: what the last one showed is over.
    m_starting = true;
    m_running = false;
    m_ended = false;
    m_hasState = false;
    // Readers see no traffic until the new run's first count.
    m_byteCount.reset();
    // Each start sets the pages up anew, with the same parameters again too.
    if (progress.getConnectionParameters()) {
        takeParameters(progress.getConnectionParameters());
        emit parametersChanged();
    }
    emit runChanged();
}

void ConnectionSessionModel::onVpnStartupResult(const VpnStartupResult &result)
{
    m_starting = false;
    // A started engine runs before its first state report.
    if (result.getType() == VpnStartupResult::STARTED) {
        m_running = true;
        emit runChanged();
        return;
    }
    // Any result other than STARTED means the start ended without an engine.
    endRun();
}

void ConnectionSessionModel::onUpdateState(const VpnConnectionState &state)
{
    m_state = state;
    m_hasState = true;
    // A state heard (a model attached during the run hears it replayed)
    // tells of an engine that runs: its readers hear it as the state.
    m_running = true;
    m_ended = false;
    // A failure told alone repeats the connection it belongs to.
    const bool newParameters = state.isStateChanged() && takeParameters(state.getConnectionParameters());
    if (newParameters)
        emit parametersChanged();
    emit stateChanged();
}

void ConnectionSessionModel::onUpdateByteCount(ByteCount byteCount)
{
    m_byteCount = byteCount;
    emit byteCountChanged();
}

void ConnectionSessionModel::vpnTerminated(VpnTerminationReport)
{
    endRun();
}

void ConnectionSessionModel::endRun()
{
    // A run already ended and with nothing active is not told again: a failed start's result then
    // its termination emit runEnded once.
    if (m_ended && !isActive())
        return;
    m_starting = false;
    m_running = false;
    m_ended = true;
    emit runChanged();
    emit runEnded();
}

void ConnectionSessionModel::onConnectionPhase(const ConnectionPhase &phase)
{
    // An equal phase emits nothing, so readers see no repeated signals.
    if (phase == m_phase)
        return;
    const ConnectionPhase previous = m_phase;
    m_phase = phase;
    // A held end is released unless the new phase is held under the same notice: held on notice 7,
    // then held on notice 9, releases 7.
    const bool released = previous.isHeld() && !(phase.isHeld() && phase.noticeId() == previous.noticeId());
    if (released)
        m_heldNotice.reset();
    emit phaseChanged();
    // firstConnected fires only on the first reach of Connected, as the previous phase tells.
    if (phase.stage() == ConnectionPhase::Stage::Connected && !previous.hasConnected())
        emit firstConnected();
    if (released)
        emit holdReleased(previous.noticeId());
}

void ConnectionSessionModel::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    // Notices of events other than the held end's are ignored.
    if (!isHeldNotice(message.getId()))
        return;
    m_heldNotice = message;
    emit heldNoticeCame();
}

void ConnectionSessionModel::onEventClosed(quint64 eventId)
{
    // Closing the held notice's event drops it; other events leave it.
    if (m_heldNotice && m_heldNotice->getId() == eventId)
        m_heldNotice.reset();
}

std::optional<ErrorMessage> ConnectionSessionModel::heldNotice() const
{
    if (!m_heldNotice)
        return std::nullopt;
    const QSharedPointer<ConnectionParameters> parameters = m_heldNotice->getConnectionParameters();
    // The detail is built at each read, so a later setWayOut() changes it; no parameters gives an
    // empty connection info.
    return m_heldNotice->withInformativeText(
        ConnectionPhase::heldNoticeDetail(m_wayOut, parameters ? parameters->getConnectionInfo() : QString()));
}

void ConnectionSessionModel::setWayOut(ConnectionPhase::WayOut wayOut)
{
    if (wayOut == m_wayOut)
        return;
    m_wayOut = wayOut;
    emit wayOutChanged();
}

void ConnectionSessionModel::setOwnLocation(const GeoLocation &location)
{
    m_ownLocation = location;
    emit ownLocationChanged();
}

bool ConnectionSessionModel::takeParameters(const QSharedPointer<ConnectionParameters> &parameters)
{
    if (!parameters)
        return false;
    // Compares the shared pointers, not their contents: equal parameters in another object count
    // as others.
    const bool others = parameters != m_parameters;
    m_parameters = parameters;
    m_site = parameters->getServerSite();
    return others;
}

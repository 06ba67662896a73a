#include "catalogue/ConnectionSessionModel.h"

#include "catalogue/ConnectionParameters.h"
#include "core/VpnStartupProgress.h"

ConnectionSessionModel::ConnectionSessionModel(const GeoLocation &ownLocation, QObject *parent)
    : QObject(parent)
    , m_ownLocation(ownLocation)
{
}

bool ConnectionSessionModel::hasOwnLocation() const
{
    return m_ownLocation.isSet();
}

void ConnectionSessionModel::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    if (!progress.isInitialState() || !progress.getConnectionParameters())
        return;
    takeParameters(progress.getConnectionParameters());
    emit parametersChanged();
}

void ConnectionSessionModel::onUpdateState(const VpnConnectionState &state)
{
    m_state = state;
    // A failure told alone repeats the connection it belongs to.
    const bool newParameters = state.isStateChanged() && takeParameters(state.getConnectionParameters());
    if (newParameters)
        emit parametersChanged();
    emit stateChanged();
}

void ConnectionSessionModel::onConnectionPhase(const ConnectionPhase &phase)
{
    if (phase == m_phase)
        return;
    const ConnectionPhase previous = m_phase;
    m_phase = phase;
    const bool released = previous.isHeld() && !(phase.isHeld() && phase.noticeId() == previous.noticeId());
    if (released)
        m_heldNotice.reset();
    emit phaseChanged();
    if (released)
        emit holdReleased(previous.noticeId());
}

void ConnectionSessionModel::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    if (!isHeldNotice(message.getId()))
        return;
    m_heldNotice = message;
    emit heldNoticeCame();
}

void ConnectionSessionModel::onEventClosed(quint64 eventId)
{
    if (m_heldNotice && m_heldNotice->getId() == eventId)
        m_heldNotice.reset();
}

std::optional<ErrorMessage> ConnectionSessionModel::heldNotice() const
{
    if (!m_heldNotice)
        return std::nullopt;
    const QSharedPointer<ConnectionParameters> parameters = m_heldNotice->getConnectionParameters();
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
    const bool others = parameters != m_parameters;
    m_parameters = parameters;
    m_site = parameters->getServerSite();
    return others;
}

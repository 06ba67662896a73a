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
    if (progress.isInitialState())
        takeParameters(progress.getConnectionParameters());
}

void ConnectionSessionModel::onUpdateState(const VpnConnectionState &state)
{
    m_state = state;
    // A failure told alone repeats the connection it belongs to.
    if (state.isStateChanged())
        takeParameters(state.getConnectionParameters());
}

void ConnectionSessionModel::setOwnLocation(const GeoLocation &location)
{
    m_ownLocation = location;
    emit ownLocationChanged();
}

void ConnectionSessionModel::takeParameters(const QSharedPointer<ConnectionParameters> &parameters)
{
    if (!parameters)
        return;
    m_parameters = parameters;
    m_site = parameters->getServerSite();
}

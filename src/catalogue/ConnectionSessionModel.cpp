#include "catalogue/ConnectionSessionModel.h"

#include "catalogue/ConnectionParameters.h"
#include "core/VpnConnectionState.h"

void ConnectionSessionModel::onUpdateState(const VpnConnectionState &state)
{
    // A failure told alone repeats the connection it belongs to.
    if (!state.isStateChanged())
        return;
    const QSharedPointer<ConnectionParameters> parameters = state.getConnectionParameters();
    if (parameters)
        m_site = parameters->getServerSite();
}

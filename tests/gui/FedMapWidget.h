#pragma once

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupProgress.h"
#include "gui/OrvalVpnMapWidget.h"

#include <QList>

// A map with models of its own, fed as the dispatcher feeds them; each call
// then tells the map what changed, as the main window does.
class FedMapWidget : public OrvalVpnMapWidget
{
public:
    FedMapWidget() { setModels(m_sites, m_session); }

    void setServerSites(const QList<HalvorixServerSite> &sites)
    {
        m_catalogue = sites;
        m_sites.reload();
    }

    void setStartLocation(const GeoLocation &location)
    {
        m_session.setOwnLocation(location);
        showOwnLocation();
    }

    void setConnectedServerSite(const QSharedPointer<ConnectionParameters> &parameters)
    {
        m_session.onVpnStartupProgress(
            VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        showConnection();
    }

    void setPublicIp(const VpnConnectionState &state)
    {
        m_session.onUpdateState(state);
        showPublicIp();
    }

private:
    QList<HalvorixServerSite> m_catalogue;
    ServerSiteModel m_sites {{[this] { return m_catalogue; }, [] { return QList<StealthProxy>(); }}};
    ConnectionSessionModel m_session;
};

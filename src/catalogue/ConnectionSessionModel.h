#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/NullVpnFrontend.h"

// The running connection as the windows and the tray show it, held once for
// all of them: the dispatcher feeds it before the windows, so a reader that
// hears a message finds it here already.
class ConnectionSessionModel : public NullVpnFrontend
{
public:
    // The site of the latest state that named one; the empty site before.
    const HalvorixServerSite &site() const { return m_site; }

    void onUpdateState(const VpnConnectionState &state) override;

private:
    HalvorixServerSite m_site;
};

#pragma once

#include "system/NetworkFollowing.h"

class HelperSession;

// macOS follows the network outside the tunnel through the route program
// and the system's notices of the network's changes.
class MacOSXNetworkFollowing : public NetworkFollowing
{
public:
    explicit MacOSXNetworkFollowing(HelperSession &session);

    bool canRunRouteProgram() override;
    QSharedPointer<OuterNetworkWatcher> createOuterNetworkWatcher(ConnectionPins &pins) override;

private:
    HelperSession &m_session;
};

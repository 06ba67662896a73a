#pragma once

#include "system/MacOSXAbstractionImpl.h"

// The product's system layer, or, when asked, the same without a watcher of
// the network outside the tunnel: the client as it was before it followed
// the network, which a bench measures beside it.
class DriveSystemLayer : public MacOSXAbstractionImpl
{
public:
    explicit DriveSystemLayer(bool followsTheNetwork);

    QSharedPointer<OuterNetworkWatcher> createOuterNetworkWatcher(ConnectionPins &pins) override;

private:
    const bool m_followsTheNetwork;
};

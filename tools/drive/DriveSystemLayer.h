#pragma once

#include "system/MacOSXAbstractionImpl.h"

// The product's system layer, or, when asked, the same without a watcher of
// the network outside the tunnel: the client as it was before it followed
// the network, which a bench measures beside it.
class DriveSystemLayer : public MacOSXAbstractionImpl
{
public:
    explicit DriveSystemLayer(bool followsTheNetwork);

    NetworkFollowing &networkFollowing() override;

private:
    // The product's route-program check, with a watcher that tells nothing.
    class Unwatched : public NetworkFollowing
    {
    public:
        explicit Unwatched(NetworkFollowing &product)
            : m_product(product)
        {
        }
        bool canRunRouteProgram() override { return m_product.canRunRouteProgram(); }

    private:
        NetworkFollowing &m_product;
    };

    const bool m_followsTheNetwork;
    Unwatched m_unwatched;
};

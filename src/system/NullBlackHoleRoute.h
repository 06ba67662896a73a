/*
 * Answers every query as a route that neither exists nor blocks traffic.
 */
#pragma once

#include "system/BlackHoleRoute.h"

// No routes at all.
class NullBlackHoleRoute : public BlackHoleRoute
{
public:
    bool isActive() const override { return false; }
    bool blocksTraffic() const override { return false; }
};

#pragma once
#include "core/NullHandler.h"

class ConnectionLife;

// Waits out the pause the engine would make by itself before its next
// attempt (its restart pause, a server's back-off), by holding its hold
// that long, except after the client's own request to connect again (the
// network changed): that attempt is due at once. A refusal's back-off is
// always waited out.
class HoldPauseHandler : public NullHandler
{
public:
    explicit HoldPauseHandler(const ConnectionLife &life);

    void onHold(Hold &hold) override;

private:
    const ConnectionLife &m_life;
};

#pragma once

#include <typeindex>
#include <vector>

// One need of the order in which a connection's handlers hear the engine's
// events: each handler of `earlier` hears an event before each of `later`,
// for the reason `because`. An empty side stands for every other handler
// the start-up appends (the backend's own, always appended after them all,
// aside).
struct HandlerOrderNeed
{
    std::vector<std::type_index> earlier;
    std::vector<std::type_index> later;
    const char *because;
};

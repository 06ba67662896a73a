#include "helper/EngineCaller.h"

#include <algorithm>

namespace stelvane {

namespace {

const char VARIABLE[] = "VYX_ENGINE_CALLER=";

} // namespace

std::string EngineCaller::entry(uid_t caller)
{
    return VARIABLE + std::to_string(caller);
}

bool EngineCaller::marks(const std::vector<std::string> &environment, uid_t caller)
{
    // A program may add a variable of the same name later on: only the one
    // it was started with counts, and it must be the only one.
    const std::string own = entry(caller);
    const std::string name(VARIABLE);
    const auto named = [&name](const std::string &item) { return item.compare(0, name.size(), name) == 0; };
    return std::count_if(environment.begin(), environment.end(), named) == 1
           && std::find(environment.begin(), environment.end(), own) != environment.end();
}

} // namespace stelvane

#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace stelvane {

// The user an engine was started for, carried in the engine's environment:
// the helper gives every engine it starts this mark, which only root can set
// on a process and nobody but root can change on a process of root's, so
// that it later ends a caller's own engines alone (EndEngineCommand).
class EngineCaller
{
public:
    // The environment entry of the mark for `caller`.
    static std::string entry(uid_t caller);
    // Whether `environment` ("NAME=value" entries) carries the mark of `caller`.
    static bool marks(const std::vector<std::string> &environment, uid_t caller);
};

} // namespace stelvane

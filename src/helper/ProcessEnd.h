#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace stelvane {

// Ends a process the helper has looked at, and that process alone: what the
// system tells of it and the signal sent to it concern one process, even when
// its id passes to another meanwhile. Off macOS the platform layer holds the
// process by a pidfd while it reads /proc (platform/processidentity); macOS
// has its body in helper/macos.
namespace ProcessEnd {

struct Seen
{
    // What it runs since its last exec: absolute, links resolved.
    std::string executable;
    // A mark the system keeps for its whole life, exec included, that a later
    // process given the same id does not share: the one the client records
    // (system/ProcessIdentity.h).
    unsigned long long started = 0;
    // Its environment as it was started, "NAME=value" each.
    std::vector<std::string> environment;
};

enum class Outcome { Ended, NoSuchProcess, Refused, Failed };

// Looks at process `pid` and kills it (SIGKILL) when `accept` takes what was
// seen; Failed, with errno set, when the system could not tell or end it.
Outcome endIf(pid_t pid, const std::function<bool(const Seen &seen)> &accept);

} // namespace ProcessEnd

} // namespace stelvane

#pragma once
#include "helper/Command.h"

#include <sys/types.h>

namespace stelvane {

// Ends an engine that a run of the caller's left running (a client killed
// while its engine hung): any local user may ask, so it ends exactly that
// process and only when it is still the engine the caller's run started: it
// started at the moment given (the client's record), it runs one of the
// bundle's engines, and the helper marked it for this very caller when it
// started it (EngineCaller). Anything else, root's or another user's, stays.
// Prints what came of it; exits 0 when no such engine runs any more.
class EndEngineCommand : public Command
{
public:
    EndEngineCommand(pid_t pid, unsigned long long started);

    int execute() override;

private:
    pid_t m_pid;
    unsigned long long m_started;
};

} // namespace stelvane

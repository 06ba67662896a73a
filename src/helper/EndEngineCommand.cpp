/*
 * Ends process m_pid through ProcessEnd::endIf only when the check built here accepts what was
 * seen of it. It prints the outcome and exits 0 when the process ended or is gone, 1 when refused
 * and 2 when failed.
 */
#include "helper/EndEngineCommand.h"

#include "helper/EngineCaller.h"
#include "helper/PlatformPrograms.h"
#include "helper/ProcessEnd.h"
#include "helper/SecurityCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace stelvane {

EndEngineCommand::EndEngineCommand(pid_t pid, unsigned long long started)
    : m_pid(pid)
    , m_started(started)
{
}

int EndEngineCommand::execute()
{
    const uid_t caller = getuid();
    const std::string helpers = SecurityCheck().bundleRoot() + "/Contents/Helpers/";
    // What the bundle's two engines run as once started.
    const std::vector<std::string> engines = {PlatformPrograms::openVpnRunsAs(helpers + "openvpn_v2_4"),
                                              helpers + "openconnect"};
    const auto own = [&](const ProcessEnd::Seen &seen) {
        // All three must hold: the recorded start value, one of the two engine paths, and this
        // caller's mark. For example, a matching pid with another start value is refused.
        return seen.started == m_started && std::find(engines.begin(), engines.end(), seen.executable) != engines.end()
               && EngineCaller::marks(seen.environment, caller);
    };
    switch (ProcessEnd::endIf(m_pid, own)) {
    case ProcessEnd::Outcome::Ended: std::cout << "ended" << std::endl; return 0;
    case ProcessEnd::Outcome::NoSuchProcess: std::cout << "no such process" << std::endl; return 0;
    case ProcessEnd::Outcome::Refused:
        std::cout << "refused: not an engine that a run of the caller's started" << std::endl;
        return 1;
    case ProcessEnd::Outcome::Failed: break;
    }
    // Prints errno as ProcessEnd::endIf left it.
    std::cout << "failed: " << std::strerror(errno) << std::endl;
    return 2;
}

} // namespace stelvane

#include "system/BundledEngines.h"

std::vector<std::string> BundledEngines::processNames()
{
    // ORVAL_OPENVPN_PROCESS: the name of the system OpenVPN that the bundle's
    // engine runs (platform/engines).
    return {ORVAL_OPENVPN_PROCESS, "openconnect", "stunnel", "ss-local"};
}

BundledEngines::Files BundledEngines::files(const std::string &helpers)
{
    // ORVAL_OPENVPN_PROGRAM: the system OpenVPN that the bundle's engine execs.
    return {ORVAL_OPENVPN_PROGRAM, helpers + "/openconnect", helpers + "/stunnel", helpers + "/ss-local"};
}

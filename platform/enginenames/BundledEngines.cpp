#include "system/BundledEngines.h"

std::vector<std::string> BundledEngines::processNames()
{
    // ORVAL_OPENVPN_PROCESS: the name of the system OpenVPN that the bundle's
    // engine runs (platform/engines).
    return {ORVAL_OPENVPN_PROCESS, "openconnect", "stunnel", "ss-local"};
}

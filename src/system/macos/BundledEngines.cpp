#include "system/BundledEngines.h"

std::vector<std::string> BundledEngines::processNames()
{
    // Each runs as its file in the bundle's Helpers folder.
    return {"openvpn_v2_4", "openconnect", "stunnel", "ss-local"};
}

BundledEngines::Files BundledEngines::files(const std::string &helpers)
{
    return {helpers + "/openvpn_v2_4", helpers + "/openconnect", helpers + "/stunnel", helpers + "/ss-local"};
}

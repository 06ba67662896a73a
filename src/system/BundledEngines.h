#pragma once

#include <string>
#include <vector>

// The names the bundle's engines run under, as the process table and killall
// know them: the OpenVPN and OpenConnect engines the helper becomes and the
// stealth transports the client starts (stunnel, ss-local). On macOS each runs
// as its file in the bundle (system/macos); off macOS the bundle's OpenVPN
// engine hands over to the system's OpenVPN, which runs under that program's
// name (platform/enginenames).
namespace BundledEngines {

std::vector<std::string> processNames();

// The files the bundle's programs run from once started, given the bundle's
// Helpers folder `helpers`; links in them are left for the caller to resolve.
struct Files
{
    std::string openVpn;
    std::string openConnect;
    std::string stunnel;
    std::string ssLocal;
};
Files files(const std::string &helpers);

} // namespace BundledEngines

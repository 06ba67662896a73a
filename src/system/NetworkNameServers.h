#pragma once

#include <string>
#include <vector>

// The name servers the network itself gives (DHCP's, or those set for the
// network by hand), apart from those the client set on the services while a
// connection runs: a look-up outside the tunnel goes to them. macOS answers
// from the system's own DNS state of the primary service (system/macos); off
// macOS the platform layer from resolv.conf, where the networksetup stand-in
// keeps the network's lines while the client's are set (platform/netnameservers).
namespace NetworkNameServers {

// Their addresses as text, in the network's order; empty when it gives none.
std::vector<std::string> current();

} // namespace NetworkNameServers

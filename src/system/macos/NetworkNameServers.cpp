#include "system/NetworkNameServers.h"

// clang-format off
#error "NetworkNameServers on macOS: current() must answer the ServerAddresses of the dynamic store's State:/Network/Service/<primary service>/DNS (the primary service named by State:/Network/Global/IPv4's PrimaryService), which hold what DHCP or the user gave the network whatever the client set with networksetup -setdnsservers (Setup:/Network/Service/<id>/DNS), read with SCDynamicStoreCopyValue."
// clang-format on

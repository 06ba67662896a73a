#include "system/NetworkNotices.h"

// clang-format off
#error "NetworkNotices on macOS: open() must return a non-blocking PF_ROUTE raw socket with a receive buffer for bursts of thousands of messages; read() must report, for each RTM_IFINFO, the interface's index and whether IFF_UP and IFF_RUNNING are both set, for each RTM_NEWADDR and RTM_DELADDR of an AF_INET address its interface's index, for each RTM_ADD, RTM_DELETE and RTM_CHANGE of an AF_INET route that is neither RTF_BLACKHOLE nor RTF_REJECT its destination and prefix length, and an overrun when the socket lost messages (ENOBUFS); watch() may answer true without narrowing anything, the client drops what it does not watch; close() must release the socket."
// clang-format on

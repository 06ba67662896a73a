// libFuzzer target: the readers of the kernel's listener lists, fed with
// bytes (no system call): the text of /proc/net/tcp or tcp6, and one answer
// of a sock_diag dump. The table's entries, printed back as the kernel prints
// them, read back the same; an answer gives no more listeners than it has
// room for; and of the listeners read, those a connection to 127.0.0.1 or to
// ::1 reaches are among those a connection to any loopback address reaches.
#include "helper/ListenerReach.h"

#include "peerowner/HelperListeners.h"
#include "peerowner/SockDiag.h"
#include "peerowner/TcpSocketTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace orvalplatform;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool same(const std::vector<TcpSocketEntry> &a, const std::vector<TcpSocketEntry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TcpSocketEntry &x, const TcpSocketEntry &y) {
        return x.local == y.local && x.remote == y.remote && x.state == y.state && x.uid == y.uid && x.inode == y.inode
               && x.v6Only == y.v6Only;
    });
}

// An endpoint as the kernel prints it: each 32-bit word of the address as a
// number of this machine, then the port.
std::string printed(const TcpEndpoint &endpoint)
{
    std::string text;
    for (std::size_t word = isIPv4(endpoint.address) ? 3 : 0; word < 4; ++word) {
        std::uint32_t value = 0;
        std::memcpy(&value, endpoint.address.data() + word * 4, sizeof value);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", unsigned(value));
        text += hex;
    }
    char port[6];
    std::snprintf(port, sizeof port, "%04X", unsigned(endpoint.port));
    return text + ":" + port;
}

std::string printed(const std::vector<TcpSocketEntry> &entries)
{
    std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    for (const TcpSocketEntry &entry : entries) {
        char state[3];
        std::snprintf(state, sizeof state, "%02X", unsigned(entry.state));
        table += "0: " + printed(entry.local) + " " + printed(entry.remote) + " " + state + " 0:0 0:0 0 "
                 + std::to_string(entry.uid) + " 0 " + std::to_string(entry.inode) + "\n";
    }
    return table;
}

void checkOwners(const std::vector<TcpSocketEntry> &entries, unsigned short port)
{
    using stelvane::ListenerReach;
    const std::vector<stelvane::Listener> listeners = helperListeners(entries);
    Address ipv6Loopback {};
    ipv6Loopback[15] = 1;
    std::vector<long long> any = ListenerReach::anyLoopbackOwners(listeners, port);
    std::sort(any.begin(), any.end());
    for (const Address &loopback : {ipv4Address(127, 0, 0, 1), ipv6Loopback}) {
        std::vector<long long> owners = ListenerReach::owners(listeners, loopback, port);
        std::sort(owners.begin(), owners.end());
        check(std::includes(any.begin(), any.end(), owners.begin(), owners.end()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const unsigned short port = size >= 2 ? static_cast<unsigned short>(data[0] << 8 | data[1]) : 0;

    const std::vector<TcpSocketEntry> table =
        parseTcpSocketTable(std::string(reinterpret_cast<const char *>(data), size));
    check(same(parseTcpSocketTable(printed(table)), table));
    checkOwners(table, port);

    // An answer as received: aligned, and only as long as it is.
    const std::vector<char> answer(data, data + size);
    std::vector<TcpSocketEntry> listeners;
    parseDiagAnswer(answer.data(), size, listeners);
    check(listeners.size() <= size / NLMSG_LENGTH(sizeof(inet_diag_msg)));
    checkOwners(listeners, port);
    return 0;
}

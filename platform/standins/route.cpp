// route: the forms of the macOS route program that the product uses, carried
// out in the caller's network namespace (changes over rtnetlink, the default
// route read with iproute2):
//   route                                   (usage, exit 64)
//   route -n get [-inet6] default
//   route add|delete [-inet6] NET/PREFIX [GATEWAY | -interface IF] [-blackhole | -reject]
// An IPv6 gateway on the link ("fe80::1%en0") names its interface, as macOS writes it.
#include "ServiceRestore.h"
#include "StandIn.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <linux/rtnetlink.h>
#include <sstream>

namespace {

// Prints the macOS usage line and exits with 64, which is EX_USAGE in sysexits.h; every malformed
// command line ends here, before any route is read or changed.
[[noreturn]] void usage()
{
    std::cerr << "usage: route [-dnqtv] command [[modifiers] args]" << std::endl;
    std::exit(64);
}

// True only for text that inet_pton parses as IPv6 and that lies in fe80::/10; IPv4 text or
// anything else inet_pton rejects gives false.
bool isLinkLocal(const std::string &address)
{
    in6_addr bytes {};
    return ::inet_pton(AF_INET6, address.c_str(), &bytes) == 1 && IN6_IS_ADDR_LINKLOCAL(&bytes);
}

// Reads only the first line of `ip -4|-6 route show default` and takes the word after "via" as the
// gateway and the word after "dev" as the interface. It prints them in the layout of macOS `route
// -n get default`. A failed ip run or empty output gives the macOS "not in table" message and
// status 1.
int showDefault(bool ipv6)
{
    const standins::IpResult shown = standins::ip({ipv6 ? "-6" : "-4", "route", "show", "default"});
    std::istringstream lines(shown.output);
    std::string line;
    std::getline(lines, line);
    if (shown.status != 0 || line.empty()) {
        std::cerr << "route: writing to routing socket: not in table" << std::endl;
        return 1;
    }
    std::istringstream words(line);
    std::string word;
    std::string gateway;
    std::string device;
    while (words >> word) {
        if (word == "via")
            words >> gateway;
        else if (word == "dev")
            words >> device;
    }
    // The statistics row is fixed zeros; only the gateway, interface and flags lines depend on the
    // route that was read.
    std::cout << "   route to: default\n"
              << "destination: default\n"
              << "       mask: default\n";
    // An on-link default without "via" prints no gateway line and drops GATEWAY from the flags.
    // With -inet6, "default via fe80::1 dev eth0" prints "fe80::1%eth0", the scoped form macOS
    // writes.
    if (!gateway.empty())
        std::cout << "    gateway: " << gateway << (ipv6 && isLinkLocal(gateway) ? "%" + device : "") << "\n";
    std::cout << "  interface: " << device << "\n"
              << (gateway.empty() ? "      flags: <UP,DONE,STATIC,PRCLONING>\n"
                                  : "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n")
              << " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
              << "       0         0         0         0         0         0         0         0\n";
    return 0;
}

// argv[1] is the action, so parsing starts at index 2. An optional -inet6 must come first, then
// NET/PREFIX. After that come, in any order, at most one bare gateway, at most one -interface IF,
// and -blackhole or -reject. Any other word that starts with a dash, an empty word or a second
// gateway is a usage error.
int change(const std::string &action, int argc, char **argv)
{
    int next = 2;
    bool ipv6 = false;
    if (next < argc && std::string(argv[next]) == "-inet6") {
        ipv6 = true;
        ++next;
    }
    if (next >= argc)
        usage();
    const std::string destination = argv[next++];
    std::string gateway;
    std::string device;
    std::string kind;
    while (next < argc) {
        const std::string argument = argv[next++];
        if (argument == "-interface") {
            if (next >= argc || !device.empty() || !standins::isInterfaceName(argv[next]))
                usage();
            device = argv[next++];
        } else if (argument == "-blackhole") {
            // Given both -blackhole and -reject, the later flag wins, because kind is simply
            // overwritten.
            kind = "blackhole";
        } else if (argument == "-reject") {
            kind = "unreachable";
        } else if (argument.empty() || argument[0] == '-' || !gateway.empty()) {
            usage();
        } else {
            gateway = argument;
        }
    }
    // A scoped gateway is split: "fe80::1%en0" becomes gateway "fe80::1" and device "en0". This is
    // allowed only with -inet6, without -interface, and with a valid interface name after the
    // percent sign.
    const size_t percent = gateway.find('%');
    if (percent != std::string::npos) {
        if (!ipv6 || !device.empty() || !standins::isInterfaceName(gateway.substr(percent + 1)))
            usage();
        device = gateway.substr(percent + 1);
        gateway.erase(percent);
    }
    const size_t slash = destination.rfind('/');
    if (slash == std::string::npos)
        usage();
    const std::string address = destination.substr(0, slash);
    const std::string prefix = destination.substr(slash + 1);
    const int full = ipv6 ? 128 : 32;
    const auto isAddress = ipv6 ? standins::isIpv6 : standins::isIpv4;
    // The prefix must fit 0..32 or 0..128, as isPrefixLength decides, and a gateway must be of the
    // same family as the destination.
    if (!standins::isPrefixLength(prefix, full) || !isAddress(address) || (!gateway.empty() && !isAddress(gateway)))
        usage();
    // All syntax checks finish before this, so a bad command line exits 64 before the namespace is
    // required or the kernel is asked for anything.
    standins::requireOwnNetworkNamespace("route");

    standins::RouteChange route;
    route.adding = action == "add";
    route.ipv6 = ipv6;
    // The kinds map to RTN_UNICAST for a plain route, RTN_BLACKHOLE for -blackhole and
    // RTN_UNREACHABLE for -reject.
    route.type = kind.empty() ? RTN_UNICAST : kind == "blackhole" ? RTN_BLACKHOLE : RTN_UNREACHABLE;
    route.address = address;
    // The prefix already passed isPrefixLength, so atoi reads it as the length.
    route.prefixLength = std::atoi(prefix.c_str());
    // A black hole or an unreachable route needs no next hop on Linux; the
    // gateway that macOS wants with them (127.0.0.1, ::1) is not used.
    if (kind.empty() && route.adding) {
        route.gateway = gateway;
        route.device = device;
    }
    const std::string what = route.prefixLength == full ? "host" : "net";
    // The target is the gateway alone, the device alone, or "gateway%device" when both are known,
    // for example from a split scoped gateway.
    const std::string target = gateway.empty() ? device : device.empty() ? gateway : gateway + "%" + device;
    const std::string report =
        route.adding ? "add " + what + " " + address + ": gateway " + target : "delete " + what + " " + address;
    std::string error;
    const int result = standins::changeRoute(route, error);
    // A route that went with its service, deleted before the service comes
    // back, is deleted from what the service gets back.
    if (result == 0 || (result == ESRCH && !route.adding && standins::forgetDeletedRoute(route))) {
        std::cout << report << std::endl;
        return 0;
    }
    // Any other failure prints the error to stderr and the report with the error to stdout, then
    // exits 1.
    std::cerr << "route: writing to routing socket: " << error << std::endl;
    std::cout << report << ": " << error << std::endl;
    return 1;
}

} // namespace

// Only two forms are accepted: "-n get default" with argc 4, or "-n get -inet6 default" with argc
// 5 and -inet6 exactly at argv[3]. add and delete go to change(); every other command is a usage
// error.
int main(int argc, char **argv)
{
    if (argc < 2)
        usage();
    const std::string command = argv[1];
    if (command == "-n") {
        const bool ipv6 = argc == 5 && std::string(argv[3]) == "-inet6";
        if (argc != (ipv6 ? 5 : 4) || std::string(argv[2]) != "get" || std::string(argv[argc - 1]) != "default")
            usage();
        return showDefault(ipv6);
    }
    if (command == "add" || command == "delete")
        return change(command, argc, argv);
    usage();
}

/*
 * Checks, one kind of value each, the text the helper passes on as arguments, with no state and no
 * I/O. Addresses are parsed with inet_pton, interface names are limited to ASCII letters and
 * digits, and host names also allow '-' and '.'. Most other rules refuse a leading '-', so a value
 * can't be read as an option. isHttpsServer splits a URL into host and port and hands each to the
 * matching rule.
 */
#include "helper/ArgumentRules.h"

#include <algorithm>

#include <arpa/inet.h>
#include <cstdlib>

namespace stelvane {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool hasControlCharacter(const std::string &text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool isHostName(const std::string &host)
{
    // 253 is the longest a DNS name may be written; a leading '-' or '.' is refused.
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    for (char c : host) {
        if (!isAsciiAlnum(c) && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool ipv6Bytes(const std::string &text, in6_addr &address)
{
    // inet_pton reads the C string, which ends at the first NUL: "::1" followed by a NUL and more
    // text would parse as ::1, so text holding a NUL is refused.
    return inet_pton(AF_INET6, text.c_str(), &address) == 1 && text.find('\0') == std::string::npos;
}

// Unicast, and reached through a router: what a server or a gateway can be.
bool isRoutableIPv6(const in6_addr &address)
{
    return !IN6_IS_ADDR_UNSPECIFIED(&address) && !IN6_IS_ADDR_LOOPBACK(&address) && !IN6_IS_ADDR_MULTICAST(&address)
           && !IN6_IS_ADDR_V4MAPPED(&address) && !IN6_IS_ADDR_V4COMPAT(&address) && !IN6_IS_ADDR_LINKLOCAL(&address);
}

} // namespace

bool ArgumentRules::isIPv4Address(const std::string &text)
{
    in_addr address {};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && text.find('\0') == std::string::npos;
}

bool ArgumentRules::isIPv6Address(const std::string &text)
{
    in6_addr address {};
    return ipv6Bytes(text, address);
}

bool ArgumentRules::isHostAddress(const std::string &text)
{
    in6_addr address {};
    // IPv4 needs only to parse; IPv6 must also pass isRoutableIPv6, so "::1" and "fe80::1" are
    // refused while "2001:db8::1" passes.
    return isIPv4Address(text) || (ipv6Bytes(text, address) && isRoutableIPv6(address));
}

bool ArgumentRules::isGateway(const std::string &text)
{
    if (isIPv4Address(text))
        return true;
    const std::size_t percent = text.find('%');
    in6_addr address {};
    // With a '%', "2001:db8::1%en0" is refused because only a link-local address takes an
    // interface.
    if (percent == std::string::npos)
        return ipv6Bytes(text, address) && isRoutableIPv6(address);
    // A link-local next hop means nothing without its interface, and only it takes one.
    return ipv6Bytes(text.substr(0, percent), address) && IN6_IS_ADDR_LINKLOCAL(&address)
           && isInterfaceName(text.substr(percent + 1));
}

bool ArgumentRules::isInterfaceName(const std::string &text)
{
    // "eth0" passes; "br-lan" does not, since '-' is refused here.
    if (text.empty() || text.size() > 15)
        return false;
    for (char c : text) {
        if (!isAsciiAlnum(c))
            return false;
    }
    return true;
}

bool ArgumentRules::isServiceName(const std::string &text)
{
    return !text.empty() && isPlainValue(text);
}

bool ArgumentRules::isNameServer(const std::string &text)
{
    return isIPv4Address(text) || isIPv6Address(text);
}

bool ArgumentRules::isPlainValue(const std::string &text)
{
    // An empty value passes here; isServiceName adds the non-empty rule.
    return (text.empty() || text.front() != '-') && !hasControlCharacter(text);
}

bool ArgumentRules::isAlgorithmName(const std::string &text)
{
    if (!text.empty() && text.front() == '-')
        return false;
    for (char c : text) {
        if (!isAsciiAlnum(c) && c != '_' && c != '.' && c != '-')
            return false;
    }
    return true;
}

bool ArgumentRules::isTlsVersion(const std::string &text)
{
    return text == "1.0" || text == "1.1" || text == "1.2" || text == "1.3";
}

bool ArgumentRules::isPort(int port)
{
    return port >= 1 && port <= 65535;
}

bool ArgumentRules::isEngineSecret(const std::string &text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool ArgumentRules::isHttpsServer(const std::string &text)
{
    const std::string scheme = "https://";
    if (text.compare(0, scheme.size(), scheme) != 0 || text.size() < scheme.size() + 4 || text.back() != '/')
        return false;
    const std::string authority = text.substr(scheme.size(), text.size() - scheme.size() - 1);
    // The last colon separates the port, so "[::1]:8443" splits into "[::1]" and "8443"; a bare
    // "::1:443" gives the host "::1", which isHostName refuses for its colons.
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = authority.substr(0, colon);
    const std::string port = authority.substr(colon + 1);
    // At most five digits and no leading zero, so atoi can't overflow and "0443" is refused;
    // "99999" passes these checks and isPort refuses it.
    if (port.empty() || port.size() > 5 || port.front() == '0')
        return false;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
    }
    if (!isPort(std::atoi(port.c_str())))
        return false;
    // A bracketed host is checked only as an IPv6 address, not for routability, so "[::1]" is
    // accepted.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return isIPv6Address(host.substr(1, host.size() - 2));
    return isHostName(host);
}

} // namespace stelvane

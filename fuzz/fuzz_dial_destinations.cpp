// libFuzzer target: the helper's readers of the TCP destinations an engine
// will dial. OpenVPN's, from a configuration and the helper's remote and
// proxy arguments: a reading either refuses, naming why, or gives every
// destination a port from 1 to 65535 and what names it (a line of the
// configuration, or an argument); with a proxy the proxy is dialed and no
// remote argument is. OpenConnect's server: every URL the helper's argument
// check passes is read back to the very host and port the check passed.
#include "helper/ArgumentRules.h"
#include "helper/DialDestination.h"
#include "helper/OpenVpnDialDestinations.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using stelvane::ArgumentRules;
using stelvane::DialDestination;
using stelvane::OpenVpnDialDestinations;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkOpenVpn(const std::string &config, const OpenVpnDialDestinations::Arguments &arguments)
{
    std::vector<DialDestination> destinations;
    std::string refusal;
    if (!OpenVpnDialDestinations::read(config, arguments, destinations, refusal)) {
        check(!refusal.empty());
        return;
    }
    const int lines = int(std::count(config.begin(), config.end(), '\n')) + 1;
    for (const DialDestination &destination : destinations) {
        check(destination.port != 0);
        if (destination.argument == "configFile")
            check(destination.value == arguments.configFile && destination.line >= 1 && destination.line <= lines);
        else
            check(destination.line == 0
                  && (destination.argument == "remote" || destination.argument == "ProxyAddress"));
        check(!arguments.proxy || destination.argument != "remote");
    }
    check(!arguments.proxy || !destinations.empty());
}

void checkHttpsServer(const std::string &url)
{
    const DialDestination destination = DialDestination::ofHttpsServer("server", url);
    if (!ArgumentRules::isHttpsServer(url))
        return;
    const bool bracketed = destination.host.find(':') != std::string::npos;
    const std::string host = bracketed ? "[" + destination.host + "]" : destination.host;
    check(destination.port != 0);
    check(url == "https://" + host + ":" + std::to_string(destination.port) + "/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    checkHttpsServer(input.ConsumeRandomLengthString(300));
    OpenVpnDialDestinations::Arguments arguments;
    arguments.configFile = "client.conf";
    arguments.proxy = input.ConsumeBool();
    arguments.proxyAddress = input.ConsumeRandomLengthString(64);
    arguments.proxyPort = input.ConsumeIntegralInRange(1, 65535);
    for (int remotes = input.ConsumeIntegralInRange(0, 3); remotes > 0; --remotes)
        arguments.remotes.push_back(input.ConsumeRandomLengthString(64));
    checkOpenVpn(input.ConsumeRemainingBytesAsString(), arguments);
    return 0;
}

/*
 * Maps the first argument to one builder through the COMMANDS table, and each builder reads its
 * positional arguments in order with the require readers, which all advance one cursor over
 * m_arguments. A reader throws MissingArgumentException when the cursor is already at the end, and
 * IllegalArgumentException when a value fails its check. createCommand catches both and returns an
 * ExceptionCommand that carries the reason, so a bad line comes back as a command instead of an
 * exception. The OpenVPN and OpenConnect builders first hold their sockets and then call
 * admitEngine, which checks the destinations' listeners before it reads the secret line from
 * standard input.
 */
#include "helper/CommandFactory.h"

#include "helper/Add4SplittedRouteToGateway.h"
#include "helper/Add4SplittedRouteToInterface.h"
#include "helper/AddSimpleSplittedIPV6RouteToUnreachable.h"
#include "helper/AddSimpleSplittedRouteToBlackhole.h"
#include "helper/ArgumentRules.h"
#include "helper/CallerListener.h"
#include "helper/CheckDefaultRouteCommand.h"
#include "helper/CheckInterfaceStateCommand.h"
#include "helper/CommandWords.h"
#include "helper/DeadlineLineReader.h"
#include "helper/DeleteIPv4Address.h"
#include "helper/DeleteIPv6Address.h"
#include "helper/DialDestination.h"
#include "helper/EndEngineCommand.h"
#include "helper/ExceptionCommand.h"
#include "helper/IllegalArgumentException.h"
#include "helper/InterfaceCommand.h"
#include "helper/MissingArgumentException.h"
#include "helper/OpenConnectCommand.h"
#include "helper/OpenVpnCommand.h"
#include "helper/ProtectHostCommand.h"
#include "helper/ReleaseHostCommand.h"
#include "helper/Remove4SplittedRoute.h"
#include "helper/RemoveSimpleSplittedIPV6RouteToUnreachable.h"
#include "helper/RemoveSimpleSplittedRouteToBlackhole.h"
#include "helper/SecurityCheck.h"
#include "helper/SetDnsServerCommand.h"
#include "helper/SetDockIconVisibility.h"
#include "helper/SetIPv4Address.h"
#include "helper/SetIPv6Address.h"
#include "helper/SetInterfaceUp.h"
#include "helper/UnknownCommand.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace stelvane {

// argv[0] is the program and argv[1] the command word. When argc is 1 or less, the word is empty,
// matches no entry and so becomes an UnknownCommand. m_engineSecretLine stays unset here, so
// requireEngineSecret reads standard input.
CommandFactory::CommandFactory(int argc, char **argv)
    : m_command(argc > 1 ? argv[1] : "")
{
    for (int i = 2; i < argc; ++i)
        m_arguments.emplace_back(argv[i]);
    // The cursor is set only after the list is filled. Taken from the empty list, cbegin equals
    // the end sentinel, which stays the end after emplace_back, so every argument would then read
    // as missing.
    m_cursor = m_arguments.cbegin();
}

// m_cursor takes cbegin of the moved-in list only because m_arguments is declared before it in the
// header. m_engineSecretLine is always set in this form, so requireEngineSecret never reads
// standard input.
CommandFactory::CommandFactory(std::string command, std::list<std::string> arguments, std::string engineSecretLine)
    : m_command(std::move(command))
    , m_arguments(std::move(arguments))
    , m_cursor(m_arguments.cbegin())
    , m_engineSecretLine(std::move(engineSecretLine))
{
}

// Consumes exactly one argument. `name` only labels the exception; it is never matched against the
// text.
std::string CommandFactory::requireArg(const std::string &name)
{
    if (m_cursor == m_arguments.cend())
        throw MissingArgumentException(name);
    return *m_cursor++;
}

// Accepts whatever strtol parses in base 10, a sign included: "-3" gives -3.
int CommandFactory::requireIntArg(const std::string &name)
{
    const std::string text = requireArg(name);
    const char *start = text.c_str();
    char *end = nullptr;
    // strtol sets errno only on failure, so a stale ERANGE left from an earlier call would
    // otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // On a 64-bit long, "3000000000" parses without ERANGE but exceeds INT_MAX, so the explicit
    // bounds are what refuse it.
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw IllegalArgumentException(name, text);
    return static_cast<int>(value);
}

unsigned long long CommandFactory::requireCountArg(const std::string &name, unsigned long long maximum)
{
    const std::string text = requireArg(name);
    // Only the digits 0 to 9 count, so a sign or a space is refused before strtoull could accept
    // it. Twenty is the digit count of ULLONG_MAX; any longer text is refused unread.
    const bool digits = !text.empty() && text.size() <= 20
                        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    errno = 0;
    const unsigned long long value = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    // Zero is refused, "000" too, so the range is 1 to `maximum`. A 20-digit value above
    // ULLONG_MAX still fails through ERANGE.
    if (!digits || errno == ERANGE || value == 0 || value > maximum)
        throw IllegalArgumentException(name, text);
    return value;
}

// Only "true", in any case, gives true. Every other word, "yes" or "1" included, gives false and
// never throws.
bool CommandFactory::requireBoolArg(const std::string &name)
{
    std::string text = requireArg(name);
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

// Requires at least one value and then takes every remaining argument. It must therefore be the
// last read a builder makes.
std::list<std::string> CommandFactory::requireListArg(const std::string &name)
{
    std::list<std::string> values = {requireArg(name)};
    while (m_cursor != m_arguments.cend())
        values.push_back(*m_cursor++);
    return values;
}

// The count comes first, under the name "<name>.size", and is followed by that many values: "2 a
// b" gives {a, b}. A count of zero or below gives an empty list. Because the count is explicit,
// further fixed arguments may follow.
std::list<std::string> CommandFactory::requireSizeListArg(const std::string &name)
{
    const int size = requireIntArg(name + ".size");
    std::list<std::string> values;
    for (int i = 0; i < size; ++i)
        values.push_back(requireArg(name));
    return values;
}

// The argument is consumed even when `valid` refuses it, and the refused text goes into the
// exception.
std::string CommandFactory::requireValidArg(const std::string &name,
                                            const std::function<bool(const std::string &)> &valid)
{
    std::string value = requireArg(name);
    if (!valid(value))
        throw IllegalArgumentException(name, value);
    return value;
}

std::string CommandFactory::requireInterfaceName(const std::string &name)
{
    return requireValidArg(name, ArgumentRules::isInterfaceName);
}

std::string CommandFactory::requireServiceName(const std::string &name)
{
    return requireValidArg(name, ArgumentRules::isServiceName);
}

std::string CommandFactory::requireIPv4Address(const std::string &name)
{
    return requireValidArg(name, ArgumentRules::isIPv4Address);
}

std::string CommandFactory::requireIPv6Address(const std::string &name)
{
    return requireValidArg(name, ArgumentRules::isIPv6Address);
}

EngineSecret CommandFactory::requireEngineSecret()
{
    // Reads standard input at most once. The line is kept in m_engineSecretLine, so a second call
    // checks the same line again.
    if (!m_engineSecretLine) {
        DeadlineLineReader reader(STDIN_FILENO, SecurityCheck::STDIN_TIMEOUT_MS, SecurityCheck::MAX_LINE_LENGTH);
        std::string line;
        // A timeout, end of input or an overlong line is not reported separately; it becomes an
        // empty line that meets the same form check below.
        if (reader.readLine(line) != DeadlineLineReader::Result::Line)
            line.clear();
        m_engineSecretLine = line;
    }
    // The line is never repeated: it is the caller's secret, or garbage.
    const std::optional<EngineSecret> secret = EngineSecret::of(*m_engineSecretLine);
    if (!secret)
        throw IllegalArgumentException("engineSecret", "(standard input: not 32 lowercase hexadecimal digits)");
    return *secret;
}

// Only the two argument exceptions are turned into an ExceptionCommand. Any other exception thrown
// by a builder passes on to the caller.
std::unique_ptr<Command> CommandFactory::createCommand()
{
    try {
        return buildCommand();
    } catch (const MissingArgumentException &e) {
        return std::make_unique<ExceptionCommand>(m_command, m_arguments, "Missing argument: " + e.name());
    } catch (const IllegalArgumentException &e) {
        return std::make_unique<ExceptionCommand>(m_command, m_arguments, e.toString());
    }
}

// The listener check runs first, so a refused engine fails before its secret is read from standard
// input.
EngineSecret CommandFactory::admitEngine(const std::vector<DialDestination> &destinations)
{
    CallerListener::requireDestinations(destinations, readTcpListeners());
    return requireEngineSecret();
}

std::unique_ptr<Command> CommandFactory::buildInterface()
{
    const std::string service = requireServiceName("InterfaceName");
    const std::string state = requireArg("State");
    // Only the exact words "up" and "down" are accepted, and they are passed on as "on" and "off".
    if (state != "up" && state != "down")
        throw IllegalArgumentException("state", state);
    return std::make_unique<InterfaceCommand>(service, state == "up" ? "on" : "off");
}

// Every field is read in the fixed order of the command line, so moving one of these lines changes
// which argument fills which field.
std::unique_ptr<Command> CommandFactory::buildOpenVpn()
{
    OpenVpnCommand::Parameters p;
    p.program = requireArg("PathToOpenVPN");
    p.configDir = requireArg("PathToConfigDir");
    p.configFile = requireArg("configFile");
    p.managementSocket = requireArg("ManagementSocket");
    p.queryRemote = requireBoolArg("managementQueryEnable");
    p.upDown = requireBoolArg("managementUpDown");
    p.cipher = requireArg("cipher");
    p.auth = requireArg("auth");
    p.tlsCrypt = requireArg("tlscrypt");
    p.tlsAuthKey = requireArg("tlskey");
    p.obfuscate = requireArg("obfuscate");
    p.scrambleMask = requireArg("scrambleMask");
    p.proxyProtocol = OpenVpnCommand::proxyProtocol(requireArg("ProxyProtocol"));
    p.proxyAddress = requireArg("ProxyAddress");
    p.proxyPort = requireIntArg("ProxyPort");
    p.persistTun = requireBoolArg("persistTun");
    // The remotes are size-prefixed, so the two fixed arguments after them can still be read.
    p.remotes = requireSizeListArg("remote");
    p.tlsMinimumVersion = requireArg("tlsMinimumVersion");
    p.tunMtu = requireIntArg("tunMtu");
    // The calls below run in this order, and admitEngine comes last. If any of them throws,
    // `command` is destroyed and createCommand reports the reason.
    auto command = std::make_unique<OpenVpnCommand>(p);
    command->loadConfiguration();
    command->holdManagementSocket();
    command->setEngineSecret(admitEngine(command->dialDestinations()));
    return command;
}

std::unique_ptr<Command> CommandFactory::buildSetNameServers()
{
    const std::string service = requireServiceName("NetworkService");
    const std::list<std::string> servers = requireListArg("<dns1> [dns2] [...]");
    const bool clear = servers.size() == 1 && servers.front() == command::NO_NAME_SERVERS;
    for (const std::string &server : servers) {
        if (!clear && !ArgumentRules::isNameServer(server))
            throw IllegalArgumentException("<dns1> [dns2] [...]", server);
    }
    return std::make_unique<SetDnsServerCommand>(service, servers);
}

std::unique_ptr<Command> CommandFactory::buildProtectHost()
{
    const std::string host = requireValidArg("IPAddress", ArgumentRules::isHostAddress);
    const std::string gateway = requireValidArg("Gateway", ArgumentRules::isGateway);
    // A host is reached through a next hop of its own family only.
    if (ArgumentRules::isIPv4Address(host) != ArgumentRules::isIPv4Address(gateway))
        throw IllegalArgumentException("IPAddress", host);
    return std::make_unique<ProtectHostCommand>(host, gateway);
}

std::unique_ptr<Command> CommandFactory::buildOpenConnect()
{
    const std::string program = requireArg("PathToOpenConnect");
    const std::string server = requireArg("server");
    const bool verbose = requireBoolArg("verbose");
    const std::string commandSocket = requireArg("cmd_fd_socket");
    const std::string commandWriteSocket = requireArg("cmd_fd_write_socket");
    const std::string script = requireArg("PathToVpncScript");
    const bool disableDtls = requireBoolArg("disable_dtls");
    const int reconnectTimeout = requireIntArg("reconnect_timeout");
    auto command = std::make_unique<OpenConnectCommand>(program, server, verbose, commandSocket, commandWriteSocket,
                                                        script, disableDtls, reconnectTimeout);
    command->holdCommandSockets();
    // The single destination checked here is the server argument, as an HTTPS server.
    command->setEngineSecret(admitEngine({DialDestination::ofHttpsServer("server", server)}));
    return command;
}

std::unique_ptr<Command> CommandFactory::buildSetIPv4Address()
{
    // Each argument is read into a local first, since the order in which a call's arguments are
    // evaluated is unspecified. Two require calls inside one call expression could consume the
    // line in either order.
    const std::string interfaceName = requireInterfaceName("interface_name");
    const std::string address = requireIPv4Address("address");
    const std::string mask = requireIPv4Address("mask");
    return std::make_unique<SetIPv4Address>(interfaceName, address, mask, requireIPv4Address("gateway"));
}

std::unique_ptr<Command> CommandFactory::buildSetIPv6Address()
{
    const std::string interfaceName = requireInterfaceName("interface_name");
    const std::string address = requireIPv6Address("address");
    const int prefix = requireIntArg("mask_in_integer");
    // Only prefix lengths 0 through 128 inclusive pass.
    if (prefix < 0 || prefix > 128)
        throw IllegalArgumentException("mask_in_integer", std::to_string(prefix));
    return std::make_unique<SetIPv6Address>(interfaceName, address, prefix);
}

std::unique_ptr<Command> CommandFactory::buildCheckInterfaceState()
{
    return std::make_unique<CheckInterfaceStateCommand>(requireServiceName("InterfaceName"));
}

std::unique_ptr<Command> CommandFactory::buildCheckDefaultRoute()
{
    return std::make_unique<CheckDefaultRouteCommand>();
}

std::unique_ptr<Command> CommandFactory::buildReleaseHost()
{
    return std::make_unique<ReleaseHostCommand>(requireValidArg("IPAddress", ArgumentRules::isHostAddress));
}

std::unique_ptr<Command> CommandFactory::buildSetInterfaceUp()
{
    return std::make_unique<SetInterfaceUp>(requireInterfaceName("interface_name"));
}

std::unique_ptr<Command> CommandFactory::buildDeleteIPv4Address()
{
    const std::string interfaceName = requireInterfaceName("interface_name");
    return std::make_unique<DeleteIPv4Address>(interfaceName, requireIPv4Address("address"));
}

std::unique_ptr<Command> CommandFactory::buildDeleteIPv6Address()
{
    const std::string interfaceName = requireInterfaceName("interface_name");
    return std::make_unique<DeleteIPv6Address>(interfaceName, requireIPv6Address("address"));
}

std::unique_ptr<Command> CommandFactory::buildAddSplitRoutesToGateway()
{
    const std::string gateway = requireIPv4Address("gateway");
    return std::make_unique<Add4SplittedRouteToGateway>(gateway, requireIntArg("index_of_splitted_route"));
}

std::unique_ptr<Command> CommandFactory::buildAddSplitRoutesToInterface()
{
    const std::string interfaceName = requireInterfaceName("interface_name");
    return std::make_unique<Add4SplittedRouteToInterface>(interfaceName, requireIntArg("index_of_splitted_route"));
}

template<typename RouteCommand>
std::unique_ptr<Command> CommandFactory::buildRouteByIndex()
{
    // Instantiated by the four COMMANDS entries whose command takes only the split route's index.
    return std::make_unique<RouteCommand>(requireIntArg("index_of_splitted_route"));
}

std::unique_ptr<Command> CommandFactory::buildSetDockIconVisibility()
{
    return std::make_unique<SetDockIconVisibility>(requireBoolArg("Visibility"));
}

std::unique_ptr<Command> CommandFactory::buildEndEngine()
{
    // The count reader keeps the pid between 1 and the largest pid_t, so the cast never changes
    // its value. The start value may be any number from 1 up.
    const auto pid = static_cast<pid_t>(requireCountArg("ProcessId", std::numeric_limits<pid_t>::max()));
    return std::make_unique<EndEngineCommand>(pid, requireCountArg("Started", ULLONG_MAX));
}

// Searched linearly from the top, so only the first entry with a given word is ever used. A new
// command needs a word in CommandWords.h, a builder and an entry here.
const CommandFactory::Entry CommandFactory::COMMANDS[] = {
    {command::INTERFACE, &CommandFactory::buildInterface},
    {command::CHECK_INTERFACE_STATE, &CommandFactory::buildCheckInterfaceState},
    {command::CHECK_DEFAULT_ROUTE, &CommandFactory::buildCheckDefaultRoute},
    {command::OPEN_VPN, &CommandFactory::buildOpenVpn},
    {command::SET_NAME_SERVERS, &CommandFactory::buildSetNameServers},
    {command::PROTECT_HOST, &CommandFactory::buildProtectHost},
    {command::RELEASE_HOST, &CommandFactory::buildReleaseHost},
    {command::OPEN_CONNECT, &CommandFactory::buildOpenConnect},
    {command::SET_INTERFACE_UP, &CommandFactory::buildSetInterfaceUp},
    {command::SET_IPV4_ADDRESS, &CommandFactory::buildSetIPv4Address},
    {command::DELETE_IPV4_ADDRESS, &CommandFactory::buildDeleteIPv4Address},
    {command::SET_IPV6_ADDRESS, &CommandFactory::buildSetIPv6Address},
    {command::DELETE_IPV6_ADDRESS, &CommandFactory::buildDeleteIPv6Address},
    {command::ADD_SPLIT_ROUTES_TO_GATEWAY, &CommandFactory::buildAddSplitRoutesToGateway},
    {command::ADD_SPLIT_ROUTES_TO_INTERFACE, &CommandFactory::buildAddSplitRoutesToInterface},
    {command::REMOVE_SPLIT_ROUTES, &CommandFactory::buildRouteByIndex<Remove4SplittedRoute>},
    {command::ADD_BLACKHOLE_ROUTE, &CommandFactory::buildRouteByIndex<AddSimpleSplittedRouteToBlackhole>},
    {command::REMOVE_BLACKHOLE_ROUTE, &CommandFactory::buildRouteByIndex<RemoveSimpleSplittedRouteToBlackhole>},
    {command::ADD_IPV6_UNREACHABLE_ROUTE, &CommandFactory::buildRouteByIndex<AddSimpleSplittedIPV6RouteToUnreachable>},
    {command::REMOVE_IPV6_UNREACHABLE_ROUTE,
     &CommandFactory::buildRouteByIndex<RemoveSimpleSplittedIPV6RouteToUnreachable>},
    {command::SET_DOCK_ICON_VISIBILITY, &CommandFactory::buildSetDockIconVisibility},
    {command::END_ENGINE, &CommandFactory::buildEndEngine},
};

std::unique_ptr<Command> CommandFactory::buildCommand()
{
    for (const Entry &entry : COMMANDS) {
        // The comparison is exact and case-sensitive. An unmatched word consumes no argument and
        // becomes an UnknownCommand with the whole list.
        if (m_command == entry.name)
            return (this->*entry.build)();
    }
    return std::make_unique<UnknownCommand>(m_command, m_arguments);
}

} // namespace stelvane

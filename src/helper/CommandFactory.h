#pragma once
#include "helper/Command.h"
#include "helper/DialDestination.h"
#include "helper/EngineSecret.h"

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stelvane {

// Turns the helper's command line (command word, then positional arguments)
// into exactly one command. A bad line becomes a command that reports it.
class CommandFactory
{
public:
    // The engine commands read the run's secret from standard input.
    CommandFactory(int argc, char **argv);
    // The same with the line that standard input would hold after the
    // authentication lines.
    CommandFactory(std::string command, std::list<std::string> arguments, std::string engineSecretLine = {});

    std::unique_ptr<Command> createCommand();

    std::string requireArg(const std::string &name);
    int requireIntArg(const std::string &name);
    // A number written as plain decimal digits alone, from 1 to `maximum`.
    unsigned long long requireCountArg(const std::string &name, unsigned long long maximum);
    bool requireBoolArg(const std::string &name);
    std::list<std::string> requireListArg(const std::string &name);
    std::list<std::string> requireSizeListArg(const std::string &name);

private:
    // One command word and how the rest of its line becomes the command.
    struct Entry
    {
        const char *name;
        std::unique_ptr<Command> (CommandFactory::*build)();
    };
    // Every command the helper runs; any other word is unknown.
    static const Entry COMMANDS[];

    std::unique_ptr<Command> buildCommand();
    // One builder a command; each reads its arguments in the line's order.
    std::unique_ptr<Command> buildInterface();
    std::unique_ptr<Command> buildCheckInterfaceState();
    std::unique_ptr<Command> buildCheckDefaultRoute();
    std::unique_ptr<Command> buildOpenVpn();
    std::unique_ptr<Command> buildSetNameServers();
    std::unique_ptr<Command> buildProtectHost();
    std::unique_ptr<Command> buildReleaseHost();
    std::unique_ptr<Command> buildOpenConnect();
    std::unique_ptr<Command> buildSetInterfaceUp();
    std::unique_ptr<Command> buildSetIPv4Address();
    std::unique_ptr<Command> buildDeleteIPv4Address();
    std::unique_ptr<Command> buildSetIPv6Address();
    std::unique_ptr<Command> buildDeleteIPv6Address();
    std::unique_ptr<Command> buildAddSplitRoutesToGateway();
    std::unique_ptr<Command> buildAddSplitRoutesToInterface();
    // The route commands that take the split route's index alone.
    template<typename RouteCommand>
    std::unique_ptr<Command> buildRouteByIndex();
    std::unique_ptr<Command> buildSetDockIconVisibility();
    std::unique_ptr<Command> buildEndEngine();
    // The last gate before an engine starts, once its channels are held:
    // every local listener the engine's destinations could reach must be the
    // caller's own. Then reads the caller's secret for the engine.
    EngineSecret admitEngine(const std::vector<DialDestination> &destinations);
    // requireArg, refused with IllegalArgumentException unless `valid`.
    std::string requireValidArg(const std::string &name, const std::function<bool(const std::string &)> &valid);
    std::string requireInterfaceName(const std::string &name);
    std::string requireServiceName(const std::string &name);
    std::string requireIPv4Address(const std::string &name);
    std::string requireIPv6Address(const std::string &name);
    // The client's secret for the engine it starts: the line after the
    // authentication lines on standard input (never an argument, which every
    // user can read). The one check of its form: IllegalArgumentException
    // unless it is a secret.
    EngineSecret requireEngineSecret();

    std::string m_command;
    std::list<std::string> m_arguments;
    std::list<std::string>::const_iterator m_cursor;
    std::optional<std::string> m_engineSecretLine;
};

} // namespace stelvane

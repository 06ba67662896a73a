/*
 * Runs the route program to add a host route for one host through a given gateway, but first
 * prints a marker line on standard output and each route argument on standard error.
 */
#include "helper/ProtectHostCommand.h"

#include "helper/PlatformPrograms.h"
#include "helper/PrepareRouteArguments.h"

#include <iostream>

namespace stelvane {

ProtectHostCommand::ProtectHostCommand(std::string host, std::string gateway)
    : m_host(std::move(host))
    , m_gateway(std::move(gateway))
{
}

int ProtectHostCommand::execute()
{
    // The marker goes to stdout and the arguments to stderr, one per line, flushed before the
    // program starts.
    std::cout << "hostroute" << std::endl;
    for (const std::string &argument : arguments())
        std::cerr << argument << '\n';
    std::cerr << std::flush;
    return ProgramCommand::execute();
}

std::string ProtectHostCommand::program() const
{
    return PlatformPrograms::ROUTE;
}

std::list<std::string> ProtectHostCommand::arguments() const
{
    return PrepareRouteArguments::hostRoute(PrepareRouteArguments::ADD, m_host, m_gateway).getArgumentsList();
}

} // namespace stelvane

/*
 * Runs the route program to delete the host route of one host, with the same hostRoute arguments
 * as the add but DELETE and an empty gateway.
 */
#include "helper/ReleaseHostCommand.h"

#include "helper/PlatformPrograms.h"
#include "helper/PrepareRouteArguments.h"

namespace stelvane {

ReleaseHostCommand::ReleaseHostCommand(std::string host)
    : m_host(std::move(host))
{
}

std::string ReleaseHostCommand::program() const
{
    return PlatformPrograms::ROUTE;
}

std::list<std::string> ReleaseHostCommand::arguments() const
{
    return PrepareRouteArguments::hostRoute(PrepareRouteArguments::DELETE, m_host, std::string()).getArgumentsList();
}

} // namespace stelvane

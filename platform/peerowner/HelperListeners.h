#pragma once

#include "TcpSocketTable.h"

#include "helper/ListenerTable.h"

#include <vector>

// The stand-in of the system's socket list for the helper's platform call
// (stelvane::readTcpListeners, answered from TcpListenerDiag.h).
namespace orvalplatform {

// The pure step: the listeners among `entries`, as the helper reads them.
std::vector<stelvane::Listener> helperListeners(const std::vector<TcpSocketEntry> &entries);

} // namespace orvalplatform

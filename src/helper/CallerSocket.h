#pragma once
#include "helper/HeldSocket.h"

#include <string>

namespace stelvane {

// An engine connects, as root, to the management or command socket it is
// given, and serves whoever listens there (its prompts, its log); and a
// service that trusts a peer for being root's would trust it. So the socket
// must be one that only the caller could have bound: a socket of the
// caller's own, in a folder of the caller's own with mode 0700, on a path of
// folders that root or the caller own and nobody else may change (a sticky
// folder, as /tmp, excepted: in it nobody else can move what root or the
// caller put there). The path is looked up with the caller's rights, one
// name at a time from the root, following no link, and the socket is held
// from then on for the engine (HeldSocket.h).
class CallerSocket
{
public:
    // Throws IllegalArgumentException(`argument`, `path` and why) unless the
    // absolute `path` leads so to such a socket.
    CallerSocket(const std::string &argument, const std::string &path);
    ~CallerSocket();
    CallerSocket(const CallerSocket &) = delete;
    CallerSocket &operator=(const CallerSocket &) = delete;

    // What the engine is given to connect to.
    const std::string &enginePath() const { return m_held.enginePath; }

private:
    HeldSocket m_held;
};

} // namespace stelvane

#pragma once

// The process at the other end of a local (Unix-domain) stream connection,
// as the kernel recorded it when that process connected: it cannot be
// claimed or changed by the process, and it stays known after that process
// closed its end. Linux answers from SO_PEERCRED (platform/localpeer), macOS
// from LOCAL_PEERPID (system/macos).
class LocalPeer
{
public:
    static constexpr long long UNKNOWN = -1;

    // The process id of the peer of the connected local socket `descriptor`;
    // UNKNOWN when the system cannot tell.
    static long long processOf(long long descriptor);
};

#include "system/WakeNotices.h"

// clang-format off
#error "WakeNotices on macOS: open() must return the read end of a non-blocking pipe to which a callback registered with IORegisterForSystemPower writes a byte on kIOMessageSystemHasPoweredOn (acknowledging kIOMessageSystemWillSleep and kIOMessageCanSystemSleep with IOAllowPowerChange), its notification port run on a dispatch queue; read() must drain the pipe; close() must deregister the callback and release the port and the pipe; sleptMs() must answer clock_gettime_nsec_np(CLOCK_MONOTONIC_RAW) less clock_gettime_nsec_np(CLOCK_UPTIME_RAW), in milliseconds (the first counts a sleep, the second does not)."
// clang-format on

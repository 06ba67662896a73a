#include "app/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

// Flushes every C output stream, then ends without exit handlers.
void ProcessExit::now(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

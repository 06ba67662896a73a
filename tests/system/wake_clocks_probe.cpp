// Prints the milliseconds the machine slept as the client reads them, for a
// test that runs it under clocks of its choosing (a time namespace).
#include "system/WakeNotices.h"

#include <cstdio>

int main()
{
    std::printf("%lld\n", static_cast<long long>(WakeNotices::sleptMs()));
    return 0;
}

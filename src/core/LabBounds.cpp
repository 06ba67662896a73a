/*
 * Lets environment variables shorten two product waits, falling back to the product's value.
 */
#include "core/LabBounds.h"

#include <QByteArray>

namespace {

qint64 shortenedBy(const char *variable, qint64 productMs)
{
    bool isNumber = false;
    const qint64 ms = qgetenv(variable).toLongLong(&isNumber);
    // Example: with productMs 30000, "5000" gives 5000, while "0", "40000" or text that is not a
    // number give 30000.
    return isNumber && ms >= 1 && ms <= productMs ? ms : productMs;
}

} // namespace

qint64 LabBounds::firstConnectionLimitMs(qint64 productMs)
{
    return shortenedBy("ORVAL_LAB_FIRST_CONNECTION_LIMIT_MS", productMs);
}

int LabBounds::openConnectConnectedDelayMs(int productMs)
{
    // The cast cannot overflow: the result never exceeds productMs, which is itself an int.
    return int(shortenedBy("ORVAL_LAB_OPENCONNECT_CONNECTED_DELAY_MS", productMs));
}

#pragma once

#include <QtGlobal>

// Two fixed waits of the client that the end-to-end labs shorten, so that a
// lab row proves what happens at the bound without waiting the product's
// full time for it:
// - ORVAL_LAB_FIRST_CONNECTION_LIMIT_MS: the bound of a first connection;
// - ORVAL_LAB_OPENCONNECT_CONNECTED_DELAY_MS: OpenConnect's CONNECTED after
//   its tunnel is set up.
// Read from the client's own environment only; the privileged helper has no
// such wait. A value that is not a whole number of milliseconds between 1
// and the product's own leaves the product's: these can only shorten a wait.
class LabBounds
{
public:
    static qint64 firstConnectionLimitMs(qint64 productMs);
    static int openConnectConnectedDelayMs(int productMs);
};

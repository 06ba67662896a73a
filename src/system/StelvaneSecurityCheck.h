#pragma once

#include <QByteArray>
#include <QtGlobal>

// The two caller-authentication lines that the helper reads first on its
// standard input.
class StelvaneSecurityCheck
{
public:
    // Line 1: the time in milliseconds since the epoch, plain decimal.
    // Line 2: SHA-256 (lowercase hex) of line 1's digits followed by the shared key.
    static QByteArray authenticationLines(qint64 milliseconds);
    static QByteArray sharedKey();
    static qint64 currentMilliseconds();
};

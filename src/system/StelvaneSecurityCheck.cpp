/*
 * Builds the two lines the helper reads first on standard input: a millisecond timestamp, then the
 * lowercase hex SHA-256 of its digits followed by the shared key bytes.
 */
#include "system/StelvaneSecurityCheck.h"

#include "helper/SharedKey.h"

#include <QCryptographicHash>
#include <sys/time.h>

QByteArray StelvaneSecurityCheck::sharedKey()
{
    return QByteArray(reinterpret_cast<const char *>(stelvane::SHARED_KEY), int(stelvane::SHARED_KEY_SIZE));
}

qint64 StelvaneSecurityCheck::currentMilliseconds()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    // Whole seconds scaled up plus truncated microseconds, e.g. 5 s and 1999 µs give 5001.
    return qint64(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

QByteArray StelvaneSecurityCheck::authenticationLines(qint64 milliseconds)
{
    const QByteArray timestamp = QByteArray::number(milliseconds);
    const QByteArray digest = QCryptographicHash::hash(timestamp + sharedKey(), QCryptographicHash::Sha256).toHex();
    return timestamp + '\n' + digest + '\n';
}

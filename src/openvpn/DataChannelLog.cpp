/*
 * Reads the data channel's cipher name from one engine log line, accepting either known wording
 * only at the start of the line.
 */
#include "openvpn/DataChannelLog.h"

#include <QRegularExpression>

QString DataChannelLog::cipherOf(const QString &message)
{
    static const QRegularExpression named(
        QStringLiteral("^(?:Data Channel: cipher|Outgoing Data Channel: Cipher) '([^']+)'"));
    const QRegularExpressionMatch match = named.match(message);
    if (!match.hasMatch())
        return QString();
    const QString cipher = match.captured(1);
    return cipher == QLatin1String("[null-cipher]") ? QStringLiteral("none") : cipher;
}

/*
 * Stateless readers that turn the engine's progress lines into values. A raw ">VPNINFO_PROGRESS"
 * line becomes Latin-1 text, and rest() strips a keyword from a text. The part that follows is
 * then read as a cipher suite, a local address or a pair of byte counts. Error texts are sorted by
 * prefix into ConnectionFailure causes: failureOf for texts seen while the engine runs,
 * retryFailureOf for its retry notices, endOf for the last error of an engine that ended, and
 * certificateFailureOf for a rejected server certificate. isErrorText decides which texts count as
 * errors at all, and it shares the SERVER_GOODBYE prefix with failureOf.
 */
#include "openconnect/OpenConnectProgress.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Only its length is used here, to skip the keyword in progressText.
const QByteArray PROGRESS_KEYWORD = QByteArrayLiteral(">VPNINFO_PROGRESS");
// The library's words for the server's end of the session.
const char *const SERVER_GOODBYE = "Received server disconnect";
} // namespace

QString OpenConnectProgress::progressText(const QByteArray &line)
{
    // Skips the 17-byte keyword and one separator byte, so ">VPNINFO_PROGRESS ok" yields "ok"; a
    // line no longer than that yields an empty text.
    const QByteArray text = line.mid(PROGRESS_KEYWORD.size() + 1);
    // Everything from the first NUL byte on is dropped; a line without NUL is kept whole.
    const int nul = text.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? text : text.left(nul));
}

QString OpenConnectProgress::rest(const QString &text, const QString &keyword)
{
    return text.mid(keyword.size() + 1);
}

OpenConnectProgress::Cipher OpenConnectProgress::parseCipherSuite(const QString &text)
{
    // Captures the contents of each parenthesised group that holds no further parentheses.
    static const QRegularExpression group(QStringLiteral("\\(([^()]*)\\)"));
    // Only the last space-separated word is searched, so the "CSTP Ciphersuite:" prefix is
    // ignored; "(TLS1.2)-(ECDHE-RSA-SECP256R1)-(AES-256-GCM)" gives the groups TLS1.2,
    // ECDHE-RSA-SECP256R1 and AES-256-GCM.
    const QString description = text.trimmed().section(QLatin1Char(' '), -1);
    QStringList groups;
    for (auto match = group.globalMatch(description); match.hasNext();)
        groups << match.next().captured(1);
    Cipher cipher;
    // Fewer than three groups, or a first group not starting with TLS, leaves valid false.
    if (groups.size() < 3 || !groups.first().startsWith(QLatin1String("TLS")))
        return cipher;
    // The key exchange is the first dash-separated word of the second group, ECDHE from
    // ECDHE-RSA-SECP256R1.
    const QString keyExchange = groups.at(1).section(QLatin1Char('-'), 0, 0);
    if (keyExchange.isEmpty() || groups.last().isEmpty())
        return cipher;
    cipher.valid = true;
    // The three-letter prefix is replaced, so TLS1.2 becomes TLSv1.2 and the cipher becomes
    // ECDHE-AES-256-GCM.
    cipher.tlsVersion = QStringLiteral("TLSv") + groups.first().mid(3);
    cipher.cipher = keyExchange + QLatin1Char('-') + groups.last();
    return cipher;
}

QString OpenConnectProgress::parseLocalAddress(const QString &rest)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    // Splits on runs of whitespace and commas and takes the first token; value(0) gives an empty
    // string for a blank rest.
    return rest.trimmed().split(separators, Qt::SkipEmptyParts).value(0);
}

OpenConnectProgress::Counters OpenConnectProgress::parseByteCounts(const QString &rest)
{
    // Needs at least two comma fields, and extra fields are ignored; toULongLong gives 0 for a
    // non-number, so "12, x" is valid with 12 received and 0 sent.
    const QStringList fields = rest.split(QLatin1Char(','));
    Counters counters;
    if (fields.size() < 2)
        return counters;
    counters.valid = true;
    counters.received = fields.at(0).trimmed().toULongLong();
    counters.sent = fields.at(1).trimmed().toULongLong();
    return counters;
}

ConnectionFailure OpenConnectProgress::failureOf(const QString &text)
{
    // The session the engine tried to resume is gone (the server forgot it,
    // or could not be reached for as long as the engine tries).
    if (text.trimmed().startsWith(QLatin1String("Reconnect failed")))
        return ConnectionFailure(QLatin1String(ConnectionFailure::SESSION_LOST));
    // The server ended the session (it stopped, or ended it on purpose).
    if (text.startsWith(QLatin1String(SERVER_GOODBYE)))
        return ConnectionFailure(QLatin1String(ConnectionFailure::SERVER_HALT));
    // The greedy .* makes the last ":digits: " pair split host from port, so a host containing
    // colons still yields its port and the system's reason.
    static const QRegularExpression connect(QStringLiteral("^Failed to connect to .*:(\\d+): (.*)$"));
    static const QRegularExpression unreachable(
        QStringLiteral("^(No route to host|Network is unreachable|Connection timed out|Host is unreachable)"));
    const QRegularExpressionMatch match = connect.match(text.trimmed());
    if (match.hasMatch()) {
        // The port becomes the place the failure names: "Failed to connect to H:443: Connection
        // refused" gives REFUSED at "TCP 443".
        const QString where = QStringLiteral("TCP %1").arg(match.captured(1));
        if (match.captured(2).startsWith(QLatin1String("Connection refused")))
            return ConnectionFailure(QLatin1String(ConnectionFailure::REFUSED), where);
        if (unreachable.match(match.captured(2)).hasMatch())
            return ConnectionFailure(QLatin1String(ConnectionFailure::NO_ANSWER), where);
        // A connect failure with any other reason names no cause, and the name look-up check below
        // is not reached.
        return ConnectionFailure();
    }
    if (text.startsWith(QLatin1String("getaddrinfo failed for host")))
        return ConnectionFailure(QLatin1String(ConnectionFailure::RESOLVE));
    return ConnectionFailure();
}

ConnectionFailure OpenConnectProgress::retryFailureOf(const QString &text)
{
    if (text.startsWith(QLatin1String("Failed to reconnect to")))
        return ConnectionFailure(QLatin1String(ConnectionFailure::SERVER_UNREACHABLE));
    return ConnectionFailure();
}

ConnectionFailure OpenConnectProgress::endOf(const QString &lastError)
{
    // A cause that failureOf names comes first.
    const ConnectionFailure named = failureOf(lastError);
    if (!named.isNull())
        return named;
    const QString text = lastError.trimmed();
    // The library's summaries of a connection that could not be made both map to
    // SERVER_UNREACHABLE.
    if (text.startsWith(QLatin1String("Failed to open HTTPS connection to"))
        || text.startsWith(QLatin1String("Failed to connect to host")))
        return ConnectionFailure(QLatin1String(ConnectionFailure::SERVER_UNREACHABLE));
    // Any other error is handed to ConnectionFailure as its cause, trimmed.
    return ConnectionFailure(text);
}

ConnectionFailure OpenConnectProgress::certificateFailureOf(const QString &reason)
{
    // The library's words, with either TLS library it may be built on.
    static const QRegularExpression expired(QStringLiteral("^certificate (has )?expired"));
    // Matches both "certificate expired" and "certificate has expired" at the start of the trimmed
    // reason; any other reason, an empty one included, gives CERTIFICATE.
    return ConnectionFailure(QLatin1String(expired.match(reason.trimmed()).hasMatch()
                                               ? ConnectionFailure::CERTIFICATE_EXPIRED
                                               : ConnectionFailure::CERTIFICATE));
}

bool OpenConnectProgress::isErrorText(const QString &text)
{
    // The name look-up prefix is checked before the retry exclusion and the prefix list.
    if (text.startsWith(QLatin1String("getaddrinfo failed for host")))
        return true;
    // This must come before the list because "Failed to reconnect to" also begins with "Failed
    // to", which would otherwise count the retry notice as an error.
    if (text.startsWith(QLatin1String("Failed to reconnect to")))
        return false;
    static const char *const prefixes[] = {"Permission denied", "Operation not permitted", "Failed to",
                                           "Unknown error",     "Reconnect failed",        SERVER_GOODBYE};
    // Any listed prefix makes the text an error, and matching is case-sensitive.
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

#include "openvpn/OpenVpnFailureLog.h"

#include <QPair>
#include <QRegularExpression>
#include <QVector>

namespace {
struct LogPattern
{
    const char *pattern;
    const char *cause;
    // The library's summary of a refused certificate, which follows the
    // engine's own, more precise line.
    bool summary = false;
};

// The engine's own texts, first match wins: the certificate checks (an
// expired server certificate told apart from the other refusals), the TCP
// connect (refused before the rest), the UDP reads the network refused, the
// TLS deadline (whether the server answered tells what it means), the name
// look-up.
const LogPattern PATTERNS[] = {
    {"^VERIFY ERROR: depth=0, error=certificate has expired", ConnectionFailure::CERTIFICATE_EXPIRED},
    {"^VERIFY (X509NAME |KU |EKU )?ERROR", ConnectionFailure::CERTIFICATE},
    {"certificate verify failed", ConnectionFailure::CERTIFICATE, true},
    {"^TCP: connect to .* failed: Connection refused", ConnectionFailure::REFUSED},
    {"^TCP: connect to .* failed: (No route to host|Network is unreachable|Connection timed out)",
     ConnectionFailure::NO_ANSWER},
    {"^read UDP.*\\[(ECONNREFUSED|EHOSTUNREACH|ENETUNREACH)\\]", ConnectionFailure::NO_ANSWER},
    {"^TLS Error: TLS key negotiation failed to occur", ConnectionFailure::TLS_TIMEOUT},
    {"^RESOLVE: Cannot resolve host address", ConnectionFailure::RESOLVE},
};

// Compiled once: the engine logs every packet error.
const QVector<QPair<QRegularExpression, const LogPattern *>> &compiledPatterns()
{
    static const QVector<QPair<QRegularExpression, const LogPattern *>> compiled = [] {
        QVector<QPair<QRegularExpression, const LogPattern *>> rows;
        for (const LogPattern &row : PATTERNS)
            rows.append({QRegularExpression(QLatin1String(row.pattern)), &row});
        return rows;
    }();
    return compiled;
}

bool namesCertificate(const ConnectionFailure &failure)
{
    return failure.cause() == QLatin1String(ConnectionFailure::CERTIFICATE)
           || failure.cause() == QLatin1String(ConnectionFailure::CERTIFICATE_EXPIRED);
}

// The engine's forms of a refusal that put a question to the user: its
// dynamic challenge ("CRV1:flags:state:user:text") and the end of a session
// ("SESSION: text"). The text the user is to read; null when `reason` is
// no such form.
QString questionOf(const QString &reason)
{
    static const QRegularExpression challenge(QStringLiteral("^CRV1:[^:]*:[^:]*:[^:]*:(.*)$"));
    static const QRegularExpression session(QStringLiteral("^SESSION:(.*)$"));
    for (const QRegularExpression *form : {&challenge, &session}) {
        const QRegularExpressionMatch match = form->match(reason);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return QString();
}

// Whether `reason` is the engine's form of a temporary refusal, which it
// tells by the prefix "TEMP" alone: "TEMP[flags]: text", flags and text
// optional. The flags (the server's back-off) are the engine's business;
// `text` gets the server's words.
bool readTemporaryRefusal(const QString &reason, QString &text)
{
    static const QRegularExpression temporary(QStringLiteral("^TEMP(\\[[^\\]]*\\])?:?(.*)$"));
    const QRegularExpressionMatch match = temporary.match(reason);
    if (!match.hasMatch())
        return false;
    text = match.captured(2).trimmed();
    return true;
}
} // namespace

ConnectionFailure OpenVpnFailureLog::fromLogMessage(const QString &message, const QString &where,
                                                    const ConnectionFailure &reported)
{
    for (const auto &row : compiledPatterns()) {
        if (!row.first.match(message).hasMatch())
            continue;
        if (row.second->summary && namesCertificate(reported))
            return ConnectionFailure();
        return ConnectionFailure(QLatin1String(row.second->cause), where);
    }
    return ConnectionFailure();
}

ConnectionFailure OpenVpnFailureLog::fromVerificationFailed(const QString &line)
{
    const int start = line.indexOf(QLatin1String("['"));
    const int end = line.lastIndexOf(QLatin1String("']"));
    if (start < 0 || end < start + 2)
        return ConnectionFailure();
    const QString reason = line.mid(start + 2, end - start - 2).trimmed();
    if (reason.isEmpty())
        return ConnectionFailure();
    QString temporary;
    if (readTemporaryRefusal(reason, temporary))
        return ConnectionFailure(QLatin1String(ConnectionFailure::AUTH_TEMPORARY), QString(), temporary);
    const QString question = questionOf(reason);
    if (!question.isNull())
        return ConnectionFailure(QLatin1String(ConnectionFailure::AUTH_CHALLENGE), QString(), question);
    return ConnectionFailure(QLatin1String(ConnectionFailure::AUTH_FAILURE), QString(), reason);
}

QString OpenVpnFailureLog::where(const QString &protocol, int port)
{
    const QString family =
        protocol.startsWith(QLatin1String("tcp"), Qt::CaseInsensitive) ? QStringLiteral("TCP") : QStringLiteral("UDP");
    return QStringLiteral("%1 %2").arg(family).arg(port);
}

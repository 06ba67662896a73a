#include "core/ConnectionFailure.h"

#include <algorithm>
#include <iterator>

namespace {
struct Sentence
{
    const char *cause;
    const char *plain;
    // With %1 for where the client tried; null when where adds nothing.
    const char *withWhere;
};

// Each cause the engines report, in one sentence.
const Sentence SENTENCES[] = {
    {ConnectionFailure::CERTIFICATE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server's certificate is not trusted"),
     nullptr},
    {ConnectionFailure::CERTIFICATE_EXPIRED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server's certificate has expired"), nullptr},
    {ConnectionFailure::NO_ANSWER, QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the server"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the server on %1")},
    {ConnectionFailure::REFUSED, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the connection"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the connection on %1")},
    {ConnectionFailure::RESOLVE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server's name could not be resolved"),
     nullptr},
    {ConnectionFailure::TIMEOUT,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not complete the connection in time"), nullptr},
    {"connection-failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached on %1")},
    {ConnectionFailure::TLS_ERROR,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the secure channel to the server could not be set up"), nullptr},
    {"connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server closed the connection"), nullptr},
    {"ping-restart", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering"), nullptr},
    {"ping-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering"), nullptr},
    {ConnectionFailure::AUTH_FAILURE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the login"), nullptr},
    {ConnectionFailure::AUTH_CHALLENGE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server asks for the login again"),
     nullptr},
    {ConnectionFailure::AUTH_TEMPORARY,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection"), nullptr},
    {"auth-failure (auth-token)",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server no longer accepts the session's token"), nullptr},
    {"server-pushed-connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server asked for a new connection"),
     nullptr},
    {ConnectionFailure::SERVER_HALT, QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection"),
     nullptr},
    {"remote-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection"), nullptr},
    {"inactive", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was idle for too long"), nullptr},
    {"init_instance", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up"), nullptr},
    {ConnectionFailure::NETWORK_CHANGED, QT_TRANSLATE_NOOP("ConnectionFailure", "the network changed"), nullptr},
};

const Sentence *sentenceOf(const QString &cause)
{
    const auto found = std::find_if(std::begin(SENTENCES), std::end(SENTENCES),
                                    [&](const Sentence &row) { return cause == QLatin1String(row.cause); });
    return found == std::end(SENTENCES) ? nullptr : found;
}
} // namespace

ConnectionFailure::ConnectionFailure(const QString &cause, const QString &where, const QString &serverText)
    : m_cause(cause)
    , m_where(where)
    , m_serverText(serverText)
{
}

QString ConnectionFailure::describe() const
{
    if (!m_serverText.isEmpty() && isTemporaryRefusal())
        return tr("the server temporarily refused the connection: %1").arg(m_serverText);
    if (!m_serverText.isEmpty())
        return tr("the server refused the connection: %1").arg(m_serverText);
    const Sentence *sentence = sentenceOf(m_cause);
    if (!sentence)
        return m_cause;
    if (sentence->withWhere && !m_where.isEmpty())
        return tr(sentence->withWhere).arg(m_where);
    return tr(sentence->plain);
}

QString ConnectionFailure::retryText() const
{
    return tr("Reconnecting: %1").arg(describe());
}

QString ConnectionFailure::stopMessage() const
{
    return tr("Could not connect: %1.").arg(sentenceWithoutStop());
}

QString ConnectionFailure::endMessage() const
{
    return tr("Disconnected: %1.").arg(sentenceWithoutStop());
}

QString ConnectionFailure::sentenceWithoutStop() const
{
    QString sentence = describe();
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence;
}

bool ConnectionFailure::isRefusedLogin() const
{
    return m_cause.startsWith(QLatin1String(AUTH_FAILURE)) || m_cause == QLatin1String(AUTH_CHALLENGE);
}

bool ConnectionFailure::isForTheUser() const
{
    return isRefusedLogin() && !hasServerReason();
}

bool ConnectionFailure::hasServerReason() const
{
    return m_cause.startsWith(QLatin1String(AUTH_FAILURE)) && !m_serverText.isEmpty();
}

bool ConnectionFailure::isTemporaryRefusal() const
{
    return m_cause == QLatin1String(AUTH_TEMPORARY);
}

bool ConnectionFailure::isLasting() const
{
    return m_cause == QLatin1String(CERTIFICATE) || m_cause == QLatin1String(CERTIFICATE_EXPIRED)
           || m_cause == QLatin1String(TLS_ERROR) || hasServerReason();
}

bool ConnectionFailure::operator==(const ConnectionFailure &other) const
{
    return m_cause == other.m_cause && m_where == other.m_where && m_serverText == other.m_serverText;
}

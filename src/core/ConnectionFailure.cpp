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

// The engine's words for its own restart.
const char *const RESTARTED = QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was restarted");

// Each cause the engines report, in one sentence: the client's own words for
// what it read in the engines' messages, and every word OpenVPN gives for a
// restart or an exit (its signal reasons, which its RECONNECTING and EXITING
// states carry; a signal without a reason by the signal's name).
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
    {"Preresolving failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the server's name could not be resolved"), nullptr},
    {ConnectionFailure::TIMEOUT,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not complete the connection in time"), nullptr},
    {"connection-failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached on %1")},
    {ConnectionFailure::SESSION_LOST,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the connection to the server was lost and could not be restored"),
     nullptr},
    {"network-unreachable", QT_TRANSLATE_NOOP("ConnectionFailure", "the network is unreachable"), nullptr},
    {"Could not determine IPv4/IPv6 protocol",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server's address could not be used"), nullptr},
    {"socket-undefined", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection to the server could not be opened"),
     nullptr},
    {ConnectionFailure::TLS_ERROR,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the secure channel to the server could not be set up"), nullptr},
    {"decryption-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the data from the server could not be decrypted"),
     nullptr},
    {"dco update keys error", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection's keys could not be renewed"),
     nullptr},
    {"connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server closed the connection"), nullptr},
    {"ping-restart", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering"), nullptr},
    {"ping-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering"), nullptr},
    {"server_poll", QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not answer in time"), nullptr},
    {"no-push-reply",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not send the connection's settings in time"), nullptr},
    {"process-push-msg-failed",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the settings the server sent could not be applied"), nullptr},
    {"Offending option received from server",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server sent a setting that could not be applied"), nullptr},
    {ConnectionFailure::AUTH_FAILURE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the login"), nullptr},
    {ConnectionFailure::AUTH_CHALLENGE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server asks for the login again"),
     nullptr},
    {ConnectionFailure::AUTH_TEMPORARY,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection"), nullptr},
    {"auth-temp-failure (server temporary reject)",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection"), nullptr},
    {"auth-failure (auth-token)",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server no longer accepts the session's token"), nullptr},
    {"auth-control-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server's login check ended the connection"),
     nullptr},
    {"private-key-password-failure",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the password of the private key was not accepted"), nullptr},
    {"server-pushed-connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server asked for a new connection"),
     nullptr},
    {ConnectionFailure::SERVER_HALT, QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection"),
     nullptr},
    {"remote-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection"), nullptr},
    {"inactive", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was idle for too long"), nullptr},
    {"session-timeout", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection reached its time limit"), nullptr},
    {"HTTP proxy error", QT_TRANSLATE_NOOP("ConnectionFailure", "the HTTP proxy did not pass the connection on"),
     nullptr},
    {"socks-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the SOCKS proxy did not pass the connection on"), nullptr},
    {"socks-resolve-failure",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the SOCKS proxy could not resolve the server's name"), nullptr},
    {"tun-abort", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device failed"), nullptr},
    {"tun-stop", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device was closed"), nullptr},
    {"ip-fail", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device did not come up"), nullptr},
    {"init_instance", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up"), nullptr},
    {"connection initialisation failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up"),
     nullptr},
    {"dco-connect-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up"), nullptr},
    {"dco-connect-timeout", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up"), nullptr},
    {"management-connect-failed",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine lost its link to this program"), nullptr},
    {"management-disconnect", QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine lost its link to this program"),
     nullptr},
    {"management-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped"), nullptr},
    {"exit-with-notification", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped"), nullptr},
    {"delayed-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped"), nullptr},
    {"SIGTERM", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped"), nullptr},
    {"SIGINT", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped"), nullptr},
    {"close_context", RESTARTED, nullptr},
    {"close_context usr1 to hup", RESTARTED, nullptr},
    {"SIGUSR1", RESTARTED, nullptr},
    {"SIGHUP", RESTARTED, nullptr},
    {"port-share-redirect", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was passed to another server"),
     nullptr},
    {ConnectionFailure::NETWORK_CHANGED, QT_TRANSLATE_NOOP("ConnectionFailure", "the network changed"), nullptr},
    {ConnectionFailure::NEW_LOGIN,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server no longer knew the session, logging in again"), nullptr},
    {ConnectionFailure::LOGIN_FAILED, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the login"), nullptr},
    {ConnectionFailure::ENGINE_STOPPED, QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine stopped unexpectedly"),
     nullptr},
    {ConnectionFailure::PROXY_UNSUPPORTED,
     QT_TRANSLATE_NOOP("ConnectionFailure",
                       "the OpenConnect connection can not use a proxy (choose a connection without one)"),
     nullptr},
    {ConnectionFailure::ENGINE_NOT_STARTED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine could not be started"), nullptr},
    // Without the engine's words; with them describe() quotes them.
    {ConnectionFailure::ENGINE_FATAL, QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine stopped on an error"),
     nullptr},
    {ConnectionFailure::ENGINE_UNHEARD,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine ended before it reached the client (the debugging log "
                                            "says why)"),
     nullptr},
    {ConnectionFailure::PROXY_REFUSED, QT_TRANSLATE_NOOP("ConnectionFailure", "the proxy refused the connection"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "the proxy at %1 refused the connection")},
    {ConnectionFailure::PROXY_NO_ANSWER, QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the proxy"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the proxy at %1")},
    {ConnectionFailure::LOCAL_TRANSPORT_REFUSED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the stealth transport on this computer refused the connection"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer refused the connection")},
    {ConnectionFailure::LOCAL_TRANSPORT_ENDED,
     QT_TRANSLATE_NOOP("ConnectionFailure",
                       "the stealth transport on this computer stopped and could not be started again"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer stopped and could not be started again")},
    {ConnectionFailure::LOCAL_TRANSPORT_NOT_STARTED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the stealth transport on this computer could not be started"),
     QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer could not be started")},
};

// A cause without a sentence of its own: the engine's word stays in the log.
const char *const INTERRUPTED = QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was interrupted");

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

ConnectionFailure ConnectionFailure::localTransportFailed(const QString &program, bool hadRun, const QString &headline,
                                                          const QString &detail)
{
    if (hadRun)
        return ConnectionFailure(QLatin1String(LOCAL_TRANSPORT_ENDED), program);
    return ConnectionFailure(QLatin1String(LOCAL_TRANSPORT_NOT_STARTED), program).toldAs(headline, detail);
}

QString ConnectionFailure::describe() const
{
    if (m_cause == QLatin1String(ENGINE_FATAL) && !m_serverText.isEmpty())
        return tr("the VPN engine stopped: %1").arg(ownWords());
    if (m_cause == QLatin1String(ENGINE_UNHEARD) && !m_serverText.isEmpty())
        return ownWords();
    if (!m_serverText.isEmpty() && isTemporaryRefusal())
        return tr("the server temporarily refused the connection: %1").arg(m_serverText);
    if (!m_serverText.isEmpty())
        return tr("the server refused the connection: %1").arg(m_serverText);
    const Sentence *sentence = sentenceOf(m_cause);
    if (!sentence)
        return tr(INTERRUPTED);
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

QString ConnectionFailure::ownWords() const
{
    QString words = m_serverText.trimmed();
    while (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    // A sentence of its own reads on after the headline's colon.
    if (words.size() > 1 && words.at(0).isUpper() && words.at(1).isLower())
        words[0] = words.at(0).toLower();
    return words;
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

bool ConnectionFailure::isEnginesRestart() const
{
    const Sentence *sentence = sentenceOf(m_cause);
    return sentence && sentence->plain == RESTARTED;
}

bool ConnectionFailure::isClientsOwnRequest() const
{
    return m_cause == QLatin1String(NETWORK_CHANGED) || m_cause == QLatin1String(NEW_LOGIN);
}

bool ConnectionFailure::endsTheConnection() const
{
    return m_cause == QLatin1String(LOCAL_TRANSPORT_ENDED) || m_cause == QLatin1String(LOCAL_TRANSPORT_NOT_STARTED);
}

bool ConnectionFailure::isToldPlainly() const
{
    return isToldByItsPart() && m_cause == QLatin1String(LOGIN_FAILED);
}

ConnectionFailure ConnectionFailure::toldAs(const QString &headline, const QString &detail) const
{
    ConnectionFailure told(*this);
    told.m_partHeadline = headline;
    told.m_partDetail = detail;
    return told;
}

bool ConnectionFailure::operator==(const ConnectionFailure &other) const
{
    return m_cause == other.m_cause && m_where == other.m_where && m_serverText == other.m_serverText
           && m_partHeadline == other.m_partHeadline && m_partDetail == other.m_partDetail;
}

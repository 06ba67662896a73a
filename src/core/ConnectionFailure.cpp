/*
 * Turns a failure's engine cause word into sentences for the user and into yes/no judgements the
 * connection logic asks about. The CAUSES table holds, for each known word, a plain sentence,
 * optional templates that take the place the client tried or the server's text, and a set of
 * Meaning bits. causeOf finds a word's row, and describe and every predicate go through it,
 * through means. retryText, stopMessage and endMessage wrap describe's sentence, and toldAs
 * returns a copy carrying the failing part's own headline and detail, which equality compares
 * along with the other fields.
 */
#include "core/ConnectionFailure.h"

#include <algorithm>
#include <iterator>

namespace {
// What a cause means beyond its sentence; each is read by the predicate of
// the same name.
enum Meaning : unsigned {
    // Read by isRefusedLogin; only the rows for auth-failure, auth-challenge and "auth-failure
    // (auth-token)" carry it, so LOGIN_FAILED does not count as a refused login here.
    RefusedLogin = 1u << 0,
    // With the server's words, a refused login's reason, which other
    // credentials would not change (hasServerReason).
    ReasonLasts = 1u << 1,
    // Only the AUTH_TEMPORARY row carries this bit; the longer "auth-temp-failure (server
    // temporary reject)" word has the same sentence but no bit, so isTemporaryRefusal is false for
    // it.
    TemporaryRefusal = 1u << 2,
    // Set on the certificate, expired certificate and TLS error rows; isLasting also turns true
    // for a refused login with the server's reason, whatever this bit says.
    Lasting = 1u << 3,
    // The four restart words that share RESTARTED; ClientsOwnRequest marks network-changed and
    // new-login, EndsTheConnection the moved proxy and the two stealth-transport ends, and
    // ToldPlainly only login-failed.
    EnginesRestart = 1u << 4,
    ClientsOwnRequest = 1u << 5,
    EndsTheConnection = 1u << 6,
    ToldPlainly = 1u << 7,
    // The server text holds the engine's own words (or the client's), told
    // as part of a sentence, not the server's.
    OwnWords = 1u << 8,
};

// One cause: its sentence, what it means, and its sentence with where the
// client tried or with the words that came with it.
struct Cause
{
    // Compared as an exact, case-sensitive match with m_cause; the first matching row wins.
    const char *cause;
    // Only marked for extraction here; describe passes it to tr() in the "ConnectionFailure"
    // context, so it is translated when read.
    const char *plain;
    // An OR of Meaning bits; 0 for a cause that has only a sentence, for which every predicate is
    // false.
    unsigned meaning = 0;
    // With %1 for where the client tried; null when where adds nothing.
    const char *withWhere = nullptr;
    // With %1 for the server text; null: the server refused the connection
    // in those words.
    const char *withWords = nullptr;
};

// The engine's words for its own restart.
const char *const RESTARTED = QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was restarted");
// Words that are a sentence of their own.
const char *const OWN_SENTENCE = "%1";

// Each cause the engines report, in one row: the client's own words for
// what it read in the engines' messages, and every word OpenVPN gives for a
// restart or an exit (its signal reasons, which its RECONNECTING and EXITING
// states carry; a signal without a reason by the signal's name).
const Cause CAUSES[] = {
    {ConnectionFailure::CERTIFICATE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server's certificate is not trusted"),
     Lasting},
    {ConnectionFailure::CERTIFICATE_EXPIRED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server's certificate has expired"), Lasting},
    {ConnectionFailure::NO_ANSWER, QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the server"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the server on %1")},
    {ConnectionFailure::REFUSED, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the connection"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the connection on %1")},
    {ConnectionFailure::RESOLVE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server's name could not be resolved")},
    {"Preresolving failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the server's name could not be resolved")},
    {ConnectionFailure::TIMEOUT,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not complete the connection in time")},
    {"connection-failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server could not be reached on %1")},
    {ConnectionFailure::LINK_INTERRUPTED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the connection to the server was interrupted")},
    {ConnectionFailure::SESSION_LOST,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the connection to the server was lost and could not be restored")},
    {"network-unreachable", QT_TRANSLATE_NOOP("ConnectionFailure", "the network is unreachable")},
    {"Could not determine IPv4/IPv6 protocol",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server's address could not be used")},
    {"socket-undefined", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection to the server could not be opened")},
    {ConnectionFailure::TLS_ERROR,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the secure channel to the server could not be set up"), Lasting},
    {"decryption-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the data from the server could not be decrypted")},
    {"dco update keys error", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection's keys could not be renewed")},
    {"connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server closed the connection")},
    {"ping-restart", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering")},
    {"ping-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server stopped answering")},
    {"server_poll", QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not answer in time")},
    {"no-push-reply",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server did not send the connection's settings in time")},
    {"process-push-msg-failed",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the settings the server sent could not be applied")},
    {"Offending option received from server",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server sent a setting that could not be applied")},
    {ConnectionFailure::AUTH_FAILURE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the login"),
     RefusedLogin | ReasonLasts},
    {ConnectionFailure::AUTH_CHALLENGE, QT_TRANSLATE_NOOP("ConnectionFailure", "the server asks for the login again"),
     RefusedLogin},
    {ConnectionFailure::AUTH_TEMPORARY,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection"), TemporaryRefusal, nullptr,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection: %1")},
    {"auth-temp-failure (server temporary reject)",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server temporarily refused the connection")},
    {"auth-failure (auth-token)",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server no longer accepts the session's token"),
     RefusedLogin | ReasonLasts},
    {"auth-control-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server's login check ended the connection")},
    {"private-key-password-failure",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the password of the private key was not accepted")},
    {"server-pushed-connection-reset", QT_TRANSLATE_NOOP("ConnectionFailure", "the server asked for a new connection")},
    {ConnectionFailure::SERVER_HALT, QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection")},
    {"remote-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the server ended the connection")},
    {"inactive", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was idle for too long")},
    {"session-timeout", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection reached its time limit")},
    {"HTTP proxy error", QT_TRANSLATE_NOOP("ConnectionFailure", "the HTTP proxy did not pass the connection on")},
    {"socks-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the SOCKS proxy did not pass the connection on")},
    {"socks-resolve-failure",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the SOCKS proxy could not resolve the server's name")},
    {"tun-abort", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device failed")},
    {"tun-stop", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device was closed")},
    {"ip-fail", QT_TRANSLATE_NOOP("ConnectionFailure", "the tunnel device did not come up")},
    {"init_instance", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up")},
    {"connection initialisation failed", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up")},
    {"dco-connect-error", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up")},
    {"dco-connect-timeout", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection could not be set up")},
    {"management-connect-failed",
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine lost its link to this program")},
    {"management-disconnect", QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine lost its link to this program")},
    {"management-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped")},
    {"exit-with-notification", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped")},
    {"delayed-exit", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped")},
    {"SIGTERM", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped")},
    {"SIGINT", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was stopped")},
    {"close_context", RESTARTED, EnginesRestart},
    {"close_context usr1 to hup", RESTARTED, EnginesRestart},
    {"SIGUSR1", RESTARTED, EnginesRestart},
    {"SIGHUP", RESTARTED, EnginesRestart},
    {"port-share-redirect", QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was passed to another server")},
    {ConnectionFailure::NETWORK_CHANGED, QT_TRANSLATE_NOOP("ConnectionFailure", "the network changed"),
     ClientsOwnRequest},
    {ConnectionFailure::NEW_LOGIN,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the server no longer knew the session, logging in again"),
     ClientsOwnRequest},
    {ConnectionFailure::PEER_NOT_RESOLVED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "this network does not resolve the proxy's name"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "this network does not resolve the name of the proxy %1")},
    {ConnectionFailure::PROXY_MOVED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the proxy is at another address on this network; connect again to reach "
                                            "it"),
     EndsTheConnection,
     QT_TRANSLATE_NOOP("ConnectionFailure",
                       "the proxy %1 is at another address on this network; connect again to reach it")},
    {ConnectionFailure::WAY_TAKEN,
     QT_TRANSLATE_NOOP("ConnectionFailure", "another program keeps removing the route to the VPN server")},
    {ConnectionFailure::LOGIN_FAILED, QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the login"),
     ToldPlainly},
    {ConnectionFailure::ENGINE_STOPPED, QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine stopped unexpectedly")},
    {ConnectionFailure::PROXY_UNSUPPORTED,
     QT_TRANSLATE_NOOP("ConnectionFailure",
                       "the OpenConnect connection can not use a proxy (choose a connection without one)")},
    {ConnectionFailure::ENGINE_NOT_STARTED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine could not be started")},
    // Without the engine's words; with them describe() quotes them.
    {ConnectionFailure::ENGINE_FATAL, QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine stopped on an error"),
     OwnWords, nullptr, QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine stopped: %1")},
    {ConnectionFailure::ENGINE_UNHEARD,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the VPN engine ended before it reached the client (the debugging log "
                                            "says why)"),
     OwnWords, nullptr, OWN_SENTENCE},
    {ConnectionFailure::PROXY_REFUSED, QT_TRANSLATE_NOOP("ConnectionFailure", "the proxy refused the connection"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the proxy at %1 refused the connection")},
    {ConnectionFailure::PROXY_NO_ANSWER, QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the proxy"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "no answer from the proxy at %1")},
    {ConnectionFailure::LOCAL_TRANSPORT_REFUSED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the stealth transport on this computer refused the connection"), 0,
     QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer refused the connection")},
    {ConnectionFailure::LOCAL_TRANSPORT_ENDED,
     QT_TRANSLATE_NOOP("ConnectionFailure",
                       "the stealth transport on this computer stopped and could not be started again"),
     EndsTheConnection,
     QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer stopped and could not be started again")},
    {ConnectionFailure::LOCAL_TRANSPORT_NOT_STARTED,
     QT_TRANSLATE_NOOP("ConnectionFailure", "the stealth transport on this computer could not be started"),
     EndsTheConnection, QT_TRANSLATE_NOOP("ConnectionFailure", "%1 on this computer could not be started")},
};

// A cause without a sentence of its own: the engine's word stays in the log.
const char *const INTERRUPTED = QT_TRANSLATE_NOOP("ConnectionFailure", "the connection was interrupted");
// Used whenever there is server text and the row has no withWords, including for a word with no
// row: cause "x", server text "maintenance" gives "the server refused the connection:
// maintenance".
const char *const REFUSED_IN_WORDS = QT_TRANSLATE_NOOP("ConnectionFailure", "the server refused the connection: %1");

// A linear search of the table; null for a word not in it, and for an empty cause, since every row
// has a word. The pointer is into the static table, so it outlives the call.
const Cause *causeOf(const QString &cause)
{
    const auto found = std::find_if(std::begin(CAUSES), std::end(CAUSES),
                                    [&](const Cause &row) { return cause == QLatin1String(row.cause); });
    return found == std::end(CAUSES) ? nullptr : found;
}

// False when the cause has no row; with several bits given, true if the row has any one of them.
bool means(const QString &cause, Meaning meaning)
{
    const Cause *row = causeOf(cause);
    return row && (row->meaning & meaning);
}
} // namespace

// Stored as given; an empty cause makes isNull true.
ConnectionFailure::ConnectionFailure(const QString &cause, const QString &where, const QString &serverText)
    : m_cause(cause)
    , m_where(where)
    , m_serverText(serverText)
{
}

// Both results carry EndsTheConnection. With hadRun, program fills the template, as in "ss-local
// on this computer stopped and could not be started again", and there are no part words. Without
// it, the notice's words are attached.
ConnectionFailure ConnectionFailure::localTransportFailed(const QString &program, bool hadRun, const QString &headline,
                                                          const QString &detail)
{
    if (hadRun)
        return ConnectionFailure(QLatin1String(LOCAL_TRANSPORT_ENDED), program);
    // An empty headline leaves isToldByItsPart false, since that test reads only the headline.
    return ConnectionFailure(QLatin1String(LOCAL_TRANSPORT_NOT_STARTED), program).toldAs(headline, detail);
}

// Picks one of four forms in order: the server-text template, the where template, the plain
// sentence, then the generic interrupted sentence.
QString ConnectionFailure::describe() const
{
    const Cause *row = causeOf(m_cause);
    // Server text takes precedence, so `where` is ignored then: AUTH_TEMPORARY with text "try
    // later" gives "the server temporarily refused the connection: try later".
    if (!m_serverText.isEmpty()) {
        // For ENGINE_FATAL and ENGINE_UNHEARD the text is reshaped by ownWords; for ENGINE_UNHEARD
        // the template is just "%1", so those words are the whole sentence.
        const bool ownWordsOf = row && (row->meaning & OwnWords);
        return tr(row && row->withWords ? row->withWords : REFUSED_IN_WORDS)
            .arg(ownWordsOf ? ownWords() : m_serverText);
    }
    // A word with no row and no server text reads as an interrupted connection; the word itself is
    // still held in m_cause.
    if (!row)
        return tr(INTERRUPTED);
    // The where template is used only when where is non-empty: NO_ANSWER with where "UDP 1194"
    // gives "no answer from the server on UDP 1194".
    if (row->withWhere && !m_where.isEmpty())
        return tr(row->withWhere).arg(m_where);
    return tr(row->plain);
}

// Uses describe as is, without stripping a stop, unlike the two notice headlines.
QString ConnectionFailure::retryText() const
{
    return tr("Reconnecting: %1").arg(describe());
}

// The template adds its own full stop, which is why the sentence loses any stop it has.
QString ConnectionFailure::stopMessage() const
{
    return tr("Could not connect: %1.").arg(sentenceWithoutStop());
}

QString ConnectionFailure::endMessage() const
{
    return tr("Disconnected: %1.").arg(sentenceWithoutStop());
}

// Removes a single trailing dot, so "x." inside "Could not connect: %1." does not end in two dots.
QString ConnectionFailure::sentenceWithoutStop() const
{
    QString sentence = describe();
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence;
}

// Server text that ends in several dots or spaces still yields one clean clause: "  Cannot open
// TUN.. " becomes "cannot open TUN".
QString ConnectionFailure::ownWords() const
{
    // Trimming first lets the dot loop see dots that sat before trailing spaces.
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
    return means(m_cause, RefusedLogin);
}

// auth-failure with no server text is for the user, and with text it is not. auth-challenge has no
// ReasonLasts, so it stays for the user even with the server's words.
bool ConnectionFailure::isForTheUser() const
{
    return isRefusedLogin() && !hasServerReason();
}

bool ConnectionFailure::hasServerReason() const
{
    // Needs both the ReasonLasts bit and non-empty server text; an empty reason is treated as no
    // reason.
    return means(m_cause, ReasonLasts) && !m_serverText.isEmpty();
}

bool ConnectionFailure::isTemporaryRefusal() const
{
    return means(m_cause, TemporaryRefusal);
}

bool ConnectionFailure::isLasting() const
{
    // True for a listed lasting cause, or for a refused login whose server gave a reason.
    return means(m_cause, Lasting) || hasServerReason();
}

bool ConnectionFailure::isEnginesRestart() const
{
    return means(m_cause, EnginesRestart);
}

bool ConnectionFailure::isClientsOwnRequest() const
{
    return means(m_cause, ClientsOwnRequest);
}

bool ConnectionFailure::endsTheConnection() const
{
    return means(m_cause, EndsTheConnection);
}

bool ConnectionFailure::isToldPlainly() const
{
    // Needs the part's own headline as well as the bit: login-failed without toldAs is not told
    // plainly.
    return isToldByItsPart() && means(m_cause, ToldPlainly);
}

ConnectionFailure ConnectionFailure::toldAs(const QString &headline, const QString &detail) const
{
    // A copy; cause, where and server text carry over, and the original is left without part
    // words.
    ConnectionFailure told(*this);
    told.m_partHeadline = headline;
    told.m_partDetail = detail;
    return told;
}

bool ConnectionFailure::operator==(const ConnectionFailure &other) const
{
    // Part words are compared too, so the same cause told in other words counts as a different
    // failure.
    return m_cause == other.m_cause && m_where == other.m_where && m_serverText == other.m_serverText
           && m_partHeadline == other.m_partHeadline && m_partDetail == other.m_partDetail;
}

#pragma once
#include <QCoreApplication>
#include <QString>

// Why an attempt to connect failed, as the engine told it: the engine's own
// cause word (from its state line or a log message the driver recognised),
// where the client tried ("UDP 1194") and the server's own text, if any; and,
// where the part that failed has words of its own for it (a refused login, a
// stealth transport that could not be started), those words. Two failures
// are the same when all of it matches.
class ConnectionFailure
{
    Q_DECLARE_TR_FUNCTIONS(ConnectionFailure)

public:
    // Causes the drivers recognise in the engines' messages, beyond the
    // words of the engine's state lines.
    static constexpr const char *CERTIFICATE = "certificate";
    static constexpr const char *CERTIFICATE_EXPIRED = "certificate-expired";
    static constexpr const char *NO_ANSWER = "no-answer";
    static constexpr const char *REFUSED = "refused";
    static constexpr const char *RESOLVE = "resolve";
    static constexpr const char *TIMEOUT = "timeout";
    // The engine's word for a refused login (also the state line's).
    static constexpr const char *AUTH_FAILURE = "auth-failure";
    // A refused login that is the server's question to the user (a challenge
    // to answer, or a new login once its session ended), in the server's words.
    static constexpr const char *AUTH_CHALLENGE = "auth-challenge";
    // The server turned the login away for now and asked to be tried again
    // later ("AUTH_FAILED,TEMP"); its own words, if any, are the server text.
    static constexpr const char *AUTH_TEMPORARY = "auth-temporary";
    // The TLS exchange ran out of time; the handler tells whether the server
    // had answered (TLS_ERROR) or not (NO_ANSWER).
    static constexpr const char *TLS_TIMEOUT = "tls-timeout";
    // The engine's word for a TLS exchange that failed.
    static constexpr const char *TLS_ERROR = "tls-error";
    // The engine's word for the end of the session by the server.
    static constexpr const char *SERVER_HALT = "server-pushed-halt";
    // The client ended the attempt itself: the network outside the tunnel
    // changed (or the machine woke), and it asked the engine to connect again.
    static constexpr const char *NETWORK_CHANGED = "network-changed";
    // The client logs in again for the session the server no longer knows.
    static constexpr const char *NEW_LOGIN = "new-login";
    // The network the client moved to does not resolve the name (where) of
    // the engine's first peer, a proxy given by name.
    static constexpr const char *PEER_NOT_RESOLVED = "peer-not-resolved";
    // The user's proxy given by name (where) is at another address on the
    // network the client moved to, and the engine, given its address when
    // it started, cannot follow: the connection ends.
    static constexpr const char *PROXY_MOVED = "proxy-moved";
    // The route to the VPN server keeps being removed under the connection
    // (the client pins it again each time): another program's doing.
    static constexpr const char *WAY_TAKEN = "way-taken";
    // The server could not be reached (or reached again, as the engine
    // tries to resume its session).
    static constexpr const char *SERVER_UNREACHABLE = "connection-failed";
    // The engine tries again without a word of why: the link to the server
    // was interrupted.
    static constexpr const char *LINK_INTERRUPTED = "link-interrupted";
    // The engine could not resume its session: the server forgot it, or could
    // not be reached for as long as the engine tries.
    static constexpr const char *SESSION_LOST = "reconnect-failed";
    // The server refused the credentials the engine was given.
    static constexpr const char *LOGIN_FAILED = "login-failed";
    // The engine ended without a word of why.
    static constexpr const char *ENGINE_STOPPED = "engine-stopped";
    // The engine has no proxy support, and the connection asks for one.
    static constexpr const char *PROXY_UNSUPPORTED = "proxy-unsupported";
    // The engine's program could not be started.
    static constexpr const char *ENGINE_NOT_STARTED = "engine-not-started";
    // The engine ended on an error of its own, its words the server text.
    static constexpr const char *ENGINE_FATAL = "engine-fatal";
    // The client could not hear its engine; the server text says why, in a
    // sentence of its own.
    static constexpr const char *ENGINE_UNHEARD = "engine-unheard";
    // The engine's first peer when it is not the server itself refused the
    // engine's connection or never answered it: the user's own proxy (where:
    // its address and port, "192.0.2.1:1080"), or a stealth transport on this
    // computer (where: its program, "ss-local"), which then no longer runs.
    static constexpr const char *PROXY_REFUSED = "proxy-refused";
    static constexpr const char *PROXY_NO_ANSWER = "proxy-no-answer";
    static constexpr const char *LOCAL_TRANSPORT_REFUSED = "local-transport-refused";
    // A stealth transport on this computer (where: its program) ended and
    // could not be started again: the connection cannot go on without it.
    static constexpr const char *LOCAL_TRANSPORT_ENDED = "local-transport-ended";
    // A stealth transport on this computer (where: its program) could not be
    // started: the connection cannot go on.
    static constexpr const char *LOCAL_TRANSPORT_NOT_STARTED = "local-transport-not-started";

    ConnectionFailure() = default;
    explicit ConnectionFailure(const QString &cause, const QString &where = QString(),
                               const QString &serverText = QString());
    // The stealth transport `program` could not be started, told in its
    // notice's words; or, where it replaced one that had run, could not be
    // started again.
    static ConnectionFailure localTransportFailed(const QString &program, bool hadRun, const QString &headline,
                                                  const QString &detail);

    bool isNull() const { return m_cause.isEmpty(); }
    QString cause() const { return m_cause; }
    QString where() const { return m_where; }
    QString serverText() const { return m_serverText; }

    // The same failure, told in the words of the part that failed: the
    // headline and the detail of the notice of the end it causes.
    ConnectionFailure toldAs(const QString &headline, const QString &detail = QString()) const;
    // The part that failed has words of its own for it.
    bool isToldByItsPart() const { return !m_partHeadline.isEmpty(); }
    QString partHeadline() const { return m_partHeadline; }
    // Its part's words are a plain notice, no error: they only ask the user
    // to try again (a refused login).
    bool isToldPlainly() const;
    QString partDetail() const { return m_partDetail; }

    // One short sentence for the user; a cause without a sentence of its own
    // reads as an interrupted connection, its word kept for the log.
    QString describe() const;
    // Shown next to the state while the engine tries again.
    QString retryText() const;
    // The headline of the notice when the client gives up.
    QString stopMessage() const;
    // The headline of the notice when a working connection ended.
    QString endMessage() const;
    // A refused login, for whatever reason.
    bool isRefusedLogin() const;
    // A refused login the engine asks the user to answer: the server gave no
    // reason (wrong credentials), or asked the user a question.
    bool isForTheUser() const;
    // A refused login with the server's own reason, which other credentials
    // would not change.
    bool hasServerReason() const;
    // A refusal the server asks to be tried again later.
    bool isTemporaryRefusal() const;
    // A cause that waiting does not take away: the server's certificate, a
    // TLS exchange the server answered but could not complete, a refusal
    // with the server's own reason.
    bool isLasting() const;
    // The engine's word for its own restart (its restart signal): the cause
    // of no end.
    bool isEnginesRestart() const;
    // What the client itself does (it connects again for a change of the
    // network, it logs in again): shown while it does, the cause of no end.
    bool isClientsOwnRequest() const;
    // A cause the client cannot wait out nor try again: the connection ends
    // at once (a stealth transport that could not be started, or again).
    bool endsTheConnection() const;

    bool operator==(const ConnectionFailure &other) const;
    bool operator!=(const ConnectionFailure &other) const { return !(*this == other); }

    // describe() without a full stop at its end.
    QString sentenceWithoutStop() const;

private:
    // The engine's or the client's own words, as part of a sentence.
    QString ownWords() const;

    QString m_cause;
    QString m_where;
    QString m_serverText;
    QString m_partHeadline;
    QString m_partDetail;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

// Tells the engine of the current run from every other connection to one of
// the client's loopback listeners. Their ports are listed for every user in
// the socket table, and any user can have the helper start a root engine
// aimed at them, so neither the peer's address nor its owner proves the
// engine. Each run gets a fresh secret that only the client, its own helper
// run and the engine it starts ever hold (it travels on the helper's
// standard input, never on a command line); a connection is the engine once
// it has shown that secret. Until then it is sent nothing but the gate's
// query, once it has greeted as the engine, and nothing it sends reaches the
// client.
// Strangers cost next to nothing and take no place of the engine's: a
// connection whose other end belongs to neither root nor the client's own
// user (the engine runs as root) is refused at once, one already gone is
// judged at once on what it sent, and one whose first bytes are not the
// engine's greeting on the channel is closed at once. Only the rest wait to
// show the secret, and none of them is ever dropped for a newcomer.
class EngineGate : public QObject
{
    Q_OBJECT

public:
    // Connections of root's or the client's user waiting at once to show the
    // secret; a newcomer beyond them is refused.
    static constexpr int MAX_WAITING = 8;
    // What a connection may send before the secret: the engine's greeting is a few lines.
    static constexpr int MAX_BYTES_BEFORE_SECRET = 16 * 1024;
    static constexpr int SECRET_TIMEOUT_MS = 20000;
    static constexpr long long UNKNOWN_OWNER = -1;

    // Whether a line of the connection shows the secret.
    using Proof = std::function<bool(const QByteArray &line)>;
    // The user owning the other end of a connection the server accepted;
    // UNKNOWN_OWNER when it cannot be told.
    using PeerOwner = std::function<long long(const QTcpSocket &socket)>;

    EngineGate(QTcpServer &server, const char *channel, QObject *parent = nullptr);
    ~EngineGate() override;

    // A new secret: 32 lowercase hexadecimal digits from the system's random source.
    static QByteArray newSecret();
    // How every gate tells a connection's owner; an empty one restores the kernel's answer.
    static void setPeerOwner(PeerOwner owner);

    // Expects one engine, whose first bytes on the channel are `greeting`:
    // `query` (when not empty) is sent to each connection that greeted so,
    // and the first whose line passes `proof` is the engine. Connections made before are
    // judged alike.
    void open(const QByteArray &greeting, const QByteArray &query, Proof proof);
    // Expects no engine: every connection waiting or to come is refused.
    void close(const char *why = "no engine is expected");
    // Judges at once the connections made so far with what they have sent
    // so far, before the event loop would: an engine that has just ended
    // made its connection, and wrote its last words, while it ran.
    void judgeArrived();
    bool isOpen() const { return bool(m_proof); }
    // Why the open gate last turned away a connection that may have been
    // the engine's (root's or the client's user's, greeting as the engine
    // does), in words for the user; empty when none was since it opened.
    QString lostConnection() const { return m_lost; }

signals:
    // `socket` has shown the secret; `before` are the lines it sent before
    // that one, and what follows it is still unread in the socket. The gate
    // is closed, and the socket stays a child of the server.
    void engineConnected(QTcpSocket *socket, const QList<QByteArray> &before);

private:
    struct Waiting
    {
        QPointer<QTcpSocket> socket;
        long long owner = UNKNOWN_OWNER;
        QList<QByteArray> lines;
        int bytes = 0;
        bool greeted = false;
    };

    void acceptPending();
    void admit(QTcpSocket *socket, long long owner);
    // A connection whose owner cannot be told is gone, its end only a
    // record that names nobody: it is judged at once on what it sent (an
    // engine that ended at once is heard so), without a waiting place.
    void judgeGone(QTcpSocket *socket);
    bool isTrusted(long long owner) const;
    void read(QTcpSocket *socket);
    // Whether the waiting connection has greeted as the engine; false, and
    // it is refused, once its first bytes differ.
    bool greets(Waiting &waiting);
    // Refuses `socket` if it still waits to show the secret; `lost`: the user's words for it.
    void refuse(QTcpSocket *socket, const char *why, const QString &lost = QString());
    void turnAway(QTcpSocket *socket, long long owner, const char *why);
    // Turns away a stranger, counted, not logged one by one.
    void turnAwayStranger(QTcpSocket *socket);
    // One log line for the strangers turned away since the last one.
    void reportStrangers(const char *when);
    std::vector<Waiting>::iterator find(const QTcpSocket *socket);

    QTcpServer &m_server;
    const char *m_channel;
    QByteArray m_greeting;
    QByteArray m_query;
    Proof m_proof;
    std::vector<Waiting> m_waiting;
    int m_strangers = 0;
    QString m_lost;
};

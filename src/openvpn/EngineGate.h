#pragma once

#include "system/LocalPeer.h"
#include "system/PrivateRuntimeDirectory.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The client's end of one of an engine's channels, and the gate that tells
// the engine of the current run from every other connection to it. The
// channel is a local socket in this user's private folder
// (PrivateRuntimeDirectory), which no other user's process can reach. Of
// this user's own processes and root's, the kernel names the one that
// connected: only the engine process the client started is heard. That one
// is the engine once it has shown the run's secret, which only the client,
// its own helper run and that engine hold (it travels on the helper's
// standard input, never on a command line): until then it is sent nothing
// but the gate's query, and nothing it sends reaches the client.
class EngineGate : public QObject
{
    Q_OBJECT

public:
    // What the engine's connection may send before the secret: its greeting is a few lines.
    static constexpr int MAX_BYTES_BEFORE_SECRET = 16 * 1024;
    static constexpr int SECRET_TIMEOUT_MS = 20000;

    // Whether a line of the connection shows the secret.
    using Proof = std::function<bool(const QByteArray &line)>;

    // The process id of the peer of the connected local socket `descriptor`,
    // LocalPeer::UNKNOWN when the system cannot tell.
    using PeerProcess = long long (*)(long long descriptor);

    // Listens at a socket of its own, named after `channel`
    // (ChannelSocketName), in the private folder; `peerProcess` names each
    // connection's process.
    explicit EngineGate(const char *channel, QObject *parent = nullptr,
                        PeerProcess peerProcess = &LocalPeer::processOf);
    ~EngineGate() override;

    // A new secret: 32 lowercase hexadecimal digits from the system's random source.
    static QByteArray newSecret();

    // Where the engine connects; empty when there is no private folder or
    // nothing listens there.
    QString path() const { return m_path; }

    // Expects the engine of the process `engineProcess`: `query` (when not
    // empty) is sent to its connection, and its first line that passes
    // `proof` makes it the engine. A connection of any other process is
    // refused at once.
    void open(long long engineProcess, const QByteArray &query, Proof proof);
    // Expects no engine: every connection waiting or to come is refused.
    void close(const char *why = "no engine is expected");
    // Judges at once the connections made so far with what they have sent
    // so far, before the event loop would: an engine that has just ended
    // made its connection, and wrote its last words, while it ran.
    void judgeArrived();
    bool isOpen() const { return bool(m_proof); }
    // Why the engine of the run could not be heard, a sentence for the
    // user: the client has no channel for it, or the gate turned its
    // connection away. Empty when neither happened since the gate opened.
    QString lostConnection() const { return m_lost; }

signals:
    // `socket` has shown the secret; `before` are the lines it sent before
    // that one, and what follows it is still unread in the socket. The gate
    // is closed, and the socket stays a child of the gate's server.
    void engineConnected(QLocalSocket *socket, const QList<QByteArray> &before);

private:
    struct Waiting
    {
        QPointer<QLocalSocket> socket;
        QList<QByteArray> lines;
        int bytes = 0;
    };

    void listen();
    void acceptPending();
    void admit(QLocalSocket *socket);
    void read(QLocalSocket *socket);
    // Refuses `socket` if it still waits to show the secret; `lost`: the user's words for it.
    void refuse(QLocalSocket *socket, const char *why, const QString &lost = QString());
    void turnAway(QLocalSocket *socket, long long process, const char *why);
    std::vector<Waiting>::iterator find(const QLocalSocket *socket);

    const char *m_channel;
    const PeerProcess m_peerProcess;
    // Held while the server listens: its socket is bound through it.
    const PrivateRuntimeDirectory m_folder;
    QLocalServer *m_server;
    QString m_path;
    // Why there is no channel; empty when there is one.
    QString m_noChannel;
    long long m_engineProcess = 0;
    QByteArray m_query;
    Proof m_proof;
    std::vector<Waiting> m_waiting;
    QString m_lost;
};

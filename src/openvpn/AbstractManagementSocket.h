#pragma once
#include <QObject>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class ConnectionPins;

// Engine control as the backend, the process states and the handlers see it:
// one implementation per engine (OpenVPN management interface, OpenConnect
// command channel), one instance of each for the backend's whole life.
class AbstractManagementSocket : public QObject
{
    Q_OBJECT

public:
    explicit AbstractManagementSocket(QObject *parent = nullptr);
    ~AbstractManagementSocket() override;

    // Starts the engine for the parameters' configuration; the hosts that
    // its own steps pin (OpenConnect's vpnc-script) are the connection's
    // `pins`, which outlive the engine's run.
    virtual void startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins) = 0;
    // True while the engine process has not ended.
    virtual bool isProcessRunning() = 0;
    // Why the engine of the current start could not be heard although it
    // may have run (the client had no channel for it, or turned its
    // connection away), a sentence for the user; empty when neither happened.
    virtual QString lostEngineLink() const { return QString(); }
    // Asks a connected engine to start its connection again at once, as it
    // would after a time-out of its own; nothing once it was asked to stop.
    // Whether the engine was asked.
    virtual bool reconnect() { return false; }
    // The server no longer knows the engine's session: once the engine has
    // ended, starts it again with a new login, the run going on, as a new
    // connect to the same site would log in. Whether it will.
    virtual bool logInAgain() { return false; }
    // How often the connected engine tells its byte counts by itself, as its
    // driver set it up; 0 for one that tells a count when asked (requestByteCount).
    virtual qint64 byteCountIntervalMs() const { return 0; }

public slots:
    // Asks the engine for its byte count now, told to the handlers as its
    // others are; nothing for an engine that tells them on its own.
    virtual void requestByteCount() {}
    // Sends the tunnel's peer a datagram that a living session brings an
    // answer back to, counted by the engine as its other traffic; nothing
    // while the peer is unknown.
    virtual void askTunnelPeer() {}
    // Asks the engine to stop.
    virtual void sendSigTerm() = 0;
    // Answers the engine's request for credentials.
    virtual void sendUsernamePassword(const QString &username, const QString &password) = 0;
};

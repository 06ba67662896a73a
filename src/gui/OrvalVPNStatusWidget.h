#pragma once

#include "core/ByteCount.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QScopedPointer>
#include <QTimer>
#include <QWidget>

class ConnectionSessionModel;
class ServerSiteModel;
class VpnConnectionState;

class QLabel;

namespace Ui {
class OrvalVPNStatusWidget;
}

// The page of a running connection: the site, what the connection uses, the
// engine's state, the addresses, the traffic and the connected time, with
// Disconnect, "detect the public IP again" and the pin of the server address.
// The connection's parameters and site are the session's; the page follows
// its changes. While an end holds the traffic (the session's phase), the
// state says so, and the line under it why and how it is given back; while
// the engine connects again, that line says since when and why.
class OrvalVPNStatusWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OrvalVPNStatusWidget(QWidget *parent = nullptr);
    ~OrvalVPNStatusWidget() override;

    // The session the page shows, handed to it before a start; it outlives the
    // page. The page shows the parameters and each state as the session takes them.
    void setSession(const ConnectionSessionModel &session);
    // The page that the "Verified" link of the public address opens.
    void setUpdateServer(const QString &address);
    // The model the pin box sets the pin through; it outlives the page.
    void setServerSiteModel(ServerSiteModel &model);
    // The connected time shown, in milliseconds.
    qint64 getConnectionSeconds() const;

signals:
    void stopOpenVpn();
    void refreshPublicIp();

public slots:
    // A new attempt: nothing of its state yet, and the session's parameters.
    // The window calls it at a start, and onUpdateState with each state, as
    // the dispatcher tells it: a window attached during a connection shows
    // so what the session took before the window was there.
    void initialize();
    void onUpdateState(const VpnConnectionState &connectionState);
    void onUpdateByteCount(ByteCount byteCount);
    void on_disconnect_clicked();
    void on_refreshPublicIp_clicked();
    void refreshConnectionTime();
    void on_pinServerIP_clicked();

protected:
    // Shows the connected time and the counts that arrived while hidden.
    void showEvent(QShowEvent *event) override;

private:
    // Not hidden, nor in a minimised window: what changes every second (the
    // connected time, the counts) is only kept meanwhile, since each new text
    // lays the whole window out again.
    bool canBeSeen() const;
    // What the session's parameters say: the site, the transport, the
    // cipher chosen and the kind of server address; nothing before a start
    // named them.
    void showParameters();
    void showConnectionTime();
    void showByteCount();
    // What the state says; onUpdateState logs it first.
    void showState(const VpnConnectionState &connectionState);
    void onUpdateState(const QString &state, const QString &cause, const QString &localIp, const QString &remoteIp);
    // Why the engine tries again; hidden when empty.
    void showFailure(const QString &text);
    // The session's phase: a held end, or since when and why the engine
    // connects again.
    void showPhase();
    // A held end: no tunnel, the site, the held state and why.
    void showHeld();
    // The hold is over: the last state again, without its line.
    void showReleased();
    void tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo);
    // The data channel's cipher in use, as the engine told it (empty: not yet).
    void showDataCipher(const QString &inUse);
    void onPublicIp(const VpnConnectionState &connectionState);
    void updateRemoteIp(const QString &state, const QString &remoteIp);
    // The counts and the clock change every second, nearly always into digits
    // of the same width. A label whose size follows its text has the whole
    // window laid out again on each change; one held at the size of its text
    // repaints alone, and takes a new size only when a text of another width
    // comes.
    void showSteadily(QLabel &label, const QString &text);
    // What a steady label holds: the width of its text and, where the
    // label's font sets all digits at one width, the text with its digits
    // made zeros; a text of that same form has that same width.
    struct Steady
    {
        qreal width = -1;
        QString form;
        QFont font;
        bool fontChecked = false;
        bool evenDigits = false;
    };
    // The steady form of the text for the label's font, updated to it; empty
    // when the font's digits differ in width.
    static QString evenForm(Steady &steady, const QFont &font, const QString &text);

    QScopedPointer<Ui::OrvalVPNStatusWidget> m_ui;
    QTimer m_connectionTimer;
    ServerSiteModel *m_sites = nullptr;
    const ConnectionSessionModel *m_session = nullptr;
    qint64 m_connectionTime = 0;
    QDateTime m_connectedAt;
    QString m_lastState;
    QString m_lastRemoteIp;
    QString m_updateServer;
    ByteCount m_byteCount;
    bool m_byteCountShown = true;
    bool m_connectionTimeShown = true;
    QHash<const QLabel *, Steady> m_steady;
};

#pragma once

#include "system/PrivateRuntimeDirectory.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class AbstractProtocolMessageHandler;

// The client half of the single-instance negotiation.
class VpnBackendAbstractClient : public QObject
{
    Q_OBJECT

public:
    explicit VpnBackendAbstractClient(QObject *parent = nullptr);

    void setHandler(const QSharedPointer<AbstractProtocolMessageHandler> &handler);
    QString serverName() const;

    virtual bool startingClient() = 0;
    virtual void sendToServer(const QString &message) = 0;
    virtual void emitQuitApplication();
    virtual void disconnectSocket() = 0;

signals:
    void quitApplication();
    // The server asks for the application's window: another start was turned away.
    void visibilityRequested();

public slots:
    void handleServerMessage(const QString &message);

private:
    // Held while the client connects through it.
    const PrivateRuntimeDirectory m_folder;

protected:
    // The server's socket as the client reaches it (PrivateRuntimeDirectory::socketAddress).
    const QString m_serverName;
    QSharedPointer<AbstractProtocolMessageHandler> m_handler;
};

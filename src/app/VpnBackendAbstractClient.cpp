/*
 * Holds the client's address for the single-instance socket and hands each server message to the
 * protocol handler given by setHandler().
 */
#include "app/VpnBackendAbstractClient.h"

#include "app/AbstractProtocolMessageHandler.h"
#include "app/AppLogging.h"
#include "app/VpnBackendAbstractServer.h"

#include <QCoreApplication>
#include <QDebug>

VpnBackendAbstractClient::VpnBackendAbstractClient(QObject *parent)
    : QObject(parent)
    , m_folder(QCoreApplication::applicationName(),
               QCoreApplication::applicationName() + VpnBackendAbstractServer::serverLabelPostfix)
    , m_serverName(m_folder.socketAddress())
{
}

void VpnBackendAbstractClient::setHandler(const QSharedPointer<AbstractProtocolMessageHandler> &handler)
{
    m_handler = handler;
}

QString VpnBackendAbstractClient::serverName() const
{
    return m_serverName;
}

void VpnBackendAbstractClient::emitQuitApplication()
{
    emit quitApplication();
}

void VpnBackendAbstractClient::handleServerMessage(const QString &message)
{
    // Without a handler the message is only logged and dropped.
    if (m_handler)
        m_handler->messageHandler(message);
    else
        qCDebug(lcApp) << "Error: Message Handler is Null";
}

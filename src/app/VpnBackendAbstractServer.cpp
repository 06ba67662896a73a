/*
 * Builds the server's socket path and address from a private runtime folder labelled with the
 * application name plus serverLabelPostfix, and turns a missing folder into a logged
 * std::runtime_error when requireServerName() is called.
 */
#include "app/VpnBackendAbstractServer.h"

#include "app/AppLogging.h"

#include <QCoreApplication>
#include <QDebug>

#include <stdexcept>

const QString VpnBackendAbstractServer::serverLabelPostfix = QStringLiteral("-Service");

VpnBackendAbstractServer::VpnBackendAbstractServer(AbstractFactoryProtocolMessageHandler &factory, QObject *parent)
    : QObject(parent)
    , m_folder(QCoreApplication::applicationName(), QCoreApplication::applicationName() + serverLabelPostfix)
    , m_factory(factory)
    , m_serverName(m_folder.socketPath())
    , m_address(m_folder.socketAddress())
{
}

QString VpnBackendAbstractServer::serverName() const
{
    return m_serverName;
}

void VpnBackendAbstractServer::requireServerName() const
{
    // An empty name means no private folder; the folder's problem text becomes both the log line
    // and the exception message.
    if (!m_serverName.isEmpty())
        return;
    const QString problem = m_folder.problem();
    qCWarning(lcApp).noquote() << problem;
    throw std::runtime_error(problem.toStdString());
}

QString VpnBackendAbstractServer::socketPath(const QString &applicationName)
{
    // A temporary folder gives the path without a server object.
    return PrivateRuntimeDirectory(applicationName, applicationName + serverLabelPostfix).socketPath();
}

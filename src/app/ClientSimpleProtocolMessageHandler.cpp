/*
 * Client side of the single-instance protocol. makeHandShake sends the hello, messageHandler turns
 * the server's reply into a verdict or a visibility request, and isFirstInstance waits for that
 * verdict. The two flags written by setFirstInstance are the state shared between the reply
 * handling and the wait.
 */
#include "app/ClientSimpleProtocolMessageHandler.h"

#include "app/AppLogging.h"
#include "app/VpnBackendAbstractClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

ClientSimpleProtocolMessageHandler::ClientSimpleProtocolMessageHandler(VpnBackendAbstractClient &client)
    : m_client(client)
{
}

void ClientSimpleProtocolMessageHandler::makeHandShake()
{
    m_client.sendToServer(helloFromClient);
}

void ClientSimpleProtocolMessageHandler::connectionRefused()
{
    setFirstInstance(false);
}

void ClientSimpleProtocolMessageHandler::messageHandler(const QString &message)
{
    qCDebug(lcApp) << "Message from server:" << message;
    // The keywords are matched as prefixes, so text after them is ignored; an unrecognised message
    // changes nothing.
    if (message.startsWith(firstInstance)) {
        qCDebug(lcApp) << "First Instance - proceeding...";
        setFirstInstance(true);
    } else if (message.startsWith(shutdownMultipleInstances)) {
        setFirstInstance(false);
    } else if (message.startsWith(getVisibility)) {
        emit m_client.visibilityRequested();
    }
}

void ClientSimpleProtocolMessageHandler::setFirstInstance(bool first)
{
    m_firstInstance = first;
    m_answered = true;
}

bool ClientSimpleProtocolMessageHandler::isFirstInstance()
{
    // Each round handles events for up to 100 ms so the reply can be delivered, then sleeps 100 ms
    // if it has not come. When the deadline passes unanswered, the current m_firstInstance is
    // returned unchanged.
    const QDeadlineTimer deadline(verdictTimeoutMs);
    while (!m_answered && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        if (!m_answered)
            QThread::msleep(100);
    }
    if (!m_answered)
        qCDebug(lcApp) << "Warning: First Instance Message not received";
    return m_firstInstance;
}

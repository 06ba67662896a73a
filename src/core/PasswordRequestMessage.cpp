/*
 * Stores the failure count and the server's text next to the connection parameters kept by the
 * base message; the getters return them unchanged.
 */
#include "core/PasswordRequestMessage.h"

PasswordRequestMessage::PasswordRequestMessage(QSharedPointer<ConnectionParameters> parameters, int passwordFailures,
                                               const QString &serverText)
    : EventMessage(std::move(parameters))
    , m_passwordFailures(passwordFailures)
    , m_serverText(serverText)
{
}

int PasswordRequestMessage::getPasswordFailures() const
{
    return m_passwordFailures;
}

QString PasswordRequestMessage::getServerText() const
{
    return m_serverText;
}

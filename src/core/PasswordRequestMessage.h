#pragma once
#include "core/EventMessage.h"

#include <QString>

// The engine asks for credentials; carries how many verifications failed so
// far in the current management connection (0 on the first request) and the
// server's own words for refusing the last login, if it gave any.
class PasswordRequestMessage : public EventMessage
{
public:
    PasswordRequestMessage(QSharedPointer<ConnectionParameters> parameters, int passwordFailures,
                           const QString &serverText = QString());

    int getPasswordFailures() const;
    // Empty when the server gave no reason.
    QString getServerText() const;

private:
    qint32 m_passwordFailures;
    QString m_serverText;
};

#pragma once

#include <QCoreApplication>
#include <QString>

// Whether a user name and a password fit what the engines take. OpenVPN's
// management channel reads a parameter of at most 256 bytes (a longer line is
// dropped, and the engine then waits for ever for the login it never got);
// OpenConnect reads a line of at most 1024. A pair that does not fit is
// refused before it is sent, with the reason.
class CredentialsCheck
{
    Q_DECLARE_TR_FUNCTIONS(CredentialsCheck)

public:
    // In UTF-8, after the blanks around it that the drivers trim.
    static const int MAX_BYTES = 256;

    // Why the pair cannot be used, for the user; empty when it can.
    static QString refusal(const QString &userName, const QString &password);
    static bool fits(const QString &text);
};

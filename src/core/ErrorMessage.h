#pragma once
#include "core/EventMessage.h"

#include <QString>

// An error for the user: a headline and a detail line, fatal or not; or a
// plain notice, its headline alone.
class ErrorMessage : public EventMessage
{
public:
    ErrorMessage(QSharedPointer<ConnectionParameters> parameters, bool fatal, const QString &message,
                 const QString &informativeText);

    static ErrorMessage GetErrorMessage(QSharedPointer<ConnectionParameters> parameters, const QString &message,
                                        const QString &informativeText);
    // Fatal; the detail line is the description of the connection it concerns.
    static ErrorMessage GetVpnFatalErrorMessage(QSharedPointer<ConnectionParameters> parameters, const QString &message,
                                                const QString &connectionInfo);
    // Fatal, yet no fault to show: the end of a connection that asks the user
    // only to try again (the server refused the login). Shown plainly, as
    // information, with its headline alone.
    static ErrorMessage GetPlainNotice(QSharedPointer<ConnectionParameters> parameters, const QString &message);

    // The same event (its identifier kept) with another detail line.
    ErrorMessage withInformativeText(const QString &informativeText) const;

    bool isVpnFatal() const;
    bool isPlainNotice() const;
    QString getMessage() const;
    QString getInformativeText() const;

private:
    bool m_fatal;
    bool m_plain = false;
    QString m_message;
    QString m_informativeText;
};

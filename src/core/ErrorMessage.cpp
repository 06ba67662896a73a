/*
 * Builds the error value carried to the frontends: a fatal flag, a headline and a detail line, on
 * top of the EventMessage made from the connection parameters. The two factories differ only in
 * the fatal flag. withInformativeText copies the whole object, so the event's base part stays the
 * same while the detail line changes.
 */
#include "core/ErrorMessage.h"

ErrorMessage::ErrorMessage(QSharedPointer<ConnectionParameters> parameters, bool fatal, const QString &message,
                           const QString &informativeText)
    : EventMessage(std::move(parameters))
    , m_fatal(fatal)
    , m_message(message)
    , m_informativeText(informativeText)
{
}

ErrorMessage ErrorMessage::GetErrorMessage(QSharedPointer<ConnectionParameters> parameters, const QString &message,
                                           const QString &informativeText)
{
    return ErrorMessage(std::move(parameters), false, message, informativeText);
}

ErrorMessage ErrorMessage::GetVpnFatalErrorMessage(QSharedPointer<ConnectionParameters> parameters,
                                                   const QString &message, const QString &connectionInfo)
{
    // A fatal message puts the connection's description in the informative-text slot.
    return ErrorMessage(std::move(parameters), true, message, connectionInfo);
}

ErrorMessage ErrorMessage::withInformativeText(const QString &informativeText) const
{
    ErrorMessage copy(*this);
    copy.m_informativeText = informativeText;
    return copy;
}

bool ErrorMessage::isVpnFatal() const
{
    return m_fatal;
}

QString ErrorMessage::getMessage() const
{
    return m_message;
}

QString ErrorMessage::getInformativeText() const
{
    return m_informativeText;
}

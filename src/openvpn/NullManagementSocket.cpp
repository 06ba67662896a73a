#include "openvpn/NullManagementSocket.h"

NullManagementSocket::NullManagementSocket(QObject *parent)
    : AbstractManagementSocket(parent)
{
}

void NullManagementSocket::startVPN(QSharedPointer<ConnectionParameters>, ConnectionPins &)
{
}

bool NullManagementSocket::isProcessRunning()
{
    // Fixed answer, since startVPN never launches anything.
    return false;
}

void NullManagementSocket::sendSigTerm()
{
}

void NullManagementSocket::sendUsernamePassword(const QString &, const QString &)
{
}

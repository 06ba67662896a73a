/*
 * Fans every frontend call out to all attached frontends, in attach order. Each call goes to a
 * copy of the list, so a frontend may attach or detach others while it handles the call. Two
 * stores keep the picture a late frontend needs. The first holds the current start-up's progress
 * since its initial step. The second holds at most one status: a STARTED result, the last state or
 * a password request. add replays both stores to the new frontend, progress first, before
 * attaching it. A failed or aborted result, or a termination, empties both stores.
 */
#include "backend/VpnFrontendDispatcher.h"

#include "backend/BackendLogging.h"

#include <QDebug>

template<typename Call>
void VpnFrontendDispatcher::forward(Call call) const
{
    // A copy: frontends may attach or detach others while handling the call.
    const QList<QSharedPointer<VpnFrontend>> receivers = m_frontends;
    for (const QSharedPointer<VpnFrontend> &frontend : receivers)
        call(*frontend);
}

void VpnFrontendDispatcher::onVpnStartupProgress(const VpnStartupProgress &progress)
{
    // A progress report in its initial state opens a new start-up, so the stored history of the
    // last one is dropped.
    if (progress.isInitialState())
        clearStoredMessages();
    // A copy is stored, so replay does not depend on the caller's object.
    m_startupProgressMessages.append(QSharedPointer<EventMessage>(new VpnStartupProgress(progress)));
    forward([&](VpnFrontend &f) { f.onVpnStartupProgress(progress); });
}

void VpnFrontendDispatcher::onVpnStartupResult(const VpnStartupResult &result)
{
    // Only a STARTED result is kept, and the progress history stays with it. For example, init,
    // checks and STARTED replay to a late frontend as the progress steps followed by STARTED. Any
    // other result type empties both stores, so a late frontend sees nothing of a failed start.
    if (result.getType() == VpnStartupResult::STARTED)
        setLastStatus(QSharedPointer<EventMessage>(new VpnStartupResult(result)));
    else
        clearStoredMessages();
    forward([&](VpnFrontend &f) { f.onVpnStartupResult(result); });
}

void VpnFrontendDispatcher::onUpdateState(const VpnConnectionState &state)
{
    // The state replaces any earlier status, including a STARTED result.
    setLastStatus(QSharedPointer<EventMessage>(new VpnConnectionState(state)));
    forward([&](VpnFrontend &f) { f.onUpdateState(state); });
}

void VpnFrontendDispatcher::onConnectionPhase(const ConnectionPhase &phase)
{
    // Not stored: the session model keeps the phase.
    forward([&](VpnFrontend &f) { f.onConnectionPhase(phase); });
}

void VpnFrontendDispatcher::onReceiveErrorMessage(const ErrorMessage &message)
{
    forward([&](VpnFrontend &f) { f.onReceiveErrorMessage(message); });
}

void VpnFrontendDispatcher::onReceiveFatalErrorMessage(const ErrorMessage &message)
{
    forward([&](VpnFrontend &f) { f.onReceiveFatalErrorMessage(message); });
}

void VpnFrontendDispatcher::vpnTerminated(VpnTerminationReport report)
{
    // After a termination, a later frontend starts from an empty picture.
    clearStoredMessages();
    forward([&](VpnFrontend &f) { f.vpnTerminated(report); });
}

void VpnFrontendDispatcher::onEventClosed(quint64 eventId)
{
    forward([&](VpnFrontend &f) { f.onEventClosed(eventId); });
}

void VpnFrontendDispatcher::vpnPasswordRequest(const PasswordRequestMessage &request)
{
    // The request replaces the last status, so a late frontend is asked for the password too.
    setLastStatus(QSharedPointer<EventMessage>(new PasswordRequestMessage(request)));
    forward([&](VpnFrontend &f) { f.vpnPasswordRequest(request); });
}

void VpnFrontendDispatcher::onUpdateByteCount(ByteCount byteCount)
{
    forward([&](VpnFrontend &f) { f.onUpdateByteCount(byteCount); });
}

void VpnFrontendDispatcher::onConnected()
{
    forward([](VpnFrontend &f) { f.onConnected(); });
}

void VpnFrontendDispatcher::onNewConfigWasDownloaded()
{
    forward([](VpnFrontend &f) { f.onNewConfigWasDownloaded(); });
}

void VpnFrontendDispatcher::showFrontend()
{
    forward([](VpnFrontend &f) { f.showFrontend(); });
}

void VpnFrontendDispatcher::hideFrontend()
{
    forward([](VpnFrontend &f) { f.hideFrontend(); });
}

void VpnFrontendDispatcher::toggleVisibility()
{
    forward([](VpnFrontend &f) { f.toggleVisibility(); });
}

void VpnFrontendDispatcher::add(QSharedPointer<VpnFrontend> frontend)
{
    if (frontend.isNull())
        return;
    // Replayed before attaching. Calls forwarded during the replay do not reach the new frontend.
    sendLastMessageToNewFrontend(*frontend);
    m_frontends.append(frontend);
}

void VpnFrontendDispatcher::remove(VpnFrontend *frontend)
{
    // Only the first entry with that pointer is removed. An unknown pointer only logs a warning.
    for (int i = 0; i < m_frontends.size(); ++i) {
        if (m_frontends.at(i).data() == frontend) {
            m_frontends.removeAt(i);
            return;
        }
    }
    qCDebug(lcBackend) << "VpnFrontendDispatcher Warning: frontend could not be removed.";
}

void VpnFrontendDispatcher::removeAll()
{
    // The stores are kept, so the next frontend added still receives the replay.
    m_frontends.clear();
}

void VpnFrontendDispatcher::sendLastMessageToNewFrontend(VpnFrontend &frontend) const
{
    // Copies, in case the new frontend calls back into the dispatcher.
    const QList<QSharedPointer<EventMessage>> progressHistory = m_startupProgressMessages;
    const QList<QSharedPointer<EventMessage>> lastStatus = m_lastStatusMessage;
    // Progress comes first, then the status, matching the order in which they happened.
    for (const QSharedPointer<EventMessage> &message : progressHistory) {
        if (const auto *progress = dynamic_cast<const VpnStartupProgress *>(message.data()))
            frontend.onVpnStartupProgress(*progress);
        else
            qCDebug(lcBackend) << "Error: a message that is NOT a VpnStartupProgress type is found in "
                                  "startupProgressMessages list";
    }
    for (const QSharedPointer<EventMessage> &message : lastStatus) {
        if (const auto *result = dynamic_cast<const VpnStartupResult *>(message.data()))
            frontend.onVpnStartupResult(*result);
        else if (const auto *state = dynamic_cast<const VpnConnectionState *>(message.data()))
            frontend.onUpdateState(*state);
        else if (const auto *request = dynamic_cast<const PasswordRequestMessage *>(message.data()))
            frontend.vpnPasswordRequest(*request);
        else
            qCDebug(lcBackend) << "Error: a message that is NOT a VpnStartupResult, VpnConnectionState or "
                                  "PasswordRequestMessage type is found in lastStatusMessage list";
    }
}

void VpnFrontendDispatcher::setLastStatus(QSharedPointer<EventMessage> message)
{
    // The status store holds at most one message.
    m_lastStatusMessage.clear();
    m_lastStatusMessage.append(std::move(message));
}

void VpnFrontendDispatcher::clearStoredMessages()
{
    m_startupProgressMessages.clear();
    m_lastStatusMessage.clear();
}

/*
 * Defers fatal notices by queuing each one as a call on the event loop of this object's thread.
 */
#include "core/FatalNotice.h"

#include "core/ErrorMessage.h"
#include "core/VpnFrontend.h"

FatalNotice::FatalNotice(VpnFrontend &frontend)
    : m_frontend(frontend)
{
}

void FatalNotice::post(const ErrorMessage &notice)
{
    // The notice is captured by value, so it outlives the caller until the queued call runs.
    post([this, notice] { m_frontend.onReceiveFatalErrorMessage(notice); });
}

void FatalNotice::post(std::function<void()> show)
{
    QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
}

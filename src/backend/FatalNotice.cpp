/*
 * post copies each notice into a queued call on this object, so the frontend hears it later from
 * the event loop.
 */
#include "backend/FatalNotice.h"

#include "core/ErrorMessage.h"
#include "core/VpnFrontend.h"

FatalNotice::FatalNotice(VpnFrontend &frontend)
    : m_frontend(frontend)
{
}

void FatalNotice::post(const ErrorMessage &notice)
{
    QMetaObject::invokeMethod(
        this, [this, notice] { m_frontend.onReceiveFatalErrorMessage(notice); }, Qt::QueuedConnection);
}

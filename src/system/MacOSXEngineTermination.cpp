/*
 * Ends the client's engines on macOS. Connections share one termination handler, which the
 * constructor starts as the inert base handler and installSigTermHandler replaces. An engine that
 * an ended run left behind is ended by the helper's runner through the session.
 */
#include "system/MacOSXEngineTermination.h"

#include "core/AbstractSigTermHandler.h"
#include "core/HandlerList.h"
#include "system/HelperSession.h"
#include "system/SigTermHandler.h"
#include "system/StelvaneCommandLines.h"
#include "system/StelvaneRunnerFailed.h"
#include "system/SystemLogging.h"

#include <QDebug>

MacOSXEngineTermination::MacOSXEngineTermination(HelperSession &session)
    : m_session(session)
    , m_sigTermHandler(QSharedPointer<AbstractSigTermHandler>::create())
{
}

void MacOSXEngineTermination::installSigTermHandler()
{
    // Only the member pointer is replaced: a HandlerList that addSigTermHandler filled before this
    // call keeps the earlier handler, so install before connections take it.
    m_sigTermHandler = QSharedPointer<SigTermHandler>::create();
}

void MacOSXEngineTermination::addSigTermHandler(HandlerList &list)
{
    list.list.append(m_sigTermHandler);
}

void MacOSXEngineTermination::endLeftEngine(qint64 pid, quint64 started)
{
    // Held changes are made before the runner is reached.
    m_session.makeHeld();
    // Nothing for the user to act on: an engine it could not end has ended by
    // itself or is none of this user's.
    try {
        // Only a StelvaneRunnerFailed is caught. It is logged as a warning and not passed on, so a
        // left engine that cannot be ended does not stop the caller.
        const QString said = m_session.runner().execute(StelvaneCommandLines::endEngine(pid, started), true).trimmed();
        qCDebug(lcSystem).noquote() << "The engine" << pid << "that an ended run of the client left:" << said;
    } catch (const StelvaneRunnerFailed &failure) {
        qCWarning(lcSystem).noquote() << "The engine" << pid
                                      << "that an ended run of the client left was not ended:" << failure.title()
                                      << failure.text();
    }
}

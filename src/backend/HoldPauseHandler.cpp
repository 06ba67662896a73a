#include "backend/HoldPauseHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "core/Hold.h"
#include "core/HoldLock.h"

#include <QDebug>
#include <QTimer>

HoldPauseHandler::HoldPauseHandler(const ConnectionLife &life)
    : m_life(life)
{
}

void HoldPauseHandler::onHold(Hold &hold)
{
    const int seconds = hold.enginePause();
    if (seconds == 0)
        return;
    const ConnectionPhase phase = m_life.phase();
    const ConnectionFailure &cause = phase.cause();
    if (phase.hasNetworkChanged() && !cause.isTemporaryRefusal() && !cause.isRefusedLogin()) {
        qCDebug(lcBackend) << "HoldPauseHandler: the client asked the engine to connect again: no pause";
        return;
    }
    qCDebug(lcBackend) << "HoldPauseHandler: the engine asks to wait" << seconds << "s before the hold is released";
    // The lock goes with the hold, and its timer with it, when the engine
    // ends meanwhile. Precise: a coarse timer may end a long wait early.
    HoldLock *lock = hold();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, lock, &HoldLock::release);
}

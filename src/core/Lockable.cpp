/*
 * Counts outstanding locks atomically; when the count reaches zero, emits abort if any lock
 * aborted, else release.
 */
#include "core/Lockable.h"

#include "core/CoreLogging.h"

#include <QDebug>

namespace {
// "Hold: releasing a HoldLock": what the log has always said.
void log(const Lockable &lockable, const char *what)
{
    const QString name = QString::fromLatin1(lockable.metaObject()->className());
    qCDebug(lcCore).noquote() << QStringLiteral("%1: %2 %1Lock").arg(name, QLatin1String(what));
}
} // namespace

Lockable::Lockable(QObject *parent)
    : QObject(parent)
{
}

void Lockable::addLock()
{
    log(*this, "creating a new");
    m_lockCount.ref();
}

void Lockable::markAborted()
{
    m_aborted = true;
    log(*this, "aborting a");
}

void Lockable::dropLock()
{
    log(*this, "releasing a");
    // deref returns false only when the count reaches zero; until then the outcome waits for the
    // remaining locks.
    if (m_lockCount.deref())
        return;
    // m_aborted is not reset here, so once any lock aborts, the outcome stays abort.
    if (m_aborted)
        emit abort();
    else
        emit release();
}

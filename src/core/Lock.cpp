/*
 * Each Lock is a child of its Lockable and reports to it once. abort marks the whole Lockable
 * aborted before dropping this lock; release only drops it.
 */
#include "core/Lock.h"

#include "core/CoreLogging.h"
#include "core/Lockable.h"

#include <QDebug>

Lock::Lock(Lockable *lockable)
    : QObject(lockable)
{
}

Lockable *Lock::lockable() const
{
    return static_cast<Lockable *>(parent());
}

bool Lock::takeActive()
{
    // A second abort or release is only logged, so one lock never drops the count twice.
    if (!m_active) {
        qCDebug(lcCore) << metaObject()->className() << "was already aborted or released";
        return false;
    }
    m_active = false;
    return true;
}

void Lock::abort()
{
    if (!takeActive())
        return;
    // Marking before dropping matters: if this is the last lock, dropLock then emits abort rather
    // than release.
    lockable()->markAborted();
    lockable()->dropLock();
}

void Lock::release()
{
    if (takeActive())
        lockable()->dropLock();
}

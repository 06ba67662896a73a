/*
 * Counts locks on an engine hold: each call of the hold adds a count and returns a HoldLock
 * parented to it, and holdRelease drops one count directly.
 */
#include "core/Hold.h"

#include "core/CoreLogging.h"
#include "core/HoldLock.h"

#include <QDebug>

Hold::Hold(int number, QObject *parent)
    : Lockable(parent)
    , m_number(number)
{
    qCDebug(lcCore) << "Hold created";
}

Hold::~Hold()
{
    qCDebug(lcCore) << "Hold destroyed";
}

HoldLock *Hold::operator()()
{
    addLock();
    return new HoldLock(this);
}

void Hold::holdRelease()
{
    dropLock();
}

int Hold::getNumber() const
{
    return m_number;
}

/*
 * Implements four of NullHandler's hooks, each printing one fixed stage word and ignoring its
 * arguments.
 */
#include "StageLog.h"

#include "EventLog.h"

StageLog::StageLog(const EventLog &log)
    : m_log(log)
{
}

void StageLog::onOpenVpnStarted(qint64)
{
    m_log.print(QStringLiteral("engine started"));
}

void StageLog::onHold(Hold &)
{
    m_log.print(QStringLiteral("hold"));
}

void StageLog::onRemote(Remote &)
{
    m_log.print(QStringLiteral("remote"));
}

void StageLog::onUp(const PushedOptions &)
{
    m_log.print(QStringLiteral("up"));
}

/*
 * Holds at most one recorded process id, dropping the previous record before a new one and on
 * destruction.
 */
#include "system/StartedProgramRecord.h"

#include "system/StartedPrograms.h"
#include "system/SystemLogging.h"

#include <QDebug>

StartedProgramRecord::~StartedProgramRecord()
{
    forget();
}

void StartedProgramRecord::record(qint64 pid, const QString &program)
{
    // Forgetting first means a failed record leaves m_pid at 0.
    forget();
    if (StartedPrograms::record(pid, program))
        m_pid = pid;
    else
        qCWarning(lcSystem).noquote() << "Not recorded, so not ended after a crash:" << program << "( process" << pid
                                      << ")";
}

void StartedProgramRecord::forget()
{
    if (m_pid == 0)
        return;
    StartedPrograms::forget(m_pid);
    m_pid = 0;
}

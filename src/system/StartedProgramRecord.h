#pragma once

#include <QString>
#include <QtGlobal>

// One program of this run in StartedPrograms' records, from record() until
// it is forgotten or this goes: what both the engine's process and the
// transports beside it keep while their program runs.
class StartedProgramRecord
{
public:
    StartedProgramRecord() = default;
    ~StartedProgramRecord();
    StartedProgramRecord(const StartedProgramRecord &) = delete;
    StartedProgramRecord &operator=(const StartedProgramRecord &) = delete;

    // Records process `pid`, which is to run `program`, in place of what this
    // held; says in the log when the system cannot tell the process, since
    // a crash then leaves the program running.
    void record(qint64 pid, const QString &program);
    void forget();

private:
    qint64 m_pid = 0;
};

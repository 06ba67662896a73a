#pragma once

#include "system/StartedProgramRecord.h"

#include <QProcess>
#include <QStringList>

// A program the run starts beside its engine, recorded (StartedPrograms)
// before it runs: between its fork and its exec the child waits until the
// record is written, and runs nothing when the client is gone by then. It is
// forgotten once it has ended, and ended with this object.
class RecordedProcess : public QProcess
{
    Q_OBJECT

public:
    explicit RecordedProcess(QObject *parent = nullptr);
    ~RecordedProcess() override;

    // Starts `program` as QProcess::start does, for reading and writing.
    void startRecorded(const QString &program, const QStringList &arguments);

protected:
    // In the child, before its exec.
    void setupChildProcess() override;

private:
    void closeRelease();

    // The child reads a byte from the first once it is recorded; it sees the
    // end of the pipe instead when the client is gone.
    int m_release[2] = {-1, -1};
    StartedProgramRecord m_record;
};

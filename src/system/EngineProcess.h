#pragma once

#include "system/StartedProgramRecord.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class ChildProcess;
class QSocketNotifier;
class QTimer;

// The engine's process: the helper, which becomes the engine. It is spawned
// as the helper's other runs are, without a copy of the client (see
// ChildProcess), and finds its input waiting as it starts; then the event
// loop serves it, and it reports as a QProcess does: its outputs as they
// arrive, its end with its exit status (a crash as an error first), and a
// start that failed from the event loop, after start() has returned.
class EngineProcess : public QObject
{
    Q_OBJECT

public:
    explicit EngineProcess(QObject *parent = nullptr);
    // A program that still runs is killed and reaped, without a report.
    ~EngineProcess() override;

    // Starts `program` with `input` on its standard input, which stays open
    // while the program runs. Ignored while a program runs. With `engine`,
    // the executable the program becomes (the helper becomes the engine),
    // the run records it (StartedPrograms) before it has its input, which
    // the helper waits for before it does anything, and forgets it once it
    // has ended: a later start ends an engine a killed run left.
    void start(const QString &program, const QStringList &arguments, const QByteArray &input,
               const QString &engine = QString());

    QProcess::ProcessState state() const;
    // The running program's process id, else 0.
    qint64 processId() const;
    void kill();
    // Waits up to `msecs` (-1: for ever) for the program's end, which is reported before
    // this returns; false when no program ran or it has not ended.
    bool waitForFinished(int msecs = 30000);

    // What the output has brought and nobody has read yet.
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    // Those of the last program that ended: its exit status, or the signal that ended it.
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;

signals:
    void errorOccurred(QProcess::ProcessError error);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void readyReadStandardOutput();
    void readyReadStandardError();

private:
    void writeInput();
    void readOutput(QProcess::ProcessChannel channel);
    // Keeps what `chunk` brought on `channel` and says so.
    void keep(QProcess::ProcessChannel channel, const QByteArray &chunk);
    void checkEnd();
    // What the ended program left in its outputs, then its report.
    void ended();
    void stopWatching();

    std::unique_ptr<ChildProcess> m_child;
    QSocketNotifier *m_input = nullptr;
    QSocketNotifier *m_output = nullptr;
    QSocketNotifier *m_error = nullptr;
    QSocketNotifier *m_end = nullptr;
    // Where the system gives no descriptor for a program's end.
    QTimer *m_endCheck = nullptr;
    QByteArray m_standardOutput;
    QByteArray m_standardError;
    // The program's process, recorded as an engine.
    StartedProgramRecord m_record;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
};

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// One run of a program, started with posix_spawn. A fork, as QProcess makes
// it, copies the page tables of the whole client on the caller's thread and
// marks all its memory copy-on-write, and the child tears that copy down
// again at its exec: starts cost with the client's size and queue up one
// behind the other. A spawn shares the client's memory until the exec, so a
// start costs what the program's own start costs. The program's standard
// input, output and error are pipes; their ends here never block. Destroyed
// while the program runs, it kills and reaps it.
//
// Who uses it: the helper's runs, which come in numbers and on the
// connection's path: ProgramWave's, waited for together with waitForAny(), and
// EngineProcess's (the engine), served by the event loop or, when waited for,
// with waitForAny(). The rare single runs keep QProcess, its fork costing little
// next to how seldom they start. The event loop serves TimedProcessRun,
// FireAndForgetProcess, KillAll, STunnelHandler and ShadowSocksLauncher; the
// last three block in QProcess::waitForFinished only when done with a program
// that still runs, for a bounded wait after killing it. Ipv6DefaultGateway,
// MacOSXDesktop::runOsascript, ProcessList and HelperBootstrap's
// prompt block on a short program, within a limit: their caller needs its
// answer before it goes on.
class ChildProcess
{
public:
    // Where the system gives no descriptor for a program's end, the program is
    // looked at this often.
    static constexpr int EndCheckMs = 10;
    // The two channels a program's output comes on, in the order they are served.
    static constexpr QProcess::ProcessChannel Outputs[] = {QProcess::StandardOutput, QProcess::StandardError};

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `program` (searched in PATH when the name has no slash) in this
    // process's environment, with `input` to be written on its standard input
    // (closed once written when `closeInput`). Returns 0, or the errno value
    // of why it did not start.
    int start(const QString &program, const QStringList &arguments, const QByteArray &input, bool closeInput);

    // The descriptor to poll for writing while input waits to be written, else -1.
    int pendingInputFd() const;
    void writeInput();
    // Adds `input` to what waits to be written on the program's standard
    // input, and writes what it can now.
    void write(const QByteArray &input);
    // The descriptor of an output, -1 once it has reached its end.
    int outputFd(QProcess::ProcessChannel channel) const;
    // What the output holds now; at its end (or on an error) the descriptor is closed.
    QByteArray read(QProcess::ProcessChannel channel);
    bool outputsEnded() const;
    // Reads what the outputs still hold without waiting, then closes them:
    // for a program that has ended, and whatever it started may keep them open.
    QByteArray readRest(QProcess::ProcessChannel channel);

    // A descriptor that polls readable once the program has ended, -1 where
    // the system offers none: its end is then found by asking again.
    int endFd() const;
    // Serves what waitForAny() found ready in child `index`: room on its input
    // when no output is given, else something to read on that output (perhaps its end).
    using Ready = std::function<void(size_t index, std::optional<QProcess::ProcessChannel> output)>;
    // One wait of up to `timeoutMs` (negative: no limit) for any of `children`:
    // room on an input that waits to be written, something on an output, or an
    // end. Then `ready` for each input and output found ready, child by child,
    // input first; ends are for reap() to find. A child whose end has no
    // descriptor is looked at again after a short pause.
    static void waitForAny(const std::vector<ChildProcess *> &children, qint64 timeoutMs, const Ready &ready);

    // True once the program has ended and been reaped; waits for that when `wait`.
    bool reap(bool wait);
    void kill();

    // The program's process id; -1 when it did not start.
    pid_t processId() const { return m_pid; }

    // As QProcess reports them: the exit status, or the signal that ended it.
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;

private:
    void closeInput();
    int &descriptor(QProcess::ProcessChannel channel);

    pid_t m_pid = -1;
    bool m_reaped = false;
    // Reaped by someone else: its status is lost.
    bool m_lost = false;
    int m_waitStatus = 0;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    int m_end = -1;
    QByteArray m_pendingInput;
    bool m_closeInput = false;
};

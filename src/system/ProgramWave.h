#pragma once

#include "system/RunOutcome.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Runs one program once per argument list, all at the same time, and waits for
// all; or chains of runs, each run of a chain started as soon as the one
// before it in its chain has ended (whatever its outcome), the chains at the
// same time: what depends on an earlier run waits for that run alone. Each run is spawned without a copy of the client
// (see ChildProcess) and finds its input waiting as it starts; then one loop serves the pipes of every run as they
// become ready and reaps each run when it ends, each within its own finish limit, counted from its start: no run waits
// for another. The output of each run reaches the log, its lines together, as soon as it and the runs before it have
// ended. No threads.
class ProgramWave
{
public:
    struct Run
    {
        RunOutcome status = RunOutcome::NotStarted;
        int exitCode = 0;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        // Kept only when the wave retains output.
        QByteArray standardOutput;
        QByteArray standardError;
    };

    // The wave's program, its limit and what the caller wants done around each run, set once.
    struct Setup
    {
        Setup(QString program, QString logName, int finishSeconds);

        QString program;
        // Names the program in the output lines ("Stelvane" === ...).
        QString logName;
        // Each run's limit, counted from its start.
        int finishSeconds;
        // What each run reads on its standard input, made just before the run starts.
        std::function<QByteArray()> input;
        // Called as run `index` (counted over the chains in order) is started.
        std::function<void(int index)> starting;
        // Called when run `index` did not start, or missed its limit before it is killed: the caller's own log line.
        std::function<void(int index, RunOutcome status)> overLimit;
        // Closes each run's input once its input is written.
        bool closeInput = false;
        // Each run's output kept in its result.
        bool retainOutput = true;
    };

    explicit ProgramWave(Setup setup);

    QList<Run> run(const QList<QStringList> &argumentLists) const;
    // The runs of every chain, in the chains' order.
    QList<Run> runChains(const QList<QList<QStringList>> &chains) const;
    // Each argument list a chain of its own.
    static QList<QList<QStringList>> unchained(const QList<QStringList> &argumentLists);

private:
    struct Slot;

    // Starts the first run of every chain with its input.
    std::vector<Slot> startAll(const QList<QList<QStringList>> &chains) const;
    // Starts run `index`, or else the first run after it in its chain that starts.
    void start(std::vector<Slot> &runs, size_t index) const;
    // Ends a run and starts the next of its chain.
    void finish(std::vector<Slot> &runs, Slot &slot, RunOutcome status) const;
    // Serves and reaps the runs until all have ended, logging them in order.
    void awaitEnds(std::vector<Slot> &runs) const;
    // One wait for any run's pipes, end or limit; then what it brought, and
    // the runs over their limit killed.
    void serve(std::vector<Slot> &runs) const;
    // Reaps every run that has ended, giving those that are exiting a moment.
    void reapEnded(std::vector<Slot> &runs) const;
    static void end(Slot &slot, RunOutcome status);
    QList<Run> results(const std::vector<Slot> &runs) const;

    Setup m_setup;
};

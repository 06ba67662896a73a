/*
 * Runs one program many times at once, in independent chains, from one thread. startAll makes one
 * Slot per run and starts each chain's head. awaitEnds then calls serve until every run has ended;
 * serve waits on all running children's pipes up to the nearest deadline, stores their output,
 * reaps ended runs and kills overdue ones. finish hands each ended run on to the next in its
 * chain. The runs vector is never resized after startAll, so the Slot references held while
 * chained runs start stay valid.
 */
#include "system/ProgramWave.h"

#include "system/ChildProcess.h"
#include "system/ProgramOutput.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// A run whose outputs have both ended is exiting: it is given pauses from the
// first to the last of these (about a millisecond in all) before the loop
// waits for its end descriptor. The wake-up from another processor that the
// descriptor brings can cost more than that on a loaded virtual machine.
constexpr useconds_t FirstExitingPauseUs = 20;
// The pause doubles from 20 µs: 20, 40, 80, 160, 320 and 640 are slept, about 1.26 ms in all, and
// the check after the 640 pause is the last.
constexpr useconds_t LastExitingPauseUs = 640;

} // namespace

struct ProgramWave::Slot
{
    Slot(const QString &logName, bool retain)
        : output(logName, retain)
    {
    }

    std::unique_ptr<ChildProcess> process = std::make_unique<ChildProcess>();
    ProgramOutput output;
    // The output as it arrived, logged when the run's turn comes.
    std::vector<std::pair<QProcess::ProcessChannel, QByteArray>> chunks;
    QDeadlineTimer deadline;
    QStringList arguments;
    // The run after this one in its chain, if any.
    std::optional<size_t> next;
    RunOutcome status = RunOutcome::NotStarted;
    bool running = false;
    // Not started yet: it waits for the run before it in its chain.
    bool waiting = false;

    void keep(QProcess::ProcessChannel channel, const QByteArray &chunk)
    {
        if (!chunk.isEmpty())
            chunks.emplace_back(channel, chunk);
    }

    // The ended run's output and end, as a logger on its process would have logged them.
    void log()
    {
        for (const auto &chunk : chunks)
            output.append(chunk.first, chunk.second);
        for (const QProcess::ProcessChannel channel : ChildProcess::Outputs)
            output.flush(channel);
        output.logFinished(process->exitCode(), process->exitStatus());
    }
};

ProgramWave::Setup::Setup(QString program, QString logName, int finishSeconds)
    : program(std::move(program))
    , logName(std::move(logName))
    , finishSeconds(finishSeconds)
{
}

ProgramWave::ProgramWave(Setup setup)
    : m_setup(std::move(setup))
{
}

QList<ProgramWave::Run> ProgramWave::run(const QList<QStringList> &argumentLists) const
{
    return runChains(unchained(argumentLists));
}

QList<QList<QStringList>> ProgramWave::unchained(const QList<QStringList> &argumentLists)
{
    QList<QList<QStringList>> chains;
    for (const QStringList &arguments : argumentLists)
        chains << QList<QStringList> {arguments};
    return chains;
}

QList<ProgramWave::Run> ProgramWave::runChains(const QList<QList<QStringList>> &chains) const
{
    std::vector<Slot> runs = startAll(chains);
    awaitEnds(runs);
    return results(runs);
}

std::vector<ProgramWave::Slot> ProgramWave::startAll(const QList<QList<QStringList>> &chains) const
{
    std::vector<Slot> runs;
    std::vector<size_t> heads;
    size_t count = 0;
    for (const QList<QStringList> &chain : chains)
        count += size_t(chain.size());
    runs.reserve(count);
    for (const QList<QStringList> &chain : chains) {
        for (int i = 0; i < chain.size(); ++i) {
            // The head's index is remembered so it can be started; each later run's index,
            // runs.size() before its emplace, becomes the next of the run added just before it.
            if (i == 0)
                heads.push_back(runs.size());
            else
                runs.back().next = runs.size();
            runs.emplace_back(m_setup.logName, m_setup.retainOutput);
            runs.back().arguments = chain.at(i);
            // Every run begins waiting, so awaitEnds cannot log past it until start has reached it
            // in its chain.
            runs.back().waiting = true;
        }
    }
    for (const size_t head : heads)
        start(runs, head);
    return runs;
}

void ProgramWave::start(std::vector<Slot> &runs, size_t index) const
{
    for (std::optional<size_t> at = index; at; at = runs[*at].next) {
        Slot &slot = runs[*at];
        slot.waiting = false;
        if (m_setup.starting)
            m_setup.starting(int(*at));
        const QByteArray input = m_setup.input ? m_setup.input() : QByteArray();
        // A start that returns 0 counts as success. The deadline is set here, so a chained run's
        // limit begins when that run starts.
        if (slot.process->start(m_setup.program, slot.arguments, input, m_setup.closeInput) == 0) {
            slot.running = true;
            slot.deadline = QDeadlineTimer(qint64(m_setup.finishSeconds) * 1000);
            return;
        }
        // A run that fails to start stays NotStarted, and the loop moves on: in a chain a, b, c
        // where a fails, b is started in its place.
        slot.output.logError(QProcess::FailedToStart);
        if (m_setup.overLimit)
            m_setup.overLimit(int(*at), RunOutcome::NotStarted);
    }
}

void ProgramWave::finish(std::vector<Slot> &runs, Slot &slot, RunOutcome status) const
{
    end(slot, status);
    if (slot.next)
        start(runs, *slot.next);
}

void ProgramWave::awaitEnds(std::vector<Slot> &runs) const
{
    size_t logged = 0;
    for (;;) {
        // The logged index only passes runs that are neither running nor waiting, so logs follow
        // vector order: if run 1 ends before run 0, run 1's lines wait until run 0 has ended. Runs
        // that never started are passed without a log.
        for (; logged < runs.size() && !runs[logged].running && !runs[logged].waiting; ++logged) {
            if (runs[logged].status != RunOutcome::NotStarted)
                runs[logged].log();
        }
        if (logged == runs.size())
            return;
        serve(runs);
    }
}

void ProgramWave::serve(std::vector<Slot> &runs) const
{
    std::vector<Slot *> running;
    std::vector<ChildProcess *> children;
    // The timeout is the shortest time left to any running run, clamped at 0 for one already past
    // its deadline, so the wait returns in time to kill it.
    qint64 timeoutMs = std::numeric_limits<int>::max();
    for (Slot &slot : runs) {
        if (!slot.running)
            continue;
        running.push_back(&slot);
        children.push_back(slot.process.get());
        timeoutMs = std::min(timeoutMs, std::max<qint64>(0, slot.deadline.remainingTime()));
    }
    // The callback's index refers to the running list built above. A ready output is read and
    // kept; any other readiness means the input pipe can take more.
    ChildProcess::waitForAny(children, timeoutMs, [&](size_t index, std::optional<QProcess::ProcessChannel> output) {
        Slot &slot = *running[index];
        if (output)
            slot.keep(*output, slot.process->read(*output));
        else
            slot.process->writeInput();
    });
    reapEnded(runs);
    // This check comes after reapEnded so that a run which ended in time is not killed; a run that
    // finish starts here has a fresh deadline and is passed over.
    for (size_t i = 0; i < runs.size(); ++i) {
        Slot &slot = runs[i];
        if (!slot.running || !slot.deadline.hasExpired())
            continue;
        if (m_setup.overLimit)
            m_setup.overLimit(int(i), RunOutcome::NotFinished);
        slot.process->kill();
        slot.process->reap(true);
        finish(runs, slot, RunOutcome::NotFinished);
    }
}

void ProgramWave::reapEnded(std::vector<Slot> &runs) const
{
    for (useconds_t pauseUs = FirstExitingPauseUs;; pauseUs *= 2) {
        bool exiting = false;
        for (Slot &slot : runs) {
            if (!slot.running)
                continue;
            if (slot.process->reap(false))
                finish(runs, slot, RunOutcome::Finished);
            else
                exiting = exiting || slot.process->outputsEnded();
        }
        if (!exiting || pauseUs > LastExitingPauseUs)
            return;
        ::usleep(pauseUs);
    }
}

void ProgramWave::end(Slot &slot, RunOutcome status)
{
    // Output still in the pipes is read last, so the kept chunks are complete before the run is
    // marked ended.
    for (const QProcess::ProcessChannel channel : ChildProcess::Outputs)
        slot.keep(channel, slot.process->readRest(channel));
    slot.status = status;
    slot.running = false;
}

QList<ProgramWave::Run> ProgramWave::results(const std::vector<Slot> &runs) const
{
    QList<Run> outcomes;
    for (const Slot &slot : runs) {
        Run outcome;
        outcome.status = slot.status;
        // Only finished runs get an exit code and status; a killed or unstarted run keeps the
        // defaults, 0 and NormalExit.
        if (slot.status == RunOutcome::Finished) {
            outcome.exitCode = slot.process->exitCode();
            outcome.exitStatus = slot.process->exitStatus();
            if (m_setup.retainOutput) {
                outcome.standardOutput = slot.output.standardOutput();
                outcome.standardError = slot.output.standardError();
            }
        }
        outcomes << outcome;
    }
    return outcomes;
}

#include "system/ProgramWave.h"

#include "system/ChildProcess.h"
#include "system/ProgramOutput.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <poll.h>
#include <utility>

namespace {

constexpr QProcess::ProcessChannel Outputs[] = {QProcess::StandardOutput, QProcess::StandardError};

// A run is looked at this often for an end that its outputs do not show: a
// program it started holds them, or it closed them and runs on.
constexpr int EndCheckMs = 50;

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
    Status status = Status::NotStarted;
    bool running = false;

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
        for (const QProcess::ProcessChannel channel : Outputs)
            output.flush(channel);
        output.logFinished(process->exitCode(), process->exitStatus());
    }
};

ProgramWave::ProgramWave(const QString &program, const QString &logName, int finishSeconds)
    : m_program(program)
    , m_logName(logName)
    , m_finishSeconds(finishSeconds)
{
}

void ProgramWave::setInput(std::function<QByteArray()> input)
{
    m_input = std::move(input);
}

void ProgramWave::setOverLimit(std::function<void(int, Status)> overLimit)
{
    m_overLimit = std::move(overLimit);
}

void ProgramWave::setCloseInput(bool close)
{
    m_closeInput = close;
}

void ProgramWave::setRetainOutput(bool retain)
{
    m_retainOutput = retain;
}

QList<ProgramWave::Run> ProgramWave::run(const QList<QStringList> &argumentLists) const
{
    std::vector<Slot> runs = startAll(argumentLists);
    awaitEnds(runs);
    return results(runs);
}

std::vector<ProgramWave::Slot> ProgramWave::startAll(const QList<QStringList> &argumentLists) const
{
    std::vector<Slot> runs;
    runs.reserve(size_t(argumentLists.size()));
    for (int i = 0; i < argumentLists.size(); ++i) {
        runs.emplace_back(m_logName, m_retainOutput);
        Slot &slot = runs.back();
        const QByteArray input = m_input ? m_input() : QByteArray();
        if (slot.process->start(m_program, argumentLists.at(i), input, m_closeInput) != 0) {
            slot.output.logError(QProcess::FailedToStart);
            if (m_overLimit)
                m_overLimit(i, Status::NotStarted);
            continue;
        }
        slot.running = true;
        slot.deadline = QDeadlineTimer(qint64(m_finishSeconds) * 1000);
    }
    return runs;
}

void ProgramWave::awaitEnds(std::vector<Slot> &runs) const
{
    size_t logged = 0;
    for (;;) {
        for (; logged < runs.size() && !runs[logged].running; ++logged) {
            if (runs[logged].status != Status::NotStarted)
                runs[logged].log();
        }
        if (logged == runs.size())
            return;
        serve(runs);
    }
}

void ProgramWave::serve(std::vector<Slot> &runs) const
{
    std::vector<pollfd> fds;
    std::vector<std::pair<Slot *, int>> owners; // the slot, and -1 for its input or the output channel
    qint64 timeoutMs = std::numeric_limits<int>::max();
    for (Slot &slot : runs) {
        if (!slot.running)
            continue;
        if (slot.process->pendingInputFd() >= 0) {
            fds.push_back({slot.process->pendingInputFd(), POLLOUT, 0});
            owners.emplace_back(&slot, -1);
        }
        for (const QProcess::ProcessChannel channel : Outputs) {
            if (slot.process->outputFd(channel) >= 0) {
                fds.push_back({slot.process->outputFd(channel), POLLIN, 0});
                owners.emplace_back(&slot, int(channel));
            }
        }
        timeoutMs = std::min({timeoutMs, qint64(EndCheckMs), std::max<qint64>(0, slot.deadline.remainingTime())});
    }
    if (::poll(fds.data(), nfds_t(fds.size()), int(timeoutMs)) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            Slot &slot = *owners[i].first;
            if (owners[i].second < 0) {
                slot.process->writeInput();
                continue;
            }
            const auto channel = QProcess::ProcessChannel(owners[i].second);
            slot.keep(channel, slot.process->read(channel));
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].running)
            reapOrKill(runs[i], int(i));
    }
}

void ProgramWave::reapOrKill(Slot &slot, int index) const
{
    if (slot.process->outputsEnded() ? slot.process->reapExiting() : slot.process->reap(false)) {
        slot.status = Status::Finished;
    } else if (slot.deadline.hasExpired()) {
        if (m_overLimit)
            m_overLimit(index, Status::NotFinished);
        slot.process->kill();
        slot.process->reap(true);
        slot.status = Status::NotFinished;
    } else {
        return;
    }
    for (const QProcess::ProcessChannel channel : Outputs)
        slot.keep(channel, slot.process->readRest(channel));
    slot.running = false;
}

QList<ProgramWave::Run> ProgramWave::results(const std::vector<Slot> &runs) const
{
    QList<Run> outcomes;
    for (const Slot &slot : runs) {
        Run outcome;
        outcome.status = slot.status;
        if (slot.status == Status::Finished) {
            outcome.exitCode = slot.process->exitCode();
            outcome.exitStatus = slot.process->exitStatus();
            if (m_retainOutput) {
                outcome.standardOutput = slot.output.standardOutput();
                outcome.standardError = slot.output.standardError();
            }
        }
        outcomes << outcome;
    }
    return outcomes;
}

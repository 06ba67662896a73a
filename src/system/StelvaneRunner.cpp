/*
 * Runs the helper once per argument list through ProgramWave, giving each run authentication lines
 * on standard input, and turns each run's result into an Outcome: a failure when the helper did
 * not start, did not finish, or refused with a code, else its standard output when asked for.
 * executeChains is where the runs happen; execute, executeAll and executeAllChains wrap it and
 * throw a failure, and the named commands build their lists with StelvaneCommandLines.
 */
#include "system/StelvaneRunner.h"

#include "system/StelvaneCommandLines.h"
#include "system/StelvaneSecurityCheck.h"
#include "system/SystemLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

namespace {

// The helper's exit status when it refuses its caller (authentication, path or
// digest check), with "Err <code>" on standard error.
constexpr int RefusedExitCode = 10;

QString refusalCode(const QByteArray &stderrOutput)
{
    // Multiline lets ^ and $ match at each line, so standard error "warning\nErr 42\n" gives "42";
    // the first such line counts.
    static const QRegularExpression errLine(QStringLiteral("^Err (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = errLine.match(QString::fromLocal8Bit(stderrOutput));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

StelvaneRunner::StelvaneRunner()
    : StelvaneRunner(bundledHelperPath(), Timeouts())
{
}

StelvaneRunner::StelvaneRunner(const QString &program, const Timeouts &timeouts)
    : m_program(program)
    , m_timeouts(timeouts)
{
}

StelvaneRunner::~StelvaneRunner() = default;

QString StelvaneRunner::bundledHelperPath()
{
    // Built from the running executable's folder, so it follows the executable wherever it is
    // moved.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Stelvane");
}

QList<StelvaneRunner::Outcome> StelvaneRunner::executeChains(const HelperWave &chains, bool wantStdout)
{
    // Entry i is the i-th run counted across all chains in order, the same flat index the
    // callbacks receive and the results come back in.
    QStringList joined;
    for (const HelperChain &chain : chains) {
        for (const HelperRun &arguments : chain)
            joined << arguments.join(' ');
    }

    ProgramWave::Setup setup {m_program, QStringLiteral("Stelvane"), m_timeouts.finishSeconds};
    // Standard error is always kept: a refusal is recognised by its text.
    setup.retainOutput = true;
    // A function rather than fixed lines, so the lines are built from the clock at the moment they
    // are asked for.
    setup.input = [] {
        return StelvaneSecurityCheck::authenticationLines(StelvaneSecurityCheck::currentMilliseconds());
    };
    // These callbacks capture locals by reference and are used only inside runChains below, which
    // returns before this function does.
    setup.starting = [&](int index) {
        qCDebug(lcHelperRunner).noquote() << "Starting" << m_program << joined.at(index);
    };
    setup.overLimit = [&](int index, RunOutcome status) {
        // A run that never started is told apart from one that started but ran over its time.
        if (status == RunOutcome::NotStarted)
            qCDebug(lcHelperRunner).noquote()
                << QStringLiteral("StelvaneRunner failed to start after %1 seconds, args: %2")
                       .arg(m_timeouts.startSeconds)
                       .arg(joined.at(index));
        else
            qCDebug(lcHelperRunner).noquote()
                << QStringLiteral("StelvaneRunner did not finish after %1 seconds, it will be killed, args: %2")
                       .arg(m_timeouts.finishSeconds)
                       .arg(joined.at(index));
    };

    const QList<ProgramWave::Run> results = ProgramWave(setup).runChains(chains);
    QList<Outcome> outcomes;
    for (int i = 0; i < results.size(); ++i)
        outcomes << outcomeOf(results.at(i), joined.at(i), wantStdout);
    return outcomes;
}

StelvaneRunner::Outcome StelvaneRunner::outcomeOf(const ProgramWave::Run &run, const QString &joined, bool wantStdout)
{
    const QString arguments = QStringLiteral("Arguments:\n") + joined;
    Outcome outcome;
    // Only a finished run goes on to the checks below.
    switch (run.status) {
    case RunOutcome::NotStarted:
        outcome.failure = StelvaneRunnerFailed(QStringLiteral("The program Stelvane failed to start."), arguments);
        return outcome;
    case RunOutcome::NotFinished:
        outcome.failure = StelvaneRunnerFailed(QStringLiteral("The program Stelvane failed to finish."), arguments);
        return outcome;
    case RunOutcome::Finished: break;
    }

    // Any other exit status belongs to the command or the program it ran and is only logged.
    if (run.exitStatus == QProcess::NormalExit && run.exitCode == RefusedExitCode) {
        const QString code = refusalCode(run.standardError);
        if (!code.isEmpty()) {
            outcome.failure = StelvaneRunnerFailed(QStringLiteral("The program Stelvane refused to run the command."),
                                                   arguments + QStringLiteral("\nError code: ") + code);
            return outcome;
        }
    }

    if (wantStdout) {
        QByteArray output = run.standardOutput;
        // Output stops at the first NUL, so "Enabled\0junk" gives "Enabled"; Latin-1 turns each
        // byte into one character.
        const int nul = output.indexOf('\0');
        if (nul >= 0)
            output.truncate(nul);
        outcome.output = QString::fromLatin1(output);
    }
    return outcome;
}

QList<StelvaneRunner::Outcome> StelvaneRunner::executeTogether(const QList<HelperRun> &runs, bool wantStdout)
{
    // Each run becomes its own chain, so none waits for another.
    return executeChains(ProgramWave::unchained(runs), wantStdout);
}

void StelvaneRunner::executeAll(const QList<HelperRun> &runs)
{
    executeAllChains(ProgramWave::unchained(runs));
}

void StelvaneRunner::executeAllChains(const HelperWave &chains)
{
    // Every run has finished before the first failure is thrown; any later failures go unreported.
    for (const Outcome &outcome : executeChains(chains, false)) {
        if (outcome.failure)
            throw *outcome.failure;
    }
}

QString StelvaneRunner::execute(const HelperRun &arguments, bool wantStdout)
{
    // value(0) gives a default Outcome, no failure and empty output, when the list is empty.
    const Outcome outcome = executeTogether({arguments}, wantStdout).value(0);
    if (outcome.failure)
        throw *outcome.failure;
    return outcome.output;
}

QString StelvaneRunner::execute(const QString &command, const QString &a)
{
    // Output is not asked for, so these overloads always return an empty string.
    return execute(QStringList {command, a}, false);
}

QString StelvaneRunner::execute(const QString &command, const QString &a, const QString &b)
{
    return execute(QStringList {command, a, b}, false);
}

QString StelvaneRunner::execute(const QString &command, const QString &a, const QStringList &rest)
{
    // The rest follow `a` in their own order.
    return execute(QStringList {command, a} + rest, false);
}

void StelvaneRunner::setInterfaceUp(const QString &interface)
{
    execute(StelvaneCommandLines::setInterfaceUp(interface), false);
}

void StelvaneRunner::setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address,
                                              const QHostAddress &netmask, const QHostAddress &gateway)
{
    execute(StelvaneCommandLines::setIPv4AddressAndGateway(interface, address, netmask, gateway), false);
}

void StelvaneRunner::deleteIPv4Address(const QString &interface, const QHostAddress &address)
{
    execute(StelvaneCommandLines::deleteIPv4Address(interface, address), false);
}

void StelvaneRunner::setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength)
{
    execute(StelvaneCommandLines::setIPv6Address(interface, address, prefixLength), false);
}

void StelvaneRunner::deleteIPv6Address(const QString &interface, const QHostAddress &address)
{
    execute(StelvaneCommandLines::deleteIPv6Address(interface, address), false);
}

void StelvaneRunner::add4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    executeAll(StelvaneCommandLines::add4SplittedRoutesToGateway(gateway));
}

void StelvaneRunner::add4SplittedRoutesToInterface(const QString &interface)
{
    executeAll(StelvaneCommandLines::add4SplittedRoutesToInterface(interface));
}

void StelvaneRunner::remove4SplittedRoutes()
{
    executeAll(StelvaneCommandLines::remove4SplittedRoutes());
}

void StelvaneRunner::renew4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    // Four chains, each removing one split route and then adding it back.
    executeAllChains(StelvaneCommandLines::renew4SplittedRoutesToGateway(gateway));
}

void StelvaneRunner::removeNameServers(const QString &service)
{
    // An empty list becomes the helper's word for no name servers.
    execute(StelvaneCommandLines::setNameServers(service, {}), false);
}

bool StelvaneRunner::isInterfaceEnabled(const QString &service)
{
    // A substring test: any output that holds "Enabled" counts as enabled.
    return execute(StelvaneCommandLines::checkInterfaceState(service), true).contains(QStringLiteral("Enabled"));
}

void StelvaneRunner::sendDockIconVisible()
{
    execute(StelvaneCommandLines::setDockIconVisibility(true), false);
}

void StelvaneRunner::sendDockIconHidden()
{
    execute(StelvaneCommandLines::setDockIconVisibility(false), false);
}

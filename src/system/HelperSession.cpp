/*
 * Runs the helper's changes for the macOS roles and turns each caught failure into one logged
 * errorMessage. A change either runs at once or, while a Together is open, waits in the plan. Held
 * changes are made before a guarded step or a wave, when the last scope closes, or before a change
 * of a kind that may not go beside them. The runner takes the changes as one wave of chains; its
 * outcomes are split by group, so each failing group is reported once.
 */
#include "system/HelperSession.h"

#include "system/NetworkSetupFailed.h"
#include "system/StelvaneRunnerFailed.h"
#include "system/SystemLogging.h"

#include <QDebug>
#include <utility>

HelperSession::HelperSession(const QString &networkSetupProgram, const QString &routeProgram,
                             QSharedPointer<StelvaneRunner> runner)
    : m_networkSetup(networkSetupProgram)
    , m_route(routeProgram)
    , m_runner(std::move(runner))
{
}

void HelperSession::reportFailure(const char *line, const QString &title, const QString &text)
{
    qCDebug(lcSystem) << line;
    report(title, text);
}

void HelperSession::report(const QString &title, const QString &text)
{
    emit errorMessage(title, text);
}

bool HelperSession::guarded(const std::function<void()> &step)
{
    makeHeld();
    return caught(step);
}

bool HelperSession::caught(const std::function<void()> &step)
{
    // Only these two failure types are caught; anything else that `step` throws passes on to the
    // caller, unreported.
    try {
        step();
        return true;
    } catch (const StelvaneRunnerFailed &failure) {
        reportFailure("StelvaneRunner failed", failure.title(), failure.text());
    } catch (const NetworkSetupFailed &failure) {
        reportFailure("NetworkSetup failed", failure.title(), failure.text());
    }
    return false;
}

void HelperSession::helperRun(const std::function<void(StelvaneRunner &)> &run)
{
    // guarded's result is dropped: a failure has already gone out as errorMessage.
    guarded([&] { run(*m_runner); });
}

void HelperSession::helperWave(const QList<HelperWave> &groups)
{
    // Held changes go first, so the changes are made in the order they were asked for.
    makeHeld();
    const HelperWave wave = TogetherPlan::wave(groups);
    if (wave.isEmpty())
        return;
    int next = 0;
    // reportGroups reads the outcomes in group order, runCount of them for each group, starting at
    // `next`.
    reportGroups(groups, m_runner->executeChains(wave, false), next);
}

bool HelperSession::reportGroups(const QList<HelperWave> &groups, const QList<StelvaneRunner::Outcome> &outcomes,
                                 int &next)
{
    bool failed = false;
    for (const HelperWave &group : groups) {
        const int runs = TogetherPlan::runCount(group);
        // The call stands before ||, so every group is still checked after an earlier one failed.
        // For example, with groups of 2 and 3 runs, the first group reads outcomes 0 to 1 and the
        // second reads 2 to 4.
        failed = reportFirstFailure(outcomes.mid(next, runs)) || failed;
        next += runs;
    }
    return failed;
}

bool HelperSession::reportFirstFailure(const QList<StelvaneRunner::Outcome> &outcomes)
{
    for (const StelvaneRunner::Outcome &outcome : outcomes) {
        if (outcome.failure) {
            reportFailure("StelvaneRunner failed", outcome.failure->title(), outcome.failure->text());
            return true;
        }
    }
    return false;
}

void HelperSession::beginTogether()
{
    m_plan.open();
}

void HelperSession::endTogether()
{
    // The held changes are made only when close returns true; otherwise they stay held.
    if (m_plan.close())
        makeHeld();
}

bool HelperSession::hold(const TogetherPlan::Change &change)
{
    if (!m_plan.isOpen())
        return false;
    // Changes that this kind may not go beside are made first, so they come before it.
    makeHeldBefore(change.kind);
    m_plan.hold(change);
    return true;
}

void HelperSession::holdOrMake(TogetherPlan::Kind kind, const QList<HelperWave> &groups)
{
    // Empty groups do nothing. When no Together is open, hold returns false and the groups run at
    // once.
    if (groups.isEmpty() || hold({kind, groups, {}}))
        return;
    helperWave(groups);
}

void HelperSession::makeHeld()
{
    make(m_plan.takeAll());
}

void HelperSession::makeHeldBefore(TogetherPlan::Kind kind)
{
    make(m_plan.takeBefore(kind));
}

void HelperSession::make(const QList<TogetherPlan::Change> &changes)
{
    const HelperWave wave = TogetherPlan::wave(changes);
    if (wave.isEmpty())
        return;
    // One wave for all the changes; the loop below walks its outcomes, change by change, through
    // `next`.
    const QList<StelvaneRunner::Outcome> outcomes = m_runner->executeChains(wave, false);
    int next = 0;
    for (const TogetherPlan::Change &change : changes) {
        const bool failed = reportGroups(change.groups, outcomes, next);
        // A change's `after` runs follow only when all of its groups went through. They are
        // guarded, so a failure stops that change's remaining runs and is reported, while later
        // changes still go on.
        if (!failed && !change.after.isEmpty())
            guarded([&] {
                for (const HelperRun &run : change.after)
                    m_runner->execute(run, false);
            });
    }
}

#pragma once

#include "system/HelperRuns.h"
#include "system/StelvaneRunner.h"
#include "system/TogetherPlan.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <functional>

// What the macOS layer's roles share: the privileged helper's runner, the
// programs they query, the changes held while a Together lasts, and the
// report of a failure. Every change is one run of the helper; a failure is
// caught at the border of each operation, logged and emitted as errorMessage.
class HelperSession : public QObject
{
    Q_OBJECT

public:
    HelperSession(const QString &networkSetupProgram, const QString &routeProgram,
                  QSharedPointer<StelvaneRunner> runner);

    const QString &networkSetup() const { return m_networkSetup; }
    // The program whose start the route-program check tries.
    const QString &route() const { return m_route; }
    // Runs made straight on the runner go after what is held: makeHeld first.
    StelvaneRunner &runner() { return *m_runner; }

    void beginTogether();
    void endTogether();
    bool isHolding() const { return m_plan.isOpen(); }

    // Runs `step`; a helper or networksetup failure is logged and emitted.
    // False when it failed.
    bool guarded(const std::function<void()> &step);
    // `step`, its helper or networksetup failure logged and emitted, without
    // making first what a Together holds.
    bool caught(const std::function<void()> &step);
    // `run` on the helper runner, guarded.
    void helperRun(const std::function<void(StelvaneRunner &)> &run);
    // The chains of every group at the same time; each group that failed is
    // reported once, with its first failed run, groups in order.
    void helperWave(const QList<HelperWave> &groups);
    // Holds the change while a Together lasts, making first what it depends
    // on; false, holding nothing, when none lasts.
    bool hold(const TogetherPlan::Change &change);
    // The groups held as a change of `kind` while a Together lasts, else made at once as one wave.
    void holdOrMake(TogetherPlan::Kind kind, const QList<HelperWave> &groups);
    // Makes what is held.
    void makeHeld();
    // Makes what is held that a change of `kind` may not go beside.
    void makeHeldBefore(TogetherPlan::Kind kind);

    // Logs `line` and reports the failure.
    void reportFailure(const char *line, const QString &title, const QString &text);
    void report(const QString &title, const QString &text);

signals:
    void errorMessage(const QString &title, const QString &text);

private:
    // Makes the changes: every group of them in one wave, then the `after`
    // runs of each change whose groups all went through.
    void make(const QList<TogetherPlan::Change> &changes);
    // Reports each group that failed once, with its first failed run, the
    // groups' outcomes following each other from `next` on, which moves past
    // them; true when one failed.
    bool reportGroups(const QList<HelperWave> &groups, const QList<StelvaneRunner::Outcome> &outcomes, int &next);
    // Reports the first failure among the outcomes, if any; true when there was one.
    bool reportFirstFailure(const QList<StelvaneRunner::Outcome> &outcomes);

    QString m_networkSetup;
    QString m_route;
    QSharedPointer<StelvaneRunner> m_runner;
    // Open Together scopes, and the changes they hold.
    TogetherPlan m_plan;
};

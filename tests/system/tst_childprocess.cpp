#include "system/ChildProcess.h"

#include <QDeadlineTimer>
#include <QTest>
#include <map>
#include <memory>
#include <poll.h>
#include <vector>

namespace {

const QString Shell = QStringLiteral("/bin/sh");

// What a test's wait brought each child, by output.
using Collected = std::vector<std::map<QProcess::ProcessChannel, QByteArray>>;

// The way the loop's users serve what a wait found: input written, output read.
ChildProcess::Ready serving(const std::vector<ChildProcess *> &children, Collected &collected)
{
    return [&children, &collected](size_t index, std::optional<QProcess::ProcessChannel> output) {
        if (output)
            collected.at(index)[*output] += children.at(index)->read(*output);
        else
            children.at(index)->writeInput();
    };
}

bool allOutputsEnded(const std::vector<ChildProcess *> &children)
{
    for (const ChildProcess *child : children) {
        if (!child->outputsEnded())
            return false;
    }
    return true;
}

} // namespace

// The one wait that serves the programs' runs (ProgramWave, EngineProcess).
class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    // Several children waited for together, each with its own input and
    // outputs: every byte goes to, or is served as coming from, the child it
    // belongs to, and an input larger than a pipe holds is written as the
    // child takes it.
    void eachChildIsServedItsOwnInputAndOutputs()
    {
        const QByteArray large(300000, 'x');
        struct Case
        {
            QString script;
            QByteArray input;
            QByteArray standardOutput;
            QByteArray standardError;
        };
        const std::vector<Case> cases {
            {QStringLiteral("cat"), large, large, {}},
            {QStringLiteral("echo quiet"), {}, "quiet\n", {}},
            {QStringLiteral("cat >&2"), "to error", {}, "to error"},
            {QStringLiteral("read a; echo \"out $a\"; echo \"err $a\" >&2"), "x\n", "out x\n", "err x\n"},
            {QStringLiteral("cat; echo done >&2"), large, large, "done\n"},
        };
        std::vector<std::unique_ptr<ChildProcess>> owned;
        std::vector<ChildProcess *> children;
        for (const Case &c : cases) {
            owned.push_back(std::make_unique<ChildProcess>());
            QCOMPARE(owned.back()->start(Shell, {QStringLiteral("-c"), c.script}, c.input, true), 0);
            children.push_back(owned.back().get());
        }
        Collected collected(children.size());
        const ChildProcess::Ready ready = serving(children, collected);
        // A bound only so that a fault fails instead of hanging.
        const QDeadlineTimer bound(60000);
        while (!allOutputsEnded(children) && !bound.hasExpired())
            ChildProcess::waitForAny(children, bound.remainingTime(), ready);

        for (size_t i = 0; i < cases.size(); ++i) {
            QCOMPARE(collected[i][QProcess::StandardOutput], cases[i].standardOutput);
            QCOMPARE(collected[i][QProcess::StandardError], cases[i].standardError);
        }
    }

    // A short program has ended before anyone waits: its output, still in
    // the pipe, is served all the same.
    void theOutputOfAnEndedChildIsServed()
    {
        ChildProcess child;
        QCOMPARE(child.start(Shell, {QStringLiteral("-c"), QStringLiteral("printf 'last words'")}, {}, true), 0);
        QVERIFY(child.endFd() >= 0);
        pollfd end {child.endFd(), POLLIN, 0};
        QCOMPARE(::poll(&end, 1, -1), 1);

        const std::vector<ChildProcess *> children {&child};
        Collected collected(1);
        ChildProcess::waitForAny(children, 0, serving(children, collected));
        QCOMPARE(collected[0][QProcess::StandardOutput], QByteArray("last words"));
    }

    // A program that leaves behind a process holding its outputs open ends
    // all the same: its end wakes a wait without a limit.
    void anEndWakesTheWaitWhileItsOutputsStayOpen()
    {
        ChildProcess child;
        // The process left behind reads what stays of the input, which ends when the child is reaped.
        QCOMPARE(child.start(Shell, {QStringLiteral("-c"), QStringLiteral("exec 3<&0; cat <&3 & exit 0")}, {}, false),
                 0);
        const std::vector<ChildProcess *> children {&child};
        Collected collected(1);
        while (!child.reap(false))
            ChildProcess::waitForAny(children, -1, serving(children, collected));
        QCOMPARE(child.exitCode(), 0);
    }

    // A child that neither writes nor reads nor ends: the wait returns at its
    // limit, having served nothing.
    void aQuietChildLeavesTheWaitAtItsLimit()
    {
        ChildProcess child;
        QCOMPARE(child.start(QStringLiteral("cat"), {}, {}, false), 0);
        int served = 0;
        ChildProcess::waitForAny({&child}, 0, [&](size_t, std::optional<QProcess::ProcessChannel>) { ++served; });
        QCOMPARE(served, 0);
        QVERIFY(!child.reap(false));
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"

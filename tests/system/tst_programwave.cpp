#include "ClientMemory.h"
#include "system/ProgramWave.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

QString shell()
{
    return QStringLiteral("/bin/sh");
}

} // namespace

class TestProgramWave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The runs start without a copy of the client (see ClientMemory).
    void startingRunsLeavesTheClientsMemoryAlone()
    {
        ClientMemory memory;
        QVERIFY(memory.isValid());
        QList<ProgramWave::Run> runs;
        const long faults = memory.faultsWritingAfter([&] {
            runs = ProgramWave({QStringLiteral("/bin/true"), QStringLiteral("true"), 10}).run({{}, {}, {}, {}});
        });

        QCOMPARE(runs.size(), 4);
        for (const ProgramWave::Run &run : runs)
            QCOMPARE(run.status, RunOutcome::Finished);
        QVERIFY2(
            faults < memory.pages() / 8,
            qPrintable(QStringLiteral("%1 faults writing %2 pages after the runs").arg(faults).arg(memory.pages())));
    }

    // The runs are served together: a run's output never waits for an
    // earlier run of its wave to end. Here the first run ends only once the
    // second has written more than a pipe holds.
    void aRunsOutputDoesNotWaitForTheRunsBeforeIt()
    {
        const QString mark = m_dir.filePath(QStringLiteral("written"));
        QFile::remove(mark);
        const QString waitForMark = QStringLiteral("for _ in $(seq 1 200); do [ -e '%1' ] && exit 0; sleep 0.05; done;"
                                                   " exit 1")
                                        .arg(mark);
        const QString writeThenMark = QStringLiteral("head -c 1048576 /dev/zero; touch '%1'").arg(mark);
        const QList<ProgramWave::Run> runs =
            ProgramWave({shell(), QStringLiteral("sh"), 30})
                .run({{QStringLiteral("-c"), waitForMark}, {QStringLiteral("-c"), writeThenMark}});
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).status, RunOutcome::Finished);
        QCOMPARE(runs.at(0).exitCode, 0);
        QCOMPARE(runs.at(1).status, RunOutcome::Finished);
        QCOMPARE(runs.at(1).standardOutput.size(), 1048576);
    }

    // A run has ended when its program has, even while something it started
    // keeps its outputs open.
    void aRunEndsWithItsProgram()
    {
        const QList<ProgramWave::Run> runs = ProgramWave({shell(), QStringLiteral("sh"), 5})
                                                 .run({{QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $!")}});
        QCOMPARE(runs.size(), 1);
        const pid_t left = pid_t(runs.at(0).standardOutput.trimmed().toInt());
        if (left > 0)
            ::kill(left, SIGKILL);
        QCOMPARE(runs.at(0).status, RunOutcome::Finished);
        QCOMPARE(runs.at(0).exitCode, 0);
        QVERIFY(left > 0);
    }

    // A chain's run starts once the run before it has ended, whatever its
    // outcome, and waits for nothing else: here the other chain's only run
    // ends only after the second run of the first chain has started.
    void aChainedRunWaitsForItsOwnChainAlone()
    {
        const QString first = m_dir.filePath(QStringLiteral("first-ended"));
        const QString second = m_dir.filePath(QStringLiteral("second-started"));
        QFile::remove(first);
        QFile::remove(second);
        const auto sh = [](const QString &script) { return QStringList {QStringLiteral("-c"), script}; };
        const QString waitFor = QStringLiteral("for _ in $(seq 1 200); do [ -e '%1' ] && exit 0; sleep 0.05; done;"
                                               " exit 1");
        ProgramWave::Setup setup {shell(), QStringLiteral("sh"), 30};
        QList<int> started;
        setup.starting = [&](int index) { started << index; };
        const QList<ProgramWave::Run> runs =
            ProgramWave(setup).runChains({{sh(QStringLiteral("sleep 0.2; touch '%1'; exit 3").arg(first)),
                                           sh(QStringLiteral("[ -e '%1' ] && touch '%2'").arg(first, second))},
                                          {sh(waitFor.arg(second))}});
        QCOMPARE(runs.size(), 3);
        for (const ProgramWave::Run &run : runs)
            QCOMPARE(run.status, RunOutcome::Finished);
        QCOMPARE(runs.at(0).exitCode, 3);
        QCOMPARE(runs.at(1).exitCode, 0);
        QCOMPARE(runs.at(2).exitCode, 0);
        QCOMPARE(started, (QList<int> {0, 2, 1}));
    }

    void input_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("closeInput");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("read to its end") << "/bin/cat" << QByteArray("line\n") << true << QByteArray("line\n");
        // The input's write fails once the program has gone: the client lives on.
        QTest::newRow("never read") << "/bin/true" << QByteArray(1 << 20, 'x') << false << QByteArray();
    }

    void input()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, input);
        QFETCH(bool, closeInput);
        QFETCH(QByteArray, output);
        ProgramWave::Setup setup {program, QStringLiteral("input"), 10};
        setup.input = [&] { return input; };
        setup.closeInput = closeInput;
        const QList<ProgramWave::Run> runs = ProgramWave(setup).run({{}, {}});
        QCOMPARE(runs.size(), 2);
        for (const ProgramWave::Run &run : runs) {
            QCOMPARE(run.status, RunOutcome::Finished);
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.standardOutput, output);
        }
    }

    // A run past its limit is killed and reported so, while the run beside
    // it that ended in time keeps its output.
    void aRunPastItsLimitIsKilled()
    {
        QList<int> overLimit;
        ProgramWave::Setup setup {shell(), QStringLiteral("sh"), 1};
        setup.overLimit = [&](int index, RunOutcome status) {
            if (status == RunOutcome::NotFinished)
                overLimit << index;
        };
        const QList<ProgramWave::Run> runs =
            ProgramWave(setup).run({{QStringLiteral("-c"), QStringLiteral("exec sleep 60")},
                                    {QStringLiteral("-c"), QStringLiteral("echo in time >&2")}});
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).status, RunOutcome::NotFinished);
        QCOMPARE(runs.at(1).status, RunOutcome::Finished);
        QCOMPARE(runs.at(1).standardError, QByteArray("in time\n"));
        QCOMPARE(overLimit, QList<int> {0});
    }

    void aProgramThatCannotStartIsReportedSo()
    {
        QList<int> overLimit;
        ProgramWave::Setup setup {m_dir.filePath(QStringLiteral("missing")), QStringLiteral("missing"), 10};
        setup.overLimit = [&](int index, RunOutcome status) {
            if (status == RunOutcome::NotStarted)
                overLimit << index;
        };
        const QList<ProgramWave::Run> runs = ProgramWave(setup).run({{}, {}});
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).status, RunOutcome::NotStarted);
        QCOMPARE(runs.at(1).status, RunOutcome::NotStarted);
        QCOMPARE(overLimit, (QList<int> {0, 1}));
    }
};

QTEST_GUILESS_MAIN(TestProgramWave)
#include "tst_programwave.moc"

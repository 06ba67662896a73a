#include "system/ProgramWave.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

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
    // A start by fork copies the client's page tables and marks all its
    // memory copy-on-write, one run after the other, and the client's next
    // write to each of its pages takes a fault. Its runs start without that.
    void startingRunsLeavesTheClientsMemoryAlone()
    {
        constexpr size_t Size = 64 << 20;
        const size_t pages = Size / size_t(sysconf(_SC_PAGESIZE));
        void *memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        // Pages of their own, so that every written page counts.
        madvise(memory, Size, MADV_NOHUGEPAGE);
        std::memset(memory, 1, Size);

        const QList<ProgramWave::Run> runs =
            ProgramWave(QStringLiteral("/bin/true"), QStringLiteral("true"), 10).run({{}, {}, {}, {}});
        const long before = minorFaults();
        std::memset(memory, 2, Size);
        const long faults = minorFaults() - before;
        munmap(memory, Size);

        QCOMPARE(runs.size(), 4);
        for (const ProgramWave::Run &run : runs)
            QCOMPARE(run.status, ProgramWave::Status::Finished);
        QVERIFY2(size_t(faults) < pages / 8,
                 qPrintable(QStringLiteral("%1 faults writing %2 pages after the runs").arg(faults).arg(pages)));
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
            ProgramWave(shell(), QStringLiteral("sh"), 30)
                .run({{QStringLiteral("-c"), waitForMark}, {QStringLiteral("-c"), writeThenMark}});
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).status, ProgramWave::Status::Finished);
        QCOMPARE(runs.at(0).exitCode, 0);
        QCOMPARE(runs.at(1).status, ProgramWave::Status::Finished);
        QCOMPARE(runs.at(1).standardOutput.size(), 1048576);
    }

    // A run has ended when its program has, even while something it started
    // keeps its outputs open.
    void aRunEndsWithItsProgram()
    {
        const QList<ProgramWave::Run> runs = ProgramWave(shell(), QStringLiteral("sh"), 5)
                                                 .run({{QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $!")}});
        QCOMPARE(runs.size(), 1);
        const pid_t left = pid_t(runs.at(0).standardOutput.trimmed().toInt());
        if (left > 0)
            ::kill(left, SIGKILL);
        QCOMPARE(runs.at(0).status, ProgramWave::Status::Finished);
        QCOMPARE(runs.at(0).exitCode, 0);
        QVERIFY(left > 0);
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
        ProgramWave wave(program, QStringLiteral("input"), 10);
        wave.setInput([&] { return input; });
        wave.setCloseInput(closeInput);
        const QList<ProgramWave::Run> runs = wave.run({{}, {}});
        QCOMPARE(runs.size(), 2);
        for (const ProgramWave::Run &run : runs) {
            QCOMPARE(run.status, ProgramWave::Status::Finished);
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.standardOutput, output);
        }
    }

    void aProgramThatCannotStartIsReportedSo()
    {
        QList<int> overLimit;
        ProgramWave wave(m_dir.filePath(QStringLiteral("missing")), QStringLiteral("missing"), 10);
        wave.setOverLimit([&](int index, ProgramWave::Status status) {
            if (status == ProgramWave::Status::NotStarted)
                overLimit << index;
        });
        const QList<ProgramWave::Run> runs = wave.run({{}, {}});
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0).status, ProgramWave::Status::NotStarted);
        QCOMPARE(runs.at(1).status, ProgramWave::Status::NotStarted);
        QCOMPARE(overLimit, (QList<int> {0, 1}));
    }
};

QTEST_GUILESS_MAIN(TestProgramWave)
#include "tst_programwave.moc"

#include "ClientMemory.h"
#include "prefs/Settings.h"
#include "system/EngineProcess.h"
#include "system/RunLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QStringList shell(const QString &script)
{
    return {QStringLiteral("-c"), script};
}

bool isGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The descriptors open in a process, by number.
QSet<int> descriptorsOf(pid_t pid)
{
    QSet<int> open;
    for (const QString &name : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System))
        open << name.toInt();
    return open;
}

// The descriptors of this process that a program it starts inherits anyway:
// the standard ones and those it was itself given open across its start.
QSet<int> inheritedByAnyProgram()
{
    QSet<int> inherited {0, 1, 2};
    for (const int fd : descriptorsOf(::getpid())) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
            inherited << fd;
    }
    return inherited;
}

} // namespace

// The engine's process, against what the drivers rely on from it.
class TestEngineProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
        Settings().setStartedPrograms({});
    }

    // The engine the helper becomes is recorded before the helper has its
    // input, which it waits for before it does anything: a client killed at
    // any moment after the start leaves a record of its engine for the next
    // start to end.
    void anEngineIsRecordedBeforeItHasItsInput()
    {
        EngineProcess process;
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("read go; grep -q \" $$ \" \"$1\" && echo recorded"),
                       QStringLiteral("sh"), Settings().fileName()},
                      "go\n", QStringLiteral("/bin/sh"));
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("recorded\n"));
    }

    void anEngineIsForgottenWhenItEnds_data()
    {
        QTest::addColumn<bool>("endsByItself");
        QTest::newRow("it ends by itself") << true;
        QTest::newRow("ended with the process object") << false;
    }
    // Recorded by the run, its process and start, and the executable it
    // runs as, until it has ended.
    void anEngineIsForgottenWhenItEnds()
    {
        QFETCH(bool, endsByItself);
        {
            EngineProcess process;
            process.start(QStringLiteral("/bin/sh"), shell(QStringLiteral("read end")), {}, QStringLiteral("/bin/sh"));
            const QStringList record = Settings().startedPrograms().value(0).split(QLatin1Char(' '));
            QCOMPARE(record.size(), 4);
            QCOMPARE(
                record.at(0),
                QStringLiteral("%1.%2").arg(QCoreApplication::applicationPid()).arg(RunLeftovers::thisRunStarted()));
            QCOMPARE(record.at(1).toLongLong(), process.processId());
            QCOMPARE(record.at(3), QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath());
            if (endsByItself) {
                process.kill();
                QVERIFY(process.waitForFinished(10000));
                QCOMPARE(Settings().startedPrograms(), QStringList());
            }
        }
        QCOMPARE(Settings().startedPrograms(), QStringList());
    }

    // The engine starts without a copy of the client (see ClientMemory).
    void startingLeavesTheClientsMemoryAlone()
    {
        ClientMemory memory;
        QVERIFY(memory.isValid());
        EngineProcess process;
        const long faults =
            memory.faultsWritingAfter([&] { process.start(QStringLiteral("/bin/true"), {}, QByteArray()); });
        QVERIFY(process.waitForFinished(10000));
        QVERIFY2(
            faults < memory.pages() / 8,
            qPrintable(QStringLiteral("%1 faults writing %2 pages after the start").arg(faults).arg(memory.pages())));
    }

    // The input waits for the program as it starts; its standard input stays
    // open after it, for as long as the program runs.
    void inputIsThereAtTheStartAndTheInputStaysOpen()
    {
        EngineProcess process;
        QSignalSpy finished(&process, &EngineProcess::finished);
        // A read that times out (status above 128) found the input open; one at its end returns 1.
        process.start(QStringLiteral("/bin/bash"),
                      shell(QStringLiteral("read first; read second; echo \"$first/$second\";"
                                           " read -t 1 more; [ $? -gt 128 ] && echo open || echo closed")),
                      "one\ntwo\n");
        QVERIFY(process.processId() > 0);
        QCOMPARE(process.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("one/two\nopen\n"));
    }

    // A program holds its standard descriptors and nothing of the client's:
    // neither the client's ends of its own pipes, whose input would then
    // never end, nor those of another program running beside it, whose end
    // would wait for both. Each program is looked at once it has said it is
    // settled (past its loader and start-up, waiting on its input), when it
    // opens nothing more: a look during its start-up would see its loader's
    // and locale files.
    void aProgramHoldsOnlyItsStandardDescriptors()
    {
        const QSet<int> inherited = inheritedByAnyProgram();
        EngineProcess programs[2];
        QByteArray said[2];
        for (int i = 0; i < 2; ++i) {
            connect(&programs[i], &EngineProcess::readyReadStandardOutput, this,
                    [&programs, &said, i] { said[i] += programs[i].readAllStandardOutput(); });
            programs[i].start(QStringLiteral("/bin/sh"), shell(QStringLiteral("read first; echo settled; read second")),
                              "input\n");
            QVERIFY(programs[i].processId() > 0);
        }
        for (int i = 0; i < 2; ++i) {
            QTRY_COMPARE(said[i], QByteArray("settled\n"));
            QCOMPARE(descriptorsOf(pid_t(programs[i].processId())), inherited);
        }
    }

    // All of the output has arrived, and has been announced, when the end is
    // reported; the end comes with the program's exit status.
    void theEndComesAfterAllTheOutput()
    {
        EngineProcess process;
        QByteArray output;
        QByteArray error;
        connect(&process, &EngineProcess::readyReadStandardOutput, this,
                [&] { output += process.readAllStandardOutput(); });
        connect(&process, &EngineProcess::readyReadStandardError, this,
                [&] { error += process.readAllStandardError(); });
        QList<QVariantList> ends;
        connect(&process, &EngineProcess::finished, this, [&](int code, QProcess::ExitStatus status) {
            ends << QVariantList {code,         int(status),          output.size(),
                                  error.size(), int(process.state()), process.processId()};
        });
        process.start(QStringLiteral("/bin/sh"),
                      shell(QStringLiteral("head -c 300000 /dev/zero; head -c 5000 /dev/zero >&2; exit 3")), {});
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 10000);
        QCOMPARE(ends.first(),
                 (QVariantList {3, int(QProcess::NormalExit), 300000, 5000, int(QProcess::NotRunning), qint64(0)}));
        QCOMPARE(process.exitCode(), 3);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    }

    // A program ended by a signal: the crash is reported, then its end.
    void aKilledProgramIsReportedAsACrash_data()
    {
        QTest::addColumn<bool>("byTheClient");
        QTest::newRow("killed by the client") << true;
        QTest::newRow("killed by itself") << false;
    }

    void aKilledProgramIsReportedAsACrash()
    {
        QFETCH(bool, byTheClient);
        EngineProcess process;
        QStringList reports;
        connect(&process, &EngineProcess::errorOccurred, this,
                [&](QProcess::ProcessError error) { reports << QStringLiteral("error %1").arg(error); });
        connect(&process, &EngineProcess::finished, this, [&](int code, QProcess::ExitStatus status) {
            reports << QStringLiteral("finished %1 %2").arg(code).arg(status);
        });
        process.start(QStringLiteral("/bin/sh"), shell(byTheClient ? "sleep 30" : "kill -9 $$"), {});
        if (byTheClient)
            process.kill();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 10000);
        QCOMPARE(reports, (QStringList {QStringLiteral("error %1").arg(QProcess::Crashed),
                                        QStringLiteral("finished %1 %2").arg(SIGKILL).arg(QProcess::CrashExit)}));
    }

    // As a QProcess reports it: once the caller is back in the event loop.
    void aProgramThatCannotStartIsReportedLater()
    {
        EngineProcess process;
        QSignalSpy errors(&process, &EngineProcess::errorOccurred);
        process.start(QStringLiteral("/nonexistent/engine"), {}, "input\n");
        QCOMPARE(errors.count(), 0);
        QCOMPARE(process.state(), QProcess::NotRunning);
        QCOMPARE(process.processId(), qint64(0));
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
        QVERIFY(!process.waitForFinished(0));
    }

    // A wait reports the end before it returns.
    void waitingForTheEndReportsIt()
    {
        EngineProcess process;
        QSignalSpy finished(&process, &EngineProcess::finished);
        process.start(QStringLiteral("/bin/sh"), shell(QStringLiteral("echo last words; exit 7")), {});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 7);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("last words\n"));
    }

    // A wait serves the input and the output while it waits: here the
    // program takes more input than a pipe holds, and gives as much back.
    void waitingServesTheInputAndTheOutput()
    {
        const QByteArray input(300000, 'x');
        EngineProcess process;
        QByteArray output;
        connect(&process, &EngineProcess::readyReadStandardOutput, this,
                [&] { output += process.readAllStandardOutput(); });
        process.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(input.size())}, input);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(output, input);
    }

    void aProgramStillRunningEndsWithItsProcess()
    {
        pid_t pid = 0;
        {
            EngineProcess process;
            process.start(QStringLiteral("sleep"), {QStringLiteral("30")}, {});
            pid = pid_t(process.processId());
            QVERIFY(pid > 0);
        }
        QVERIFY(isGone(pid));
    }
};

QTEST_GUILESS_MAIN(TestEngineProcess)
#include "tst_engineprocess.moc"

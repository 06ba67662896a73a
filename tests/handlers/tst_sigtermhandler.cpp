/*
 * Tests a handler that, on a termination signal, kills the engine process it was told about and
 * replaces its own process with a clean-up run of the same executable. Most cases drive a separate
 * probe executable, SIGTERM_PROBE, which prints "ready <pid>" with its engine's pid and is then
 * signalled from here. The test then checks the probe's exit, a marker file named by PROBE_MARKER
 * and its stderr log. isGone polls /proc to tell whether the engine really ended.
 */
#include "system/SigTermHandler.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <signal.h>

class TestSigTermHandler : public QObject
{
    Q_OBJECT

private slots:
    void cleanUpArgumentsNameTheFileAlone();
    void engineIdFollowsTheEngine();
    void signalKillsEngineAndExecsCleanUp_data();
    void signalKillsEngineAndExecsCleanUp();
    void missingExecutableKillsItself();

private:
    static bool isGone(qint64 pid);
};

// Polls /proc/<pid>/stat up to 100 times, 50 ms apart (about 5 s). A missing file or a zombie
// state counts as gone; a process still alive after the last try gives false.
bool TestSigTermHandler::isGone(qint64 pid)
{
    // A killed child not yet reaped by its new parent counts as gone.
    for (int i = 0; i < 100; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // The state letter is the byte after the last ')' and its space, because the command name
        // in parentheses may itself hold ')' or spaces: in "123 (sleep) Z", close is 10 and
        // mid(12, 1) is "Z".
        const int close = line.lastIndexOf(')');
        if (close > 0 && line.mid(close + 2, 1) == "Z")
            return true;
        QThread::msleep(50);
    }
    return false;
}

void TestSigTermHandler::cleanUpArgumentsNameTheFileAlone()
{
    // Only the file name is kept from the path, directories dropped, followed by --cleanup.
    QCOMPARE(SigTermHandler::cleanUpArguments(QStringLiteral("/Applications/OrvalVPN.app/Contents/MacOS/OrvalVPN")),
             QStringList({"OrvalVPN", "--cleanup"}));
}

void TestSigTermHandler::engineIdFollowsTheEngine()
{
    SigTermHandler handler(QStringLiteral("/bin/true"));
    QProcess engine;
    engine.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(engine.waitForStarted());

    handler.onOpenVpnStarted(engine.processId());
    // engineProcessId is static state, read through the class; both a terminated engine and a
    // failed start reset it to 0.
    QCOMPARE(SigTermHandler::engineProcessId(), static_cast<long>(engine.processId()));
    handler.onOpenVpnTerminated();
    QCOMPARE(SigTermHandler::engineProcessId(), 0L);
    handler.onOpenVpnStarted(engine.processId());
    handler.onOpenVpnFailedToStart();
    QCOMPARE(SigTermHandler::engineProcessId(), 0L);

    engine.kill();
    engine.waitForFinished();
    // The test itself must not be replaced by a clean-up run at exit.
    for (int caught : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
        std::signal(caught, SIG_DFL);
}

void TestSigTermHandler::signalKillsEngineAndExecsCleanUp_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("engineRunning");

    QTest::newRow("SIGTERM, engine running") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, engine running") << int(SIGINT) << true;
    QTest::newRow("SIGQUIT, engine running") << int(SIGQUIT) << true;
    QTest::newRow("SIGABRT, engine running") << int(SIGABRT) << true;
    QTest::newRow("SIGTERM, engine already ended") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, engine already ended") << int(SIGINT) << false;
}

void TestSigTermHandler::signalKillsEngineAndExecsCleanUp()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, engineRunning);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("cleanup-ran"));

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROBE_MARKER"), marker);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(SIGTERM_PROBE), {engineRunning ? QStringLiteral("engine") : QStringLiteral("noengine")});
    QVERIFY(probe.waitForStarted());
    QVERIFY(probe.waitForReadyRead(10000));
    const QByteArray ready = probe.readLine().trimmed();
    QVERIFY2(ready.startsWith("ready "), ready.constData());
    // mid(6) skips the "ready " prefix, leaving the engine's pid.
    const qint64 enginePid = ready.mid(6).toLongLong();
    const qint64 probePid = probe.processId();

    // The signal goes straight to the probe's pid, as an outside kill would.
    QCOMPARE(::kill(static_cast<pid_t>(probePid), signalNumber), 0);
    QVERIFY(probe.waitForFinished(10000));
    const QByteArray log = probe.readAllStandardError();

    // The same process, now the clean-up run: it exited normally and wrote its marker.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QFile written(marker);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The marker must carry the probe's own pid, which shows the clean-up ran in the same process
    // after exec rather than in a new one.
    QCOMPARE(written.readAll().trimmed(), QByteArray::number(probePid) + " sigterm_probe 2");
    QVERIFY(log.contains("Exiting gracefully...\n"));
    QVERIFY(log.contains("Execute " + QByteArray(SIGTERM_PROBE) + " --cleanup\n"));

    if (engineRunning) {
        QVERIFY(log.contains("Kill VPN process\n"));
        QVERIFY(isGone(enginePid));
    } else {
        QVERIFY(!log.contains("Kill VPN process"));
        // Signal 0 only checks that the pid exists, so the engine the handler no longer tracks
        // must have survived; the test then kills it so it doesn't outlive the run.
        QVERIFY2(::kill(static_cast<pid_t>(enginePid), 0) == 0, "no stale engine id is killed");
        ::kill(static_cast<pid_t>(enginePid), SIGKILL);
    }
}

void TestSigTermHandler::missingExecutableKillsItself()
{
    QProcess probe;
    probe.start(QStringLiteral(SIGTERM_PROBE), {QStringLiteral("missing")});
    QVERIFY(probe.waitForStarted());
    QVERIFY(probe.waitForReadyRead(10000));
    const qint64 enginePid = probe.readLine().trimmed().mid(6).toLongLong();

    QCOMPARE(::kill(static_cast<pid_t>(probe.processId()), SIGTERM), 0);
    QVERIFY(probe.waitForFinished(10000));
    // With "missing" no clean-up can be executed, so the probe ends by a signal, seen as
    // CrashExit, yet its engine must still be gone.
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    const QByteArray log = probe.readAllStandardError();
    QVERIFY(log.contains("Error: exact path of Halvorix unknown.\n"));
    QVERIFY(log.contains("Try to kill itself "));
    QVERIFY(isGone(enginePid));
}

QTEST_GUILESS_MAIN(TestSigTermHandler)
#include "tst_sigtermhandler.moc"

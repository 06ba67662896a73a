/*
 * Checks the helper's answers about a veth pair that initTestCase creates in the sandbox's
 * namespace, by running a probe program as the main program of a temporary bundle built around the
 * real helper. Qt Test runs the slots in declaration order, so the pair exists before any check
 * runs. The first check expects orvrh0 down and then up. The second has the probe bring orvrh1 up.
 * The last calls the runner from this test program, which is outside the bundle, and expects a
 * refusal.
 */
#include "Lab.h"
#include "NetnsSandbox.h"
#include "system/StelvaneRunner.h"
#include "system/StelvaneRunnerFailed.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The runner against the real helper in a bundle of the test's own, with the
// probe as the bundle's main program, inside a network namespace of its own.
class TestStelvaneRunnerHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set in initTestCase; probe() starts this program for every query.
    QString m_mainProgram;
    QString m_lastLog; // the probe's debug log, for failure messages

    QString probe(const QStringList &arguments)
    {
        QProcess process;
        process.start(m_mainProgram, arguments);
        // On timeout the result matches no expected answer, so the comparison fails, and m_lastLog
        // keeps the previous run's log.
        if (!process.waitForFinished(30000))
            return QStringLiteral("probe did not finish");
        m_lastLog = QString::fromLocal8Bit(process.readAllStandardError());
        // Trimmed so a printed "enabled" line compares equal; an empty string is what a change
        // command prints when it succeeds.
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        NETNS_SANDBOX_OR_SKIP();
        QVERIFY(m_dir.isValid());
        const QString contents = Lab::makeBundle(ORVAL_BUNDLE_DIR, m_dir.path(), "Probe", STELVANE_RUNNER_PROBE,
                                                 {"Helpers/Stelvane", "Platform"});
        QVERIFY(!contents.isEmpty());
        m_mainProgram = contents + "/MacOS/OrvalVPN";
        // A new link starts down, which is the state interfaceStateThroughTheHelper expects at its
        // first query.
        QVERIFY(NetnsSandbox::ip("link add orvrh0 type veth peer name orvrh1"));
    }

    void interfaceStateThroughTheHelper()
    {
        QCOMPARE(probe({"--enabled", "orvrh0"}), QStringLiteral("disabled"));
        QVERIFY(NetnsSandbox::ip("link set orvrh0 up"));
        QCOMPARE(probe({"--enabled", "orvrh0"}), QStringLiteral("enabled"));
    }

    void changeThroughTheHelper()
    {
        QVERIFY(NetnsSandbox::ip("link set orvrh1 down"));
        // The probe's standard error goes into the failure message.
        LAB_VERIFY2(probe({"Interface", "orvrh1", "up"}).isEmpty(), m_lastLog);
        QCOMPARE(probe({"--enabled", "orvrh1"}), QStringLiteral("enabled"));
    }

    void helperRefusesACallerOutsideItsBundle()
    {
        // This test program is not the bundle's main program.
        StelvaneRunner runner(ORVAL_BUNDLE_DIR "/Helpers/Stelvane", {30, 60});
        // The call must throw StelvaneRunnerFailed before QFAIL is reached.
        try {
            runner.isInterfaceEnabled("orvrh0");
            QFAIL("no exception");
        } catch (const StelvaneRunnerFailed &e) {
            QCOMPARE(e.title(), QStringLiteral("Stelvane Failed: The program Stelvane refused to run the command."));
            QCOMPARE(e.text(), QStringLiteral("Arguments:\nCheckInterfaceState orvrh0\nError code: 402"));
        }
    }
};

QTEST_GUILESS_MAIN(TestStelvaneRunnerHelper)
#include "tst_stelvanerunner_helper.moc"

#include "system/WakeNotices.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <optional>
#include <unistd.h>

namespace {

// The probe's reading in a time namespace whose clocks `offsets` move
// (unshare's --boottime and --monotonic, in seconds); empty when it could
// not run, with the reason in `why`.
std::optional<qint64> sleptIn(const QStringList &offsets, QString &why)
{
    QProcess probe;
    probe.start("unshare", QStringList {"--time"} + offsets + QStringList {WAKE_CLOCKS_PROBE});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        why = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed() + probe.errorString();
        return std::nullopt;
    }
    bool number = false;
    const qint64 slept = probe.readAllStandardOutput().trimmed().toLongLong(&number);
    if (!number)
        return std::nullopt;
    return slept;
}

} // namespace

// The clocks that tell a sleep from anything else: the time asleep is the
// boot-time clock's lead over the steady one, which grows across a sleep and
// only then. A time namespace moves either clock for what runs in it, as a
// sleep moves the one and not the other.
class TestWakeClocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        if (geteuid() != 0)
            why = "a time namespace needs root";
        else if (!QFile::exists("/proc/self/ns/time"))
            why = "the kernel has no time namespaces";
        else if (!sleptIn({}, why))
            why = "no time namespace could be made: " + why;
        else
            return;
        qWarning("SKIP: %s", qPrintable(why));
        ::exit(77);
    }

    void sleepIsTheBootClocksLeadOverTheSteadyOne_data()
    {
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<qint64>("growthMs");
        QTest::newRow("the boot-time clock on by ten minutes, as across a sleep")
            << QStringList {"--boottime", "600"} << qint64(600000);
        QTest::newRow("both on alike: no sleep")
            << QStringList {"--boottime", "600", "--monotonic", "600"} << qint64(0);
        QTest::newRow("the steady clock alone on") << QStringList {"--monotonic", "600"} << qint64(-600000);
    }
    void sleepIsTheBootClocksLeadOverTheSteadyOne()
    {
        QFETCH(QStringList, offsets);
        QFETCH(qint64, growthMs);
        const qint64 before = WakeNotices::sleptMs();
        QString why;
        const std::optional<qint64> inside = sleptIn(offsets, why);
        QVERIFY2(inside, qPrintable(why));
        const qint64 after = WakeNotices::sleptMs();
        // The reading is whole milliseconds of two clocks read one after the other.
        QVERIFY2(*inside - growthMs >= before - 2 && *inside - growthMs <= after + 2,
                 qPrintable(QString("%1 .. %2 .. %3").arg(before).arg(*inside).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestWakeClocks)
#include "tst_wakeclocks.moc"

#include "app/CleanUpRunnable.h"
#include "prefs/Settings.h"
#include "system/ChannelSocketName.h"
#include "system/PrivateRuntimeDirectory.h"
#include "system/ProcessIdentity.h"
#include "system/RecordedProcess.h"
#include "system/RunLeftovers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString APPLICATION = QStringLiteral("OrvalVPN");

// The engines a cleaner asked the helper to end, each "PID STARTED".
QStringList enginesAsked;

// What the helper does when asked: here the probe's engine is a child of
// the test's user, not root's.
void endEngine(qint64 pid, quint64 started)
{
    enginesAsked << QStringLiteral("%1 %2").arg(pid).arg(started);
    ::kill(pid_t(pid), SIGKILL);
}

// The clean-up run's system-layer steps change nothing here, but for ending
// engines, which goes as the helper would.
class NoSystemLayer : public CleanUpSystemLayer
{
public:
    void recoverDnsStack(const QStringList &) override {}
    void removeRoutesToDns() override {}
    void removePinnedHostRoutes() override {}
    void cleanUpBlackHoleRoutes() override {}
    void enableKillSwitchInterfaces() override {}
    void endLeftEngine(qint64 pid, quint64 started) override { endEngine(pid, started); }
};

// The next start's removal of what ended runs left.
void removeAsAStart()
{
    RunLeftovers::remove(RunLeftovers::Asker::ClientRun, endEngine);
}

// The state letter of /proc/PID/stat; 0 when there is no such process.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    return nameEnd < 0 || nameEnd + 2 >= text.size() ? char(0) : text.at(nameEnd + 2);
}

// Neither gone nor a zombie.
bool runs(qint64 pid)
{
    ProcessIdentity::Identity identity;
    return ProcessIdentity::of(pid, identity);
}

// Whether `pid` is still alive after every signal sent to it before: a
// SIGSTOP sent now reaches it only after those, and a SIGKILL among them
// ends it first.
bool outlivesSignalsSentBefore(qint64 pid)
{
    if (::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    const QDeadlineTimer deadline(10000);
    while (runs(pid) && processState(pid) != 'T' && !deadline.hasExpired())
        QTest::qSleep(1);
    const bool stopped = processState(pid) == 'T';
    ::kill(pid_t(pid), SIGCONT);
    return stopped;
}

// A process id that no process has any more.
qint64 endedProcess()
{
    QProcess done;
    done.start(QStringLiteral("/bin/true"), QStringList());
    done.waitForStarted();
    const qint64 pid = done.processId();
    done.waitForFinished();
    return pid;
}

QString bundleHelper(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/") + name;
}

QStringList recordedRunsOf(qint64 run)
{
    QStringList entries;
    for (const QString &entry : Settings().startedPrograms()) {
        if (entry.section(' ', 0, 0).section('.', 0, 0).toLongLong() == run)
            entries << entry;
    }
    return entries;
}

// A run of the client (tests/system/leftovers_probe) that leaves one kind of
// what a killed run leaves: "channels", "program", "engine" or "staging".
class Probe
{
public:
    explicit Probe(const QString &kind)
        : m_kind(kind)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LEFTOVERS_PROBE), {kind});
    }
    // Ends it, and removes what it leaves.
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(pid()), SIGCONT);
            kill();
        }
        if (m_program > 0)
            ::kill(pid_t(m_program), SIGKILL);
        for (const QString &name : left()) {
            if (m_kind == QLatin1String("channels"))
                QFile::remove(privateFolder().filePath(name));
            else if (m_kind == QLatin1String("staging"))
                QDir(dataLocation().filePath(name)).removeRecursively();
        }
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    qint64 pid() const { return m_pid; }

    // Once it has left what its kind leaves; a staging probe is then stopped
    // (SIGSTOP) in the middle of an install, its staging folder there.
    bool ready()
    {
        if (!m_process.waitForStarted())
            return false;
        m_pid = m_process.processId();
        if (m_kind == QLatin1String("staging"))
            return stopWhileStaging();
        const int lines = m_kind == QLatin1String("channels") ? 3 : 1;
        const QDeadlineTimer deadline(20000);
        QList<QByteArray> read;
        while (read.size() < lines && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (m_process.canReadLine())
                read << m_process.readLine().trimmed();
            else
                m_process.waitForReadyRead(100);
        }
        if (startsAProgram() && read.size() == 1)
            m_program = read.first().toLongLong();
        return read.size() == lines && !read.contains(QByteArray());
    }

    // kill -9, and waits for its end.
    void kill()
    {
        ::kill(pid_t(pid()), SIGKILL);
        m_process.waitForFinished();
    }

    // What of its kind is there now under its process.
    QStringList left() const
    {
        if (m_kind == QLatin1String("channels")) {
            QStringList sockets;
            for (const QString &name : privateFolder().entryList(QDir::System)) {
                qint64 pid = 0;
                quint64 started = 0;
                if (ChannelSocketName::runOf(name, pid, started) && pid == m_pid)
                    sockets << name;
            }
            return sockets;
        }
        if (m_kind == QLatin1String("staging"))
            return dataLocation().entryList({QStringLiteral("configs-staging-%1-*").arg(m_pid)}, QDir::Dirs);
        QStringList program = recordedRunsOf(m_pid);
        if (runs(m_program))
            program << QStringLiteral("process %1").arg(m_program);
        return program;
    }

    qint64 program() const { return m_program; }

private:
    bool startsAProgram() const { return m_kind == QLatin1String("program") || m_kind == QLatin1String("engine"); }

    static QDir privateFolder() { return QDir(PrivateRuntimeDirectory(APPLICATION, QString()).path()); }
    static QDir dataLocation() { return QDir(QStandardPaths::writableLocation(QStandardPaths::DataLocation)); }

    bool stopWhileStaging()
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (left().isEmpty()) {
                QTest::qSleep(1);
                continue;
            }
            ::kill(pid_t(m_pid), SIGSTOP);
            while (processState(m_pid) != 'T' && !deadline.hasExpired())
                QTest::qSleep(1);
            if (!left().isEmpty())
                return true;
            ::kill(pid_t(m_pid), SIGCONT);
        }
        return false;
    }

    QString m_kind;
    QProcess m_process;
    qint64 m_pid = 0;
    qint64 m_program = 0;
};

} // namespace

// A run killed while its engines' channels listen, while a program it
// started beside the engine runs, or while it installs a catalogue leaves
// them behind; the next start and the clean-up run remove them, and nothing
// of a run that still runs.
class TestRunLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(APPLICATION);
        QCoreApplication::setApplicationName(APPLICATION);
        QVERIFY2(!PrivateRuntimeDirectory(APPLICATION, QString()).path().isEmpty(), "no private folder");
    }

    // A reset keeps the record of started programs: it is a crash record.
    void init()
    {
        Settings settings;
        settings.clear();
        settings.setStartedPrograms({});
        enginesAsked.clear();
    }

    void aKilledRunsLeftoversGo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cleanUpRun");
        for (const char *kind : {"channels", "program", "engine", "staging"}) {
            QTest::addRow("%s, then a start", kind) << QString(kind) << false;
            QTest::addRow("%s, then the clean-up run", kind) << QString(kind) << true;
        }
    }
    void aKilledRunsLeftoversGo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, cleanUpRun);
        // One after the other: only one run at a time writes the record.
        Probe killed(kind);
        QVERIFY(killed.ready());
        Probe running(kind);
        QVERIFY(running.ready());
        const QStringList runningLeaves = running.left();
        QVERIFY(!runningLeaves.isEmpty());
        killed.kill();
        const QStringList killedLeft = killed.left();
        QVERIFY2(!killedLeft.isEmpty(), "the kill should have left something");

        if (cleanUpRun)
            QCOMPARE(CleanUpRunnable([] { return QSharedPointer<NoSystemLayer>::create(); }).run(), 0);
        else
            removeAsAStart();

        QTRY_COMPARE(killed.left(), QStringList());
        QCOMPARE(running.left(), runningLeaves);
        if (kind == QLatin1String("program") || kind == QLatin1String("engine"))
            QVERIFY(outlivesSignalsSentBefore(running.program()));
        // Root's engines are the helper's to end; nothing else is asked of it.
        QCOMPARE(enginesAsked.size(), kind == QLatin1String("engine") ? 1 : 0);
    }

    void onlyTheProgramRecordedIsEnded_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ended");
        QTest::newRow("the program recorded") << -1 << QString() << true;
        QTest::newRow("another program under its id") << 3 << "/usr/bin/true" << false;
        QTest::newRow("another start under its id") << 2 << "1" << false;
    }
    // A killed run's record names a process that, by the time of the next
    // start, may be another program that took its id over.
    void onlyTheProgramRecordedIsEnded()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, ended);
        Probe killed("program");
        QVERIFY(killed.ready());
        killed.kill();
        QStringList entries = Settings().startedPrograms();
        QCOMPARE(entries.size(), 1);
        if (field >= 0) {
            QStringList fields = entries.first().split(' ');
            fields[field] = value;
            entries = QStringList {fields.join(' ')};
            Settings settings;
            settings.setStartedPrograms(entries);
            settings.sync();
        }

        removeAsAStart();

        QCOMPARE(Settings().startedPrograms(), QStringList());
        if (ended)
            QTRY_VERIFY(!runs(killed.program()));
        else
            QVERIFY(outlivesSignalsSentBefore(killed.program()));
    }

    void touchesOnlyWhatIsItsOwn_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("ended");
        // What it leads to is no leftover of a run: a folder of the user's,
        // another program's socket.
        QTest::newRow("a staging-named link") << "staging link" << false;
        QTest::newRow("a socket-named link") << "socket link" << false;
        // Records another user may plant where others may write the
        // preferences: only the bundle's programs are ended.
        QTest::newRow("a record naming a program outside the bundle") << "/bin/sleep" << false;
        QTest::newRow("a record of the bundle's transport") << bundleHelper("stunnel") << true;
        QTest::newRow("a record of the bundle's engine") << bundleHelper("openconnect") << true;
    }
    // What the next start finds under the names and records of a run that
    // ended: it removes and ends its own leftovers alone.
    void touchesOnlyWhatIsItsOwn()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, ended);
        const qint64 run = endedProcess();
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        if (leftover.endsWith(QLatin1String(" link"))) {
            const bool staging = leftover.startsWith(QLatin1String("staging"));
            QLocalServer socket;
            QVERIFY(socket.listen(elsewhere.filePath(QStringLiteral("other.socket"))));
            QFile kept(elsewhere.filePath(QStringLiteral("kept")));
            QVERIFY(kept.open(QIODevice::WriteOnly));
            kept.close();
            const QDir folder(staging ? QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                                      : PrivateRuntimeDirectory(APPLICATION, QString()).path());
            QVERIFY(folder.mkpath(QStringLiteral(".")));
            const QString link =
                folder.filePath(staging ? QStringLiteral("configs-staging-%1-aB3dE9").arg(run)
                                        : QStringLiteral("%1-%2-1-management").arg(APPLICATION).arg(run));
            QVERIFY(QFile::link(staging ? elsewhere.path() : socket.fullServerName(), link));
            const auto removeLink = qScopeGuard([&link] { QFile::remove(link); });

            removeAsAStart();

            QVERIFY(QFileInfo(link).isSymLink());
            QVERIFY(kept.exists());
            QVERIFY(QFileInfo::exists(socket.fullServerName()));
            return;
        }
        QProcess program;
        program.start(leftover, {QStringLiteral("600")});
        QVERIFY(program.waitForStarted());
        const auto stop = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        const qint64 pid = program.processId();
        ProcessIdentity::Identity identity;
        QVERIFY(ProcessIdentity::of(pid, identity));
        const QString record = QStringLiteral("%1 %2 %3 %4")
                                   .arg(run)
                                   .arg(pid)
                                   .arg(identity.started)
                                   .arg(QFileInfo(leftover).canonicalFilePath());
        {
            Settings settings;
            settings.setStartedPrograms({record});
            settings.sync();
        }

        removeAsAStart();

        QCOMPARE(Settings().startedPrograms(), QStringList());
        if (ended)
            QVERIFY(program.waitForFinished(10000));
        else
            QVERIFY(outlivesSignalsSentBefore(pid));
        // The engine, root's, is asked of the helper, and nothing else.
        const bool engine = leftover.endsWith(QLatin1String("openconnect"));
        QCOMPARE(enginesAsked,
                 engine ? QStringList {QStringLiteral("%1 %2").arg(pid).arg(identity.started)} : QStringList());
    }

    void whoseRunHasEnded_data()
    {
        QTest::addColumn<qint64>("pid");
        // The start recorded: the process's own (-1), none (0, an earlier build's record) or another.
        QTest::addColumn<qint64>("started");
        QTest::addColumn<bool>("askedByCleanUpRun");
        QTest::addColumn<bool>("ended");
        const qint64 ended = endedProcess();
        const qint64 self = QCoreApplication::applicationPid();
        const qint64 parent = ::getppid();
        QTest::newRow("this process, asked by a run") << self << qint64(-1) << false << false;
        // A termination signal turns a run into the clean-up run in its own process.
        QTest::newRow("this process, asked by the clean-up run") << self << qint64(-1) << true << true;
        // A run before this one that had its id.
        QTest::newRow("this process's id, another start") << self << qint64(1) << false << true;
        QTest::newRow("another process that runs") << parent << qint64(-1) << true << false;
        QTest::newRow("another process, no start recorded") << parent << qint64(0) << false << false;
        // Its id taken over by another process since.
        QTest::newRow("another process at the id, another start") << parent << qint64(1) << false << true;
        QTest::newRow("a process of root's") << qint64(1) << qint64(-1) << false << false;
        QTest::newRow("no process") << qint64(0) << qint64(0) << false << false;
        QTest::newRow("a process that has ended") << ended << qint64(1) << false << true;
    }
    void whoseRunHasEnded()
    {
        QFETCH(qint64, pid);
        QFETCH(qint64, started);
        QFETCH(bool, askedByCleanUpRun);
        QFETCH(bool, ended);
        unsigned long long own = 0;
        if (started < 0)
            QVERIFY(ProcessIdentity::startOf(pid, own));
        const RunLeftovers::Asker asker =
            askedByCleanUpRun ? RunLeftovers::Asker::CleanUpRun : RunLeftovers::Asker::ClientRun;
        QCOMPARE(RunLeftovers::hasEnded(pid, started < 0 ? quint64(own) : quint64(started), asker), ended);
    }

    // A killed run's id taken over by another process (a sleep) before the
    // next start: its records and sockets, which name its id and start, go
    // all the same, and the process at the id is left alone.
    void aKilledRunsLeftoversGoOnceItsIdIsTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"channels", "program", "engine"})
            QTest::newRow(kind) << QString(kind);
    }
    void aKilledRunsLeftoversGoOnceItsIdIsTakenOver()
    {
        QFETCH(QString, kind);
        Probe killed(kind);
        QVERIFY(killed.ready());
        killed.kill();
        QProcess sleep;
        sleep.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        QVERIFY(sleep.waitForStarted());
        const auto stop = qScopeGuard([&sleep] {
            sleep.kill();
            sleep.waitForFinished();
        });
        // What the killed run left, renamed to the id the sleep took over.
        const QString from = QString::number(killed.pid()) + '.';
        const QString to = QString::number(sleep.processId()) + '.';
        QStringList left;
        if (kind == QLatin1String("channels")) {
            const QDir folder(PrivateRuntimeDirectory(APPLICATION, QString()).path());
            for (const QString &name : killed.left()) {
                QString taken = name;
                taken.replace(APPLICATION + '-' + from, APPLICATION + '-' + to);
                QVERIFY(taken != name);
                QVERIFY(QFile::rename(folder.filePath(name), folder.filePath(taken)));
                left << folder.filePath(taken);
            }
        } else {
            QStringList entries = Settings().startedPrograms();
            QCOMPARE(entries.size(), 1);
            QVERIFY(entries.first().startsWith(from));
            entries.first().replace(0, from.size(), to);
            Settings settings;
            settings.setStartedPrograms(entries);
            QVERIFY(settings.sync());
        }
        QVERIFY(kind != QLatin1String("channels") || left.size() == 3);

        removeAsAStart();

        for (const QString &socket : left)
            QVERIFY2(!QFileInfo::exists(socket), qPrintable(socket));
        QCOMPARE(Settings().startedPrograms(), QStringList());
        if (kind == QLatin1String("program"))
            QTRY_VERIFY(!runs(killed.program()));
        QCOMPARE(enginesAsked.size(), kind == QLatin1String("engine") ? 1 : 0);
        QVERIFY(outlivesSignalsSentBefore(sleep.processId()));
    }

    // The program finds itself in the record at its very start: had the
    // client been killed before the record was written, it would not have
    // run at all.
    void aProgramIsRecordedBeforeItRuns()
    {
        RecordedProcess program;
        program.startRecorded(
            QStringLiteral("/bin/sh"),
            {"-c", "grep -q \" $$ \" \"$1\" && echo recorded || echo unrecorded", "sh", Settings().fileName()});
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.readAllStandardOutput(), QByteArray("recorded\n"));
    }

    void aProgramIsForgottenWhenItEnds_data()
    {
        QTest::addColumn<bool>("endsByItself");
        QTest::newRow("it ends by itself") << true;
        QTest::newRow("ended with the run's object") << false;
    }
    void aProgramIsForgottenWhenItEnds()
    {
        QFETCH(bool, endsByItself);
        qint64 pid = 0;
        {
            RecordedProcess program;
            program.startRecorded(QStringLiteral("/bin/cat"), {});
            QVERIFY(program.waitForStarted());
            pid = program.processId();
            QCOMPARE(recordedRunsOf(QCoreApplication::applicationPid()).size(), 1);
            if (endsByItself) {
                program.closeWriteChannel();
                QVERIFY(program.waitForFinished());
                QCOMPARE(Settings().startedPrograms(), QStringList());
            }
        }
        QCOMPARE(Settings().startedPrograms(), QStringList());
        QVERIFY(!runs(pid));
    }
};

QTEST_GUILESS_MAIN(TestRunLeftovers)
#include "tst_runleftovers.moc"

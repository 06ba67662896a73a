#include "system/ProcessIdentity.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

ProcessIdentity::Identity identityOf(qint64 pid)
{
    ProcessIdentity::Identity identity;
    return ProcessIdentity::of(pid, identity) ? identity : ProcessIdentity::Identity();
}

} // namespace

// The system's answer to which program a process runs and when it started:
// what tells a program the client started from another that took its id.
class TestProcessIdentity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void thisProcess()
    {
        const ProcessIdentity::Identity self = identityOf(QCoreApplication::applicationPid());
        QCOMPARE(QString::fromStdString(self.executable),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QVERIFY(self.started > 0);
    }

    void aProgramStartedLater_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("started through a link") << "sleep" << true;
        // The kernel shows the name between parentheses before the start:
        // one that holds them, and blanks, must not shift the fields.
        QTest::newRow("name with a parenthesis and blanks") << "x) 1 2 3 4 5 6" << false;
    }
    // Its executable with links resolved, and a start no earlier than this
    // process's and no later than that of a process started after it.
    void aProgramStartedLater()
    {
        QFETCH(QString, name);
        QFETCH(bool, throughLink);
        const QString program = m_dir.filePath(name);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const QString link = m_dir.filePath(QStringLiteral("link"));
        QVERIFY(!throughLink || QFile::link(program, link));
        QProcess started;
        QProcess later;
        started.start(throughLink ? link : program, {QStringLiteral("60")});
        QVERIFY(started.waitForStarted());
        later.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        QVERIFY(later.waitForStarted());

        const ProcessIdentity::Identity identity = identityOf(started.processId());
        QCOMPARE(QString::fromStdString(identity.executable), QFileInfo(program).canonicalFilePath());
        QVERIFY(identity.started >= identityOf(QCoreApplication::applicationPid()).started);
        QVERIFY(identity.started <= identityOf(later.processId()).started);
        QVERIFY(identityOf(later.processId()).started > 0);
        started.kill();
        later.kill();
        QVERIFY(started.waitForFinished() && later.waitForFinished());
    }

    void noProcess_data()
    {
        QTest::addColumn<qint64>("pid");
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"), QStringList());
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QTest::newRow("one that has ended") << pid;
        QTest::newRow("id 0") << qint64(0);
        QTest::newRow("negative id") << qint64(-1);
    }
    void noProcess()
    {
        QFETCH(qint64, pid);
        ProcessIdentity::Identity identity;
        QVERIFY(!ProcessIdentity::of(pid, identity));
    }
};

QTEST_GUILESS_MAIN(TestProcessIdentity)
#include "tst_processidentity.moc"

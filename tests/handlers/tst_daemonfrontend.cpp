/*
 * Tests DaemonVpnFrontend. Each frontend event handler is driven once and the single "Daemon::"
 * debug line it logs is compared with the expected one. The location look-up's attempt count is
 * watched as startup progress and termination arrive. The after-connect and after-disconnect
 * scripts prove they ran by appending to a marker file. The backend only collects the error
 * reports the frontend sends through its error sender; init resets the settings and installs the
 * message handler that fills debugLines, and cleanup removes it.
 */
#include "../backend/FakeConnectionParameters.h"
#include "app/DaemonVpnFrontend.h"
#include "backend/VpnBackend.h"
#include "prefs/Settings.h"
#include "websvc/WhatIsMyLocation.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by captureDebug between init and cleanup, and cleared in init, so each row sees only its
// own lines.
QStringList debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only debug-level messages that start with "Daemon::" are kept, so logging from other
    // components cannot change the compared list.
    if (type == QtDebugMsg && message.startsWith(QLatin1String("Daemon::")))
        debugLines << message;
}

QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(new FakeConnectionParameters());
}

// Only the error callback is used by the frontend.
class ErrorRecordingBackend : public VpnBackend
{
public:
    QStringList errors;

    // Each report becomes "message|details", so a test can check both parts in one string
    // comparison.
    std::function<void(QString, QString)> getErrorSender() override
    {
        return [this](const QString &message, const QString &details) { errors << message + "|" + details; };
    }
    void sendErrorMessageToFrontend(QString, QString) override {}
    void startVPN(QSharedPointer<ConnectionParameters>, QString, QString) override {}
    void skip() override {}
    void abort() override {}
    void login(const QString &, const QString &) override {}
    void stopVPN() override {}
    void setSystemNameServers(DnsListEntry) override {}
    void closeEvent(quint64) override {}
    void refreshPublicIp() override {}
};

} // namespace

class TestDaemonFrontend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logLines_data();
    void logLines();
    void locationLookUpSteering();
    void scripts_data();
    void scripts();
    void scriptPastItsTimeOutIsKilledAndReported();

private:
    QString writeScript(const QString &name, const QByteArray &body);
    static QByteArray readMarker(const QString &path);

    // Scripts and markers live here; one directory is shared by every row of the test object,
    // which is why each scripts row names its marker after its data tag.
    QTemporaryDir m_dir;
    QNetworkAccessManager m_manager;
    ErrorRecordingBackend m_backend;
    QScopedPointer<WhatIsMyLocation> m_location;
};

void TestDaemonFrontend::init()
{
    debugLines.clear();
    m_backend.errors.clear();
    // The look-up points at loopback port 1, where look-ups are expected to fail, so its attempt
    // count keeps climbing; a fresh instance per test starts the count again.
    m_location.reset(new WhatIsMyLocation(&m_manager, "test", SemVer("1.0.0"), "http://127.0.0.1:1/"));
    Settings settings;
    // Scripts start switched off and with empty paths, so tests other than the script ones never
    // run one.
    settings.setExecuteExternalScripts(false);
    settings.setPathToAfterConnectScript(QString());
    settings.setPathToAfterDisconnectScript(QString());
    qInstallMessageHandler(captureDebug);
}

void TestDaemonFrontend::cleanup()
{
    qInstallMessageHandler(nullptr);
}

QString TestDaemonFrontend::writeScript(const QString &name, const QByteArray &body)
{
    QFile script(m_dir.filePath(name));
    script.open(QIODevice::WriteOnly);
    // The body follows a sh shebang; the owner execute bit set below lets the frontend start the
    // file directly.
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

QByteArray TestDaemonFrontend::readMarker(const QString &path)
{
    QFile marker(path);
    // A missing marker reads as empty, which is what the rows that run no script expect.
    return marker.open(QIODevice::ReadOnly) ? marker.readAll() : QByteArray();
}

void TestDaemonFrontend::logLines_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("line");

    // The expected lines follow qDebug's formatting: quoted strings, and a space added between
    // streamed items, which gives the doubled spaces.
    QTest::newRow("progress") << "progress"
                              << "Daemon::onVpnStartupProgress -  \"OPENVPN_STARTING\"";
    QTest::newRow("result") << "result"
                            << "Daemon::onVpnStartupResult";
    QTest::newRow("state") << "state"
                           << "Daemon::onUpdateState";
    QTest::newRow("error") << "error"
                           << "Daemon::onReceiveErrorMessage -  \"Host down\"  ,  \"Try another\"";
    QTest::newRow("fatal") << "fatal"
                           << "Daemon::onReceiveFatalErrorMessage -  \"Engine died\"  ,  \"fake connection\"";
    QTest::newRow("terminated")
        << "terminated"
        << "Daemon::vpnTerminated  - failed to start flag:  true  - password request flag:  false";
    QTest::newRow("closed") << "closed"
                            << "Daemon::onEventClosed - id  42";
    QTest::newRow("password") << "password"
                              << "Daemon::vpnPasswordRequest - authRetry  2";
    QTest::newRow("bytes") << "bytes"
                           << "Daemon::onUpdateByteCount";
    QTest::newRow("connected") << "connected"
                               << "Daemon::onConnected";
    QTest::newRow("new config") << "newconfig"
                                << "Daemon::onNewConfigWasDownloaded";
}

void TestDaemonFrontend::logLines()
{
    QFETCH(QString, event);
    QFETCH(QString, line);

    // A new frontend is built for each row; the comparison below expects exactly one line, so
    // construction must log no "Daemon::" debug line.
    DaemonVpnFrontend frontend(&m_manager, m_backend, *m_location);
    const auto params = parameters();
    if (event == "progress")
        frontend.onVpnStartupProgress(VpnStartupProgress(params, "OPENVPN_STARTING", VpnStartupProgress::RUNNING));
    else if (event == "result")
        frontend.onVpnStartupResult(VpnStartupResult(params, VpnStartupResult::STARTED, QString(), 0));
    else if (event == "state")
        frontend.onUpdateState(VpnConnectionState(params));
    else if (event == "error")
        frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(params, "Host down", "Try another"));
    else if (event == "fatal")
        frontend.onReceiveFatalErrorMessage(
            ErrorMessage::GetVpnFatalErrorMessage(params, "Engine died", "fake connection"));
    else if (event == "terminated")
        frontend.vpnTerminated(VpnTerminationReport(params).withFailedToStartFlag());
    else if (event == "closed")
        frontend.onEventClosed(42);
    else if (event == "password")
        frontend.vpnPasswordRequest(PasswordRequestMessage(params, 2));
    else if (event == "bytes")
        frontend.onUpdateByteCount(ByteCount(1, 2));
    else if (event == "connected")
        frontend.onConnected();
    else if (event == "newconfig")
        frontend.onNewConfigWasDownloaded();
    QCOMPARE(debugLines, QStringList {line});
    // None of these events may report an error through the backend.
    QVERIFY(m_backend.errors.isEmpty());
}

void TestDaemonFrontend::locationLookUpSteering()
{
    DaemonVpnFrontend frontend(&m_manager, m_backend, *m_location);
    QCOMPARE(m_location->getCount(), 1); // the first look-up starts with the frontend

    // A progress message that is not an attempt's first leaves the retries on.
    frontend.onVpnStartupProgress(VpnStartupProgress(parameters(), "OPENVPN_STARTING", VpnStartupProgress::RUNNING));
    // Retries keep failing against the unreachable address, so the count passes 1 within QTRY's
    // default timeout.
    QTRY_VERIFY(m_location->getCount() > 1);

    // An attempt's first message stops the retries of a failing look-up.
    frontend.onVpnStartupProgress(VpnStartupProgress(parameters(), "INIT_CONNECTION", VpnStartupProgress::INITIAL));
    // The first wait lets any retry that was already scheduled land before the count is read; an
    // equal second reading shows that no retries follow.
    QTest::qWait(300);
    const int stoppedAt = m_location->getCount();
    QTest::qWait(300);
    QCOMPARE(m_location->getCount(), stoppedAt);

    // The end of a connection starts a new look-up with its count reset.
    frontend.vpnTerminated(VpnTerminationReport(parameters()));
    // Checked straight after vpnTerminated, before the event loop runs, so the restart and the
    // count reset happen synchronously.
    QCOMPARE(m_location->getCount(), 1);
    QTRY_VERIFY(m_location->getCount() > 1); // and its retries run again
}

void TestDaemonFrontend::scripts_data()
{
    QTest::addColumn<bool>("externalScripts");
    QTest::addColumn<bool>("connectPath");
    QTest::addColumn<bool>("disconnectPath");
    QTest::addColumn<QByteArray>("expected");

    // expected is the marker's full contents; a row whose path is missing, or whose scripts are
    // switched off, leaves that line out.
    QTest::newRow("both switched on") << true << true << true << QByteArray("connect\ndisconnect\n");
    QTest::newRow("scripts switched off") << false << true << true << QByteArray();
    QTest::newRow("only after-disconnect") << true << false << true << QByteArray("disconnect\n");
    QTest::newRow("only after-connect") << true << true << false << QByteArray("connect\n");
}

void TestDaemonFrontend::scripts()
{
    QFETCH(bool, externalScripts);
    QFETCH(bool, connectPath);
    QFETCH(bool, disconnectPath);
    QFETCH(QByteArray, expected);

    // One marker per data tag, because m_dir is shared by all rows and the scripts append with >>.
    const QString marker = m_dir.filePath(QStringLiteral("%1.log").arg(QTest::currentDataTag()));
    Settings settings;
    settings.setExecuteExternalScripts(externalScripts);
    settings.setExternalProcessTimeout(10);
    // The absent after-connect script is given as a path of blanks rather than an empty string;
    // the "only after-disconnect" row still expects no run and no error report, so a
    // whitespace-only path counts as unset.
    settings.setPathToAfterConnectScript(
        connectPath ? writeScript("connect.sh", "echo connect >> '" + marker.toLocal8Bit() + "'")
                    : QStringLiteral("  "));
    settings.setPathToAfterDisconnectScript(
        disconnectPath ? writeScript("disconnect.sh", "echo disconnect >> '" + marker.toLocal8Bit() + "'") : QString());

    DaemonVpnFrontend frontend(&m_manager, m_backend, *m_location);
    frontend.onConnected();
    // Waiting for the connect line first puts it in the file before the disconnect script appends
    // its own line.
    if (connectPath && externalScripts)
        QTRY_COMPARE(readMarker(marker), QByteArray("connect\n"));
    // Also after a start that failed.
    frontend.vpnTerminated(VpnTerminationReport(parameters()).withFailedToStartFlag());
    // With nothing expected there is no change to wait for, so a fixed 500 ms gives a script that
    // started anyway time to write.
    if (expected.isEmpty())
        QTest::qWait(500);
    else
        QTRY_COMPARE(readMarker(marker), expected);
    // A short extra wait checks that nothing more is appended, e.g. by a script run twice.
    QTest::qWait(100);
    QCOMPARE(readMarker(marker), expected);
    QVERIFY(m_backend.errors.isEmpty());
}

void TestDaemonFrontend::scriptPastItsTimeOutIsKilledAndReported()
{
    Settings settings;
    settings.setExecuteExternalScripts(true);
    // A one-second limit against a script that sleeps for 30 seconds.
    settings.setExternalProcessTimeout(1);
    // exec replaces the shell with sleep, so killing the started process ends the sleep itself.
    const QString script = writeScript("slow.sh", "exec sleep 30");
    settings.setPathToAfterConnectScript(script);

    DaemonVpnFrontend frontend(&m_manager, m_backend, *m_location);
    QElapsedTimer timer;
    timer.start();
    frontend.onConnected();
    // Up to 10 s is allowed for the kill and its report; the elapsed check shows the kill did not
    // come before the 1 s limit, with 100 ms of slack for the timer.
    QTRY_COMPARE_WITH_TIMEOUT(m_backend.errors.size(), 1, 10000);
    QVERIFY(timer.elapsed() >= 900);
    // Message and details arrive joined by the backend's "|"; the limit is printed in seconds.
    QCOMPARE(m_backend.errors.first(),
             "After Connect Script was killed,\nbecause it did not terminate within 1 seconds!|Path: " + script);
}

QTEST_GUILESS_MAIN(TestDaemonFrontend)
#include "tst_daemonfrontend.moc"

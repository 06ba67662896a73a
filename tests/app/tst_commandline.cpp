/*
 * Runs the built program as a child process and checks its exit code, standard output and standard
 * error for each command-line mode. Settings live in an INI file that init resets before every
 * test. initTestCase points the cache location at a temporary folder, so the single-instance
 * socket and its lock are made there. run starts one process and waits for it to end. RawClient
 * talks to a server started with --server-mode over its local socket and collects lines while the
 * QTRY macros spin the event loop.
 */
#include "app/ProtocolLineBuffer.h"
#include "app/VpnBackendAbstractServer.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Runs the built OrvalVPN with its log sent to standard error.
namespace {
// ORVAL_BUNDLE_DIR is a string literal from the build, joined at compile time into the
// executable's path inside the bundle.
const QString PROGRAM = QStringLiteral(ORVAL_BUNDLE_DIR "/MacOS/OrvalVPN");

struct Run
{
    // run always overwrites this value, and a crash or kill gives -200 instead of an exit code.
    int exitCode = -100;
    QString out;
    QString err;
};

// The environment is taken at call time, so variables changed in initTestCase reach the child.
Run run(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(PROGRAM, arguments);
    process.waitForFinished(60000);
    Run result;
    // Both streams are read after the process ends, so their whole content is captured.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -200;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

struct RawClient
{
    QLocalSocket socket;
    ProtocolLineBuffer buffer;
    QStringList lines;

    RawClient()
    {
        // Each chunk goes through the line buffer and whatever lines it returns are appended, so
        // lines holds whole protocol lines in arrival order.
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { lines += buffer.append(socket.readAll()); });
        // The connection starts here but is not waited for; callers wait on lines or on
        // waitForConnected.
        socket.connectToServer(VpnBackendAbstractServer::socketPath("OrvalVPN"));
    }
};
} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;

    static QString settingsFile()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/OrvalVPN/OrvalVPN.conf";
    }

    static void store(const QString &key, const QVariant &value)
    {
        // The QSettings destructor writes the value, so it is on disk before the next child
        // starts.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // A fresh QSettings is made on each call, so it sees what the child wrote.
    static QVariant stored(const QString &key) { return QSettings(settingsFile(), QSettings::IniFormat).value(key); }

private slots:
    // The temporary folder is removed with the test object, and the sockets and locks made under
    // it go with it.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(PROGRAM), qPrintable(PROGRAM));
        // The programs' single-instance folder lies under it.
        qunsetenv("XDG_RUNTIME_DIR");
        // This reaches every child through the system environment that run copies.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_runtime.path()));
    }

    void init()
    {
        QFile::remove(settingsFile());
        // Each test starts with only this key, so the program logs to the standard error that run
        // captures.
        store("preferences/logHandlerOption", "StdErr");
    }

    void libraryTest()
    {
        const Run result = run({"--library-test"});
        QCOMPARE(result.exitCode, 0);
        // The surrounding newlines make the match a whole line.
        QVERIFY2(result.err.contains("\nTry to run OrvalVPN\n"), qPrintable(result.err));
        QVERIFY(result.err.contains("Working directory set to: \"/\""));
    }

    void logDestination_data()
    {
        QTest::addColumn<QVariant>("option");
        QTest::addColumn<QString>("lastStdErrLine");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("standard error") << QVariant("StdErr") << "Try to run OrvalVPN" << false;
        QTest::newRow("none") << QVariant("None") << "NullMessageHandler: no log supported" << false;
        // With no key stored, the program behaves as it does with "None".
        QTest::newRow("nothing stored") << QVariant() << "NullMessageHandler: no log supported" << false;
        QTest::newRow("file") << QVariant("File") << "FileMessageHandler: back to previous log message handler" << true;
    }

    void logDestination()
    {
        QFETCH(QVariant, option);
        QFETCH(QString, lastStdErrLine);
        QFETCH(bool, toFile);
        store("preferences/logHandlerOption", option);
        if (!option.isValid())
            QSettings(settingsFile(), QSettings::IniFormat).remove("preferences/logHandlerOption");
        const QString log =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OrvalVPN/OrvalVPN/logs/log_0.txt";
        // The log is removed first, so whether it can be opened afterwards shows whether this run
        // wrote it.
        QFile::remove(log);

        const Run result = run({"--library-test"});
        QCOMPARE(result.exitCode, 0);
        QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
        // Qt prints this warning because initTestCase unset XDG_RUNTIME_DIR; removing it leaves
        // the program's own last line at the end.
        lines.removeAll("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
        QCOMPARE(lines.last(), lastStdErrLine);
        QFile file(log);
        QCOMPARE(file.open(QIODevice::ReadOnly), toFile);
        if (toFile)
            QVERIFY(file.readAll().contains("\nTry to run OrvalVPN\n"));
    }

    void helpTexts()
    {
        const Run result = run({"--help"});
        QCOMPARE(result.exitCode, 0);
        // simplified joins the wrapped help lines with single spaces, so each option text can be
        // matched as one line. Line breaks are then checked on the raw output.
        const QString help = result.out.simplified();
        for (const char *text :
             {"OrvalVPN command line.",
              "--library-test Try to run OrvalVPN in order to check that all libraries are installed in the machine.",
              "--cleanup Clean a possible dirty state.",
              "--settings <rewrite|reset> - rewrite: load, delete and rewrite the configuration file. It can solve "
              "some permission problems. - reset: reset the settings to default.",
              "--server-mode Run only the Server."})
            QVERIFY2(help.contains(QLatin1String(text)), text);
        QVERIFY2(result.out.contains("problems.\n"), "the two settings lines stay two lines");
    }

    void chosenMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        // These rows show the precedence: --library-test wins over all and --cleanup over
        // --server-mode, while option errors exit with 1.
        QTest::newRow("cleanup wins over server mode")
            << QStringList {"--server-mode", "--cleanup"} << 0 << "VpnBackend Command Line: execute option --cleanup";
        QTest::newRow("library test wins over all")
            << QStringList {"--settings", "reset", "--cleanup", "--library-test"} << 0 << "Try to run OrvalVPN";
        QTest::newRow("settings word is case-sensitive")
            << QStringList {"--settings", "Reset"} << 0
            << "Settings utility unknown option. Valid options are: \"rewrite|reset\"";
        QTest::newRow("settings without value")
            << QStringList {"--settings"} << 1 << "Missing value after '--settings'";
        QTest::newRow("unknown option") << QStringList {"--bogus"} << 1 << "Unknown option 'bogus'";
        // Without an option the GUI run starts: it changes the system, so it
        // runs only in the lab (tst_secondinstance_lab); without a display see below.
    }

    void chosenMode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(output), qPrintable(result.err));
    }

    // At boot or over ssh there is no display: every run mode without a
    // window still works; the GUI run mode ends with one line saying why.
    void runModesWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList {"--help"} << 0 << "OrvalVPN command line.";
        QTest::newRow("library test") << QStringList {"--library-test"} << 0 << "\nTry to run OrvalVPN\n";
        QTest::newRow("settings reset") << QStringList {"--settings", "reset"} << 0 << "\nSettings resetted.\n";
        QTest::newRow("cleanup") << QStringList {"--cleanup"} << 0
                                 << "\nVpnBackend Command Line: execute option --cleanup\n";
        QTest::newRow("GUI") << QStringList() << 1
                             << "\nOrvalVPN: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                                "unset); the run modes without a window are listed by --help\n";
    }

    void runModesWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM is removed too, so a platform chosen in the environment cannot supply a
        // display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        const Run result = run(arguments, environment);
        QCOMPARE(result.exitCode, exitCode);
        // The leading newlines let an expected text that starts with a newline match at the start
        // of either stream. A count of 1 means the text appears exactly once across both.
        const QString both = "\n" + result.out + "\n" + result.err;
        QVERIFY2(both.count(output) == 1, qPrintable(both));
        // Neither Qt's complaint ("could not connect to display") nor the refusal.
        if (exitCode == 0)
            QVERIFY2(!both.contains("to display") && !both.contains("no display"), qPrintable(both));
    }

    // The reset says what happened: a folder where the file can not be
    // replaced keeps the preferences, and the run fails, saying so.
    void settingsReset_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("reset") << true << 0 << "Settings resetted.";
        QTest::newRow("folder read-only") << false << 1 << "Settings reset failed: can not write " + settingsFile();
    }
    void settingsReset()
    {
        QFETCH(bool, folderWritable);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        store("preferences/auto-connect-on-startup", true);
        // This folder holds the settings file, and making it read-only keeps the file from being
        // replaced.
        const QString folder = QFileInfo(settingsFile()).absolutePath();
        // Root writes in any folder but an immutable one.
        const auto makeReadOnly = [&folder](bool readOnly) {
            if (geteuid() == 0)
                return QProcess::execute("chattr", {readOnly ? "+i" : "-i", folder}) == 0;
            // Runs without root use the owner permission bits: read and execute only, or with
            // write restored.
            return QFile::setPermissions(folder, readOnly ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner);
        };
        if (!folderWritable)
            QVERIFY(makeReadOnly(true));
        const Run result = run({"--settings", "reset"});
        // The folder is restored before any comparison, so a failed check does not leave it
        // read-only for later tests.
        if (!folderWritable)
            QVERIFY(makeReadOnly(false));
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(said), qPrintable(result.err));
        QCOMPARE(result.err.contains("Settings resetted."), folderWritable);
        // The stored key survives only when the reset could not write.
        QCOMPARE(stored("preferences/auto-connect-on-startup").isValid(), !folderWritable);
    }

    void settingsRewrite()
    {
        store("preferences/auto-connect-on-startup", true);
        const Run result = run({"--settings", "rewrite"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("Settings file recovered."), qPrintable(result.err));
        QCOMPARE(stored("preferences/auto-connect-on-startup").toBool(), true);
        QVERIFY(QFileInfo(settingsFile()).permissions() & QFileDevice::WriteOwner);
    }

    void everyRunMakesTheHelperSetUidFirst()
    {
        if (geteuid() != 0)
            QSKIP("the osascript stand-in only grants administrator rights to root");
        // A private bundle, so that the shared one keeps its helper.
        QTemporaryDir bundle;
        // The private copy has the same layout as the shared bundle: the executable, the Helpers
        // folder and the bundled osascript.
        for (const char *dir : {"/MacOS", "/Helpers", "/Platform/bin"})
            QVERIFY(QDir().mkpath(bundle.path() + dir));
        QVERIFY(QFile::copy(PROGRAM, bundle.path() + "/MacOS/OrvalVPN"));
        QVERIFY(QFile::copy(QStringLiteral(ORVAL_BUNDLE_DIR "/Platform/bin/osascript"),
                            bundle.path() + "/Platform/bin/osascript"));
        const QString helper = bundle.path() + "/Helpers/Stelvane";
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The helper starts empty, owned by uid and gid 65534 with mode 0755, so the run must
        // change all three.
        QCOMPARE(chown(helper.toUtf8().constData(), 65534, 65534), 0);
        QCOMPARE(chmod(helper.toUtf8().constData(), 0755), 0);

        QProcess process;
        process.start(bundle.path() + "/MacOS/OrvalVPN", {"--help"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Even a --help run must print this line and leave the helper changed.
        QVERIFY(process.readAllStandardError().contains("Invoking"));
        struct stat info
        {};
        QCOMPARE(stat(helper.toUtf8().constData(), &info), 0);
        // Afterwards the helper must be owned by root:root with mode 04555, which is the setuid
        // bit plus read and execute for all.
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_gid, gid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(04555));
    }

    void serverModeSpeaksTheProtocol()
    {
        QProcess server;
        server.start(PROGRAM, {"--server-mode"});
        QVERIFY(server.waitForStarted());
        // The socket file appears once the server listens, and up to 10 s is allowed for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(VpnBackendAbstractServer::socketPath("OrvalVPN")), 10000);

        RawClient first;
        // The first client is greeted and told it is the first instance.
        QTRY_COMPARE(first.lines, QStringList({">HELLO FROM SERVER", ">FIRST_INSTANCE"}));

        const Run second = run({"--server-mode"});
        QCOMPARE(second.exitCode, 0);
        // A second server run exits with 0, and the first client then receives >GET_VISIBILITY as
        // its third line.
        QVERIFY(second.err.contains("Another server instance is running. Close it before trying again..."));
        QTRY_COMPARE(first.lines.size(), 3);
        QCOMPARE(first.lines.last(), QStringLiteral(">GET_VISIBILITY"));

        RawClient refused;
        // A client that connects now is told about multiple instances, is sent >BYE and is
        // disconnected.
        QTRY_COMPARE(refused.lines, QStringList({">HELLO FROM SERVER", ">SHUTDOWN_MULTIPLE_INSTANCES", ">BYE"}));
        QTRY_COMPARE(refused.socket.state(), QLocalSocket::UnconnectedState);

        first.socket.disconnectFromServer();
        // Losing its last client ends the server with exit code 0.
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 0);
        const QString log = QString::fromUtf8(server.readAllStandardError());
        QVERIFY(log.contains("Starting VpnBackend Server..."));
        QVERIFY(log.contains("Last connection lost: shutDown the local server"));
    }

    // A server killed outright leaves its socket and lock behind; the next
    // start of the same user takes the name over.
    void killedServerDoesNotBlockTheNextStart()
    {
        const QString socket = VpnBackendAbstractServer::socketPath("OrvalVPN");
        QProcess killed;
        killed.start(PROGRAM, {"--server-mode"});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        // kill ends the process without its own clean-up, so the socket and the lock stay behind.
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QVERIFY(QFile::exists(socket));
        QVERIFY(QFile::exists(socket + ".lock"));

        QProcess next;
        next.start(PROGRAM, {"--server-mode"});
        QVERIFY(next.waitForStarted());
        // Refused until the new server has removed the leftover and listens.
        QScopedPointer<RawClient> first;
        // Each try makes a fresh client and waits up to 1 s for it to connect, then 100 ms more,
        // for at most 100 tries.
        for (int attempt = 0; attempt < 100 && (!first || !first->socket.waitForConnected(1000)); ++attempt) {
            first.reset(new RawClient);
            QTest::qWait(100);
        }
        QTRY_COMPARE(first->lines, QStringList({">HELLO FROM SERVER", ">FIRST_INSTANCE"}));
        first->socket.disconnectFromServer();
        QVERIFY(next.waitForFinished(10000));
        QCOMPARE(next.exitCode(), 0);
        // The new server's log must mention the clean-up of the leftover, and the socket must be
        // gone once the server exits.
        QVERIFY(QString::fromUtf8(next.readAllStandardError()).contains("Clean up previous server is needed"));
        QVERIFY(!QFile::exists(socket));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

// Runs the real set-uid helper from a test bundle, as root and as nobody.
#include "HelperBundle.h"
#include "TestFiles.h"

#include "helper/PropertyList.h"
#include "processidentity/ProcStat.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

// Registers the user enum with the meta-type system so that QTest data tables can use it as a
// column.
Q_DECLARE_METATYPE(HelperBundle::User)

// A row's input is made when the row runs: tokens made while the table is built go stale
// before the last rows run on a slow machine.
using Input = std::function<QByteArray()>;
// Lets data rows carry a generator; runs() calls it only when the row executes.
Q_DECLARE_METATYPE(Input)

namespace {

// An input that gives the same bytes on every call.
Input literal(const QByteArray &bytes)
{
    return [bytes] { return bytes; };
}

// A token from HelperBundle::token made at call time, with its clock shifted by offsetMs, so rows
// can test tokens that are too old or too far ahead.
Input freshToken(qint64 offsetMs = 0)
{
    return [offsetMs] { return HelperBundle::token(offsetMs); };
}

// A time stamp of the moment of the run, followed by the given lines.
Input stamped(qint64 offsetMs, const QByteArray &rest)
{
    // The time stamp is the wall clock in milliseconds since the epoch plus offsetMs, taken when
    // the lambda runs. The rest follows after a newline, so a row can pair a current time with a
    // second line it makes up itself.
    return
        [offsetMs, rest] { return QByteArray::number(QDateTime::currentMSecsSinceEpoch() + offsetMs) + "\n" + rest; };
}

} // namespace

namespace {

// The fields of /proc/PID/status by name ("Uid" gives "real\teffective\tsaved\tfs").
QMap<QString, QString> processStatus(qint64 pid)
{
    // Each line is split at its first colon, and lines without a colon, or starting with one, are
    // left out; for example, a line PPid:<tab>1 gives key PPid and value 1 after trimming.
    QMap<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(TestFiles::read(QString("/proc/%1/status").arg(pid))).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// Loopback listeners owned by nobody, as a client's are by its user: the
// test's listener program run through setpriv.
class CallersListener
{
public:
    // The listener program's input is closed first. The program is killed only if it has not
    // exited within 5 s, and the second wait then reaps it.
    ~CallersListener()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // `count` loopback ports and a local socket at each of `paths`.
    bool start(int count, const QStringList &paths = {})
    {
        // The listener program runs through setpriv as uid and gid 65534 with no supplementary
        // groups. It gets the port count and then the socket paths as arguments.
        m_process.start("setpriv", QStringList {"--reuid=65534", "--regid=65534", "--clear-groups", STELVANE_LISTENER,
                                                QString::number(count)}
                                       + paths);
        // It reports its ports on a line starting with "ports". If no such line comes within 10 s,
        // or the program exits first, start fails.
        if (!waitForLine([](const QString &line) { return line.startsWith("ports"); }, 10000))
            return false;
        // The first line heard is taken as that report, and mid(6) drops the "ports " prefix:
        // "ports 40001 40002" gives the list 40001, 40002.
        m_ports = m_lines.first().mid(6).split(' ', Qt::SkipEmptyParts);
        // Getting more or fewer ports than asked for also counts as a failed start.
        return m_ports.size() == count;
    }

    const QStringList &ports() const { return m_ports; }

    // A connection at a port or at a socket's path.
    bool waitForConnection(const QString &where, int timeoutMs)
    {
        // Matches "accepted " followed by the exact port or path. Every line heard stays in
        // m_lines, so a connection reported before this call still counts.
        return waitForLine([&where](const QString &line) { return line == "accepted " + where; }, timeoutMs);
    }

private:
    // Reads each complete line available, then tests every line heard so far. A line already
    // present therefore matches before the exit check or the timeout can give up. Each pass waits
    // at most 100 ms for more output.
    bool waitForLine(const std::function<bool(const QString &)> &matches, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            if (std::any_of(m_lines.cbegin(), m_lines.cend(), matches))
                return true;
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
                return false;
            m_process.waitForReadyRead(100);
        }
    }

    // The listener program, whose output is read only through waitForLine.
    QProcess m_process;
    // Every trimmed line the program has written, in order, kept across calls.
    QStringList m_lines;
    // Port numbers as text, taken from the ports line.
    QStringList m_ports;
};

// The first process whose parent is `parent`, or 0.
qint64 childOf(qint64 parent)
{
    // The /proc entries are tried in the order QDir lists them, which is by name. "First"
    // therefore means first in that order, not the lowest number. Non-numeric entries are skipped.
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber && processStatus(pid).value("PPid") == QString::number(parent))
            return pid;
    }
    return 0;
}

// A local socket's file at `path` that nothing listens at any more.
bool leaveSocketFile(const QString &path)
{
    // The zeroed address keeps a terminating NUL after the name, which is why a name as long as
    // sun_path is refused.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding creates the socket file. Closing the descriptor without ever listening leaves that
    // file behind with nothing accepting at it.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Whether `pid` has ended: gone, or a zombie its parent has yet to reap.
bool hasEnded(qint64 pid)
{
    // A /proc/PID/stat line reads "pid (name) state ...", and the name may itself contain ')', so
    // the last one ends it and the state letter sits two characters later. For example, "42
    // (sleep) Z" has ')' at index 9 and 'Z' at 11. A read that holds no ')' counts as ended.
    const QByteArray stat = TestFiles::read(QString("/proc/%1/stat").arg(pid));
    const int nameEnd = stat.lastIndexOf(')');
    return nameEnd < 0 || stat.mid(nameEnd + 2, 1) == "Z";
}

// The helper's refusal text as the tests expect it: the command, its arguments joined by single
// spaces, then the message and a newline, all as UTF-8.
QByteArray failure(const QString &command, const QStringList &arguments, const QString &message)
{
    return ("Failure creating command '" + command + "' with arguments: " + arguments.join(' ')
            + ", error message: " + message + "\n")
        .toUtf8();
}

} // namespace

class TestStelvaneBlackBox : public QObject
{
    Q_OBJECT

private:
    // The bundle most tests run. m_other is a second bundle, used as another bundle's launcher and
    // by the tests that move or change its files.
    HelperBundle m_bundle;
    HelperBundle m_other;
    // The configuration folder inside m_bundle's root, passed as the OpenVPN configuration
    // directory.
    QString m_config;
    // A loopback listener of nobody's, the caller most runs are made as.
    CallersListener m_callersListener;
    // Port of m_callersListener, which is owned by nobody.
    quint16 m_ownPort = 0;
    // A port without a listener unless a test puts one there.
    quint16 m_foreignPort = 0;

    // The engines' sockets, where the launcher listens as the calling user.
    static QString runSocket(const QString &name) { return QString(HelperBundle::RUN_FOLDER) + "/" + name; }

    // The 20 OpenVPN arguments in the helper's positional order. Tests rely on these places: 2 is
    // the configuration folder, 3 its file, 4 the management socket, 7 the cipher, and 13 to 15
    // the proxy type, address and port. Index 15 holds "1", the one entry that is exactly "1".
    QStringList openVpn(const QString &program, const QString &configFile = "client.conf",
                        const QString &cipher = "AES-256-GCM") const
    {
        return {"OpenVPN", program, m_config, configFile, runSocket("management"),
                "true",    "false", cipher,   "",         "",
                "",        "",      "",       "direct",   "",
                "1",       "false", "0",      "1.2",      "0"};
    }

    // The OpenConnect arguments: 2 is the server URL, 4 and 5 the command socket and its write
    // socket, 6 the script, and 8 the value the engine receives after --reconnect-timeout.
    QStringList openConnect(const QString &program, const QString &script,
                            const QString &server = "https://vpn.example:443/") const
    {
        return {"OpenConnect", program, server, "true", runSocket("cmd_fd"), runSocket("cmd_fd_write"),
                script,        "false", "30"};
    }

    // A path under the bundle's Contents folder.
    QString contents(const QString &relative) const { return m_bundle.contents() + "/Contents/" + relative; }

    // True when both staged engine files contain the marker text. The engine tests use it to
    // choose between checking the real programs' behaviour and checking the arguments these files
    // print.
    bool placeholderEngines() const
    {
        return TestFiles::read(contents("Helpers/openvpn_v2_4")).contains("placeholder engine")
               && TestFiles::read(contents("Helpers/openconnect")).contains("placeholder engine");
    }

    // What the helper says to `user`: its private folder in place of RUN_FOLDER.
    QByteArray asRunBy(HelperBundle::User user, const QByteArray &said) const
    {
        // Expected text is written with RUN_FOLDER; every occurrence is replaced with the run
        // folder of the user the run is made as, which is what the helper reports.
        return QByteArray(said).replace(HelperBundle::RUN_FOLDER, QFile::encodeName(m_bundle.runFolder(user)));
    }

    void addForBothUsers(const QString &name, const QStringList &arguments, const Input &input, int exitCode,
                         const QByteArray &out, const QByteArray &err)
    {
        // Two rows per case, named "root: " and "nobody: " plus the name, with the same
        // expectations.
        for (HelperBundle::User user : {HelperBundle::User::Root, HelperBundle::User::Nobody}) {
            const char *who = user == HelperBundle::User::Root ? "root: " : "nobody: ";
            QTest::newRow(qPrintable(who + name)) << arguments << input << user << exitCode << out << err;
        }
    }

    // An engine the helper starts for nobody, with a group of its own, as a
    // client's, held at its first connection (to `listener`, which it
    // starts); its process id, 0 (with the test failed) when it did not come.
    qint64 startEngineOfNobody(bool openVpnEngine, CallersListener &listener, QProcess &caller)
    {
        // OpenVPN reports on its management socket alone, so its listener opens no port.
        // OpenConnect gets one port, used as a server that never answers. Both socket paths are
        // listened at in nobody's run folder.
        const QString run = m_bundle.runFolder(HelperBundle::User::Nobody);
        const QString channel = run + (openVpnEngine ? "/management" : "/cmd_fd");
        if (!listener.start(openVpnEngine ? 0 : 1, {channel, run + "/cmd_fd_write"}))
            return 0;
        QStringList arguments;
        if (openVpnEngine) {
            // Complete enough for the engine to go on to its management socket.
            const QString key = m_bundle.root() + "/hold-ca.key";
            const QString certificate = m_bundle.root() + "/hold-ca.crt";
            // A fresh self-signed EC certificate valid for one day, embedded as the
            // configuration's CA. If openssl or the write fails, no engine is started and 0 is
            // returned.
            if (QProcess::execute("openssl",
                                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes", "-days", "1", "-subj", "/CN=hold", "-keyout", key, "-out", certificate})
                    != 0
                || !TestFiles::write(m_config + "/hold.conf",
                                     "client\ndev tun\nremote 192.0.2.1 1194\nauth-user-pass\n<ca>\n"
                                         + TestFiles::read(certificate) + "</ca>\n"))
                return 0;
            arguments = openVpn(contents("Helpers/openvpn_v2_4"), "hold.conf");
        } else {
            // Its server is a listener that never answers: the engine waits there.
            arguments = openConnect(contents("Helpers/openconnect"), contents("Resources/app/bin/vpnc-script"),
                                    "https://127.0.0.1:" + listener.ports().at(0) + "/");
        }
        // Arguments built with RUN_FOLDER are moved into nobody's run folder, where the listener
        // is.
        arguments.replaceInStrings(HelperBundle::RUN_FOLDER, run);
        caller.setProcessChannelMode(QProcess::MergedChannels);
        // The caller runs as uid and gid 65534 with supplementary group 4242, starting the
        // bundle's launcher with the helper's path and the engine arguments.
        caller.start("setpriv", QStringList {"--reuid=65534", "--regid=65534", "--groups=4242", m_bundle.launcher(),
                                             m_bundle.helper()}
                                    + arguments);
        if (!caller.waitForStarted())
            return 0;
        // The token goes in whole, and then input is closed so the helper sees its end.
        caller.write(HelperBundle::token());
        caller.waitForBytesWritten(5000);
        caller.closeWriteChannel();
        // Waits up to 30 s for the engine's first connection. If it never comes, the caller's
        // merged output becomes the failure message.
        if (!listener.waitForConnection(channel, 30000)) {
            caller.waitForFinished(2000);
            QTest::qFail(caller.readAll().constData(), __FILE__, __LINE__);
            return 0;
        }
        // The engine is taken to be the first process whose parent is the caller's process.
        return childOf(caller.processId());
    }

    // Ends what startEngineOfNobody() started, whatever became of it.
    static void endEngineOfNobody(qint64 engine, QProcess &caller)
    {
        // SIGKILL is sent only for a positive pid. The caller is waited for afterwards and killed
        // if it has not ended within 10 s.
        if (engine > 0)
            ::kill(pid_t(engine), SIGKILL);
        if (!caller.waitForFinished(10000))
            caller.kill();
        caller.waitForFinished(5000);
    }

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(m_bundle.create("Test", &reason), qPrintable(reason));
        QVERIFY2(m_other.create("Other", &reason), qPrintable(reason));
        // Binding port 0 lets the system pick a free loopback port; closing the probe leaves that
        // port free for tests to bind as the test's user.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_foreignPort = probe.serverPort();
        probe.close();
        // One loopback port owned by nobody, kept open for the whole test case.
        QVERIFY(m_callersListener.start(1));
        m_ownPort = m_callersListener.ports().first().toUShort();
        for (HelperBundle *bundle : {&m_bundle, &m_other})
            bundle->setListenSockets({"management", "cmd_fd", "cmd_fd_write"});
        m_config = m_bundle.root() + "/config";
        QVERIFY(QDir().mkpath(m_config));
        // client.conf is minimal, evil.conf asks for scripts, outside.conf lies outside the
        // configuration folder, and probe.conf carries a key direction of 5, which the real
        // OpenVPN rejects before connecting.
        QVERIFY(TestFiles::write(m_config + "/client.conf", "client\ndev tun\nremote 192.0.2.1 1194\n"));
        QVERIFY(TestFiles::write(m_config + "/evil.conf", "client\nscript-security 2\nup /bin/sh\n"));
        QVERIFY(TestFiles::write(m_bundle.root() + "/outside.conf", "client\n"));
        QVERIFY(TestFiles::write(m_config + "/probe.conf", "client\nkey-direction 5\n"));
        QVERIFY(TestFiles::write(m_config + "/root-only.conf", "client\n"));
        // Mode 0600 on a file created by the test's user, so nobody cannot read it while that user
        // can.
        QVERIFY(QFile::setPermissions(m_config + "/root-only.conf", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString hidden = m_bundle.root() + "/root-only";
        QVERIFY(QDir().mkpath(hidden + "/configs"));
        QVERIFY(TestFiles::write(hidden + "/configs/client.conf", "client\n"));
        QVERIFY(TestFiles::write(hidden + "/secret", "#!/bin/sh\n"));
        // root-only gets mode 0700, so nobody cannot search it. The configs folder, client.conf
        // and secret inside it exist for the rows that probe it.
        QVERIFY(
            QFile::setPermissions(hidden, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void runs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Input>("input");
        QTest::addColumn<HelperBundle::User>("user");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        // A generator, not a token: each row that uses it makes a fresh token when it runs.
        const Input now = freshToken();
        const QByteArray unknown = "Unknown command 'Foo' with arguments: a b";
        addForBothUsers("no command", {}, now, 255, "Missing command!\n", "");
        // Malformed tokens end with exit 10. Empty input or a non-numeric first line gives Err 14.
        // 99999999999999999999 has 20 digits, more than the 19 of the largest signed 64-bit
        // number, and gives Err 15.
        addForBothUsers("empty input", {"Foo", "a", "b"}, literal(""), 10, "", "Err 14\n");
        addForBothUsers("no number", {"Foo", "a", "b"}, literal("abc\n" + HelperBundle::token().split('\n')[1] + "\n"),
                        10, "", "Err 14\n");
        addForBothUsers("out of range", {"Foo", "a", "b"}, literal("99999999999999999999\nx\n"), 10, "", "Err 15\n");
        // Tokens 35 s old or ahead, and one an hour ahead, give Err 301. Tokens 20 s off either
        // way pass on to the command, so the allowed skew lies between 20 and 35 s in both
        // directions.
        addForBothUsers("35 s old", {"Foo", "a", "b"}, freshToken(-35000), 10, "", "Err 301\n");
        addForBothUsers("35 s ahead", {"Foo", "a", "b"}, freshToken(35000), 10, "", "Err 301\n");
        addForBothUsers("an hour ahead", {"Foo", "a", "b"}, freshToken(3600000), 10, "", "Err 301\n");
        addForBothUsers("20 s old", {"Foo", "a", "b"}, freshToken(-20000), 255, "", unknown);
        addForBothUsers("20 s ahead", {"Foo", "a", "b"}, freshToken(20000), 255, "", unknown);
        // A current time with a 64-character line that is not the expected digest gives Err 302.
        addForBothUsers("wrong digest", {"Foo", "a", "b"}, stamped(0, QByteArray(64, 'a') + "\n"), 10, "", "Err 302\n");
        // A token that is both stale and wrong gives Err 301, so age is checked before the digest.
        addForBothUsers("stale and wrong", {"Foo", "a", "b"}, stamped(-60000, QByteArray(64, 'a') + "\n"), 10, "",
                        "Err 301\n");
        // A well-formed digest that still differs from the expected one is refused the same way.
        addForBothUsers("digest of another key", {"Foo", "a", "b"},
                        stamped(0, "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8\n"), 10, "",
                        "Err 302\n");
        // 100000 digits with no newline, and a 100000-character second line, are refused as bad
        // token lines, with Err 14 and Err 302.
        addForBothUsers("endless first line", {"Foo", "a", "b"}, literal(QByteArray(100000, '1')), 10, "", "Err 14\n");
        addForBothUsers("endless second line", {"Foo", "a", "b"}, stamped(0, QByteArray(100000, 'a')), 10, "",
                        "Err 302\n");

        // Once the token passes, unknown commands and bad arguments exit 255 with the refusal on
        // standard error and nothing on standard output.
        addForBothUsers("unknown command", {"Foo", "a", "b"}, now, 255, "", unknown);
        addForBothUsers("missing name server", {"SetNameServers", "Wi-Fi"}, now, 255, "",
                        failure("SetNameServers", {"Wi-Fi"}, "Missing argument: <dns1> [dns2] [...]"));
        addForBothUsers("bad state", {"Interface", "Wi-Fi", "sideways"}, now, 255, "",
                        failure("Interface", {"Wi-Fi", "sideways"}, "IllegalArgumentException: state=sideways"));
        // An engine to end is named by plain numbers alone.
        for (const QStringList &end :
             {QStringList {"0", "1"}, QStringList {"-7", "1"}, QStringList {"+7", "1"}, QStringList {"7 ", "1"},
              QStringList {"0x7", "1"}, QStringList {"4294967297", "1"}}) {
            // Each of these process ids is refused as text: zero, a sign, a trailing space, hex,
            // and 4294967297, which is 2^32 + 1 and would become 1 if cut to 32 bits.
            addForBothUsers("engine to end " + end.first(), QStringList {"EndEngine"} + end, now, 255, "",
                            failure("EndEngine", end, "IllegalArgumentException: ProcessId=" + end.first()));
        }
        // The start value after the process id must be present and non-zero.
        addForBothUsers("engine's start 0", {"EndEngine", "7", "0"}, now, 255, "",
                        failure("EndEngine", {"7", "0"}, "IllegalArgumentException: Started=0"));
        addForBothUsers("engine's start missing", {"EndEngine", "7"}, now, 255, "",
                        failure("EndEngine", {"7"}, "Missing argument: Started"));
        // An index of 5 exits 255 with nothing on either stream.
        addForBothUsers("index 5", {"Add4SplittedRouteToGateway", "10.0.0.1", "5"}, now, 255, "", "");
        // Only index 15 is exactly "1", so the anchored pattern sets just the proxy port to 0. The
        // expected text applies the same change to the arguments after the command name.
        addForBothUsers(
            "proxy port 0", openVpn(contents("Helpers/openvpn_v2_4")).replaceInStrings(QRegularExpression("^1$"), "0"),
            now, 255, "",
            failure("OpenVPN",
                    openVpn(contents("Helpers/openvpn_v2_4")).mid(1).replaceInStrings(QRegularExpression("^1$"), "0"),
                    "IllegalArgumentException: ProxyPort=0"));

        // Values that would reach a root program as options.
        const struct
        {
            const char *name;
            QStringList arguments;
            const char *message;
        } injections[] = {
            {"interface as option", {"SetInterfaceUp", "-a"}, "interface_name=-a"},
            {"interface with shell text", {"SetInterfaceUp", "lo;id"}, "interface_name=lo;id"},
            {"name server as option",
             {"SetNameServers", "Wi-Fi", "-listallnetworkservices"},
             "<dns1> [dns2] [...]=-listallnetworkservices"},
            {"service as option", {"Interface", "-setv6off", "up"}, "InterfaceName=-setv6off"},
            {"host as option", {"ProtectHost", "-net", "10.0.0.1"}, "IPAddress=-net"},
            {"gateway as option", {"Add4SplittedRouteToGateway", "-interface", "1"}, "gateway=-interface"},
            {"address of the wrong family", {"SetIPv6Address", "lo", "10.0.0.1", "64"}, "address=10.0.0.1"},
            {"server as option",
             {"OpenConnect", "/x", "--script=/tmp/x", "true", "1", "2", "/y", "false", "1"},
             "server=--script=/tmp/x"},
        };
        // The command is the first argument and the rest are quoted after it, as failure()
        // expects.
        for (const auto &injection : injections) {
            addForBothUsers(injection.name, injection.arguments, now, 255, "",
                            failure(injection.arguments[0], injection.arguments.mid(1),
                                    QString("IllegalArgumentException: ") + injection.message));
        }
        // A cipher that looks like an option, at index 7.
        const QStringList cipher = openVpn(contents("Helpers/openvpn_v2_4"), "client.conf", "--up");
        addForBothUsers("cipher as option", cipher, now, 255, "",
                        failure("OpenVPN", cipher.mid(1), "IllegalArgumentException: cipher=--up"));
        // The refusal names evil.conf's second line and its script-security directive.
        const QStringList evil = openVpn(contents("Helpers/openvpn_v2_4"), "evil.conf");
        addForBothUsers("configuration running programs", evil, now, 255, "",
                        failure("OpenVPN", evil.mid(1),
                                "IllegalArgumentException: configFile=evil.conf (line 2: directive \"script-security\" "
                                "is not allowed)"));
        // A relative name that climbs out of the configuration folder.
        const QStringList outside = openVpn(contents("Helpers/openvpn_v2_4"), "../outside.conf");
        addForBothUsers(
            "configuration outside its directory", outside, now, 255, "",
            failure("OpenVPN", outside.mid(1),
                    "IllegalArgumentException: configFile=../outside.conf (outside the configuration directory)"));

        // The configuration is read with the caller's rights.
        const QStringList rootOnly = openVpn(contents("Helpers/openvpn_v2_4"), "root-only.conf");
        // Only a nobody row exists, because root may read this file.
        QTest::newRow("nobody: configuration the caller cannot read")
            << rootOnly << now << HelperBundle::User::Nobody << 255 << QByteArray()
            << failure("OpenVPN", rootOnly.mid(1),
                       "IllegalArgumentException: configFile=root-only.conf (not readable by the caller)");
        // openVpn("x").mid(4) keeps everything from the management socket on, so only the program,
        // folder and file are given here: /etc and shadow.
        const QStringList shadow =
            QStringList {"OpenVPN", contents("Helpers/openvpn_v2_4"), "/etc", "shadow"} + openVpn("x").mid(4);
        QTest::newRow("nobody: system file as configuration")
            << shadow << now << HelperBundle::User::Nobody << 255 << QByteArray()
            << failure("OpenVPN", shadow.mid(1),
                       "IllegalArgumentException: configFile=shadow (not readable by the caller)");

        // A configuration folder is looked up with the caller's rights too:
        // whether one is there, in a folder only root may search, is for the
        // caller to find out itself, never for the helper to tell.
        for (const char *folder : {"configs", "none"}) {
            // configs exists and none does not, yet both give the same refusal naming the folder,
            // so the answer does not depend on what is inside.
            const QString inside = m_bundle.root() + "/root-only/" + folder;
            const QStringList arguments =
                QStringList {"OpenVPN", contents("Helpers/openvpn_v2_4"), inside, "client.conf"} + openVpn("x").mid(4);
            QTest::newRow(qPrintable(QString("nobody: ") + (folder == QString("none") ? "no " : "")
                                     + "configuration folder in a root-only folder"))
                << arguments << now << HelperBundle::User::Nobody << 255 << QByteArray()
                << failure("OpenVPN", arguments.mid(1), "IllegalArgumentException: PathToConfigDir=" + inside);
        }

        // The helper's own folder of /proc, read as the helper, would show what no
        // caller may read of a root process; a refusal would quote it.
        const QStringList ownProc =
            QStringList {"OpenVPN", contents("Helpers/openvpn_v2_4"), "/proc/self", "maps"} + openVpn("x").mid(4);
        // The same tail as above, with /proc/self as the folder and maps as the file.
        addForBothUsers("configuration folder in /proc", ownProc, now, 255, "",
                        failure("OpenVPN", ownProc.mid(1), "IllegalArgumentException: PathToConfigDir=/proc/self"));

        // Engines that are not the bundle's own.
        addForBothUsers("engine outside the bundle", openVpn("/bin/true"), now, 10, "", "OpenVpn: Err 404\n");
        // Exit 10 with Err 404 for a program outside the bundle, for the bundle's other engine
        // given as OpenVPN, and for Helpers/sh, a link to /bin/sh that runs() remakes before each
        // row. A name with no file gives Err 501.
        addForBothUsers("other engine of the bundle", openVpn(contents("Helpers/openconnect")), now, 10, "",
                        "OpenVpn: Err 404\n");
        addForBothUsers("link in the helper directory", openVpn(contents("Helpers/sh")), now, 10, "",
                        "OpenVpn: Err 404\n");
        addForBothUsers("missing engine", openVpn(contents("Helpers/none")), now, 10, "", "OpenVpn: Err 501\n");
        // Paths into a folder only root may search: whether something is there
        // is for the caller to find out itself, never for the helper to tell.
        const QString engineToHidden = contents("Helpers/../../../root-only/");
        // Both paths use .. to leave Contents and end in the root-only folder made by
        // initTestCase.
        const QString scriptToHidden = contents("Resources/app/bin/../../../../../root-only/");
        const struct
        {
            const char *name;
            QStringList arguments;
            QByteArray rootErr;
            QByteArray nobodyErr;
        } hiddenPaths[] = {
            {"engine in a root-only folder", openVpn(engineToHidden + "secret"), "OpenVpn: Err 404\n",
             "OpenVpn: Err 501\n"},
            {"no engine in a root-only folder", openVpn(engineToHidden + "none"), "OpenVpn: Err 501\n",
             "OpenVpn: Err 501\n"},
            {"script in a root-only folder", openConnect(contents("Helpers/openconnect"), scriptToHidden + "secret"),
             "OpenConnect: Err 405\n", "OpenConnect: Err 501\n"},
            {"no script in a root-only folder", openConnect(contents("Helpers/openconnect"), scriptToHidden + "none"),
             "OpenConnect: Err 501\n", "OpenConnect: Err 501\n"},
            {"engine the caller can see", openVpn(contents("Helpers/../../../outside.conf")), "OpenVpn: Err 404\n",
             "OpenVpn: Err 404\n"},
        };
        // Root can search root-only, so it tells an existing file (Err 404 or 405) from a missing
        // one (Err 501); nobody gets 501 in both cases. The last row points at a file both users
        // can see, so both get 404.
        for (const auto &path : hiddenPaths) {
            QTest::newRow(qPrintable(QString("root: ") + path.name))
                << path.arguments << now << HelperBundle::User::Root << 10 << QByteArray() << path.rootErr;
            QTest::newRow(qPrintable(QString("nobody: ") + path.name))
                << path.arguments << now << HelperBundle::User::Nobody << 10 << QByteArray() << path.nobodyErr;
        }
        // A copy of vpnc-script outside app/bin, and another program inside app/bin, both give Err
        // 405; runs() makes these copies before each row.
        addForBothUsers("script outside app/bin",
                        openConnect(contents("Helpers/openconnect"), contents("Resources/vpnc-script")), now, 10, "",
                        "OpenConnect: Err 405\n");
        addForBothUsers("script elsewhere in app/bin",
                        openConnect(contents("Helpers/openconnect"), contents("Resources/app/bin/openconnect")), now,
                        10, "", "OpenConnect: Err 405\n");
        // The bundle's route program exits 69 outside its own network namespace, and the helper
        // passes that exit code and message on unchanged.
        addForBothUsers("network change on the host", {"Remove4SplittedRoute", "1"}, now, 69, "",
                        "route: refusing to change the host's network: this stand-in changes only a network namespace "
                        "of its own (run it under 'ip netns exec')\n");
    }

    void runs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Input, input);
        QFETCH(HelperBundle::User, user);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // The link is removed first, because QFile::link fails when the name is taken.
        QFile::remove(contents("Helpers/sh"));
        QVERIFY(QFile::link("/bin/sh", contents("Helpers/sh")));
        // QFile::copy does not overwrite, so after the first row these calls leave the earlier
        // copies in place.
        QFile::copy(contents("Helpers/openconnect"), contents("Resources/app/bin/openconnect"));
        QFile::copy(contents("Resources/app/bin/vpnc-script"), contents("Resources/vpnc-script"));
        // The row's input is built now, so its time stamp is current.
        const HelperBundle::Result result = m_bundle.run(arguments, input(), user);
        // The expected refusal text is adjusted to the run folder of the user the row runs as.
        QCOMPARE(result.err, asRunBy(user, err));
        QCOMPARE(result.out, out);
        QCOMPARE(result.exitCode, exitCode);
    }

    // A /proc inside the configuration folder, as a chroot's or a
    // container's is: the files of the helper's own folder there are refused.
    void procInsideTheConfigurationFolder()
    {
        // The mount lives in a namespace of this test process's own, which
        // ends with it.
        QVERIFY(unshare(CLONE_NEWNS) == 0);
        // Mounts are made private first, so the proc mount below does not spread back into the
        // mount tree of the namespace the test came from.
        QVERIFY(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
        const QByteArray proc = QFile::encodeName(m_config + "/proc");
        QVERIFY(QDir().mkpath(m_config + "/proc"));
        QVERIFY(mount("proc", proc.constData(), "proc", 0, nullptr) == 0);
        // Detaches the mount and removes its folder when the test ends, whether it passed or not.
        const auto unmount = qScopeGuard([&proc] {
            umount2(proc.constData(), MNT_DETACH);
            rmdir(proc.constData());
        });
        // proc/self/maps, relative to the configuration folder, leads into the mounted /proc, and
        // the helper refuses it for both users.
        const QStringList arguments = openVpn(contents("Helpers/openvpn_v2_4"), "proc/self/maps");
        for (HelperBundle::User user : {HelperBundle::User::Root, HelperBundle::User::Nobody}) {
            const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), user);
            QCOMPARE(result.err, asRunBy(user, failure("OpenVPN", arguments.mid(1),
                                                       "IllegalArgumentException: configFile=proc/self/maps (a file "
                                                       "of /proc)")));
            QCOMPARE(result.exitCode, 255);
        }
    }

    // A caller that never writes its token is dropped at the helper's read
    // deadline of 10 s, not before: the margin is the helper's start through
    // setpriv and the launcher and this test's hearing of its end, well below
    // the 5 s by which a deadline half again as long would overrun it.
    void callerThatNeverWritesIsDropped()
    {
        QElapsedTimer timer;
        timer.start();
        const HelperBundle::Result result =
            m_bundle.run({"Foo"}, QByteArray(), HelperBundle::User::Nobody, QString(), QString(), QString(), false);
        QCOMPARE(result.err, QByteArray("Err 14\n"));
        QCOMPARE(result.exitCode, 10);
        // The test passes only when 10000 ms ≤ elapsed ≤ 11500 ms.
        const qint64 deadlineMs = 10000;
        const qint64 marginMs = 1500;
        QVERIFY2(timer.elapsed() >= deadlineMs && timer.elapsed() <= deadlineMs + marginMs,
                 qPrintable(QString("%1 ms").arg(timer.elapsed())));
    }

    void places_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QByteArray>("err");
        // A launcher of another bundle gives Err 403. The bundle's own launcher copied under
        // another name in MacOS gives 402. The helper copied outside Helpers, or renamed, gives
        // 401. Each case exits 10.
        QTest::newRow("parent of another bundle") << m_other.launcher() << m_bundle.helper() << QByteArray("Err 403\n");
        QTest::newRow("parent under another name")
            << m_bundle.contents() + "/Contents/MacOS/Updater" << m_bundle.helper() << QByteArray("Err 402\n");
        QTest::newRow("helper outside its place")
            << m_bundle.launcher() << m_bundle.contents() + "/Contents/Stelvane" << QByteArray("Err 401\n");
        QTest::newRow("helper renamed") << m_bundle.launcher() << m_bundle.contents() + "/Contents/Helpers/Stelvane2"
                                        << QByteArray("Err 401\n");
    }

    void places()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, helper);
        QFETCH(QByteArray, err);
        // Copies are made only for paths other than the bundles' own launchers and helper, and
        // they stay in place for later rows.
        if (launcher != m_bundle.launcher() && launcher != m_other.launcher())
            QVERIFY(m_bundle.copyLauncherTo(launcher));
        if (helper != m_bundle.helper())
            QVERIFY(m_bundle.copyHelperTo(helper));
        for (HelperBundle::User user : {HelperBundle::User::Root, HelperBundle::User::Nobody}) {
            // Both users must get the same error.
            const HelperBundle::Result result = m_bundle.run({"Foo"}, HelperBundle::token(), user, launcher, helper);
            QCOMPARE(result.err, err);
            QCOMPARE(result.exitCode, 10);
        }
    }

    void programThatCannotRun()
    {
        // m_other is used so that m_bundle's route stays in place for other tests.
        const QString route = m_other.contents() + "/Contents/Platform/bin/route";
        QVERIFY(QFile::rename(route, route + ".away"));
        const HelperBundle::Result result =
            m_other.run({"CheckDefaultRoute"}, HelperBundle::token(), HelperBundle::User::Nobody);
        // The program is restored before the comparisons, so a failing check does not leave it
        // missing.
        QVERIFY(QFile::rename(route + ".away", route));
        // The exec failure is reported with the path and the system's message, and exit 255.
        QCOMPARE(result.err, "Exec failed (" + QFile::encodeName(route) + "): No such file or directory");
        QCOMPARE(result.exitCode, 255);
    }

    // What runs as root from the bundle must be root's alone, as must every
    // directory above it: another user could otherwise put a program of
    // their own in its place.
    void programsOthersMayChangeAreRefused_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("program");
        // opened is the path made group-writable; program is what the run then executes as root.
        QTest::newRow("stand-in") << "Platform/bin/route"
                                  << "Platform/bin/route";
        QTest::newRow("directory of the stand-ins") << "Platform/bin"
                                                    << "Platform/bin/route";
        QTest::newRow("bundle") << ""
                                << "Platform/bin/route";
        QTest::newRow("vpnc-script") << "Resources/app/bin/vpnc-script"
                                     << "Resources/app/bin/vpnc-script";
    }

    void programsOthersMayChangeAreRefused()
    {
        QFETCH(QString, opened);
        QFETCH(QString, program);
        const QString contents = m_other.contents() + "/Contents";
        // An empty opened means the Contents folder itself.
        const QString path = opened.isEmpty() ? contents : contents + "/" + opened;
        // Platform rows run CheckDefaultRoute, which executes route. The vpnc-script row runs
        // OpenConnect with that script at index 6.
        const QStringList arguments = program.startsWith("Platform") ? QStringList {"CheckDefaultRoute"}
                                                                     : QStringList {"OpenConnect",
                                                                                    contents + "/Helpers/openconnect",
                                                                                    "https://vpn.example:443/",
                                                                                    "true",
                                                                                    runSocket("cmd_fd"),
                                                                                    runSocket("cmd_fd_write"),
                                                                                    contents + "/" + program,
                                                                                    "false",
                                                                                    "30"};
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        // Group write is added to the current mode; 0755 plus group write is 0775, the mode the
        // expected message quotes along with owner 0.
        QVERIFY(QFile::setPermissions(path, permissions | QFileDevice::WriteGroup));
        const HelperBundle::Result result = m_other.run(arguments, HelperBundle::token(), HelperBundle::User::Nobody);
        // The mode is put back before checking, so a failed check leaves m_other as it was.
        QVERIFY(QFile::setPermissions(path, permissions));
        QCOMPARE(QString::fromUtf8(result.err), "Exec failed (" + contents + "/" + program
                                                    + "): refusing to run it as root: others than root may change "
                                                    + path + " (owner 0, mode 0775)");
        QCOMPARE(result.exitCode, 255);
    }

    // An engine serves whoever listens at the sockets it is given: a caller
    // may give it only a socket of its own in a folder of its own, looked up
    // with its own rights, never another user's client or service.
    void engineSocketsMustBeTheCallersOwn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<HelperBundle::User>("caller");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("refusal");
        using User = HelperBundle::User;
        const QString rootRun = m_bundle.runFolder(User::Root);
        const QString nobodyRun = m_bundle.runFolder(User::Nobody);
        // row adds one row; at returns a copy of the arguments with one socket replaced.
        const auto row = [&](const char *name, const QStringList &arguments, User caller, const QString &setUp,
                             const QString &refusal) {
            QTest::newRow(name) << arguments << caller << setUp << refusal;
        };
        const auto at = [](QStringList arguments, int index, const QString &socket) {
            arguments[index] = socket;
            return arguments;
        };
        const QStringList vpn = openVpn(contents("Helpers/openvpn_v2_4"));
        const QStringList connect =
            openConnect(contents("Helpers/openconnect"), contents("Resources/app/bin/vpnc-script"));
        // Each refusal names the folder with its owner's uid: 0 for root's run folder and 65534
        // for nobody's.
        row("nobody: root's socket", at(vpn, 4, rootRun + "/management"), User::Nobody, "",
            "ManagementSocket=" + rootRun + "/management (" + rootRun + " is not the caller's (uid 0))");
        row("root: nobody's socket", at(vpn, 4, nobodyRun + "/management"), User::Root, "",
            "ManagementSocket=" + nobodyRun + "/management (" + nobodyRun + " is not the caller's (uid 65534))");
        // A symbolic link owned by nobody, in nobody's own folder, is still refused as a link.
        row("nobody: a link to root's socket in its own folder", at(vpn, 4, nobodyRun + "/link"), User::Nobody, "link",
            "ManagementSocket=" + nobodyRun + "/link (" + nobodyRun + "/link is a link)");
        // A socket file another user can write to, linked into the caller's
        // folder: a connection to it would reach that user's service.
        row("nobody: root's socket linked into its own folder", at(vpn, 4, nobodyRun + "/linked"), User::Nobody,
            "hard link",
            "ManagementSocket=" + nobodyRun + "/linked (" + nobodyRun + "/linked is not the caller's (uid 0))");
        // The socket name takes the last part of the bundle root's path, so it belongs to this
        // bundle alone. The refusal names /tmp, owned by uid 0.
        row("nobody: a socket in the shared temporary folder",
            at(vpn, 4, "/tmp/" + m_bundle.root().section('/', -1) + ".s"), User::Nobody, "shared",
            "ManagementSocket=/tmp/" + m_bundle.root().section('/', -1) + ".s (/tmp is not the caller's (uid 0))");
        row("nobody: OpenConnect, root's command socket", at(connect, 4, rootRun + "/cmd_fd"), User::Nobody, "",
            "cmd_fd_socket=" + rootRun + "/cmd_fd (" + rootRun + " is not the caller's (uid 0))");
        row("root: OpenConnect, nobody's write socket", at(connect, 5, nobodyRun + "/cmd_fd_write"), User::Root, "",
            "cmd_fd_write_socket=" + nobodyRun + "/cmd_fd_write (" + nobodyRun + " is not the caller's (uid 65534))");
    }

    void engineSocketsMustBeTheCallersOwn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(HelperBundle::User, caller);
        QFETCH(QString, setUp);
        QFETCH(QString, refusal);
        const QString rootSocket = m_bundle.root() + "/root.s";
        const QString nobodyRun = m_bundle.runFolder(HelperBundle::User::Nobody);
        QLocalServer rootListener;
        // The listener plays root's service, at root.s in the bundle root, or at the /tmp name for
        // the shared row.
        QVERIFY(
            rootListener.listen(setUp == "shared" ? "/tmp/" + m_bundle.root().section('/', -1) + ".s" : rootSocket));
        // Writable by every user, as many a service's socket is.
        QVERIFY(QFile::setPermissions(rootListener.fullServerName(), QFileDevice::Permissions(0x0666)));
        // Removes the links whatever the outcome, so later rows find nobody's folder as it was.
        const auto undo = qScopeGuard([&] {
            QFile::remove(nobodyRun + "/link");
            QFile::remove(nobodyRun + "/linked");
        });
        // The symbolic link is handed to nobody with lchown, so only its being a link is left to
        // refuse. A hard link shares the root-owned inode, so it keeps owner 0 and is refused by
        // owner.
        if (setUp == "link")
            QVERIFY(QFile::link(rootSocket, nobodyRun + "/link")
                    && ::lchown(QFile::encodeName(nobodyRun + "/link"), 65534, 65534) == 0);
        else if (setUp == "hard link")
            QVERIFY(
                ::link(QFile::encodeName(rootSocket).constData(), QFile::encodeName(nobodyRun + "/linked").constData())
                == 0);
        const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), caller);
        QCOMPARE(result.err,
                 asRunBy(caller, failure(arguments.first(), arguments.mid(1), "IllegalArgumentException: " + refusal)));
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 255);
        // No connection reached root's listener, because the refusal came first.
        QVERIFY(!rootListener.hasPendingConnections());
    }

    void socketBehindAFolderTheCallerCannotSearch_data()
    {
        QTest::addColumn<QString>("behind");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a file of the caller's in a private folder") << "file";
        QTest::newRow("the caller's socket in a folder open to others") << "open folder";
        QTest::newRow("the caller's socket in a private folder") << "socket";
    }
    // The engine's socket is looked up with the caller's rights: behind a
    // folder the caller cannot search, the helper refuses it for that
    // folder alone, the same whatever lies there, so that it never tells a
    // user what lies in a folder that user cannot search.
    void socketBehindAFolderTheCallerCannotSearch()
    {
        QFETCH(QString, behind);
        // run lies inside root-only (mode 0700), which nobody cannot search.
        const QString folder = m_bundle.root() + "/root-only/run";
        const QString socket = folder + "/management";
        const auto remove = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
        // For every row except nothing, run is made, and it and its contents are given to nobody,
        // so root-only above them is what stands in the way.
        if (behind != "nothing") {
            QVERIFY(QDir().mkpath(folder));
            // 0x7755 gives mode 0755 and 0x7700 gives 0700.
            QVERIFY(QFile::setPermissions(folder, behind == "open folder" ? QFileDevice::Permissions(0x7755)
                                                                          : QFileDevice::Permissions(0x7700)));
            // A plain empty file for the file row, and a socket file with no listener for the
            // others.
            QVERIFY(behind == "file" ? TestFiles::write(socket, "") : leaveSocketFile(socket));
            for (const QString &path : {folder, socket})
                QVERIFY(::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        }
        QStringList arguments = openVpn(contents("Helpers/openvpn_v2_4"));
        arguments[4] = socket;
        const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), HelperBundle::User::Nobody);
        // The refusal alone, without the arguments before it.
        const QString said = QString::fromUtf8(result.err);
        // In every row the message names run with Permission denied; the text before it is checked
        // only for how it starts.
        QCOMPARE(said.section(", error message: ", 1),
                 "IllegalArgumentException: ManagementSocket=" + socket + " (" + folder + ": Permission denied)\n");
        QVERIFY2(said.startsWith("Failure creating command 'OpenVPN' with arguments: "), qPrintable(said));
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 255);
    }

    // An engine also dials, as root, the TCP destinations of its
    // configuration and arguments: on loopback, only the caller's listeners
    // may take those connections. Another user's IPv6-only listener beside
    // the caller's own at an engine's port takes none of them.
    void dialDestinationsMustBeTheCallersListeners_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("rootListens");
        QTest::addColumn<int>("rootPort");
        QTest::addColumn<QByteArray>("err");
        const QString engine = contents("Helpers/openvpn_v2_4");
        const QString foreign = QString::number(m_foreignPort);
        const QString own = QString::number(m_ownPort);
        const QByteArray probe = "key-direction 5\n";
        // The ending shared by refusals of a destination at m_foreignPort.
        const QString other = " port " + foreign + ": the loopback listener at this port is not the calling user's)";
        const auto accepted = [&](const char *name, const QStringList &arguments, const QByteArray &config,
                                  const QString &listens, int port) {
            QTest::newRow(name) << arguments << config << listens << port << QByteArray();
        };
        const auto refused = [&](const char *name, const QStringList &arguments, const QByteArray &config,
                                 const QString &message) {
            QTest::newRow(name) << arguments << config << "127.0.0.1" << int(m_foreignPort)
                                << failure(arguments.first(), arguments.mid(1), "IllegalArgumentException: " + message);
        };
        const QStringList dial = openVpn(engine, "dial.conf");
        QStringList httpProxy = dial;
        // The proxy type, address and port sit at indexes 13 to 15 of the OpenVPN arguments.
        httpProxy[13] = "http";
        httpProxy[14] = "127.0.0.1";
        httpProxy[15] = foreign;
        QStringList socksProxy = httpProxy;
        socksProxy[13] = "socks5";
        // The SOCKS proxy at nobody's own listener is accepted, and so is the one at port 9, where
        // nothing listens.
        socksProxy[15] = own;
        QStringList socksProxyNoListener = socksProxy;
        socksProxyNoListener[15] = "9";
        const QString script = contents("Resources/app/bin/vpnc-script");
        const QString server = "https://127.0.0.1:" + foreign + "/";

        refused("remote at root's listener", dial,
                "client\ndev tun\nremote 127.0.0.1 " + foreign.toUtf8() + " tcp\n" + probe,
                "configFile=dial.conf (line 3: 127.0.0.1" + other);
        accepted("remote at the caller's listener", dial,
                 "client\ndev tun\nremote 127.0.0.1 " + own.toUtf8() + " tcp\n" + probe, "127.0.0.1", m_foreignPort);
        refused("proto tcp-client after a remote at root's listener", dial,
                "client\nremote 127.0.0.1 " + foreign.toUtf8() + "\nproto tcp-client\n" + probe,
                "configFile=dial.conf (line 2: 127.0.0.1" + other);
        // A name, not an address: it is refused for where it may lead.
        refused("localhost at root's listener", dial,
                "client\nremote localhost " + foreign.toUtf8() + " tcp6-client\n" + probe,
                "configFile=dial.conf (line 2: localhost port " + foreign
                    + ": the name may lead to a loopback listener at this port that is not the calling user's)");
        // The port plus 65536 comes back to the same port when cut to 16 bits, so 40000 becomes
        // 105536, and 105536 mod 65536 is 40000 again. The helper refuses the number as out of
        // range.
        const QString truncated = QString::number(m_foreignPort + 65536);
        refused("remote at a port the engine truncates to root's", dial,
                "client\nremote 127.0.0.1 " + truncated.toUtf8() + " tcp\n" + probe,
                "configFile=dial.conf (line 2: port \"" + truncated
                    + "\" of a TCP destination is no number from 1 to 65535)");
        // A UDP remote passes, even at the port of the test user's TCP listener.
        accepted("UDP remote at root's listener", dial,
                 "client\nremote 127.0.0.1 " + foreign.toUtf8() + " udp\n" + probe, "127.0.0.1", m_foreignPort);
        refused("HTTP proxy at root's listener", httpProxy, "client\n" + probe,
                "ProxyAddress=127.0.0.1 (127.0.0.1" + other);
        accepted("SOCKS proxy at the caller's listener", socksProxy,
                 "client\nremote 127.0.0.1 " + foreign.toUtf8() + " tcp\n" + probe, "127.0.0.1", m_foreignPort);
        accepted("SOCKS proxy where nothing listens yet", socksProxyNoListener, "client\n" + probe, "127.0.0.1",
                 m_foreignPort);
        // OpenConnect's server URL is checked against the same listener as OpenVPN's destinations.
        refused("OpenConnect server at root's listener", openConnect(contents("Helpers/openconnect"), script, server),
                "", "server=" + server + " (127.0.0.1" + other);
    }

    void dialDestinationsMustBeTheCallersListeners()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, config);
        QFETCH(QString, rootListens);
        QFETCH(int, rootPort);
        QFETCH(QByteArray, err);
        // Each row writes its own dial.conf before running.
        QVERIFY(TestFiles::write(m_config + "/dial.conf", config));
        QTcpServer rootListener;
        // Bound as the test's user at the row's port, and released when the row ends.
        QVERIFY(rootListener.listen(rootListens == "::" ? QHostAddress::AnyIPv6 : QHostAddress::LocalHost,
                                    quint16(rootPort)));
        const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), HelperBundle::User::Nobody);
        // Refused rows compare exactly and stop here.
        if (!err.isEmpty()) {
            QCOMPARE(result.err, asRunBy(HelperBundle::User::Nobody, err));
            QCOMPARE(result.out, QByteArray());
            QCOMPARE(result.exitCode, 255);
            return;
        }
        // Past every check: the engine ran, and stopped at the configuration's
        // unknown key direction or at its server's closed port.
        const QString all = QString::fromUtf8(result.out + result.err);
        // Accepted rows pass when the output shows the engine ran: the marker line of the staged
        // engine files, real OpenVPN stopping at key direction 5, or a connection attempt to port
        // 9.
        QVERIFY2(all.startsWith("placeholder engine: ") || all.contains("Unknown key direction '5'")
                     || all.contains("Attempting to connect to server 127.0.0.1:9"),
                 qPrintable(all));
    }

    // The test process itself is no client executable.
    void parentThatIsNoClient()
    {
        QProcess process;
        // Started directly by the test, without the launcher, the helper refuses its parent with
        // Err 402 and exit 10, even with a valid token.
        process.start(m_bundle.helper(), {"Foo"});
        QVERIFY(process.waitForStarted());
        process.write(HelperBundle::token());
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.readAllStandardError(), QByteArray("Err 402\n"));
        QCOMPARE(process.exitCode(), 10);
    }

    // With the real engines: each ran from the checked file, and OpenVPN read
    // the sealed copy of the checked configuration. Neither leaves loopback:
    // OpenVPN stops at the configuration; OpenConnect, past the caller's
    // command channels, at its server's closed port.
    void endsOnlyItsCallersOwnEngine_data()
    {
        QTest::addColumn<QString>("process");
        QTest::addColumn<HelperBundle::User>("asker");
        QTest::addColumn<int>("startShift");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        const HelperBundle::User nobody = HelperBundle::User::Nobody;
        const HelperBundle::User root = HelperBundle::User::Root;
        const QByteArray ended = "ended\n";
        const QByteArray refused = "refused: not an engine that a run of the caller's started\n";
        // For each engine, its own caller ends it with exit 0 and "ended". Root is refused for
        // nobody's engine, and a start one tick off is refused even for the caller; refusals exit
        // 1.
        for (const QString engine : {"OpenVPN engine", "OpenConnect engine"}) {
            QTest::addRow("%s, asked by its caller", qPrintable(engine)) << engine << nobody << 0 << 0 << ended;
            QTest::addRow("%s, asked by another user", qPrintable(engine)) << engine << root << 0 << 1 << refused;
            QTest::addRow("%s, another start", qPrintable(engine)) << engine << nobody << 1 << 1 << refused;
        }
        // Processes that are not engines started for the caller: a sleep carrying nobody's mark in
        // its environment, and the engine's program run by the test's user without the mark.
        QTest::newRow("a program marked for the caller, no engine") << "marked sleep" << nobody << 0 << 1 << refused;
        QTest::newRow("the engine's program, unmarked") << "unmarked OpenVPN" << root << 0 << 1 << refused;
        // The pid of a process that has already ended gives exit 0 and "no such process".
        QTest::newRow("no such process") << "none" << nobody << 0 << 0 << QByteArray("no such process\n");
    }
    // The engines run as root, and a killed client leaves its engine to the
    // next start, which asks the helper to end it: the caller's own engine
    // alone, still the very process recorded, never another's, nor any
    // other process, however it is named or marked.
    void endsOnlyItsCallersOwnEngine()
    {
        QFETCH(QString, process);
        QFETCH(HelperBundle::User, asker);
        QFETCH(int, startShift);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        if (placeholderEngines())
            QSKIP("the staged engines are placeholders (see enginesRunAsRootWithTheCheckedFile)");
        CallersListener listener;
        QProcess caller;
        QProcess other;
        qint64 pid = 0;
        // Ends whatever was started on every exit path, including skips and failed checks.
        const auto stop = qScopeGuard([&] {
            endEngineOfNobody(pid, caller);
            other.kill();
            other.waitForFinished(5000);
        });
        if (process.endsWith("engine")) {
            pid = startEngineOfNobody(process.startsWith("OpenVPN"), listener, caller);
        } else if (process != "none") {
            // Started as root, the way the helper starts nothing.
            QProcessEnvironment environment;
            // The environment holds nothing but VYX_ENGINE_CALLER=65534, the same mark a real
            // engine of nobody's carries.
            if (process.startsWith("marked"))
                environment.insert("VYX_ENGINE_CALLER", "65534");
            other.setProcessEnvironment(environment);
            // sleep 600 outlasts the test. The real OpenVPN with --management-hold waits at its
            // management socket instead of exiting.
            if (process.startsWith("marked"))
                other.start("/bin/sleep", {"600"});
            else
                other.start(ORVAL_OPENVPN_PROGRAM, {"--dev", "null", "--management", m_bundle.root() + "/hold.socket",
                                                    "unix", "--management-hold"});
            QVERIFY(other.waitForStarted());
            pid = other.processId();
        } else {
            // A process that has ended and been waited for, so its pid refers to no process.
            QProcess done;
            done.start("/bin/true", QStringList());
            QVERIFY(done.waitForStarted());
            pid = done.processId();
            done.waitForFinished();
        }
        QVERIFY(pid > 0);
        // Any start for a process that is gone.
        const unsigned long long started = std::max(procstat::startTicks(QString::number(pid).toStdString()), 1ULL);
        const HelperBundle::Result result = m_bundle.run(
            {"EndEngine", QString::number(pid), QString::number(started + startShift)}, HelperBundle::token(), asker);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out, said);
        QCOMPARE(result.exitCode, exitCode);
        // Ending is asynchronous, so the check polls, and a zombie counts as ended. A refusal must
        // leave the process running.
        if (said == "ended\n")
            QTRY_VERIFY(hasEnded(pid));
        else if (process != "none")
            QVERIFY(!hasEnded(pid));
    }

    void realEnginesStartFromTheCheckedFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        // probe.conf's key direction 5 makes real OpenVPN exit 1 with this options error, and
        // OpenConnect exits 1 when nothing answers at port 9.
        const QString probeError = "*Options error: Unknown key direction '5' -- must be '0' or '1'*";
        QTest::newRow("OpenVPN") << openVpn(contents("Helpers/openvpn_v2_4"), "probe.conf") << 1 << probeError;
        // A path through .. must lead to the same checked file.
        QTest::newRow("OpenVPN through ..")
            << openVpn(contents("Helpers/../Helpers/openvpn_v2_4"), "probe.conf") << 1 << probeError;
        const QStringList connect = openConnect(
            contents("Helpers/openconnect"), contents("Resources/app/bin/../bin/vpnc-script"), "https://127.0.0.1:9/");
        QTest::newRow("OpenConnect") << connect << 1 << "Attempting to connect to server 127.0.0.1:9";
    }

    void realEnginesStartFromTheCheckedFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        if (placeholderEngines())
            QSKIP("the staged engines are placeholders");
        for (HelperBundle::User user : {HelperBundle::User::Root, HelperBundle::User::Nobody}) {
            const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), user);
            const QString all = QString::fromUtf8(result.out + result.err);
            // output is a wildcard pattern matched against the whole trimmed output of both
            // streams.
            QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(output))
                         .match(all.trimmed())
                         .hasMatch(),
                     qPrintable(all));
            QCOMPARE(result.exitCode, exitCode);
        }
    }

    void enginesRunAsRootWithTheCheckedFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        const QString engine = contents("Helpers/openvpn_v2_4");
        // The folder in the form the helper passes it: canonical, with links and .. resolved.
        const QString canonicalConfig = QFileInfo(m_config).canonicalFilePath();
        // The configuration and management socket arrive as /proc/self/fd paths, that is,
        // descriptors already open when the engine starts, while --cd gets the canonical folder.
        QTest::newRow("OpenVPN") << openVpn(engine)
                                 << QStringList {"--cd",         canonicalConfig,   "--config", "/proc/self/fd/*",
                                                 "--management", "/proc/self/fd/*", "unix"};
        // Only the first two lines are checked for this row.
        QTest::newRow("OpenVPN through ..")
            << openVpn(contents("Helpers/../Helpers/openvpn_v2_4")) << QStringList {"--cd", canonicalConfig};
        QTest::newRow("OpenConnect") << openConnect(contents("Helpers/openconnect"),
                                                    contents("Resources/app/bin/../bin/vpnc-script"))
                                     << QStringList {
                                            "https://vpn.example:443/",
                                            "--verbose",
                                            "--vyx-socket-cmd-fd",
                                            "/proc/self/fd/*",
                                            "--vyx-socket-cmd-fd-write",
                                            "/proc/self/fd/*",
                                            "--script",
                                            QFileInfo(contents("Resources/app/bin/vpnc-script")).canonicalFilePath(),
                                            "--reconnect-timeout",
                                            "30"};
    }

    void enginesRunAsRootWithTheCheckedFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        if (!placeholderEngines())
            QSKIP("the staged engines are the real ones (see realEnginesStartFromTheCheckedFiles)");
        for (HelperBundle::User user : {HelperBundle::User::Root, HelperBundle::User::Nobody}) {
            const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), user);
            QCOMPARE(result.err, QByteArray());
            QCOMPARE(result.exitCode, 0);
            QStringList lines = QString::fromUtf8(result.out).split('\n');
            // The first line must report uid 0 and gid 0 for both callers. The lines after it are
            // the engine's arguments, one per line, matched in order as wildcards.
            QVERIFY2(lines.first().startsWith("placeholder engine: ") && lines.first().endsWith(" as uid 0 gid 0"),
                     qPrintable(lines.first()));
            lines.removeFirst();
            // head.value(i) gives an empty string past the end, so missing lines fail their match.
            const QStringList head = lines.mid(0, expected.size());
            for (int i = 0; i < expected.size(); ++i)
                QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(expected[i]))
                             .match(head.value(i))
                             .hasMatch(),
                         qPrintable(head.join(' ')));
        }
    }

    void enginesRunAsFullRootForAnyCaller_data()
    {
        QTest::addColumn<bool>("openVpnEngine");
        QTest::newRow("OpenVPN") << true;
        QTest::newRow("OpenConnect") << false;
    }

    // Whoever calls the helper, the engine runs as root whole: real,
    // effective and saved ids 0 and none of the caller's groups, so that
    // neither the engine nor anything it starts keeps a trace of the caller
    // but the mark of whom it was started for.
    // The caller is nobody with a group of its own; it owns the listeners
    // the engine reports to, as a client does, and the engine is looked at
    // while it holds at its first connection.
    void enginesRunAsFullRootForAnyCaller()
    {
        QFETCH(bool, openVpnEngine);
        if (placeholderEngines())
            QSKIP("the staged engines are placeholders (see enginesRunAsRootWithTheCheckedFile)");
        CallersListener listener;
        QProcess caller;
        const qint64 engine = startEngineOfNobody(openVpnEngine, listener, caller);
        const auto stop = qScopeGuard([&] { endEngineOfNobody(engine, caller); });
        QVERIFY(engine > 0);
        const QMap<QString, QString> status = processStatus(engine);
        // The program is read through the /proc/PID/exe link, so it is the file actually running,
        // whatever the command line says.
        const QString program = QFileInfo(QFile::symLinkTarget(QString("/proc/%1/exe").arg(engine))).fileName();
        QCOMPARE(program, QString(openVpnEngine ? "openvpn" : "openconnect"));
        // Four fields each: the real, effective, saved and file-system ids.
        QCOMPARE(status.value("Uid"), QString("0\t0\t0\t0"));
        QCOMPARE(status.value("Gid"), QString("0\t0\t0\t0"));
        QCOMPARE(status.value("Groups"), QString());
        // It carries the mark of its caller, once: EndEngine ends it for that
        // caller alone, and for nobody when it cannot tell whose it is.
        QList<QByteArray> marks;
        // environ holds NUL-separated entries, and every entry carrying the mark is collected, so
        // a second copy would show up.
        for (const QByteArray &entry : TestFiles::read(QString("/proc/%1/environ").arg(engine)).split('\0')) {
            if (entry.startsWith("VYX_ENGINE_CALLER="))
                marks << entry;
        }
        QCOMPARE(marks, QList<QByteArray> {"VYX_ENGINE_CALLER=65534"});
        // The caller was nobody indeed, with its group.
        const QMap<QString, QString> callerStatus = processStatus(caller.processId());
        // Confirms that setpriv applied to the caller, so the zeros above come from the helper.
        QCOMPARE(callerStatus.value("Uid"), QString("65534\t65534\t65534\t65534"));
        QCOMPARE(callerStatus.value("Groups"), QString("4242"));
    }

    void modifiedEnginesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("openVpnEngine");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("OpenVPN engine") << "Helpers/openvpn_v2_4" << true << QByteArray("OpenVpn: Err 503\n");
        QTest::newRow("OpenConnect engine") << "Helpers/openconnect" << false << QByteArray("OpenConnect: Err 503\n");
        QTest::newRow("vpnc-script") << "Resources/app/bin/vpnc-script" << false
                                     << QByteArray("OpenConnect: Err 503\n");
    }

    void modifiedEnginesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, openVpnEngine);
        QFETCH(QByteArray, err);
        // Appending one newline changes the file's content. The file is written back before
        // checking, so a failure does not leave it changed.
        const QByteArray original = TestFiles::read(contents(file));
        QVERIFY(TestFiles::write(contents(file), original + "\n"));
        const QStringList arguments =
            openVpnEngine ? openVpn(contents("Helpers/openvpn_v2_4"))
                          : openConnect(contents("Helpers/openconnect"), contents("Resources/app/bin/vpnc-script"));
        const HelperBundle::Result result = m_bundle.run(arguments, HelperBundle::token(), HelperBundle::User::Nobody);
        QVERIFY(TestFiles::write(contents(file), original));
        // Each changed file is refused with Err 503 and exit 10, with nothing on standard output.
        QCOMPARE(result.err, err);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 10);
    }

    // Started with standard output closed, the helper must not let the new
    // property list take that descriptor and fill it with its messages.
    void closedStandardDescriptors()
    {
        QProcess process;
        // sh runs exec with standard output and error closed. The "sh" after the script is its $0,
        // followed by the launcher, the helper and its arguments.
        process.start("setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", "exec \"$@\" >&- 2>&-", "sh",
                       m_bundle.launcher(), m_bundle.helper(), "SetDockIconVisibility", "false"});
        QVERIFY(process.waitForStarted());
        process.write(HelperBundle::token());
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        const QByteArray written = TestFiles::read(contents("Info.plist"));
        // The file must start as XML and hold none of the helper's "XmlData written" message.
        QVERIFY2(written.startsWith("<?xml") && !written.contains("XmlData"), written.constData());
        stelvane::PlistValue root;
        stelvane::PropertyList::Error error;
        QVERIFY(stelvane::PropertyList::parse(written.toStdString(), root, error));
        // false means hidden, stored as "1".
        QCOMPARE(QString::fromStdString(root.value("LSUIElement")->text()), QString("1"));
    }

    void dockIconFlag_data()
    {
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QString>("value");
        QTest::newRow("hidden") << "false"
                                << "1";
        // "True" with a capital is accepted as visible.
        QTest::newRow("visible") << "True"
                                 << "0";
    }

    void dockIconFlag()
    {
        QFETCH(QString, visibility);
        QFETCH(QString, value);
        const QString plist = contents("Info.plist");
        struct stat before
        {};
        QVERIFY(stat(QFile::encodeName(plist).constData(), &before) == 0);
        const HelperBundle::Result result =
            m_bundle.run({"SetDockIconVisibility", visibility}, HelperBundle::token(), HelperBundle::User::Nobody);
        QCOMPARE(result.err, QByteArray());
        // Standard output starts with the stored path and ends with the write and release
        // messages.
        QVERIFY2(result.out.startsWith("Info: current path stored: " + QFile::encodeName(plist) + "\n"),
                 result.out.constData());
        QVERIFY(result.out.endsWith("XmlData written to file\nAll resources Released - Exiting\n"));
        QCOMPARE(result.exitCode, 0);
        stelvane::PlistValue root;
        stelvane::PropertyList::Error error;
        QVERIFY(stelvane::PropertyList::parse(TestFiles::read(plist).toStdString(), root, error));
        QCOMPARE(QString::fromStdString(root.value("LSUIElement")->text()), value);
        QCOMPARE(QString::fromStdString(root.value("CFBundleExecutable")->text()), QString("OrvalVPN"));
        struct stat after
        {};
        QVERIFY(stat(QFile::encodeName(plist).constData(), &after) == 0);
        // The rewrite keeps the list's mode and owner.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
    }
};

STELVANE_ROOT_TEST_MAIN(TestStelvaneBlackBox)
#include "tst_stelvane_blackbox.moc"

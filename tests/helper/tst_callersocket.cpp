// Which sockets the helper lets an engine connect to, looked up as the
// caller (here the test's own user), and that it is the checked socket the
// engine reaches.
#include "helper/CallerSocket.h"
#include "helper/IllegalArgumentException.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace stelvane;

namespace {

// A uid other than the test's own, which runs as root; the expected refusal texts quote it.
constexpr uid_t OTHER_USER = 65534;

// What CallerSocket says of `path`: empty when it takes it.
QString refusalOf(const QString &path)
{
    // The constructor throws on refusal; an object that is built is dropped at once, since only
    // its check matters here.
    try {
        const CallerSocket socket("ManagementSocket", path.toStdString());
    } catch (const IllegalArgumentException &e) {
        return QString::fromStdString(e.toString());
    }
    return QString();
}

// chmod after mkpath keeps the umask from deciding the mode; only the last folder of the path gets
// it.
bool make(const QString &path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// lchown changes the named entry itself rather than what a link leads to, and sets the group along
// with the owner.
bool give(const QString &path, uid_t user)
{
    return ::lchown(QFile::encodeName(path).constData(), user, user) == 0;
}

} // namespace

// Builds folder, link and socket layouts under a temporary folder and checks what CallerSocket
// accepts and which socket an engine process finally reaches.
class TestCallerSocket : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept so cleanup can delete every server a row started before its folder goes away.
    QList<QLocalServer *> m_servers;

    // A socket listening at `path`, until the test's end.
    bool listenAt(const QString &path)
    {
        auto *server = new QLocalServer(this);
        m_servers << server;
        return server->listen(path);
    }

private slots:
    // Skipping here skips every test of the class, since chown to another user needs root.
    void initTestCase()
    {
        if (getuid() != 0)
            QSKIP("needs root to give folders and sockets to another user");
        QVERIFY(m_dir.isValid());
    }

    // Each row starts from an empty folder: servers are deleted first, then the folder is removed
    // and made again.
    void cleanup()
    {
        qDeleteAll(m_servers);
        m_servers.clear();
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
    }

    // layout names a setup built in sockets(); path is relative to the temporary folder unless it
    // starts with "=", which takes the rest as written; DIR in a refusal stands for that folder.
    void sockets_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("path");
        // Without "ManagementSocket=" and the path; empty when the socket is taken.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a socket in a private folder") << "private"
                                                      << "private/s"
                                                      << "";
        QTest::newRow("a sticky folder on the way, as /tmp") << "sticky"
                                                             << "tmp/private/s"
                                                             << "";
        QTest::newRow("a relative path") << "private"
                                         << "=private/s"
                                         << "not an absolute path";
        QTest::newRow("an abstract name") << "private"
                                          << "=@orval"
                                          << "not an absolute path";
        // Refused for its form alone, even though it names the same socket as the first row.
        QTest::newRow("\"..\" on the way") << "private"
                                           << "private/../private/s"
                                           << "not a plain path: an empty name, \".\" or \"..\" in it";
        QTest::newRow("a link to the socket") << "link to socket"
                                              << "private/link"
                                              << "DIR/private/link is a link";
        QTest::newRow("a link on the way") << "link on the way"
                                           << "link/s"
                                           << "DIR/link is a link";
        QTest::newRow("the socket's folder open to others")
            << "open"
            << "open/s"
            << "DIR/open is open to others than the caller (mode 0755, not 0700)";
        QTest::newRow("the socket's folder another user's") << "other's folder"
                                                            << "private/s"
                                                            << "DIR/private is not the caller's (uid 65534)";
        // Unlike the sticky 01777 folder above, a 0777 folder without the sticky bit on the way is
        // refused.
        QTest::newRow("a folder on the way others may write")
            << "shared"
            << "shared/private/s"
            << "DIR/shared is writable by others than its owner (mode 0777)";
        QTest::newRow("a folder on the way another user's") << "other's above"
                                                            << "above/private/s"
                                                            << "DIR/above belongs to another user (uid 65534)";
        QTest::newRow("no socket") << "file"
                                   << "private/s"
                                   << "DIR/private/s is not a socket";
        QTest::newRow("another user's socket") << "other's socket"
                                               << "private/s"
                                               << "DIR/private/s is not the caller's (uid 65534)";
        // The text after the colon is the system's message for a missing file.
        QTest::newRow("nothing there") << "private"
                                       << "private/none"
                                       << "DIR/private/none: No such file or directory";
    }
    void sockets()
    {
        QFETCH(QString, layout);
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        const QString dir = m_dir.path();
        // Each branch builds only what its rows need; the last branch serves every layout with a
        // private folder.
        if (layout == "sticky") {
            QVERIFY(make(dir + "/tmp", 01777) && make(dir + "/tmp/private", 0700));
            QVERIFY(listenAt(dir + "/tmp/private/s"));
        } else if (layout == "shared") {
            QVERIFY(make(dir + "/shared", 0777) && make(dir + "/shared/private", 0700));
            QVERIFY(listenAt(dir + "/shared/private/s"));
        } else if (layout == "other's above") {
            QVERIFY(make(dir + "/above/private", 0700) && give(dir + "/above", OTHER_USER));
            QVERIFY(listenAt(dir + "/above/private/s"));
        } else if (layout == "open") {
            QVERIFY(make(dir + "/open", 0755) && listenAt(dir + "/open/s"));
        } else if (layout == "link on the way") {
            QVERIFY(make(dir + "/private", 0700) && listenAt(dir + "/private/s"));
            // The link stands in place of a folder on the way, pointing at the real private
            // folder.
            QVERIFY(QFile::link(dir + "/private", dir + "/link"));
        } else {
            QVERIFY(make(dir + "/private", 0700));
            // An empty regular file stands where the socket would be.
            if (layout == "file") {
                QFile file(dir + "/private/s");
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(listenAt(dir + "/private/s"));
            }
            if (layout == "link to socket")
                QVERIFY(QFile::link(dir + "/private/s", dir + "/private/link"));
            else if (layout == "other's folder")
                QVERIFY(give(dir + "/private", OTHER_USER));
            else if (layout == "other's socket")
                QVERIFY(give(dir + "/private/s", OTHER_USER));
        }
        // A leading "=" drops the folder prefix, so relative paths and abstract names reach
        // CallerSocket as written.
        const QString full = path.startsWith('=') ? path.mid(1) : dir + "/" + path;
        // A refused path must give exactly this text, with the path quoted in full; an accepted
        // one gives an empty string.
        QCOMPARE(refusalOf(full), refusal.isEmpty() ? QString()
                                                    : "IllegalArgumentException: ManagementSocket=" + full + " ("
                                                          + QString(refusal).replace("DIR", dir) + ")");
    }

    // Once checked, the socket is the engine's whatever the caller does on
    // the way to it: its folder renamed, and a link to another socket's in
    // its place, the engine's connection still reaches the checked one. The
    // engine is a program of its own, started through an exec as the helper
    // becomes the engine, that connects through what it is handed.
    void theEngineReachesTheCheckedSocket()
    {
        const QString dir = m_dir.path();
        QVERIFY(make(dir + "/private", 0700) && make(dir + "/elsewhere", 0700));
        QLocalServer checked;
        QLocalServer elsewhere;
        QVERIFY(checked.listen(dir + "/private/s") && elsewhere.listen(dir + "/elsewhere/s"));
        // The check comes before the folder is swapped, so what it holds must keep aiming at the
        // first socket.
        const CallerSocket socket("ManagementSocket", (dir + "/private/s").toStdString());
        // Renaming the checked folder and linking its old name to another socket's folder leaves
        // the original path leading elsewhere.
        QVERIFY(QFile::rename(dir + "/private", dir + "/moved"));
        QVERIFY(QFile::link(dir + "/elsewhere", dir + "/private"));

        QProcess engine;
        engine.setProcessChannelMode(QProcess::ForwardedChannels);
        // The connector gets the path the engine would be handed and writes its own pid to what it
        // reaches.
        engine.start(STELVANE_CONNECTOR, {QString::fromStdString(socket.enginePath())});
        QVERIFY(engine.waitForStarted(10000));
        // Read while the process runs, since it reads as 0 once the process has finished.
        const qint64 enginePid = engine.processId();
        QVERIFY(engine.waitForFinished(10000));
        QCOMPARE(engine.exitCode(), 0);
        QVERIFY(checked.waitForNewConnection(5000));
        QLocalSocket *reached = checked.nextPendingConnection();
        QVERIFY(reached->canReadLine() || reached->waitForReadyRead(5000));
        QCOMPARE(reached->readLine(), "engine " + QByteArray::number(enginePid) + "\n");
        // No connection at the other socket shows the engine did not follow the replaced path.
        QVERIFY(!elsewhere.hasPendingConnections());
    }
};

// Runs without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestCallerSocket)
#include "tst_callersocket.moc"

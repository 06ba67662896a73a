/*
 * Tests PrivateRuntimeDirectory, which chooses a private folder for the single-instance socket.
 * Each locate row builds a scratch tree, points XDG_RUNTIME_DIR, HOME, XDG_CACHE_HOME and TMPDIR
 * into it, and constructs the object. It then checks either path and socketPath, or the problem
 * text. make and makeFolder set exact owners and modes with chmod and chown after mkdir, so the
 * umask doesn't change what a row means. entryAt reads entries back with lstat, so links are seen
 * as links and rows can show that what they placed was left unchanged.
 */
#include "system/PrivateRuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The expected folder names and problem texts below begin with this same text.
const QString APPLICATION = QStringLiteral("OrvalVPN");
// socketPath is the located path, a slash and this name.
const QString SOCKET = QStringLiteral("OrvalVPN-Service");
// Owner given to entries that must belong to a different user; chown to it needs root, so locate
// skips such rows otherwise.
const uid_t OTHER_USER = 65534;

// Owner and full st_mode, type bits included, used to tell whether an entry changed; a path lstat
// can't read yields 0 and 0.
struct Entry
{
    uid_t owner = 0;
    mode_t mode = 0;
    bool operator==(const Entry &other) const { return owner == other.owner && mode == other.mode; }
};

Entry entryAt(const QString &path)
{
    struct stat st
    {};
    // lstat rather than stat: a symbolic link reports its own owner and S_IFLNK, not its target's.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? Entry {st.st_uid, st.st_mode} : Entry {};
}

bool makeFolder(const QString &path, mode_t mode, uid_t owner)
{
    const QByteArray native = QFile::encodeName(path);
    // chmod follows mkdir because mkdir's mode is reduced by the umask; the chain stops at the
    // first failing call and returns false, leaving whatever it made.
    return ::mkdir(native.constData(), mode) == 0 && ::chmod(native.constData(), mode) == 0
           && ::chown(native.constData(), owner, owner) == 0;
}

// Puts an entry of the given kind at `path`: "private" (this user's, 0700),
// "open" (this user's, 0755), "writable" (this user's, 0777), "group-writable"
// (this user's, 0775), "others-writable" (this user's, 0757), "sticky" (this
// user's, 01777), "others" (another user's, 0755), "link" (this user's link
// to a private folder elsewhere), "others' link" (another user's link to
// one), "file", "fifo", or nothing ("missing").
bool make(const QString &path, const QString &kind, const QString &scratch)
{
    const QByteArray native = QFile::encodeName(path);
    // Nothing is made, so the path stays absent.
    if (kind == "missing")
        return true;
    if (kind == "file") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "link" || kind == "others' link") {
        // Each link points to its own private folder, target- plus the link's file name, under
        // scratch, so links at different paths never share a target.
        const QString target = scratch + "/target-" + QFileInfo(path).fileName();
        const QByteArray linked = QFile::encodeName(target);
        // lchown changes the link itself, so others' link is a foreign-owned link to this user's
        // private folder.
        return makeFolder(target, 0700, geteuid()) && ::symlink(linked.constData(), native.constData()) == 0
               && (kind == "link" || ::lchown(native.constData(), OTHER_USER, OTHER_USER) == 0);
    }
    const QMap<QString, mode_t> modes {
        {"private", 0700},         {"open", 0755},    {"writable", 0777}, {"group-writable", 0775},
        {"others-writable", 0757}, {"sticky", 01777}, {"others", 0755}};
    // An unknown kind returns false, which fails the QVERIFY at the call.
    return modes.contains(kind) && makeFolder(path, modes.value(kind), kind == "others" ? OTHER_USER : geteuid());
}
} // namespace

class TestPrivateRuntimeDirectory : public QObject
{
    Q_OBJECT

    QString m_scratch;
    // Read when the test object is built, before any test changes them; cleanup restores them, and
    // a null TMPDIR means it was unset.
    const QByteArray m_home = qgetenv("HOME");
    const QByteArray m_temporary = qgetenv("TMPDIR");

    // The names an earlier version took in the shared temporary folder.
    static QStringList oldNames(const QString &temporary)
    {
        // For uid 1000: <temporary>/<APPLICATION>-1000, then the same with -1, -2 and -3.
        const QString base = temporary + '/' + APPLICATION + '-' + QString::number(geteuid());
        return {base, base + "-1", base + "-2", base + "-3"};
    }

    QString path(const QString &name) const { return m_scratch + '/' + name; }

private slots:
    void cleanup()
    {
        qputenv("HOME", m_home);
        // A null value is unset rather than set to an empty string.
        if (m_temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_temporary);
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    // The runtime folder when it is private; else the cache folder, built
    // under $HOME or $XDG_CACHE_HOME. What lies in the shared temporary
    // folder is neither used nor changed.
    void locate_data()
    {
        QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR: a kind for make(), "unset", "relative",
                                               // "under open" (private, in a folder open to all) or "long"
        QTest::addColumn<QString>("place");    // "home", "cache" (home/.cache), "folder" (its OrvalVPN-run),
                                               // "cache home" (XDG_CACHE_HOME) or "" for none
        QTest::addColumn<QString>("kind");     // what lies there
        QTest::addColumn<QString>("expected"); // "runtime", "folder", "cache home" or a reason for none

        // XDG_RUNTIME_DIR is used only as a private folder of this user; every other runtime kind
        // falls back to the -run folder in home/.cache.
        QTest::newRow("own runtime folder") << "private"
                                            << ""
                                            << ""
                                            << "runtime";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << ""
                                                       << ""
                                                       << "folder";
        QTest::newRow("another user's runtime folder") << "others"
                                                       << ""
                                                       << ""
                                                       << "folder";
        QTest::newRow("runtime folder through a link") << "link"
                                                       << ""
                                                       << ""
                                                       << "folder";
        QTest::newRow("runtime folder is a file") << "file"
                                                  << ""
                                                  << ""
                                                  << "folder";
        QTest::newRow("runtime folder missing") << "missing"
                                                << ""
                                                << ""
                                                << "folder";
        QTest::newRow("relative runtime folder") << "relative"
                                                 << ""
                                                 << ""
                                                 << "folder";
        QTest::newRow("runtime folder in a folder open to others") << "under open"
                                                                   << ""
                                                                   << ""
                                                                   << "folder";
        // Its sockets are bound and reached through a short path to it.
        QTest::newRow("runtime folder deeper than a socket's path may be") << "long"
                                                                           << ""
                                                                           << ""
                                                                           << "runtime";
        QTest::newRow("no runtime folder") << "unset"
                                           << ""
                                           << ""
                                           << "folder";

        // With no runtime folder, place and kind decide. Modes that are only readable by others
        // pass; group- or other-writable, foreign-owned or non-folder entries give a reason.
        QTest::newRow("home missing") << "unset"
                                      << "home"
                                      << "missing"
                                      << "folder";
        QTest::newRow("home private") << "unset"
                                      << "home"
                                      << "private"
                                      << "folder";
        QTest::newRow("home sticky") << "unset"
                                     << "home"
                                     << "sticky"
                                     << "folder";
        QTest::newRow("home through own link") << "unset"
                                               << "home"
                                               << "link"
                                               << "folder";
        // %home and %scratch are replaced by the real paths in locate; modes are shown in octal.
        QTest::newRow("home writable by others") << "unset"
                                                 << "home"
                                                 << "writable"
                                                 << "%home is writable by others than its owner (mode 0777)";
        QTest::newRow("home writable by its group") << "unset"
                                                    << "home"
                                                    << "group-writable"
                                                    << "%home is writable by others than its owner (mode 0775)";
        QTest::newRow("home writable by others, not its group")
            << "unset"
            << "home"
            << "others-writable"
            << "%home is writable by others than its owner (mode 0757)";
        QTest::newRow("home of another user") << "unset"
                                              << "home"
                                              << "others"
                                              << "%home belongs to another user (uid 65534)";
        QTest::newRow("home through another user's link") << "unset"
                                                          << "home"
                                                          << "others' link"
                                                          << "%home is a link of another user (uid 65534)";
        QTest::newRow("home is a file") << "unset"
                                        << "home"
                                        << "file"
                                        << "%home is not a folder";
        QTest::newRow("cache folder of another user") << "unset"
                                                      << "cache"
                                                      << "others"
                                                      << "%home/.cache belongs to another user (uid 65534)";
        // A link on the way is followed: the expected path is built from the canonical cache
        // folder.
        QTest::newRow("cache folder through own link") << "unset"
                                                       << "cache"
                                                       << "link"
                                                       << "folder";
        QTest::newRow("own folder again") << "unset"
                                          << "folder"
                                          << "private"
                                          << "folder";
        QTest::newRow("own folder open to reading") << "unset"
                                                    << "folder"
                                                    << "open"
                                                    << "folder";
        QTest::newRow("own folder writable by others")
            << "unset"
            << "folder"
            << "writable"
            << "%home/.cache/OrvalVPN-run is writable by others than you (mode 0777)";
        QTest::newRow("folder of another user") << "unset"
                                                << "folder"
                                                << "others"
                                                << "%home/.cache/OrvalVPN-run belongs to another user (uid 65534)";
        // The final folder itself must not be a link, unlike home and cache above it.
        QTest::newRow("folder is a link") << "unset"
                                          << "folder"
                                          << "link"
                                          << "%home/.cache/OrvalVPN-run is a link";
        QTest::newRow("folder is a file") << "unset"
                                          << "folder"
                                          << "file"
                                          << "%home/.cache/OrvalVPN-run is not a folder";
        QTest::newRow("folder is a fifo") << "unset"
                                          << "folder"
                                          << "fifo"
                                          << "%home/.cache/OrvalVPN-run is not a folder";
        QTest::newRow("cache home private") << "unset"
                                            << "cache home"
                                            << "private"
                                            << "cache home";
        QTest::newRow("cache home of another user") << "unset"
                                                    << "cache home"
                                                    << "others"
                                                    << "%scratch/xdg-cache belongs to another user (uid 65534)";
    }

    void locate()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, place);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Placing another user's entry needs chown to a foreign uid.
        if ((runtime == "others" || kind.startsWith("others")) && geteuid() != 0)
            QSKIP("making another user's entry needs root");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        m_scratch = scratch.path();

        // Open to all, as /tmp is, and taken by another user first where that can be made so.
        const QString temporary = path("tmp");
        // Sticky and open to all, as /tmp is, with makeFolder setting 01777 despite the umask.
        QVERIFY(makeFolder(temporary, 01777, geteuid()));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // The four old names get a foreign folder (or an open one without root), a file, a link
        // and a fifo; each entry is recorded so it can be compared afterwards.
        const QStringList squatKinds {geteuid() == 0 ? "others" : "open", "file", "link", "fifo"};
        QMap<QString, Entry> squats;
        for (int i = 0; i < squatKinds.size(); ++i) {
            QVERIFY(make(oldNames(temporary).at(i), squatKinds.at(i), m_scratch));
            squats.insert(oldNames(temporary).at(i), entryAt(oldNames(temporary).at(i)));
        }

        QString runtimeDir = path("run");
        if (runtime == "unset") {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == "relative") {
            // A relative value, which must not be taken as the runtime folder.
            qputenv("XDG_RUNTIME_DIR", "run");
        } else {
            if (runtime == "under open") {
                QVERIFY(make(path("open"), "writable", m_scratch));
                runtimeDir = path("open/run");
            } else if (runtime == "long") {
                // Makes scratch/rrr… exactly 111 bytes long, so the runtime folder plus a slash
                // and SOCKET runs well past 107 bytes, yet the row still expects the runtime
                // folder.
                runtimeDir = path(QString(110 - m_scratch.size(), 'r'));
            }
            // under open and long both place a private folder; other kinds place themselves.
            QVERIFY(make(runtimeDir, runtime == "under open" || runtime == "long" ? "private" : runtime, m_scratch));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        }

        const QString home = path("home");
        const QMap<QString, QString> places {{"home", home},
                                             {"cache", home + "/.cache"},
                                             {"folder", home + "/.cache/OrvalVPN-run"},
                                             {"cache home", path("xdg-cache")}};
        // Folders above place are made open, in order, until place is reached: none for home, home
        // for cache, home and .cache for folder, and both for cache home or no place.
        for (const QString &above : {QString("home"), QString("cache")}) {
            if (above == place)
                break;
            QVERIFY(make(places.value(above), "open", m_scratch));
        }
        if (!place.isEmpty())
            QVERIFY(make(places.value(place), kind, m_scratch));
        // Recorded before construction to show that a rejected entry is left as it was.
        const Entry placed = entryAt(places.value(place));
        qputenv("HOME", QFile::encodeName(home));
        if (place == "cache home")
            qputenv("XDG_CACHE_HOME", QFile::encodeName(places.value(place)));
        else
            qunsetenv("XDG_CACHE_HOME");

        // All looking-up and folder making happens here, reading the environment set above.
        const PrivateRuntimeDirectory located(APPLICATION, SOCKET);

        // Resolved: the folders reached through links, not the links.
        const QMap<QString, QString> paths {
            {"runtime", runtimeDir},
            {"folder", QFileInfo(home + "/.cache").canonicalFilePath() + "/OrvalVPN-run"},
            {"cache home", places.value("cache home") + "/OrvalVPN-run"}};
        if (paths.contains(expected)) {
            QCOMPARE(located.path(), paths.value(expected));
            QCOMPARE(located.socketPath(), located.path() + '/' + SOCKET);
            QVERIFY(located.problem().isEmpty());
            // Rows that succeed must also pass the class's own privacy check on the result.
            QVERIFY(PrivateRuntimeDirectory::isPrivate(located.path()));
        } else {
            QVERIFY(located.path().isEmpty());
            QVERIFY(located.socketPath().isEmpty());
            const QString reason = QString(expected).replace("%home", home).replace("%scratch", m_scratch);
            // Every failing row gives the same preface, naming the unset XDG_RUNTIME_DIR, followed
            // by the reason.
            QVERIFY2(located.problem().startsWith("OrvalVPN cannot start: it has no private folder for its "
                                                  "single-instance socket: XDG_RUNTIME_DIR is not set; "),
                     qPrintable(located.problem()));
            QVERIFY2(located.problem().contains(reason), qPrintable(located.problem()));
            // What was in the way is neither used nor changed.
            QVERIFY(entryAt(places.value(place)) == placed);
        }
        // Each old name keeps its owner and mode, and the count check shows nothing new was added
        // to the temporary folder.
        for (auto it = squats.cbegin(); it != squats.cend(); ++it)
            QVERIFY2(entryAt(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
                 squats.size());
    }

    void aSocketIsReachedWhateverTheFolderLength_data()
    {
        // 0 gives a one-letter folder name; 150 gives a path too long for the socket to be bound
        // at its own path.
        QTest::addColumn<int>("length");
        QTest::newRow("short folder") << 0;
        QTest::newRow("folder of 150 bytes") << 150;
    }
    // A server listens at the address of one look-up of the folder, and a
    // client of another look-up reaches it there; the socket lies in the
    // folder itself.
    void aSocketIsReachedWhateverTheFolderLength()
    {
        QFETCH(int, length);
        QTemporaryDir scratch;
        // The folder name fills length - scratch length - 1 bytes, so the whole path is length
        // bytes; for 0, max keeps the name at one letter.
        const QString runtime = scratch.path() + '/' + QString(std::max(1, length - scratch.path().size() - 1), 'r');
        QVERIFY(makeFolder(runtime, 0700, geteuid()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const PrivateRuntimeDirectory serving(APPLICATION, SOCKET);
        QCOMPARE(serving.path(), runtime);
        // The socket's own path wherever it fits.
        const bool fits = QFile::encodeName(serving.socketPath()).size() <= 107;
        QCOMPARE(serving.socketAddress() == serving.socketPath(), fits);
        QVERIFY2(QFile::encodeName(serving.socketAddress()).size() <= 107, qPrintable(serving.socketAddress()));

        QLocalServer server;
        QVERIFY2(server.listen(serving.socketAddress()), qPrintable(server.errorString()));
        // Whatever address was listened on, the socket file itself lies at socketPath inside the
        // folder.
        QCOMPARE(entryAt(serving.socketPath()).mode & S_IFMT, mode_t(S_IFSOCK));
        // A second, independent look-up must yield an address that reaches the same server.
        const PrivateRuntimeDirectory reaching(APPLICATION, SOCKET);
        QLocalSocket client;
        client.connectToServer(reaching.socketAddress());
        QVERIFY2(client.waitForConnected(5000), qPrintable(client.errorString()));
        QVERIFY(server.waitForNewConnection(5000));
        server.close();
        // After close the socket file is gone, so lstat fails and entryAt gives mode 0.
        QCOMPARE(entryAt(serving.socketPath()).mode, mode_t(0));
    }

    // A folder made under a strict umask still ends up private, not skipped,
    // and so does a cache folder made on the way.
    void strictUmaskStillGivesAPrivateFolder()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.filePath("new/cache")));
        qunsetenv("XDG_RUNTIME_DIR");
        // 0277 strips owner write and every group and other bit, so a folder made from 0777 would
        // be 0500; the checks show both folders end at 0700.
        const mode_t previous = ::umask(0277);
        const PrivateRuntimeDirectory located(APPLICATION, SOCKET);
        ::umask(previous);
        // XDG_CACHE_HOME points at new/cache, which doesn't exist yet, so it is made on the way.
        QCOMPARE(located.path(), cache.filePath("new/cache/OrvalVPN-run"));
        // Full mode with type bits: a plain folder, not a link, with exactly 0700.
        QCOMPARE(entryAt(located.path()).mode, mode_t(S_IFDIR | 0700));
        QCOMPARE(entryAt(cache.filePath("new/cache")).mode, mode_t(S_IFDIR | 0700));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestPrivateRuntimeDirectory)
#include "tst_privateruntimedirectory.moc"

/*
 * Puts the preferences file into broken or changed states, makes one PreferenceStore write against
 * each, and checks sync()'s answer, what the file holds afterwards and that no temporaries are
 * left. A second test checks which leftover temporary-shaped entries
 * PreferenceFile::removeDeadTemporaries deletes. main prepares a private folder before Qt starts,
 * plus, as root, a tmpfs mount and a switch to another user. It then points QSettings at that
 * folder and removes it after the run. Helpers read the file as an outside program would, through
 * a fresh copy, and replace it by renaming a new file over it.
 */
#include "prefs/PreferenceFile.h"
#include "prefs/PreferenceStore.h"
#include "system/NativeSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The preferences file in the states a user's machine leaves it in, each
// met by one write of the store: what the file holds after it, what write()
// answers, and what is left beside it. The store lives in a folder of its
// own; run as root, that folder is a small file system of the test's own
// (a full disk can be made there) and the test runs as another user, so that
// permissions hold.
namespace {
// The user the program switches to when started as root. The other-user row compares geteuid with
// it to know whether it can run.
const uid_t UNPRIVILEGED = 65534;
// Set in main from mkdtemp. initTestCase checks that the store's path lies inside it.
QString g_folder;
// True only when the 256k tmpfs was mounted. The full-disk row is skipped otherwise.
bool g_smallFileSystem = false;

// Each row starts from this text. "kept" must survive a write, and "shared" is the key the store
// overwrites.
const QByteArray BEFORE = "[preferences]\nkept=before\nshared=before\n";

QString path()
{
    return PreferenceFile::path();
}

QByteArray bytesOf(const QString &file)
{
    QFile read(file);
    // A marker instead of empty bytes, so a failed read can never match an expected empty or
    // missing file.
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray("(unreadable)");
}

// As another program writes it: a new file renamed over it.
void writeAsAnotherProgram(const QByteArray &bytes)
{
    // The suffix is six characters long, one short of a temporary's shape, so temporaries() never
    // counts this file.
    const QString other = path() + QStringLiteral(".other");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // The rename gives the path a new file, as a replace by another program would.
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()) == 0);
}

// The regular files beside the store's file named as its temporaries.
QStringList temporaries()
{
    const QFileInfo file(path());
    QStringList found;
    const QStringList names = QDir(file.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QFileInfo entry(file.absoluteDir().filePath(name));
        // A temporary is the file's name, a dot and six characters. For "x.conf", "x.conf.Ab3xYz"
        // is 6 + 7 = 13 characters long. Links are left out, so the link the link row plants is
        // not counted.
        if (name.size() == file.fileName().size() + 7 && name.startsWith(file.fileName() + '.') && !entry.isSymLink())
            found << name;
    }
    return found;
}

// The preferences in an INI text, as another program reads them.
QVariantMap preferencesOf(const QByteArray &text)
{
    // The copy lives in its own folder, so QSettings reads only these bytes and nothing it cached
    // about the store's file.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.conf"));
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    file.close();
    QSettings read(copy, QSettings::IniFormat);
    // Only the preferences group is compared. Keys of other groups are ignored.
    read.beginGroup(QStringLiteral("preferences"));
    QVariantMap keys;
    for (const QString &key : read.childKeys())
        keys.insert(key, read.value(key));
    return keys;
}

QVariantMap preferencesOnFile()
{
    return preferencesOf(bytesOf(path()));
}

// Fills the small file system; the filler's path.
QString fillTheDisk()
{
    // On the small file system, the filler ends up taking all its space.
    const QString filler = g_folder + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray block(4096, 'x');
    // Writes 4096-byte blocks until write() fails or writes nothing, which is when the disk is
    // full. The loop does not run if open failed.
    while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);
    return filler;
}
} // namespace

class TestPreferenceFileStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The store's file must live under g_folder, which main set as QSettings' user path.
        PreferenceFile::keepInMemory(QString::fromStdString(NativeSettings::memoryFolder()));
        QVERIFY(path().startsWith(g_folder));
        // The file's folder may not exist yet on a fresh mount.
        QDir().mkpath(QFileInfo(path()).absolutePath());
    }

    void aWriteMeetsTheFileAsItIs_data()
    {
        QTest::addColumn<QString>("state");
        // What sync() must answer in that state.
        QTest::addColumn<bool>("written");
        // The file's preferences after the write; none: its bytes from before, unchanged.
        QTest::addColumn<QVariantMap>("after");
        // A write that goes through keeps "kept" from the file, overwrites "shared" and adds
        // "ours".
        const QVariantMap ours {{"kept", "before"}, {"shared", "ours"}, {"ours", "new"}};
        QTest::newRow("as read") << "as read" << true << ours;
        // The file was removed after the store read it, so only the store's own changes are
        // written and "kept" is gone.
        QTest::newRow("missing") << "missing" << true << QVariantMap {{"shared", "ours"}, {"ours", "new"}};
        // Each refused write must return false and leave the bytes from before untouched.
        QTest::newRow("unreadable when read") << "unreadable when read" << false << QVariantMap();
        QTest::newRow("unreadable when written") << "unreadable when written" << false << QVariantMap();
        QTest::newRow("read-only") << "read-only" << false << QVariantMap();
        QTest::newRow("folder read-only") << "folder read-only" << false << QVariantMap();
        QTest::newRow("full disk") << "full disk" << false << QVariantMap();
        // Another program's replace just before the sync is merged: its keys stay, except where
        // the store changed them.
        QTest::newRow("changed by another program")
            << "changed by another program" << true
            << QVariantMap {{"kept", "theirs"}, {"added", "theirs"}, {"shared", "ours"}, {"ours", "new"}};
        // A link named like a temporary must neither be followed nor stop the write.
        QTest::newRow("a link at a temporary's name") << "a link at a temporary's name" << true << ours;
    }
    void aWriteMeetsTheFileAsItIs()
    {
        QFETCH(QString, state);
        QFETCH(bool, written);
        QFETCH(QVariantMap, after);
        if (state == "full disk" && !g_smallFileSystem)
            QSKIP("a full disk is made on a small file system of the test's own, as root");
        const QByteArray native = QFile::encodeName(path());
        const QByteArray folder = QFile::encodeName(QFileInfo(path()).absolutePath());
        // Every row starts from the same file, and reading "kept" loads it into the store before
        // the state is set up.
        writeAsAnotherProgram(BEFORE);
        QByteArray before = BEFORE;
        QCOMPARE(PreferenceStore().value(QStringLiteral("preferences/kept")).toString(), QStringLiteral("before"));

        QString filler;
        const QString victim = g_folder + QStringLiteral("/victim");
        const QString link = path() + QStringLiteral(".Linked");
        if (state == "missing") {
            QVERIFY(QFile::remove(path()));
        } else if (state == "unreadable when read") {
            // Read again, and found unreadable then.
            before = BEFORE + "later=1\n";
            writeAsAnotherProgram(before);
            // New contents with mode 0, so the store sees a change on its next read but cannot
            // read it. The next line makes that read.
            QVERIFY(::chmod(native.constData(), 0) == 0);
            PreferenceStore().value(QStringLiteral("preferences/kept"));
        } else if (state == "unreadable when written") {
            // 0200 lets the file be written but not read.
            QVERIFY(::chmod(native.constData(), 0200) == 0);
        } else if (state == "read-only") {
            QVERIFY(::chmod(native.constData(), 0400) == 0);
        } else if (state == "folder read-only") {
            // A folder without write permission refuses new entries and renames in it.
            QVERIFY(::chmod(folder.constData(), 0500) == 0);
        } else if (state == "full disk") {
            filler = fillTheDisk();
        } else if (state == "a link at a temporary's name") {
            QFile target(victim);
            QVERIFY(target.open(QIODevice::WriteOnly) && target.write("the victim") == 10);
            target.close();
            // path() plus ".Linked" has the shape of a temporary and points at the victim file,
            // which must stay unchanged.
            QVERIFY(QFile::link(victim, link));
        }

        bool result = false;
        {
            PreferenceStore store;
            // On a full disk the value is 8192 characters long, so the new text cannot fit in the
            // space left.
            store.setValue(QStringLiteral("preferences/ours"), state == "full disk" ? QString(8192, 'n') : "new");
            store.setValue(QStringLiteral("preferences/shared"), QStringLiteral("ours"));
            // The replace comes between setValue and sync, so the sync has to meet a file it has
            // not read.
            if (state == "changed by another program")
                writeAsAnotherProgram("[preferences]\nkept=theirs\nshared=theirs\nadded=theirs\n");
            result = store.sync();
        }
        // Clears what a failed write may have left, before temporaries() checks that nothing is
        // there.
        PreferenceFile::removeDeadTemporaries();

        ::chmod(native.constData(), 0600);
        ::chmod(folder.constData(), 0700);
        if (!filler.isEmpty())
            QFile::remove(filler);
        // Permissions and space were restored before any check, since a failing QCOMPARE returns
        // at once and later rows need a writable file and folder.
        QCOMPARE(result, written);
        // An empty expectation means the file's bytes must be exactly those from before the write.
        if (after.isEmpty()) {
            QCOMPARE(bytesOf(path()), before);
        } else {
            QCOMPARE(preferencesOnFile(), after);
        }
        QCOMPARE(temporaries(), QStringList());
        if (state == "a link at a temporary's name") {
            QVERIFY(QFileInfo(link).isSymLink());
            QCOMPARE(bytesOf(victim), QByteArray("the victim"));
            QFile::remove(link);
        }
        // Once the file is repaired, the next write takes the store's own
        // changes to it, and keeps what the file held.
        if (!written) {
            // A new store's sync after the repair must still carry the earlier store's changes.
            QVERIFY(PreferenceStore().sync());
            QCOMPARE(preferencesOnFile().value(QStringLiteral("shared")).toString(), QStringLiteral("ours"));
            QVariantMap held = preferencesOf(before);
            held.insert(QStringLiteral("shared"), QStringLiteral("ours"));
            // "ours" is taken from the file because in the full-disk row it is the 8192-character
            // value.
            held.insert(QStringLiteral("ours"), preferencesOnFile().value(QStringLiteral("ours")));
            QCOMPARE(preferencesOnFile(), held);
        }
    }

    // What killed writers left beside the file goes at a start or a clean-up:
    // a temporary no living writer holds, of this user, never through a link.
    void deadWritersTemporariesGo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("removed");
        // A plain file of a temporary's shape that nobody holds.
        QTest::newRow("a killed writer's") << "file"
                                           << ".Ab3xYz" << true;
        // The same file held under flock LOCK_EX, standing for a writer still at work.
        QTest::newRow("a living writer's") << "held"
                                           << ".Ab3xYz" << false;
        QTest::newRow("a link") << "link"
                                << ".Ab3xYz" << false;
        QTest::newRow("a folder") << "folder"
                                  << ".Ab3xYz" << false;
        // One character short of a temporary's shape.
        QTest::newRow("another name") << "file"
                                      << ".Ab3xY" << false;
        // A '-' among the six characters.
        QTest::newRow("not a writer's name") << "file"
                                             << ".Ab3-Yz" << false;
        // A file owned by root, made only when the program dropped from root to UNPRIVILEGED.
        QTest::newRow("another user's") << "other user"
                                        << ".Ab3xYz" << false;
    }
    void deadWritersTemporariesGo()
    {
        QFETCH(QString, kind);
        QFETCH(QString, suffix);
        QFETCH(bool, removed);
        const QString name = path() + suffix;
        // Link rows point at this file, and every row checks afterwards that its contents are
        // unchanged.
        const QString victim = g_folder + QStringLiteral("/victim");
        QFile target(victim);
        QVERIFY(target.open(QIODevice::WriteOnly) && target.write("the victim") == 10);
        target.close();
        int held = -1;
        if (kind == "link") {
            QVERIFY(QFile::link(victim, name));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(name));
        } else if (kind == "other user") {
            if (::geteuid() != UNPRIVILEGED)
                QSKIP("another user's file is made as root");
            // Root can be taken back because main kept it as the saved user. The file is made
            // world-writable, then the program switches back.
            QVERIFY(::seteuid(0) == 0);
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("theirs") == 6);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0666) == 0);
            QVERIFY(::seteuid(UNPRIVILEGED) == 0);
        } else {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[preferences]\nx=1\n") > 0);
            file.close();
            if (kind == "held") {
                held = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
                // The lock is held across removeDeadTemporaries and released only after the check.
                QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
            }
        }
        PreferenceFile::removeDeadTemporaries();
        // QFileInfo::exists follows links, so a link still in place is caught by the isSymLink
        // test.
        const bool gone = !QFileInfo(name).isSymLink() && !QFileInfo::exists(name);
        if (held >= 0)
            ::close(held);
        const bool victimIntact = bytesOf(victim) == "the victim";
        // Whatever is at the name is removed before the checks, so a failing row leaves nothing
        // behind for the next one.
        if (kind == "folder")
            QDir().rmdir(name);
        else if (kind == "other user")
            QVERIFY(::seteuid(0) == 0 && QFile::remove(name) && ::seteuid(UNPRIVILEGED) == 0);
        else
            QFile::remove(name);
        QCOMPARE(gone, removed);
        QVERIFY(victimIntact);
    }
};

int main(int argc, char **argv)
{
    // Before any thread: a mount namespace of its own for the small file system.
    QByteArray folder = "/tmp/orval-prefstates-XXXXXX";
    // mkdtemp fills in the XXXXXX in place. Exit code 2 means no folder could be made.
    if (!::mkdtemp(folder.data()))
        return 2;
    // Only as root: a mount namespace of its own, with mounts made private so the tmpfs stays out
    // of the rest of the system, and a 256k tmpfs on the folder. If any step fails,
    // g_smallFileSystem stays false.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0)
        g_smallFileSystem = true;
    // The folder is handed to UNPRIVILEGED first, and the group is changed before the user, since
    // the group change needs privileges that are gone once the user is changed.
    if (::geteuid() == 0) {
        // Root kept as the saved user, for another user's file (Qt refuses to
        // run with the effective user apart from the real one).
        if (::chown(folder.constData(), UNPRIVILEGED, UNPRIVILEGED) != 0
            || ::setresgid(UNPRIVILEGED, UNPRIVILEGED, 0) != 0 || ::setresuid(UNPRIVILEGED, UNPRIVILEGED, 0) != 0)
            return 2;
    }
    g_folder = QFile::decodeName(folder);
    QCoreApplication application(argc, argv);
    // These names decide the store's file name inside g_folder.
    QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-Test"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN-States"));
    // Both formats point at g_folder, so the store's file lands there whichever format it uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, g_folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_folder);
    TestPreferenceFileStates test;
    const int result = QTest::qExec(&test, argc, argv);
    // Root comes back from the saved user to remove the folder and unmount the tmpfs.
    if (g_smallFileSystem)
        static_cast<void>(::seteuid(0));
    QDir(g_folder).removeRecursively();
    if (g_smallFileSystem)
        ::umount(folder.constData());
    ::rmdir(folder.constData());
    return result;
}

#include "tst_preferencefilestates.moc"

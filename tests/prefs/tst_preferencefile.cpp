#include "PrefsTestStore.h"

#include "prefs/PreferenceFile.h"
#include "prefs/PreferenceStore.h"
#include "prefs/Settings.h"
#include "system/NativeSettings.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The syncs to the disk and renames this test program's main thread makes:
// every call of the product's libraries and of Qt comes here before libc.
namespace {
std::atomic<int> g_mainThreadSyncs {0};
std::atomic<int> g_mainThreadRenames {0};

bool onTheMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

void countSync()
{
    if (onTheMainThread())
        ++g_mainThreadSyncs;
}

using SyncCall = int (*)(int);
SyncCall next(const char *name)
{
    return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int fsync(int fd)
{
    countSync();
    static const SyncCall real = next("fsync");
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    if (onTheMainThread())
        ++g_mainThreadRenames;
    using RenameCall = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int fdatasync(int fd)
{
    countSync();
    static const SyncCall real = next("fdatasync");
    return real(fd);
}

namespace {
const char *const KILLED_WRITER = "--write-and-be-killed";

void keepTheStoreInMemory()
{
    PrefsTestStore::init();
    PreferenceFile::keepInMemory(QString::fromStdString(NativeSettings::memoryFolder()));
}

// The store's file as another program reads it: a copy read anew, outside
// anything this process keeps of the file.
QVariant onTheFile(const QString &key)
{
    QFile file(PreferenceFile::path());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("copy.conf")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(file.readAll()) < 0)
        return QStringLiteral("(no copy)");
    copy.close();
    return QSettings(copy.fileName(), QSettings::IniFormat).value(key);
}

} // namespace

class TestPreferenceFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PrefsTestStore::init();
        PrefsTestStore::wipe();
        {
            QSettings before;
            before.setValue(QStringLiteral("preferences/start-minimized"), true);
        }
        keepTheStoreInMemory();
    }

    // With a writer behind, the main thread neither syncs nor renames: an
    // accessor that goes or Qt's moment hand the store over and the file
    // gets it soon after; a sync returns once it is there.
    void aWriterBehindTakesTheWritesOffTheThread_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("an accessor that goes") << "scope";
        QTest::newRow("an accessor synced") << "sync";
        QTest::newRow("a lasting accessor, when Qt tells it") << "lasting";
    }
    void aWriterBehindTakesTheWritesOffTheThread()
    {
        QFETCH(QString, writer);
        const PreferenceFile::WrittenBehind writtenBehind;
        const QString value = writer + QString::number(QDateTime::currentMSecsSinceEpoch());
        const int syncsBefore = g_mainThreadSyncs;
        const int renamesBefore = g_mainThreadRenames;
        if (writer == "scope") {
            Settings().setProxyAddress(value);
        } else {
            PreferenceStore store;
            store.setValue(QStringLiteral("preferences/proxy-custom-address"), value);
            if (writer == "sync") {
                QVERIFY(store.sync());
                QCOMPARE(onTheFile("preferences/proxy-custom-address").toString(), value);
            } else {
                QCoreApplication::processEvents();
            }
        }
        QTRY_COMPARE(onTheFile("preferences/proxy-custom-address").toString(), value);
        QCOMPARE(g_mainThreadSyncs - syncsBefore, 0);
        QCOMPARE(g_mainThreadRenames - renamesBefore, 0);
        // What was there before the store was kept in memory stays.
        QCOMPARE(onTheFile("preferences/start-minimized").toString(), QStringLiteral("true"));
    }

    // Without a writer behind (a run mode that never shows a window) the
    // writing waits for its syncs, as Qt's did.
    void withoutAWriterBehindTheWriteWaitsForItsSync()
    {
        const int syncsBefore = g_mainThreadSyncs;
        Settings().setProxyPort(QStringLiteral("3128"));
        QCOMPARE(onTheFile("preferences/proxy-custom-port").toString(), QStringLiteral("3128"));
        QVERIFY(g_mainThreadSyncs - syncsBefore >= 2);
    }

    // While a Gathering lives, an accessor that goes and Qt's moment write
    // nothing; a sync writes at once, and what was gathered with it; the
    // Gathering's end writes what is still due, in one replace.
    void aGatheringWritesOnceAtItsEndOrAtASync_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("an accessor that goes") << "scope" << false;
        QTest::newRow("a lasting accessor, when Qt tells it") << "lasting" << false;
        QTest::newRow("an accessor synced") << "sync" << true;
    }
    void aGatheringWritesOnceAtItsEndOrAtASync()
    {
        QFETCH(QString, writer);
        QFETCH(bool, atOnce);
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString gathered = "gathered " + stamp;
        const QString value = writer + ' ' + stamp;
        // A replace is a new file.
        const auto file = [] {
            struct stat st
            {};
            ::stat(QFile::encodeName(PreferenceFile::path()).constData(), &st);
            return st.st_ino;
        };
        const auto written = [&] {
            return qMakePair(onTheFile("preferences/proxy-custom-address").toString() == gathered,
                             onTheFile("preferences/proxy-custom-port").toString() == value);
        };
        std::optional<PreferenceFile::Gathering> gathering(std::in_place);
        const ino_t before = file();
        Settings().setProxyAddress(gathered);
        QCOMPARE(file(), before);
        if (writer == "scope") {
            Settings().setProxyPort(value);
        } else {
            PreferenceStore store;
            store.setValue(QStringLiteral("preferences/proxy-custom-port"), value);
            if (writer == "sync")
                store.sync();
            else
                QCoreApplication::processEvents();
            QCOMPARE(written(), qMakePair(atOnce, atOnce));
        }
        QCOMPARE(written(), qMakePair(atOnce, atOnce));
        const ino_t beforeTheEnd = file();
        gathering.reset();
        QCOMPARE(written(), qMakePair(true, true));
        QCOMPARE(file() != beforeTheEnd, !atOnce);
    }

    void nothingChangedNothingWritten()
    {
        Settings().setProxyPort(QStringLiteral("8080"));
        const auto changed = [] {
            const QFileInfo file(PreferenceFile::path());
            return qMakePair(file.fileTime(QFileDevice::FileModificationTime),
                             file.fileTime(QFileDevice::FileMetadataChangeTime));
        };
        const auto before = changed();
        Settings().setProxyPort(QStringLiteral("8080"));
        QCOMPARE(Settings().getProxyPort(), QStringLiteral("8080"));
        QCOMPARE(changed(), before);
        // The login lives in it: the owner's alone.
        struct stat file
        {};
        QCOMPARE(::stat(QFile::encodeName(PreferenceFile::path()).constData(), &file), 0);
        QCOMPARE(file.st_mode & 0777, mode_t(0600));
    }

    // Qt reading the file itself (an explicit store over it, as the tests and
    // the clean-up run do) sees each write, also one of the same size within
    // the same millisecond: Qt tells files apart by their size and time alone.
    void qtReadersOfTheFileSeeEachWrite()
    {
        QDateTime last;
        for (int port = 1000; port < 1020; ++port) {
            Settings().setProxyPort(QString::number(port));
            QCOMPARE(Settings(PreferenceFile::path()).getProxyPort(), QString::number(port));
            const QDateTime modified = QFileInfo(PreferenceFile::path()).lastModified();
            QVERIFY2(!last.isValid() || modified > last, qPrintable(modified.toString(Qt::ISODateWithMs)));
            last = modified;
        }
    }

    // Every accessor in the process, on any thread, reads what any wrote before.
    void readersSeeWritesOfOtherThreads()
    {
        Settings().setStealthProxyId(QStringLiteral("from the main thread"));
        QString readThere;
        QThread *reader = QThread::create([&readThere] {
            readThere = Settings().getStealthProxyId();
            Settings().setProxyAddress(QStringLiteral("from another thread"));
        });
        reader->start();
        QVERIFY(reader->wait(10000));
        delete reader;
        QCOMPARE(readThere, QStringLiteral("from the main thread"));
        QCOMPARE(Settings().getProxyAddress(), QStringLiteral("from another thread"));
        QCOMPARE(onTheFile("preferences/proxy-custom-address").toString(), QStringLiteral("from another thread"));
    }

    // The file written or replaced by another program is read again; a file
    // removed leaves the defaults.
    void anotherProgramsChangeIsReadAgain()
    {
        Settings().setProxyAddress(QStringLiteral("ours"));
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.conf"));
        {
            QSettings written(other, QSettings::IniFormat);
            written.setValue(QStringLiteral("preferences/proxy-custom-address"), QStringLiteral("theirs"));
        }
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(PreferenceFile::path()).constData())
                == 0);
        QCOMPARE(Settings().getProxyAddress(), QStringLiteral("theirs"));
        QVERIFY(QFile::remove(PreferenceFile::path()));
        QCOMPARE(Settings().getProxyAddress(), QString());
    }

    // A program killed right after an accessor synced leaves the file whole,
    // with that write and what was there before.
    void aKillRightAfterAWriteLosesNothing()
    {
        Settings().setProxyAddress(QStringLiteral("before the kill"));
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {KILLED_WRITER, QStringLiteral("the last write")});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(onTheFile("preferences/proxy-custom-port").toString(), QStringLiteral("the last write"));
        QCOMPARE(onTheFile("preferences/proxy-custom-address").toString(), QStringLiteral("before the kill"));
        QCOMPARE(Settings().getProxyPort(), QStringLiteral("the last write"));
    }
};

// The killed writer: keeps the store in memory and writes it behind as the
// product does, writes one preference through an accessor that syncs it, and
// is killed at once.
static int writeAndBeKilled(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    keepTheStoreInMemory();
    const PreferenceFile::WrittenBehind writtenBehind;
    {
        Settings settings;
        settings.setProxyPort(QString::fromLocal8Bit(argv[2]));
        settings.sync();
    }
    ::raise(SIGKILL);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], KILLED_WRITER) == 0)
        return writeAndBeKilled(argc, argv);
    QCoreApplication application(argc, argv);
    TestPreferenceFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferencefile.moc"

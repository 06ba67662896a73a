#include "prefs/OwnerOnlyFile.h"
#include "prefs/PreferenceWriter.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestOwnerOnlyFile : public QObject
{
    Q_OBJECT

private slots:
    // The bytes reach the disk before the name: the temporary is synced
    // while the path still names the old file, the folder once it names the
    // new one, so that a power cut leaves one or the other whole.
    void theBytesAreSyncedBeforeTheRename_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::newRow("replacing a file") << QByteArray("old bytes");
        QTest::newRow("a new file") << QByteArray();
    }
    void theBytesAreSyncedBeforeTheRename()
    {
        QFETCH(QByteArray, old);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("OrvalVPN.conf"));
        if (!old.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        // Each sync: what it synced, and what the path named then.
        QStringList seen;
        const OwnerOnlyFile::Sync recording = [&](int fd) {
            struct stat st
            {};
            ::fstat(fd, &st);
            QFile named(path);
            const QByteArray there = named.open(QIODevice::ReadOnly) ? named.readAll() : QByteArray("(none)");
            seen << QString::fromLatin1(S_ISDIR(st.st_mode) ? "folder " : "file ") + QString::fromLatin1(there);
            return ::fsync(fd);
        };
        QVERIFY(OwnerOnlyFile::replace(path, "new bytes", {}, recording));
        const QString before = old.isEmpty() ? QStringLiteral("(none)") : QString::fromLatin1(old);
        QCOMPARE(seen, (QStringList {"file " + before, QStringLiteral("folder new bytes")}));
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // A failed step leaves the old file and nothing beside it.
    void aFailedStepLeavesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("the sync") << "sync";
        QTest::newRow("refused before the rename") << "refused";
        QTest::newRow("the rename") << "rename";
    }
    void aFailedStepLeavesNothing()
    {
        QFETCH(QString, failing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("OrvalVPN.conf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        }
        // A folder at the name makes the rename fail.
        const QString target = failing == "rename" ? dir.filePath(QStringLiteral("folder")) : path;
        if (failing == "rename")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const OwnerOnlyFile::Sync sync = [&](int) {
            errno = EIO;
            return failing == "sync" ? -1 : 0;
        };
        QVERIFY(!OwnerOnlyFile::replace(
            target, "new", [&](int) { return failing != "refused"; }, sync));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 failing == "rename" ? QStringList({"folder", "OrvalVPN.conf"}) : QStringList({"OrvalVPN.conf"}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    // A write handed while another waits takes its place; who waits for
    // either learns the result of the one that ran.
    void aLaterWriteTakesTheWaitingOnesPlace()
    {
        QSemaphore running;
        QSemaphore release;
        QStringList ran;
        PreferenceWriter writer;
        const quint64 first = writer.hand([&] {
            running.release();
            release.acquire();
            ran << "first";
            return true;
        });
        running.acquire();
        const quint64 second = writer.hand([&] {
            ran << "second";
            return true;
        });
        const quint64 third = writer.hand([&] {
            ran << "third";
            return false;
        });
        release.release();
        QCOMPARE(writer.waitFor(second), false);
        QCOMPARE(writer.waitFor(first), false);
        QCOMPARE(writer.waitFor(third), false);
        QCOMPARE(ran, (QStringList {"first", "third"}));
    }
};

QTEST_GUILESS_MAIN(TestOwnerOnlyFile)
#include "tst_owneronlyfile.moc"

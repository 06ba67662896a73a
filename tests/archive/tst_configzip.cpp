#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipInstall.h"
#include "catalogue/ConfigZipWriteException.h"

#include "../fixtures/PermissionBitsApply.h"
#include "../fixtures/RecordingFileSyncer.h"
#include "ZipWriter.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

using Member = ZipWriter::Member;

QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// ConfigZip over a chosen data location, with a way to make entering the
// configuration directory fail.
class ConfigZipAt : public ConfigZip
{
public:
    ConfigZipAt(const QByteArray &zip, const QString &checksum, int version, const QString &location,
                bool refuseCd = false)
        : ConfigZip(zip, checksum, version)
        , m_location(location)
        , m_refuseCd(refuseCd)
    {
    }

protected:
    QString writableDataLocation() const override { return m_location; }
    bool enterDirectory(QDir &dir, const QString &path) const override
    {
        return !m_refuseCd && ConfigZip::enterDirectory(dir, path);
    }

private:
    QString m_location;
    bool m_refuseCd;
};

// Lowers a resource limit for one scope.
class ScopedLimit
{
public:
    ScopedLimit(int resource, rlim_t soft)
        : m_resource(resource)
    {
        getrlimit(resource, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        setrlimit(resource, &lowered);
    }
    ~ScopedLimit() { setrlimit(m_resource, &m_saved); }

private:
    int m_resource;
    rlimit m_saved {};
};

// Takes the write permission of a folder away for one scope.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        struct stat status
        {};
        ::stat(m_path.constData(), &status);
        m_mode = status.st_mode & 07777;
        ::chmod(m_path.constData(), m_mode & ~mode_t(0222));
    }
    ~ReadOnlyFolder() { ::chmod(m_path.constData(), m_mode); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QByteArray m_path;
    mode_t m_mode = 0;
};

rlim_t lowestFreeDescriptor()
{
    const int fd = dup(0);
    close(fd);
    return rlim_t(fd);
}

// Everything an install may touch: files under the data location and the
// recorded configuration.
QMap<QString, QByteArray> snapshot(const QString &location)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(location, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        state.insert(QDir(location).relativeFilePath(path),
                     it.fileInfo().isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly), file.readAll()));
    }
    QSettings settings;
    for (const char *key : {"config/configDir", "config/version", "config/md5sum"})
        state.insert(QStringLiteral("setting ") + key, settings.value(QLatin1String(key)).toString().toUtf8());
    return state;
}

QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines().append(message);
}

enum class Fault { None, EmptyLocation, LocationUnderFile, RefuseCd, NoDescriptors, FileSizeLimit, ReadOnlyConfigs };

// The renames made while a test watches: the target, what the settings
// file held on the disk at that moment, and whether the event loop's thread
// made it.
struct Rename
{
    QString target;
    QByteArray settingsOnDisk;
    bool onTheMainThread = false;
};
QList<Rename> *watchedRenames = nullptr;
// Named beforehand: the settings write their file under a lock of their own.
QString settingsFile;

QByteArray contentOf(const QString &path)
{
    return RecordingFileSyncer::contentOf(path);
}

} // namespace

// Every rename of the process passes here first.
extern "C" int rename(const char *from, const char *to)
{
    if (watchedRenames)
        watchedRenames->append({QFile::decodeName(to), contentOf(settingsFile), ::syscall(SYS_gettid) == ::getpid()});
    return int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(ZipWriter::Member)

class TestConfigZip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_location;

    QString configsDir() const { return m_location + "/configs"; }

    void install(const QList<Member> &members, int version)
    {
        const QByteArray zip = ZipWriter::write(members);
        ConfigZipAt(zip, md5(zip), version, m_location).execute();
    }

    // An install with the disk waited for between its steps, started.
    static std::unique_ptr<ConfigZipInstall> startInstall(const QList<Member> &members, int version,
                                                          const QString &location, FileSyncer &syncer)
    {
        const QByteArray zip = ZipWriter::write(members);
        auto install =
            std::make_unique<ConfigZipInstall>(std::make_unique<ConfigZipAt>(zip, md5(zip), version, location), syncer);
        install->start();
        return install;
    }

    // The install in place brought onto the disk.
    static void finishOnDisk()
    {
        RecordingFileSyncer syncer;
        syncer.autoEnd = true;
        CatalogueDiskSync diskSync(syncer);
        diskSync.start();
        QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
    }

    // Whether everything in the configuration directory would be whole after
    // a power cut: each file's bytes either there before `before` was taken
    // or taken to the disk by an ended sync.
    void survivesAPowerCut(const QMap<QString, QByteArray> &before, const RecordingFileSyncer &syncer) const
    {
        for (const QString &name : QDir(configsDir()).entryList(QDir::Files)) {
            const QString path = configsDir() + '/' + name;
            const QByteArray bytes = read(path);
            QVERIFY2(before.value("configs/" + name) == bytes
                         || std::any_of(syncer.onDisk.cbegin(), syncer.onDisk.cend(),
                                        [&bytes](const QByteArray &synced) { return synced == bytes; }),
                     qPrintable(name));
        }
    }

    // Version 1 of a configuration: two members, a file of the user's own and a directory.
    void installPrevious()
    {
        install({Member {"a.conf", "old a"}, Member {"b.conf", "old b", ZipWriter::Stored}}, 1);
        QFile keep(configsDir() + "/keep.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("not from the archive");
        keep.close();
        QVERIFY(QDir().mkdir(configsDir() + "/sub"));
    }

    static QByteArray read(const QString &path) { return contentOf(path); }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_configzip"));
        // Writes past RLIMIT_FSIZE must fail, not end the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }

    // A test that failed while it watched leaves no dangling watch behind.
    void cleanup() { watchedRenames = nullptr; }

    void init()
    {
        QSettings().clear();
        QVERIFY(m_tmp.isValid());
        m_location = m_tmp.path() + "/data";
        QDir(m_location).removeRecursively();
    }

    void installsEveryMemberAndRecordsIt()
    {
        const QByteArray zip =
            ZipWriter::write({Member {"configs2.csv", "Country;City\n"}, Member {"ca.crt", "cert", ZipWriter::Stored}});
        ConfigZipAt(zip, md5(zip), 7, m_location).execute();

        QCOMPARE(read(configsDir() + "/configs2.csv"), QByteArray("Country;City\n"));
        QCOMPARE(read(configsDir() + "/ca.crt"), QByteArray("cert"));
        QSettings settings;
        QCOMPARE(settings.value("config/configDir").toString(), QDir(configsDir()).absolutePath());
        QCOMPARE(settings.value("config/version").toInt(), 7);
        QCOMPARE(settings.value("config/md5sum").toString(), md5(zip));
        QCOMPARE(QDir(m_location).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList {"configs"});
    }

    void replacesMembersAndKeepsOtherFiles()
    {
        installPrevious();
        install({Member {"a.conf", "new a"}, Member {"c.conf", "new c"}}, 2);
        QCOMPARE(read(configsDir() + "/a.conf"), QByteArray("new a"));
        QCOMPARE(read(configsDir() + "/b.conf"), QByteArray("old b"));
        QCOMPARE(read(configsDir() + "/c.conf"), QByteArray("new c"));
        QCOMPARE(read(configsDir() + "/keep.txt"), QByteArray("not from the archive"));
        QCOMPARE(QSettings().value("config/version").toInt(), 2);
    }

    // An install that waits for the disk takes its steps in order, each after
    // the syncs the one before asked for have ended: the members are staged
    // and synced, swapped in, the directory's entries synced, and only then is
    // the version recorded. Cut short at any step, the version recorded is the
    // one before (the next check installs the archive again) and every file
    // in place is whole, old or new.
    void installThatWaitsTakesItsStepsAfterTheDisk_data()
    {
        QTest::addColumn<int>("endedSyncs");
        QTest::newRow("cut short while its members are synced") << 0;
        QTest::newRow("cut short while the directory is synced") << 1;
        QTest::newRow("finished") << 2;
    }

    void installThatWaitsTakesItsStepsAfterTheDisk()
    {
        QFETCH(int, endedSyncs);
        installPrevious();
        finishOnDisk();
        const auto before = snapshot(m_location);
        RecordingFileSyncer syncer;
        auto install =
            startInstall({Member {"a.conf", "new a"}, Member {"c.conf", "new c"}, Member {"b.conf", "new b"}}, 2,
                         m_location, syncer);
        QSignalSpy finished(install.get(), &ConfigZipInstall::finished);
        QList<Rename> renames;
        watchedRenames = &renames;

        QTRY_COMPARE(syncer.pending.size(), 1);
        const QStringList staged = syncer.pending.first().paths;
        QCOMPARE(staged.size(), 3);
        for (const QString &path : staged)
            QVERIFY2(!path.startsWith(configsDir() + '/'), qPrintable(path));
        QCOMPARE(read(configsDir() + "/a.conf"), QByteArray("old a"));
        if (endedSyncs > 0) {
            syncer.end();
            QTRY_COMPARE(syncer.pending.size(), 1);
            QCOMPARE(syncer.pending.first().paths, QStringList {QDir(configsDir()).absolutePath()});
            QCOMPARE(read(configsDir() + "/a.conf"), QByteArray("new a"));
            QCOMPARE(read(configsDir() + "/c.conf"), QByteArray("new c"));
        }
        if (endedSyncs > 1) {
            syncer.end();
            QTRY_COMPARE(finished.count(), 1);
        }
        watchedRenames = nullptr;
        // The members swapped in off the event loop's thread, which a busy disk would hold.
        QCOMPARE(std::count_if(renames.cbegin(), renames.cend(),
                               [this](const Rename &rename) {
                                   return rename.target.startsWith(configsDir() + '/') && !rename.onTheMainThread;
                               }),
                 endedSyncs > 0 ? 3 : 0);
        QVERIFY(std::none_of(renames.cbegin(), renames.cend(),
                             [](const Rename &rename) { return rename.onTheMainThread; }));
        QCOMPARE(QSettings().value("config/version").toInt(), endedSyncs > 1 ? 2 : 1);
        survivesAPowerCut(before, syncer);
        install.reset();
        // Nothing of the install is left beside the directory.
        QCOMPARE(QDir(m_location).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList {"configs"});
    }

    // A sync that fails fails the install: nothing recorded, and a member
    // that did not reach the disk is never swapped in.
    void installThatWaitsFailsWithASync_data()
    {
        QTest::addColumn<int>("failedRequest");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("a");
        QTest::newRow("a member") << 0 << "FATAL: Can not write to file: <configs>/c.conf" << QByteArray("old a");
        QTest::newRow("the directory") << 1 << "FATAL: Can not write to file: <configs>" << QByteArray("new a");
    }

    void installThatWaitsFailsWithASync()
    {
        QFETCH(int, failedRequest);
        QFETCH(QString, message);
        QFETCH(QByteArray, a);
        installPrevious();
        RecordingFileSyncer syncer;
        auto install = startInstall({Member {"a.conf", "new a"}, Member {"c.conf", "new c"}}, 2, m_location, syncer);
        QSignalSpy finished(install.get(), &ConfigZipInstall::finished);
        QSignalSpy failed(install.get(), &ConfigZipInstall::failed);
        for (int request = 0; request <= failedRequest; ++request) {
            QTRY_COMPARE(syncer.pending.size(), 1);
            const QStringList paths = syncer.pending.first().paths;
            syncer.end(request == failedRequest ? QStringList {paths.last()} : QStringList());
        }
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), message.replace("<configs>", QDir(configsDir()).absolutePath()));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(read(configsDir() + "/a.conf"), a);
        QCOMPARE(QSettings().value("config/version").toInt(), 1);
        QVERIFY(syncer.pending.isEmpty());
    }

    // A first install waits for no disk: the start goes on, and its files and
    // the directory's entries reach the disk afterwards, before the install is
    // recorded as finished.
    void firstInstallReachesTheDiskAfterItIsInPlace()
    {
        install({Member {"a.conf", "new a"}, Member {"c.conf", "new c"}}, 1);
        QCOMPARE(read(configsDir() + "/a.conf"), QByteArray("new a"));
        QCOMPARE(QSettings().value("config/version").toInt(), 1);
        QVERIFY(CatalogueDiskSync::isUnfinished());

        RecordingFileSyncer syncer;
        CatalogueDiskSync diskSync(syncer);
        diskSync.start();
        QVERIFY(diskSync.isActive());
        QCOMPARE(syncer.pending.size(), 1);
        const QString dir = QDir(configsDir()).absolutePath();
        QCOMPARE(syncer.pending.first().paths, (QStringList {dir + "/a.conf", dir + "/c.conf", dir}));
        QCoreApplication::processEvents();
        QVERIFY(CatalogueDiskSync::isUnfinished());
        syncer.end();
        QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
        QVERIFY(!diskSync.isActive());
    }

    // A file that does not reach the disk keeps the install unfinished, so
    // that the next start installs it again.
    void firstInstallStaysUnfinishedWhenAFileDoesNotReachTheDisk()
    {
        install({Member {"a.conf", "new a"}, Member {"c.conf", "new c"}}, 1);
        RecordingFileSyncer syncer;
        CatalogueDiskSync diskSync(syncer);
        diskSync.start();
        syncer.end({QDir(configsDir()).absoluteFilePath("c.conf")});
        QTRY_VERIFY(!diskSync.isActive());
        QVERIFY(CatalogueDiskSync::isUnfinished());
    }

    // The run ends while the sync runs: nothing is written after its end;
    // the install stays unfinished, for the next start to finish.
    void aSyncUnderWayAtTheRunsEndRecordsNothing()
    {
        install({Member {"a.conf", "new a"}}, 1);
        RecordingFileSyncer syncer;
        CatalogueDiskSync diskSync(syncer);
        diskSync.start();
        diskSync.stop();
        const QByteArray settingsAtTheEnd = read(QSettings().fileName());
        syncer.end();
        QTRY_VERIFY(!diskSync.isActive());
        diskSync.start();
        QCOMPARE(syncer.pending.size(), 0);
        QVERIFY(CatalogueDiskSync::isUnfinished());
        QCOMPARE(read(QSettings().fileName()), settingsAtTheEnd);
    }

    // An install made while the sync of an unfinished one runs is synced too
    // before the catalogue counts as on the disk.
    void installDuringTheSyncIsSyncedBeforeTheRecord()
    {
        install({Member {"a.conf", "old a"}}, 1);
        RecordingFileSyncer syncer;
        CatalogueDiskSync diskSync(syncer);
        diskSync.start();
        install({Member {"a.conf", "new a"}, Member {"b.conf", "new b"}}, 2);
        diskSync.start();
        syncer.end();
        QTRY_COMPARE(syncer.pending.size(), 1);
        QVERIFY(CatalogueDiskSync::isUnfinished());
        QVERIFY(syncer.pending.first().paths.contains(QDir(configsDir()).absoluteFilePath("b.conf")));
        syncer.end();
        QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
    }

    // Files an unfinished install keeps under a downloaded one reach the disk
    // before the catalogue counts as on it: the download's record leaves the
    // install unfinished.
    void downloadOverAnUnfinishedInstallLeavesItUnfinished()
    {
        install({Member {"a.conf", "old a"}, Member {"b.conf", "old b"}}, 1);
        RecordingFileSyncer builtInSyncer;
        CatalogueDiskSync diskSync(builtInSyncer);
        diskSync.start();
        RecordingFileSyncer syncer;
        syncer.autoEnd = true;
        auto install = startInstall({Member {"a.conf", "new a"}}, 2, m_location, syncer);
        QTRY_COMPARE(QSettings().value("config/version").toInt(), 2);
        QVERIFY(CatalogueDiskSync::isUnfinished());
        QVERIFY(builtInSyncer.pending.first().paths.contains(QDir(configsDir()).absoluteFilePath("b.conf")));
        builtInSyncer.end();
        QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
    }

    // An install that waits for no disk over a finished one records it as
    // unfinished on the disk before it replaces the first file: a power cut
    // afterwards finds it so, whatever the files lost.
    void finishedInstallCountsAsUnfinishedBeforeItsFilesAreReplaced()
    {
        installPrevious();
        finishOnDisk();
        QList<Rename> renames;
        settingsFile = QSettings().fileName();
        watchedRenames = &renames;
        install({Member {"a.conf", "new a"}, Member {"b.conf", "new b"}}, 2);
        watchedRenames = nullptr;
        const QString dir = QDir(configsDir()).absolutePath() + '/';
        int replaced = 0;
        for (const Rename &rename : qAsConst(renames)) {
            if (!rename.target.startsWith(dir))
                continue;
            ++replaced;
            QVERIFY2(rename.settingsOnDisk.contains("unsynced=true"), qPrintable(rename.target));
        }
        QCOMPARE(replaced, 2);
        QVERIFY(CatalogueDiskSync::isUnfinished());
    }

    void emptyArchiveStillRecordsTheInstallation()
    {
        const QByteArray zip = ZipWriter::write({});
        ConfigZipAt(zip, md5(zip), 4, m_location).execute();
        QVERIFY(QFileInfo(configsDir()).isDir());
        QCOMPARE(QSettings().value("config/version").toInt(), 4);
        QCOMPARE(QSettings().value("config/md5sum").toString(), md5(zip));
    }

    void checksumMismatchInstallsNothing_data()
    {
        QTest::addColumn<QString>("checksum");
        const QByteArray zip = ZipWriter::write({Member {"a.conf", "new a"}});
        QTest::newRow("other archive") << md5("something else");
        QTest::newRow("upper-case digits") << md5(zip).toUpper();
        QTest::newRow("empty") << QString();
    }

    void checksumMismatchInstallsNothing()
    {
        QFETCH(QString, checksum);
        installPrevious();
        const auto before = snapshot(m_location);
        const QByteArray zip = ZipWriter::write({Member {"a.conf", "new a"}});
        capturedLines().clear();
        qInstallMessageHandler(capture);
        ConfigZipAt(zip, checksum, 2, m_location).execute();
        qInstallMessageHandler(nullptr);
        QCOMPARE(snapshot(m_location), before);
        QCOMPARE(capturedLines().mid(1), (QStringList {"ConfigZip/execute: MD5 check failed, keeping current config!",
                                                       "ConfigZip/execute: expected: " + checksum,
                                                       "ConfigZip/execute: actual:   " + md5(zip)}));
    }

    // Every failure throws its message and leaves the installed
    // configuration, and everything else under the data location, as it was.
    void failureLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");

        const QList<Member> good = {Member {"a.conf", "new a"}, Member {"c.conf", "new c"}};
        const QString configs = "<configs>/";
        auto row = [&](const char *name, QList<Member> members, Fault fault, const QString &message,
                       const QByteArray &damage = {}) { QTest::newRow(name) << members << damage << fault << message; };
        row("no writable data location", good, Fault::EmptyLocation,
            "Can not determine path to a writeable data location");
        row("directory cannot be created", good, Fault::LocationUnderFile, "Can not create <location>/configs");
        row("directory cannot be entered", good, Fault::RefuseCd, "Can not cd into <location>/configs");
        row("malformed archive", good, Fault::None, "FATAL: Can not unzip the data", "truncate");
        row("corrupt member after good ones", good + QList<Member> {Member {"z.conf", "zzzz"}}, Fault::None,
            "FATAL: Can not unzip the data", "corrupt last");
        row("member over 1 MiB after good ones", good + QList<Member> {Member {"big.conf", QByteArray(1048577, 'x')}},
            Fault::None, "FATAL: Can not unzip the data");
        row("name with a slash", good + QList<Member> {Member {"../escape.conf", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: ../escape.conf");
        row("name in a subdirectory", {Member {"sub/x.conf", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: sub/x.conf");
        row("name with a backslash", good + QList<Member> {Member {"..\\escape.conf", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: ..\\escape.conf");
        row("name of the parent", good + QList<Member> {Member {"..", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: ..");
        row("name of the directory itself", good + QList<Member> {Member {".", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: .");
        row("empty name", good + QList<Member> {Member {"", "x"}}, Fault::None,
            "FATAL: Refusing member name of config.zip: ");
        row("member cannot be opened", good, Fault::NoDescriptors,
            "FATAL: Can not open file for writing: " + configs + "a.conf");
        // The folder takes no file: the first member is refused as one it cannot open for writing there.
        row("read-only configuration directory", good, Fault::ReadOnlyConfigs,
            "FATAL: Can not open file for writing: " + configs + "a.conf");
        row("member cannot be written", {Member {"a.conf", QByteArray(40000, 'w')}}, Fault::FileSizeLimit,
            "FATAL: Can not write to file: " + configs + "a.conf");
        row("member cannot be committed", good + QList<Member> {Member {"b.conf", QByteArray(4000, 'w')}},
            Fault::FileSizeLimit, "FATAL: Can not write to file: " + configs + "b.conf");
        row("member replaces a directory",
            {Member {"a.conf", "new a"}, Member {"c.conf", "new c"}, Member {"sub", "x"}, Member {"b.conf", "new b"}},
            Fault::None, "FATAL: Can not write to file: " + configs + "sub");
    }

    void failureLeavesEverythingAsItWas()
    {
        QFETCH(QList<Member>, members);
        QFETCH(QByteArray, damage);
        QFETCH(Fault, fault);
        QFETCH(QString, message);

        installPrevious();
        const auto before = snapshot(m_location);

        QByteArray zip = ZipWriter::write(members);
        if (damage == "truncate")
            zip.chop(30);
        if (damage == "corrupt last") {
            const int last = zip.lastIndexOf("z.conf", zip.indexOf(QByteArray("PK\x01\x02", 4)));
            zip[last + 6] = char(0xff);
        }

        QString zipLocation = m_location;
        if (fault == Fault::EmptyLocation)
            zipLocation.clear();
        if (fault == Fault::LocationUnderFile)
            zipLocation = m_location + "/keep-file/data";
        QFile(m_location + "/keep-file").open(QIODevice::WriteOnly);
        const auto beforeWithFile = snapshot(m_location);

        message.replace("<configs>/", QDir(configsDir()).absolutePath() + '/');
        message.replace("<location>", zipLocation);
        ConfigZipAt configZip(zip, md5(zip), 2, zipLocation, fault == Fault::RefuseCd);
        try {
            if (fault == Fault::NoDescriptors) {
                ScopedLimit limit(RLIMIT_NOFILE, lowestFreeDescriptor());
                configZip.execute();
            } else if (fault == Fault::FileSizeLimit) {
                ScopedLimit limit(RLIMIT_FSIZE, 1000);
                configZip.execute();
            } else if (fault == Fault::ReadOnlyConfigs) {
                const ReadOnlyFolder readOnly(configsDir());
                const PermissionBitsApply permissions;
                QVERIFY(permissions.ok());
                configZip.execute();
            } else {
                configZip.execute();
            }
            QFAIL("no exception");
        } catch (const ConfigZipWriteException &e) {
            QCOMPARE(e.getMessage(), message);
        }
        QCOMPARE(snapshot(m_location), beforeWithFile);
        QFile::remove(m_location + "/keep-file");
        QCOMPARE(snapshot(m_location), before);
    }

    void failedFirstInstallLeavesNoConfigurationBehind()
    {
        const QByteArray zip = ZipWriter::write({Member {"a.conf", "a"}, Member {"b/c", "x"}});
        QVERIFY_EXCEPTION_THROWN(ConfigZipAt(zip, md5(zip), 1, m_location).execute(), ConfigZipWriteException);
        QVERIFY(!QFileInfo::exists(configsDir()));
        QVERIFY(!QSettings().contains("config/version"));
    }

    void newVersionAfterFailedOneInstalls()
    {
        installPrevious();
        const QByteArray bad = ZipWriter::write({Member {"a.conf", "bad"}, Member {"sub", "x"}});
        QVERIFY_EXCEPTION_THROWN(ConfigZipAt(bad, md5(bad), 2, m_location).execute(), ConfigZipWriteException);
        install({Member {"a.conf", "new a"}}, 2);
        QCOMPARE(read(configsDir() + "/a.conf"), QByteArray("new a"));
        QCOMPARE(QSettings().value("config/version").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestConfigZip)
#include "tst_configzip.moc"

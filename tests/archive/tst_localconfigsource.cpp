/*
 * Tests how LocalConfigSource installs the built-in catalogue archive from the resources into the
 * writable configs directory, storing that directory, the version and the archive's MD5 in
 * QSettings, and when a later start replaces or keeps what is there. Each test starts from cleared
 * settings and no configs directory. A RecordingFileSyncer stands in for the disk: with autoEnd it
 * lets CatalogueDiskSync or ConfigZipInstall complete at once, and left un-ended it lets a test
 * empty every file the sync did not record, as a crash would. CatalogueDiskSync::isUnfinished
 * reports an install not yet on the disk, and a later execute reinstalls while it is set.
 */
#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipInstall.h"
#include "catalogue/LocalConfigSource.h"
#include "catalogue/zip_archive.h"

#include "../fixtures/RecordingFileSyncer.h"
#include "ZipWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

QByteArray resource(const QString &name)
{
    // Built only for the side effect of its construction before the resource is opened; the object
    // itself is never used.
    LocalConfigSource registersTheResources;
    Q_UNUSED(registersTheResources)
    QFile file(name);
    // A resource that cannot be opened yields an empty array, which the callers' checks then
    // reject.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString configsDir()
{
    // The directory the tests expect the install in, compared with the stored config/configDir
    // after a fresh install.
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/configs";
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing file reads as the marker "<missing>", not as empty bytes, so it can never equal an
    // empty member or a file emptied by overwrite.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY returns only from this helper, but the failure is still recorded against
    // the running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int builtInVersion()
{
    return resource(":/config/default.txt").split('*').value(0).toInt();
}

// The install in place brought onto the disk.
void finishOnDisk()
{
    RecordingFileSyncer syncer;
    // autoEnd makes the syncer end each sync itself, so the disk sync completes with no call from
    // the test.
    syncer.autoEnd = true;
    CatalogueDiskSync diskSync(syncer);
    diskSync.start();
    // QTRY_VERIFY runs the event loop until the flag clears or the default timeout passes.
    QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
}

// A downloaded catalogue of that version, installed as the web check installs
// one (the disk waited for between its steps), its catalogue file `catalogue`.
void installDownloaded(int version, const QByteArray &catalogue)
{
    // The download is the built-in archive with only configs2.csv swapped, so every other member
    // keeps the built-in bytes and only the catalogue shows which install is in place.
    const zip_archive builtIn(resource(":/config/default.zip"));
    QList<ZipWriter::Member> members;
    for (const zip_file &file : builtIn.files)
        members.append({file.name, file.name == "configs2.csv" ? catalogue : builtIn.get_file_data(file)});
    const QByteArray zip = ZipWriter::write(members);
    RecordingFileSyncer syncer;
    syncer.autoEnd = true;
    ConfigZipInstall install(
        std::make_unique<ConfigZip>(zip, QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex(), version),
        syncer);
    QSignalSpy finished(&install, &ConfigZipInstall::finished);
    install.start();
    // wait() runs the event loop until finished is emitted or its five-second default passes; a
    // timeout fails this helper's QVERIFY.
    QVERIFY(finished.wait());
}

} // namespace

class TestLocalConfigSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These names give QSettings and the DataLocation path a place of the test's own, which
        // init then empties before each test.
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_localconfigsource"));
    }

    void init()
    {
        // No stored version and no configs directory, so the first execute of every test installs
        // from nothing.
        QSettings().clear();
        QDir(configsDir()).removeRecursively();
    }

    void builtInAnnouncementMatchesTheArchive()
    {
        const QByteArray txt = resource(":/config/default.txt");
        const QByteArray zip = resource(":/config/default.zip");
        QVERIFY(!zip.isEmpty());
        // A decimal version, 32 lowercase hex digits and an https URL, joined by '*' with nothing
        // before or after.
        const QRegularExpression format("^([0-9]+)\\*([0-9a-f]{32})\\*https://[^*\\s]+$");
        const QRegularExpressionMatch match = format.match(QString::fromLatin1(txt));
        QVERIFY2(match.hasMatch(), txt.constData());
        // The announced checksum must be the MD5 of the shipped archive, or an install of it could
        // not be matched to its announcement.
        QCOMPARE(match.captured(2).toLatin1(), QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());
        QVERIFY(builtInVersion() > 0);
    }

    void freshInstallInstallsEveryMember()
    {
        // execute returns true when it installed, as laterRuns checks row by row.
        QVERIFY(LocalConfigSource().execute());

        const QByteArray zip = resource(":/config/default.zip");
        const zip_archive archive(zip);
        // More than 20 members keeps a truncated or near-empty archive from letting the loop below
        // pass trivially.
        QVERIFY(archive.files.size() > 20);
        for (const zip_file &file : archive.files)
            QCOMPARE(read(configsDir() + '/' + file.name), archive.get_file_data(file));
        QSettings settings;
        QCOMPARE(settings.value("config/configDir").toString(), QDir(configsDir()).absolutePath());
        QCOMPARE(settings.value("config/version").toInt(), builtInVersion());
        QCOMPARE(settings.value("config/md5sum").toByteArray(),
                 QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());
        // Nothing was in place to protect: it went in without waiting for the disk.
        QVERIFY(CatalogueDiskSync::isUnfinished());
    }

    // What a second run does, by the installed version, the directory's
    // presence and whether the first install reached the disk. No install
    // waits for the disk: each counts as unfinished until it is on it.
    void laterRuns_data()
    {
        QTest::addColumn<int>("versionOffset");
        QTest::addColumn<bool>("deleteDirectory");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("reinstalls");
        QTest::addColumn<bool>("unfinishedAfter");
        QTest::newRow("older installed: replaced") << -1 << false << true << true << true;
        QTest::newRow("same installed: untouched") << 0 << false << true << false << false;
        QTest::newRow("newer from the web: kept") << 1 << false << true << false << false;
        QTest::newRow("directory gone: installed whatever the version") << 1 << true << true << true << true;
        // The program or the system ended before the files were on the disk.
        QTest::newRow("never reached the disk: installed again") << 0 << false << false << true << true;
    }

    void laterRuns()
    {
        QFETCH(int, versionOffset);
        QFETCH(bool, deleteDirectory);
        QFETCH(bool, finished);
        QFETCH(bool, reinstalls);
        QFETCH(bool, unfinishedAfter);

        // The first run installs; finishOnDisk then clears the unfinished mark only in rows where
        // the install reached the disk.
        LocalConfigSource().execute();
        if (finished)
            finishOnDisk();
        const QString catalogue = configsDir() + "/configs2.csv";
        const QByteArray original = read(catalogue);
        // The altered catalogue makes a reinstall visible: its bytes come back only if the
        // built-in archive is written again.
        overwrite(catalogue, "changed since");
        // The stored version is moved against the built-in one: offset -1 stores built-in minus 1,
        // so the built-in archive is newer and replaces it, while 0 and +1 leave the files alone
        // unless the directory is gone or the install never synced.
        QSettings().setValue("config/version", builtInVersion() + versionOffset);
        if (deleteDirectory)
            QDir(configsDir()).removeRecursively();

        QCOMPARE(LocalConfigSource().execute(), reinstalls);

        QCOMPARE(read(catalogue), reinstalls ? original : QByteArray("changed since"));
        QCOMPARE(QSettings().value("config/version").toInt(),
                 reinstalls ? builtInVersion() : builtInVersion() + versionOffset);
        QCOMPARE(CatalogueDiskSync::isUnfinished(), unfinishedAfter);
    }

    // The next start after a catalogue came from the web, by the versions
    // and by whether the built-in install before it had reached the disk
    // (a run that ended first leaves it recorded as unfinished).
    void nextStartAfterADownload_data()
    {
        QTest::addColumn<int>("versionOffset");
        QTest::addColumn<bool>("builtInOnDisk");
        QTest::addColumn<bool>("keepsTheDownload");
        // The built-in install never reached the disk, yet the download installed after it waited
        // for the disk between its steps, and the next start keeps the newer download.
        QTest::newRow("downloaded newer, the built-in install unfinished") << 1 << false << true;
        QTest::newRow("built-in newer") << -1 << true << false;
        QTest::newRow("both on the disk, downloaded newer") << 1 << true << true;
    }

    void nextStartAfterADownload()
    {
        QFETCH(int, versionOffset);
        QFETCH(bool, builtInOnDisk);
        QFETCH(bool, keepsTheDownload);
        LocalConfigSource().execute();
        if (builtInOnDisk)
            finishOnDisk();
        const QString catalogue = configsDir() + "/configs2.csv";
        const QByteArray builtIn = read(catalogue);
        // The offset decides which version is newer, and the catalogue text "downloaded" shows
        // which archive is in place afterwards.
        installDownloaded(builtInVersion() + versionOffset, "downloaded");
        QCOMPARE(read(catalogue), QByteArray("downloaded"));

        QCOMPARE(LocalConfigSource().execute(), !keepsTheDownload);

        QCOMPARE(read(catalogue), keepsTheDownload ? QByteArray("downloaded") : builtIn);
        QCOMPARE(QSettings().value("config/version").toInt(),
                 keepsTheDownload ? builtInVersion() + versionOffset : builtInVersion());
    }

    // A start cut short while its install of the built-in catalogue reaches
    // the disk, the system going down with it, loses the bytes of every file
    // no ended sync took there: the next start leaves every member whole.
    void startCutShortIsMadeGoodByTheNext_data()
    {
        QTest::addColumn<bool>("overOlder");
        QTest::addColumn<QString>("ends");
        for (const bool overOlder : {false, true}) {
            const char *const over = overOlder ? "over a finished older one, " : "first install, ";
            QTest::addRow("%scut short before its sync ended", over) << overOlder << "none";
            QTest::addRow("%sa file did not reach the disk", over) << overOlder << "one fails";
            QTest::addRow("%son the disk", over) << overOlder << "all";
        }
    }

    void startCutShortIsMadeGoodByTheNext()
    {
        QFETCH(bool, overOlder);
        QFETCH(QString, ends);
        // A finished install recorded as one version older makes this run a replacement over files
        // already on the disk rather than a first install.
        if (overOlder) {
            LocalConfigSource().execute();
            finishOnDisk();
            QSettings().setValue("config/version", builtInVersion() - 1);
        }

        LocalConfigSource().execute();
        {
            // Without autoEnd the sync stays open until syncer.end is called, and in the "none"
            // rows it is never ended.
            RecordingFileSyncer syncer;
            CatalogueDiskSync diskSync(syncer);
            diskSync.start();
            if (ends != "none") {
                // The listed path is the one reported as not reaching the disk; an empty list ends
                // the sync with no file left out.
                syncer.end(ends == "one fails" ? QStringList {QDir(configsDir()).absoluteFilePath("configs2.csv")}
                                               : QStringList());
                QTRY_VERIFY(!diskSync.isActive());
            }
            // Stands in for the system going down: every file the syncer did not record as on the
            // disk loses its bytes.
            for (const QString &name : QDir(configsDir()).entryList(QDir::Files)) {
                const QString path = QDir(configsDir()).absoluteFilePath(name);
                if (!syncer.onDisk.contains(path))
                    overwrite(path, QByteArray());
            }
        }

        // In all six rows the next start must leave every member whole and the built-in version
        // stored, even when only configs2.csv was lost.
        LocalConfigSource().execute();
        const QByteArray zip = resource(":/config/default.zip");
        const zip_archive archive(zip);
        for (const zip_file &file : archive.files)
            QCOMPARE(read(configsDir() + '/' + file.name), archive.get_file_data(file));
        QCOMPARE(QSettings().value("config/version").toInt(), builtInVersion());
    }
};

QTEST_GUILESS_MAIN(TestLocalConfigSource)
#include "tst_localconfigsource.moc"

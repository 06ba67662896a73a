/*
 * Exercises WebConfigSource's update check against the lab's HTTPS update host. Each test serves
 * an announcement text and an archive through Lab::serve, may give one path a failing behaviour,
 * and runs checkForUpdate. It then inspects QSettings, the configs directory and the lab's request
 * log. Before every test function, init wipes the settings, the configs directory, the served
 * behaviours and the request log, so versions and request counts start from zero. makeSource
 * builds each source with a 1500 ms inactivity timeout. It pairs the source with either the shared
 * DiskSyncQueue or a RecordingFileSyncer whose pending writes the test ends itself.
 */
#include "CatalogueGenerator.h"
#include "Lab.h"
#include "LogCapture.h"
#include "RecordingFileSyncer.h"
#include "UpdateCheckWait.h"

#include "catalogue/HalvorixConfig.h"
#include "catalogue/WebConfigSource.h"
#include "system/DiskSyncQueue.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// Path of the archive on the update host; announce serves it, and the tests look it up in the
// request log.
const QString ZIP_PATH = QStringLiteral("/Config/config.zip");

QString configsDir()
{
    // Depends on the organization and application names set in initTestCase.
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/configs";
}

QByteArray archive()
{
    // Built once per process from the ORVAL_CATALOGUE catalogue; every call returns the same
    // bytes.
    static const QByteArray zip =
        ZipWriter::write(CatalogueGenerator::fromFile(ORVAL_CATALOGUE).members(CatalogueGenerator::Options()));
    return zip;
}

// Serves an announcement of `version` for the archive, at the given address.
void announce(int version, const QString &zipUrl, const QByteArray &zip = archive())
{
    // The announcement is computed from zip, but the archive path always serves archive(). Passing
    // other bytes as zip therefore makes the announcement disagree with what is downloaded, as the
    // checksum test does.
    Lab::serve("/Config/default.txt", CatalogueGenerator::configTxt(version, zip, zipUrl) + "\n");
    Lab::serve(ZIP_PATH, archive());
}

QString zipUrl(const QString &scheme = QStringLiteral("https"))
{
    return QStringLiteral("%1://%2%3").arg(scheme, Lab::updateHost(), ZIP_PATH);
}

int installedVersion()
{
    // A missing key reads as 0, which the tests treat as nothing installed.
    return QSettings().value("config/version").toInt();
}

QJsonArray requestsFor(const QString &path)
{
    QJsonArray matching;
    // Keeps the lab's log entries whose path matches exactly; each entry is an object with path
    // and headers.
    for (const QJsonValue &request : Lab::requests()) {
        if (request.toObject().value("path").toString() == path)
            matching.append(request);
    }
    return matching;
}

} // namespace

// The configuration update against the lab's HTTPS update host, reached by the
// compiled-in host name and trusted through the lab's own CA.
class TestWebConfigSource : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_manager;
    // The syncer for sources made without one of their own.
    DiskSyncQueue m_diskSyncs;

    bool requestsEnded() const
    {
        // The manager parents the replies it creates, so its children are the replies still alive.
        // If none is running, or there are none at all, the requests count as ended.
        const QList<QNetworkReply *> replies = m_manager.findChildren<QNetworkReply *>();
        return std::none_of(replies.cbegin(), replies.cend(), [](QNetworkReply *reply) { return reply->isRunning(); });
    }

    WebConfigSource *makeSource(const QString &credentials = QString()) { return makeSource(m_diskSyncs, credentials); }
    WebConfigSource *makeSource(FileSyncer &syncer, const QString &credentials = QString())
    {
        // Parented to the test object, so sources from the plain overload live until the test
        // object is gone. The tests that wrap the source in unique_ptr delete theirs at the end of
        // the test instead.
        auto *source = new WebConfigSource(&m_manager, "OrvalVpnDesktop", SemVer("v0.5.10"),
                                           WebConfigSource::defaultConfigTxtAddress(), credentials, syncer, this);
        // The failure rows wait 2500 ms to get past this 1500 ms limit.
        source->setInactivityTimeout(1500);
        return source;
    }

private slots:
    void initTestCase()
    {
        if (!Lab::isActive())
            QSKIP("runs only inside the test network");
        // The compiled-in announcement address must name the same host the lab serves.
        QCOMPARE(Lab::updateHost(), QUrl(WebConfigSource::defaultConfigTxtAddress()).host());
        // These names select the QSettings store and the data location, keeping this test's
        // settings and configs apart.
        QCoreApplication::setOrganizationName("OrvalVPN-test");
        QCoreApplication::setApplicationName("tst_webconfigsource");
    }

    void init()
    {
        QSettings().clear();
        QDir(configsDir()).removeRecursively();
        Lab::clearBehaviours();
        QFile::remove(Lab::directory() + "/https-requests.log");
    }

    void newerAnnouncementInstallsTheArchiveOverHttps()
    {
        announce(7, zipUrl("http"));
        WebConfigSource *source = makeSource("user:secret");
        QSignalSpy downloaded(source, &WebConfigSource::newConfigWasDownloaded);
        source->checkForUpdate();
        // Issued while the first check runs; the single default.txt request counted below shows
        // that it sent nothing.
        source->checkForUpdate(); // refused: one request at a time
        QVERIFY(downloaded.wait(15000));
        QCOMPARE(installedVersion(), 7);
        QVERIFY(HalvorixConfig::hasValidConfig());
        // The last-check time is stored as text in the form dd.dd.yyyy hh:mm:ss.
        QVERIFY(QSettings()
                    .value("config/last-check")
                    .toString()
                    .contains(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$)")));

        const QJsonArray txt = requestsFor("/Config/default.txt");
        QCOMPARE(txt.size(), 1);
        const QJsonObject txtHeaders = txt.first().toObject().value("headers").toObject();
        // The announcement request carries the version and platform in its User-Agent, plus Basic
        // credentials built from the string given to makeSource.
        QCOMPARE(txtHeaders.value("User-Agent").toString(), QStringLiteral("OrvalVpnDesktop/v0.5.10 (MacOSX)"));
        QCOMPARE(txtHeaders.value("Authorization").toString(), "Basic " + QByteArray("user:secret").toBase64());
        const QJsonObject zipHeaders = requestsFor(ZIP_PATH).first().toObject().value("headers").toObject();
        // The archive request sends the bare agent name, yet it still carries an Authorization
        // header.
        QCOMPARE(zipHeaders.value("User-Agent").toString(), QStringLiteral("OrvalVpnDesktop"));
        QVERIFY(zipHeaders.contains("Authorization"));

        // The credentials served their purpose once; the installed version is current now.
        source->checkForUpdate();
        // Waits for the third check's announcement request, then pauses briefly so any archive
        // request would have time to show. The count of 1 below shows that the current version
        // triggers no second download.
        QTRY_COMPARE(requestsFor("/Config/default.txt").size(), 2);
        QTest::qWait(300);
        QVERIFY(!requestsFor("/Config/default.txt")
                     .last()
                     .toObject()
                     .value("headers")
                     .toObject()
                     .contains("Authorization"));
        QCOMPARE(requestsFor(ZIP_PATH).size(), 1);
    }

    void failuresLeaveTheInstallationAlone_data()
    {
        // behaviour is the lab's response rule for path. lastCheckWritten is expected only in the
        // rows where the announcement succeeded and the archive failed.
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("lastCheckWritten");
        QTest::newRow("config.txt missing") << QJsonObject {{"status", 404}} << "/Config/default.txt" << false;
        QTest::newRow("config.txt hangs") << QJsonObject {{"hang", true}} << "/Config/default.txt" << false;
        QTest::newRow("config.txt oversized") << QJsonObject {{"repeat", 20000}} << "/Config/default.txt" << false;
        QTest::newRow("archive missing") << QJsonObject {{"status", 404}} << ZIP_PATH << true;
        QTest::newRow("archive hangs") << QJsonObject {{"hang", true}} << ZIP_PATH << true;
    }

    void failuresLeaveTheInstallationAlone()
    {
        QFETCH(QJsonObject, behaviour);
        QFETCH(QString, path);
        QFETCH(bool, lastCheckWritten);
        announce(9, zipUrl());
        Lab::setBehaviour(path, behaviour);
        WebConfigSource *source = makeSource();
        QSignalSpy downloaded(source, &WebConfigSource::newConfigWasDownloaded);
        QSignalSpy errors(source, &WebConfigSource::errorMessage);
        source->checkForUpdate();
        // Allows up to 10 s for the failing request to reach the lab before the pause below.
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(path).size() == 1, 10000);
        QTest::qWait(2500); // past the inactivity limit
        QCOMPARE(downloaded.count(), 0);
        // Failures raise neither an errorMessage nor a download signal.
        QCOMPARE(errors.count(), 0);
        QCOMPARE(installedVersion(), 0);
        // The configs directory is absent or empty: nothing of the archive was written.
        QVERIFY(!QDir(configsDir()).exists() || QDir(configsDir()).isEmpty());
        QCOMPARE(QSettings().contains("config/last-check"), lastCheckWritten);

        // The source is free again: a hung host does not block later checks.
        Lab::clearBehaviours();
        source->checkForUpdate();
        // A fresh spy on the same signal, because the earlier one must stay at zero for the checks
        // above.
        QVERIFY(QSignalSpy(source, &WebConfigSource::newConfigWasDownloaded).wait(15000));
        QCOMPARE(installedVersion(), 9);
    }

    // While a downloaded archive goes onto the disk, a check is refused: its
    // announcement would find the version not yet recorded and install the
    // archive again over the install under way.
    void checkWhileInstallingIsRefused()
    {
        announce(7, zipUrl());
        // Its pending list shows when the source has handed files over for the install; the test
        // ends them itself.
        RecordingFileSyncer syncer;
        // Gone with the test, as its syncer.
        std::unique_ptr<WebConfigSource> source(makeSource(syncer));
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        source->checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!syncer.pending.isEmpty(), 15000);
        {
            LogCapture log;
            source->checkForUpdate();
            QVERIFY(
                log.lines().contains("WebConfigSource/CheckForUpdate: A download is already in progress, aborting!"));
        }
        syncer.autoEnd = true;
        syncer.endAll();
        QVERIFY(downloaded.wait(15000));
        QCOMPARE(installedVersion(), 7);
        // One announcement request in all: the check refused during the install sent none.
        QCOMPARE(requestsFor("/Config/default.txt").size(), 1);
        LogCapture log;
        source->checkForUpdate();
        // Once the install is over, the same check is no longer refused.
        QVERIFY(!log.lines().contains("WebConfigSource/CheckForUpdate: A download is already in progress, aborting!"));
    }

    // The driver's wait for the start-up check (tools/drive) ends once the
    // downloaded archive is installed, or could not be, not once its request
    // has ended: the install goes on after it, onto the disk.
    void updateCheckWaitEndsAfterTheInstall_data()
    {
        QTest::addColumn<bool>("syncFails");
        QTest::addColumn<int>("version");
        QTest::newRow("installed") << false << 7;
        QTest::newRow("a member does not reach the disk") << true << 0;
    }

    void updateCheckWaitEndsAfterTheInstall()
    {
        QFETCH(bool, syncFails);
        QFETCH(int, version);
        announce(7, zipUrl());
        RecordingFileSyncer syncer;
        std::unique_ptr<WebConfigSource> source(makeSource(syncer));
        // Watches the manager's requests and the source's signal for up to 30000 ms.
        UpdateCheckWait wait(m_manager, *source, 30000);
        connect(source.get(), &WebConfigSource::newConfigWasDownloaded, &wait,
                &UpdateCheckWait::onNewConfigWasDownloaded);
        QSignalSpy settled(&wait, &UpdateCheckWait::settled);
        source->checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!syncer.pending.isEmpty(), 15000);
        QTRY_VERIFY(requestsEnded());
        // The wait's look at the requests, queued at their end.
        QCoreApplication::processEvents();
        // All requests have ended, yet the install is still held, so the wait must not have
        // settled.
        QCOMPARE(settled.count(), 0);
        syncer.autoEnd = !syncFails;
        // With syncFails, the first pending path is named as not reaching the disk, which leaves
        // version 0. Otherwise nothing is named and version 7 is installed.
        syncer.end(syncFails ? QStringList {syncer.pending.first().paths.first()} : QStringList());
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(installedVersion(), version);
    }

    void checksumMismatchInstallsNothingButIsReported()
    {
        // The announcement is built over other bytes than the archive served at ZIP_PATH, so the
        // downloaded archive cannot match it.
        announce(11, zipUrl(), "a different archive");
        WebConfigSource *source = makeSource();
        QSignalSpy downloaded(source, &WebConfigSource::newConfigWasDownloaded);
        source->checkForUpdate();
        // The download signal still fires, yet the version stays 0: nothing was installed.
        QVERIFY(downloaded.wait(15000));
        QCOMPARE(installedVersion(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWebConfigSource)
#include "tst_webconfigsource.moc"

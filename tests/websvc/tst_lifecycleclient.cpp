/*
 * Tests the version-check client against the local HTTPS test server. Each test builds a client on
 * the shared manager with a fixed token and the server's /lifecycle/ base URL, installs a
 * responder and calls checkVersion. It then inspects the requests the server recorded, the
 * updateAvailable signal and the captured log. Clients are parented to the test object, so they
 * outlive the test function that made them. The install id lives in QSettings, whose location
 * comes from the names set in initTestCase, so that call must come before any client is made.
 */
#include "core/ReplyHandler.h"
#include "websvc/LifeCycleClient.h"

#include "TestHttpsServer.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Fixed token given to every client; the X-CHECKSUM value expected in requestForm depends on it,
// so the two change together.
const QString TOKEN = QStringLiteral("3b9e0c7d1a5f48e2b6c07d93a1f5e2c8d4b7a90e6f13c25d8a7b4e09f61c3d2a");

// Builds a JSON object with the given current-version and fixed download and changelog URLs; reply
// compares the URLs carried by updateAvailable with these same two.
QByteArray versionReply(const QString &version)
{
    return QStringLiteral(
               "{\"current-version\": \"%1\", \"download-url\": \"https://dl.orvalvpn.example/OrvalVPN.dmg\","
               " \"changelog-url\": \"https://www.orvalvpn.example/changes\"}")
        .arg(version)
        .toUtf8();
}
} // namespace

class TestLifeCycleClient : public WebClientTest
{
    Q_OBJECT

    LifeCycleClient *makeClient(const QString &authorization = QString())
    {
        // The running version is fixed at v0.5.10, the baseline the reply rows compare against.
        return new LifeCycleClient(m_manager, QStringLiteral("OrvalVpnDesktop"), SemVer(QStringLiteral("v0.5.10")),
                                   m_server->url("/lifecycle/").toString(), TOKEN, authorization, this);
    }

    // Runs the event loop until no request is pending and the server has been
    // quiet for a while, so that a retry would have shown up.
    void settle(LifeCycleClient *client)
    {
        // The first null may fall between two attempts; the 300 ms wait and the second check catch
        // a retry that starts after it.
        QTRY_VERIFY_WITH_TIMEOUT(client->getPendingVersionRequest() == nullptr, 10000);
        QTest::qWait(300);
        QVERIFY(client->getPendingVersionRequest() == nullptr);
    }

private slots:
    void initTestCase()
    {
        // QSettings built without arguments, as in installIdIsCreatedOnceAndKept, takes its
        // location from these names, so they must be set before any client stores its install id.
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
        WebClientTest::initTestCase();
    }

    void constructorSendsNothing()
    {
        LifeCycleClient *client = makeClient();
        // Long enough for anything sent from the constructor to arrive; connectionCount counts
        // accepted connections, so zero means not even a TLS handshake began.
        QTest::qWait(200);
        QCOMPARE(m_server->connectionCount, 0);
        QVERIFY(client->getPendingVersionRequest() == nullptr);
    }

    void installIdIsCreatedOnceAndKept()
    {
        const QString first = makeClient()->getInstallId();
        // 36 characters is a UUID in 8-4-4-4-12 form; the braces QUuid::toString adds by default
        // must be absent.
        QCOMPARE(first.size(), 36);
        QVERIFY(!first.contains('{') && !first.contains('}'));
        QSettings settings;
        // Settings persist between runs, so on a later run the first client reads back an id
        // stored before, and the second client must do the same rather than make a new one.
        QCOMPARE(settings.value("lifecycle/installId").toString(), first);
        QCOMPARE(makeClient()->getInstallId(), first);
    }

    void buildFlavor_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("flavor");
        // Null content means no file is written, so readBuildFlavor is given a missing path and
        // falls back to dmg.
        QTest::newRow("no file") << QByteArray() << "dmg";
        QTest::newRow("flavor set") << QByteArray("[build]\nflavor=pkg\n") << "pkg";
        // The key counts only inside the [build] group; the same key in another group is ignored.
        QTest::newRow("other group") << QByteArray("[other]\nflavor=pkg\n") << "dmg";
    }

    void buildFlavor()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("build.conf");
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QTEST(LifeCycleClient::readBuildFlavor(path), "flavor");
    }

    void requestForm_data()
    {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<QByteArray>("expectedHeader");
        // Null and empty authorization both leave the Authorization header out entirely.
        QTest::newRow("null authorization") << QString() << QByteArray();
        QTest::newRow("empty authorization") << QString("") << QByteArray();
        // The header is "Basic " plus base64 of the string as given: base64 of user:pw is
        // dXNlcjpwdw==.
        QTest::newRow("basic credentials") << QString("user:pw") << QByteArray("Basic dXNlcjpwdw==");
    }

    void requestForm()
    {
        QFETCH(QString, authorization);
        QFETCH(QByteArray, expectedHeader);
        m_server->setResponder(TestHttpsServer::replyWith(200, versionReply("v0.5.10"), "application/json"));
        LifeCycleClient *client = makeClient(authorization);
        client->checkVersion();
        settle(client);
        QCOMPARE(m_server->requests.size(), 1);
        const TestHttpRequest &request = m_server->requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        // flavor=dmg is the same value readBuildFlavor gives when no build file is found.
        QCOMPARE(request.target, QByteArray("/lifecycle/versions/current/MacOSX?flavor=dmg"));
        // SHA-256 of "MacOSX" followed by the token, in lower-case hex.
        QCOMPARE(request.header("X-CHECKSUM"),
                 QByteArray("003bc6bc77e68be451120fced2e0b85bce3436637b3a7bb3f1194c8b9da97dd1"));
        // Product/version, the platform in parentheses, then the install id and a trailing slash.
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("OrvalVpnDesktop/v0.5.10 (MacOSX) ") + client->getInstallId().toUtf8() + "/");
        // Both checks are needed because header() returns an empty value for a missing header as
        // well as for an empty one.
        QCOMPARE(request.hasHeader("Authorization"), !expectedHeader.isEmpty());
        QCOMPARE(request.header("Authorization"), expectedHeader);
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    }

    void reply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("logText");
        QTest::newRow("newer") << versionReply("v0.5.11") << true << "software update available";
        // The v prefix is optional: 0.6.0 still counts as newer than v0.5.10.
        QTest::newRow("newer minor") << versionReply("0.6.0") << true << "software update available";
        QTest::newRow("same") << versionReply("v0.5.10") << false << "software is up to date";
        QTest::newRow("older") << versionReply("v0.5.9") << false << "software is up to date";
        // A pre-release of the running version ranks below it, so no update is offered.
        QTest::newRow("release candidate of running")
            << versionReply("v0.5.10-rc.1") << false << "software is up to date";
        QTest::newRow("not a version") << versionReply("latest") << false << "software is up to date";
        // The log quotes the body with its leading blanks and trailing newline removed.
        QTest::newRow("not JSON") << QByteArray("  <html>oops</html>\n") << false
                                  << "Can not parse JSON:  \"<html>oops</html>\"";
        QTest::newRow("JSON array") << QByteArray("[1,2]") << false << "Can not parse JSON";
        // With the changelog URL missing no update is offered, and an empty logText makes reply
        // check that the success line appears only once.
        QTest::newRow("missing changelog")
            << QByteArray("{\"current-version\": \"v9.0.0\", \"download-url\": \"https://x.example/\"}") << false << "";
    }

    void reply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, offered);
        QFETCH(QString, logText);
        m_server->setResponder(TestHttpsServer::replyWith(200, body, "application/json"));
        LogCapture log;
        LifeCycleClient *client = makeClient();
        QSignalSpy update(client, &LifeCycleClient::updateAvailable);
        client->checkVersion();
        settle(client);
        QCOMPARE(m_server->requests.size(), 1); // never retried
        QCOMPARE(update.count(), offered ? 1 : 0);
        // Every row, even an unparseable body, goes through the success handler because the status
        // is 200.
        const int success = log.indexOf("LifeCycleClient/OnCheckVersionSuccess");
        QVERIFY(success >= 0);
        if (logText.isEmpty()) {
            QCOMPARE(log.indexOf("LifeCycleClient/OnCheckVersionSuccess", success + 1), -1);
        } else {
            // Searching from the success line and requiring a strictly greater index means the
            // text must appear on a later line, not on the success line itself.
            QVERIFY2(log.indexOf(logText, success) > success, qPrintable(log.lines().join('\n')));
        }
        if (offered) {
            // updateAvailable carries version, download URL and changelog URL as arguments 0, 1
            // and 2.
            QCOMPARE(update.first().at(1).toUrl(), QUrl("https://dl.orvalvpn.example/OrvalVPN.dmg"));
            QCOMPARE(update.first().at(2).toUrl(), QUrl("https://www.orvalvpn.example/changes"));
        }
    }

    void failuresAreRetriedFourTimesWithGrowingTimeouts()
    {
        LifeCycleClient *client = makeClient();
        QList<int> timeouts;
        m_server->setResponder([&](const TestHttpRequest &, TestConnection *connection) {
            // Records the time-out of the attempt being answered; -1 would mean no attempt was
            // pending when its request arrived.
            timeouts.append(client->getPendingVersionRequest() ? client->getPendingVersionRequest()->getTimeout() : -1);
            connection->respond(503, "busy");
        });
        QSignalSpy update(client, &LifeCycleClient::updateAvailable);
        client->checkVersion();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.size(), 4, 10000);
        settle(client);
        QCOMPARE(m_server->requests.size(), 4);
        // The time-outs follow 5000 times the square of the attempt number: 1, 4, 9 and 16 times
        // 5000.
        QCOMPARE(timeouts, (QList<int> {5000, 20000, 45000, 80000}));
        QCOMPARE(update.count(), 0);
    }

    void retryThatSucceedsOffersTheUpdate()
    {
        int served = 0;
        m_server->setResponder([&](const TestHttpRequest &, TestConnection *connection) {
            // Only the first attempt fails; the retry gets a newer version.
            if (++served == 1)
                connection->respond(500, "error");
            else
                connection->respond(200, versionReply("v1.0.0"));
        });
        LifeCycleClient *client = makeClient();
        QSignalSpy update(client, &LifeCycleClient::updateAvailable);
        client->checkVersion();
        QVERIFY(update.wait(10000));
        settle(client);
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.first().at(0).toString(), QStringLiteral("v1.0.0"));
        // Two requests only: the success ends the retries.
        QCOMPARE(m_server->requests.size(), 2);
    }

    // The backend aborts a check in flight when it starts a connection: the
    // aborted attempt fails like any other, and the next follows while
    // attempts remain.
    void abortedAttemptsAreRetried()
    {
        m_server->setResponder(TestHttpsServer::silent());
        LifeCycleClient *client = makeClient();
        client->checkVersion();
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QTRY_COMPARE(m_server->requests.size(), attempt);
            // Taken before the abort so the loop can wait for this attempt's handler to be
            // deleted; the next attempt has a different handler.
            QPointer<ReplyHandler> pending = client->getPendingVersionRequest();
            QVERIFY(pending);
            pending->abort();
            // Waiting for the old handler to go keeps the next iteration from picking it up as
            // still pending.
            QTRY_VERIFY(pending.isNull());
        }
        settle(client);
        // After the fourth aborted attempt no fifth one is made.
        QCOMPARE(m_server->requests.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestLifeCycleClient)
#include "tst_lifecycleclient.moc"

#include "core/ReplyHandler.h"
#include "websvc/AccessCache.h"

#include "TestHttpsServer.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Longer than any wait of these tests: a request they see fail was ended by
// the clear, not by its handler's time-out.
const int NEVER_MS = 600000;

// Holds "/held" unanswered, answers "/after".
void holdOrAnswer(const TestHttpRequest &request, TestConnection *connection)
{
    if (request.target == "/after")
        connection->respond(200, "answered");
}

// The test server in a thread of its own, so that a client's TLS handshake
// completes while this thread takes no events.
class ServerThread
{
public:
    ServerThread()
        : m_server(new TestHttpsServer)
    {
        m_server->setResponder(holdOrAnswer);
        QObject::connect(m_server, &TestHttpsServer::accepted, m_server, [this] { m_accepted.storeRelease(1); });
        m_server->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ServerThread()
    {
        m_server->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    QUrl url(const QString &path) const { return m_server->url(path); }
    bool hasAcceptedAConnection() const { return m_accepted.loadAcquire() != 0; }

private:
    QThread m_thread;
    TestHttpsServer *m_server;
    QAtomicInt m_accepted;
};

// Serves this thread's events until the server has a connection: the
// manager's network thread then runs the handshake on its own.
bool handOver(const ServerThread &server)
{
    const QDeadlineTimer deadline(30000);
    while (!server.hasAcceptedAConnection() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return server.hasAcceptedAConnection();
}

// Takes no events until the manager's thread has posted one here: at the end
// of the handshake it reports to this thread and waits until the report is
// taken.
bool awaitReportWithoutTakingIt()
{
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    const QDeadlineTimer deadline(30000);
    while (!dispatcher->hasPendingEvents() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    return dispatcher->hasPendingEvents();
}

} // namespace

class TestAccessCache : public WebClientTest
{
    Q_OBJECT

    // The answer to a request made after a clear, through the same manager.
    QByteArray answerAfterTheClear(const QUrl &url)
    {
        QPointer<ReplyHandler> handler =
            new ReplyHandler(m_manager->get(QNetworkRequest(url)), QStringLiteral("Test/After"), NEVER_MS, 0);
        QSignalSpy success(handler.data(), &ReplyHandler::success);
        if (!success.wait(20000))
            return QByteArray();
        return success.first().first().toByteArray();
    }

private slots:
    void clearEndsTheRequestsInFlight_data()
    {
        QTest::addColumn<bool>("handshakeWaitsForThisThread");
        QTest::newRow("answer held") << false;
        QTest::newRow("handshake reported while this thread is busy") << true;
    }

    // A request in flight went out the old way: the clear ends it as failed,
    // also while the manager's thread waits for this one to take the report
    // of its handshake, and the manager serves the next request afresh.
    void clearEndsTheRequestsInFlight()
    {
        QFETCH(bool, handshakeWaitsForThisThread);
        m_server->setResponder(holdOrAnswer);
        QScopedPointer<ServerThread> serverThread(handshakeWaitsForThisThread ? new ServerThread : nullptr);
        const auto url = [&](const QString &path) {
            return serverThread ? serverThread->url(path) : m_server->url(path);
        };
        LogCapture log;
        QPointer<ReplyHandler> handler =
            new ReplyHandler(m_manager->get(QNetworkRequest(url("/held"))), QStringLiteral("Test/Held"), NEVER_MS, 0);
        QSignalSpy failure(handler.data(), &ReplyHandler::failure);
        QSignalSpy success(handler.data(), &ReplyHandler::success);
        if (serverThread) {
            QVERIFY(handOver(*serverThread));
            QVERIFY(awaitReportWithoutTakingIt());
        } else {
            QTRY_COMPARE(m_server->requests.size(), 1);
        }

        AccessCache::clear(*m_manager);
        // Reported from the event loop, once the clear is over.
        QCOMPARE(failure.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failure.count(), 1, 10000);
        QTRY_VERIFY(handler.isNull());
        QCOMPARE(success.count(), 0);
        QCOMPARE(failure.count(), 1);
        QVERIFY(log.contains("Test/Held :  HTTP request failed: "));
        QVERIFY(!log.contains("Test/Held :  HTTP request timed out"));

        QCOMPARE(answerAfterTheClear(url("/after")), QByteArray("answered"));
    }
};

QTEST_GUILESS_MAIN(TestAccessCache)
#include "tst_accesscache.moc"

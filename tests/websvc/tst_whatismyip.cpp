/*
 * Tests WhatIsMyIp, which reports each attempt to find the public address through updateIp as a
 * state, an address and an attempt number. init builds a fresh client on the shared manager and
 * appends every updateIp to m_updates. cleanup deletes the client before the base cleanup removes
 * the manager and server it uses. States are compared as plain ints: 1 is reported as each attempt
 * starts, 2 comes with a found address and 3 ends the query without one.
 */
#include "websvc/AccessCache.h"
#include "websvc/WhatIsMyIp.h"

#include "TestHttpsServer.h"

#include <QTest>

class TestWhatIsMyIp : public WebClientTest
{
    Q_OBJECT

    WhatIsMyIp *m_client = nullptr;

    struct Update
    {
        // The PublicIpDetectionState as an int, so the rows can give it as a number.
        int state;
        QHostAddress address;
        int count;
    };

    // Every updateIp of the client, in order.
    QList<Update> m_updates;

    // The second attempt was announced, and found 198.51.100.1.
    void verifyFoundOnTheSecondAttempt() const
    {
        // Index 0 announces the first attempt, 1 the second, and 2 is the second attempt's result.
        QCOMPARE(m_updates.at(1).state, 1);
        QCOMPARE(m_updates.at(1).count, 2);
        QCOMPARE(m_updates.at(2).state, 2);
        QCOMPARE(m_updates.at(2).address, QHostAddress("198.51.100.1"));
        QCOMPARE(m_updates.at(2).count, 2);
    }

private slots:
    void init()
    {
        WebClientTest::init();
        m_client = new WhatIsMyIp(m_manager, QStringLiteral("OrvalVpnDesktop"), SemVer(QStringLiteral("v0.5.10")),
                                  m_server->url("/cgi-bin/whatismyip.pl").toString(), this);
        m_updates.clear();
        connect(m_client, &WhatIsMyIp::updateIp, this,
                [this](VpnConnectionState::PublicIpDetectionState state, const QHostAddress &address, int count) {
                    m_updates.append({int(state), address, count});
                });
    }

    void cleanup()
    {
        // Deleted before the base cleanup, which deletes the manager this client was built on.
        delete m_client;
        WebClientTest::cleanup();
    }

    void reply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QByteArray("203.0.113.7") << 2 << "203.0.113.7";
        QTest::newRow("IPv6") << QByteArray("2001:db8::7") << 2 << "2001:db8::7";
        // The body must be an address and nothing else: a trailing newline or a leading blank
        // makes it invalid instead of being trimmed.
        QTest::newRow("line break is not an address") << QByteArray("203.0.113.7\n") << 3 << "";
        QTest::newRow("leading blank") << QByteArray(" 203.0.113.7") << 3 << "";
        QTest::newRow("html") << QByteArray("<html>hello</html>") << 3 << "";
        QTest::newRow("empty") << QByteArray() << 3 << "";
    }

    void reply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        QFETCH(QString, address);
        m_server->setResponder(TestHttpsServer::replyWith(200, body));
        m_client->queryMyIp();
        // The first announcement comes synchronously from queryMyIp, before any event has run.
        QCOMPARE(m_updates.size(), 1);
        QCOMPARE(m_updates.at(0).state, 1);
        QVERIFY(m_updates.at(0).address.isNull());
        QCOMPARE(m_updates.at(0).count, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 2, 10000);
        // Gives a retry the chance to add a third update, which would fail the next check.
        QTest::qWait(200);
        QCOMPARE(m_updates.size(), 2);
        QCOMPARE(m_updates.at(1).state, state);
        QCOMPARE(m_updates.at(1).address, address.isEmpty() ? QHostAddress() : QHostAddress(address));
        QCOMPARE(m_updates.at(1).count, 1);
        QCOMPARE(m_server->requests.size(), 1); // an invalid answer is not retried
        const TestHttpRequest &request = m_server->requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/cgi-bin/whatismyip.pl"));
        // Unlike the version check, no install id follows the platform here.
        QCOMPARE(request.header("User-Agent"), QByteArray("OrvalVpnDesktop/v0.5.10 (MacOSX)"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    }

    void failingPageGivesTwentyAttemptsThenFailure()
    {
        m_server->setResponder(TestHttpsServer::replyWith(502, "bad gateway"));
        m_client->queryMyIp();
        // 20 announcements plus the final failure make 21 updates.
        QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 21, 20000);
        QTest::qWait(300);
        QCOMPARE(m_updates.size(), 21);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(m_updates.at(i).state, 1);
            QCOMPARE(m_updates.at(i).count, i + 1);
        }
        QCOMPARE(m_updates.at(20).state, 3);
        QVERIFY(m_updates.at(20).address.isNull());
        // The final failure carries the number of the last attempt, 20.
        QCOMPARE(m_updates.at(20).count, 20);
        QCOMPARE(m_server->requests.size(), 20);
    }

    void attemptTimeouts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("timeout");
        // The time-outs follow 2000 times the square of the attempt number: 1, 4, 9 and, for the
        // 20th, 400 times 2000.
        QTest::newRow("first") << 1 << 2000;
        QTest::newRow("second") << 2 << 8000;
        QTest::newRow("third") << 3 << 18000;
        QTest::newRow("last") << 20 << 800000;
    }

    void attemptTimeouts()
    {
        QFETCH(int, count);
        QTEST(WhatIsMyIp::attemptTimeout(count), "timeout");
    }

    void retryAfterFailureFindsTheAddress()
    {
        int served = 0;
        m_server->setResponder([&](const TestHttpRequest &, TestConnection *connection) {
            if (++served == 1)
                connection->respond(500, "error");
            else
                connection->respond(200, "198.51.100.1");
        });
        m_client->queryMyIp();
        QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 3, 10000);
        verifyFoundOnTheSecondAttempt();
    }

    // The access cache is cleared whenever a tunnel comes or goes: an attempt
    // then in flight went out the old way. It fails at once, not after its
    // time-out, and the next attempt finds the address.
    void attemptInFlightAtAClearIsMadeAgain()
    {
        int served = 0;
        m_server->setResponder([&](const TestHttpRequest &, TestConnection *connection) {
            // The first request is held unanswered, so only the clear can end it.
            if (++served > 1)
                connection->respond(200, "198.51.100.1");
        });
        LogCapture log;
        m_client->queryMyIp();
        QTRY_COMPARE(m_server->requests.size(), 1);
        AccessCache::clear(*m_manager);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), 3, 10000);
        verifyFoundOnTheSecondAttempt();
        QVERIFY(log.contains("WhatIsMyIp/OnFailure: retrying"));
        // The first attempt was ended by the clear, not by its 2000 ms time-out.
        QVERIFY(!log.contains("HTTP request timed out"));
    }
};

QTEST_GUILESS_MAIN(TestWhatIsMyIp)
#include "tst_whatismyip.moc"

/*
 * Checks the end-to-end test network itself: its resolver, its HTTPS update host, and the request
 * log and behaviour switches that Lab offers. Each test adds what it needs through Lab, drives a
 * plain Qt client against it and reads Lab's record back; outside that network every test is
 * skipped.
 */
#include "Lab.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// The lab itself: what the end-to-end tests rely on must hold for real.
class TestLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!Lab::isActive())
            QSKIP("runs only inside the test network");
    }

    void resolverAnswersNamesAddedAtRunTime()
    {
        // A name added at run time must resolve at once through the same system resolver a client
        // uses.
        Lab::addDnsHost(QStringLiteral("vpn-lab.orvalvpn.test"), QStringLiteral("203.0.113.7"));
        const QHostInfo info = QHostInfo::fromName(QStringLiteral("vpn-lab.orvalvpn.test"));
        QCOMPARE(info.error(), QHostInfo::NoError);
        QCOMPARE(info.addresses().value(0).toString(), QStringLiteral("203.0.113.7"));
    }

    void updateHostIsTrustedByQtAndRecordsRequests_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("by name") << Lab::updateHost();
        // The lab's certificate names the server's address too: a client that
        // connects by address verifies it as well.
        QTest::newRow("by address") << Lab::serverAddress();
    }
    void updateHostIsTrustedByQtAndRecordsRequests()
    {
        QFETCH(QString, host);
        Lab::serve(QStringLiteral("/hello.txt"), "hello");
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("https://%1/hello.txt").arg(host)));
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("lab-test"));
        QScopedPointer<QNetworkReply> reply(manager.get(request));
        QSignalSpy finished(reply.data(), &QNetworkReply::finished);
        // Allows ten seconds for the TLS handshake and the answer; a certificate the client
        // rejects ends the reply with an error, failing the next check.
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("hello"));
        // The newest logged request must be this one, with the User-Agent the client sent.
        const QJsonObject last = Lab::requests().last().toObject();
        QCOMPARE(last.value("path").toString(), QStringLiteral("/hello.txt"));
        QCOMPARE(last.value("headers").toObject().value("User-Agent").toString(), QStringLiteral("lab-test"));
    }

    void behavioursSteerTheAnswer()
    {
        Lab::serve(QStringLiteral("/gone.txt"), "x");
        // The behaviour overrides the status for that path, though a file is served there.
        Lab::setBehaviour(QStringLiteral("/gone.txt"), {{"status", 404}});
        QNetworkAccessManager manager;
        QScopedPointer<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("https://%1/gone.txt").arg(Lab::updateHost())))));
        QSignalSpy finished(reply.data(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // Resets behaviours for the tests that follow; a failing check above returns before this
        // line, leaving the override in place.
        Lab::clearBehaviours();
    }
};

QTEST_GUILESS_MAIN(TestLab)
#include "tst_lab.moc"

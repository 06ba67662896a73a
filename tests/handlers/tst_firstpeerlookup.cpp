#include "backend/FirstPeerLookUp.h"
#include "system/ConnectionPins.h"

#include "RecordingOsAbstraction.h"

#include <QElapsedTimer>
#include <QtTest>

#include <optional>

// A proxy's name looked up again after a move: the network's new way can
// show before its name servers do (a DHCP client sets the route, then
// resolv.conf), so a look-up that finds none named waits for them within its
// limit instead of telling the name unresolved at once; the servers it asks
// are pinned meanwhile and given back after.
class TestFirstPeerLookUp : public QObject
{
    Q_OBJECT

private slots:
    void waitsForTheNetworksNameServers_data()
    {
        QTest::addColumn<int>("namedAfterMs");
        QTest::newRow("named at once") << 0;
        QTest::newRow("named after 300 ms") << 300;
        QTest::newRow("named after 1 s") << 1000;
        QTest::newRow("never named") << -1;
    }
    void waitsForTheNetworksNameServers()
    {
        QFETCH(int, namedAfterMs);
        RecordingOsAbstraction os;
        ConnectionPins pins {os};
        QObject context;
        QElapsedTimer clock;
        clock.start();
        int asked = 0;
        QStringList routeCalls;
        os.onCall = [&](const QString &line) { routeCalls << line; };
        // Nothing answers on the loopback's port 53 here: the look-up ends
        // without an address as soon as it asked a server.
        const auto servers = [&]() -> std::vector<std::string> {
            ++asked;
            if (namedAfterMs < 0 || clock.elapsed() < namedAfterMs)
                return {};
            return {"127.0.0.1"};
        };
        std::optional<QHostAddress> answer;
        qint64 answeredAt = -1;
        FirstPeerLookUp::start(
            pins, "proxy.example", &context,
            [&](const QHostAddress &address) {
                answer = address;
                answeredAt = clock.elapsed();
            },
            servers);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), FirstPeerLookUp::LIMIT_MS + 5000);
        QVERIFY(answer->isNull());
        if (namedAfterMs < 0) {
            // Its limit's coarse timer may end it 5 % early.
            QVERIFY2(answeredAt >= FirstPeerLookUp::LIMIT_MS * 95 / 100, qPrintable(QString::number(answeredAt)));
            QVERIFY(asked > 1);
        } else {
            QVERIFY2(answeredAt >= namedAfterMs, qPrintable(QString::number(answeredAt)));
            // Pinned while asked, given back after.
            QVERIFY2(routeCalls.filter("127.0.0.1").size() >= 2, qPrintable(routeCalls.join('\n')));
            QVERIFY(pins.hosts().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestFirstPeerLookUp)
#include "tst_firstpeerlookup.moc"

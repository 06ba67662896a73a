#include "RecordingEngineControls.h"

#include "backend/SessionDoubt.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

// An engine and its server on the test's clock: the engine tells its counts
// every `interval` ms by itself (none while `silent`), its own traffic (a
// packet every TRAFFIC_MS) and the client's asks to the tunnel's peer go out,
// and what the server still knows is answered ANSWER_DELAY_MS later.
class FakeEngine : public RecordingManagementSocket
{
public:
    static constexpr qint64 TRAFFIC_MS = 100;
    static constexpr qint64 ANSWER_DELAY_MS = 30;

    FakeEngine(QStringList &calls, qint64 interval)
        : RecordingManagementSocket(calls)
        , m_interval(interval)
    {
    }

    qint64 byteCountIntervalMs() const override { return m_interval; }
    void askTunnelPeer() override
    {
        ++asks;
        send();
    }

    // A packet out, and its answer to come if the server answers.
    void send()
    {
        sent += 60;
        if (answers)
            answersDue.insert({now + ANSWER_DELAY_MS, 60});
    }
    // What arrived by now.
    void receive()
    {
        while (!answersDue.empty() && answersDue.begin()->first <= now) {
            received += answersDue.begin()->second;
            answersDue.erase(answersDue.begin());
        }
    }

    qint64 now = 0;
    quint64 received = 100000;
    quint64 sent = 50000;
    bool answers = true;
    int asks = 0;
    std::multimap<qint64, quint64> answersDue;

private:
    qint64 m_interval;
};

enum class Server { Kept, Forgot, Gone };

} // namespace

// Whether a session in doubt after a wake lives, on the test's clock: the
// engine's counts since the wake (also those read before the doubt began)
// at the engine's own interval, and for an idle session the answer the
// client asked its tunnel's peer for. A living session, busy or idle, is
// never found dead; one the server forgot is found dead by the time its
// counts show it; one that shows nothing at all, at the end of the window
// and not before.
class TestSessionDoubt : public QObject
{
    Q_OBJECT

    static constexpr qint64 WAKE = 1000000;
    static constexpr qint64 STEP_MS = 10;

private slots:
    void judgesTheSessionByItsLife_data()
    {
        QTest::addColumn<qint64>("stopMs");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<bool>("trafficBeforeTheDoubt");
        QTest::addColumn<bool>("readTogether");
        QTest::addColumn<bool>("waitingReadLate");
        QTest::addColumn<bool>("traffic");
        QTest::addColumn<int>("server");
        QTest::addColumn<bool>("dies");
        QTest::addColumn<qint64>("latestMs");
        QTest::addColumn<qint64>("earliestMs");
        const struct
        {
            const char *name;
            Server server;
        } servers[] = {{"server kept", Server::Kept}, {"server forgot", Server::Forgot}, {"server gone", Server::Gone}};
        // The stop's length shows only as the clock's jump between the last
        // count before it and the wake.
        for (const qint64 stop : {5000, 60000}) {
            for (const qint64 interval : {1000, 2000}) {
                for (const bool before : {false, true}) {
                    for (const bool together : {false, true}) {
                        for (const bool late : {false, true}) {
                            for (const bool traffic : {true, false}) {
                                for (const auto &server : servers) {
                                    // Traffic before the doubt began shows only a busy
                                    // session; packets read late come with counts apart.
                                    if ((before && !traffic) || (late && together))
                                        continue;
                                    // Times from the doubt's start: counts since the wake
                                    // that showed traffic decide with the next one; else
                                    // three of the engine's counts (two for an end); a
                                    // session that shows nothing at all the window's end
                                    // exactly.
                                    const qint64 window = SessionDoubt::ANSWER_MS + 3 * interval;
                                    const bool dies = server.server != Server::Kept;
                                    qint64 latest = dies ? 2 * interval : before ? interval : 3 * interval;
                                    qint64 earliest = 0;
                                    if (server.server == Server::Gone)
                                        latest = earliest = window;
                                    QTest::addRow("a %llds stop, %llds, %s, %s, %s, %s, %s", stop / 1000,
                                                  interval / 1000,
                                                  before ? "traffic before the doubt" : "none before the doubt",
                                                  together ? "two counts read together at the wake" : "counts apart",
                                                  late ? "packets that waited read after the first count"
                                                       : "packets that waited read at once",
                                                  traffic ? "traffic" : "idle", server.name)
                                        << stop << interval << before << together << late << traffic
                                        << int(server.server) << dies << latest << earliest;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    void judgesTheSessionByItsLife()
    {
        QFETCH(qint64, stopMs);
        QFETCH(qint64, interval);
        QFETCH(bool, trafficBeforeTheDoubt);
        QFETCH(bool, readTogether);
        QFETCH(bool, waitingReadLate);
        QFETCH(bool, traffic);
        QFETCH(int, server);
        QFETCH(bool, dies);
        QFETCH(qint64, latestMs);
        QFETCH(qint64, earliestMs);
        QStringList calls;
        FakeEngine engine(calls, interval);
        SessionDoubt doubt(engine, [&engine] { return engine.now; });
        doubt.setLookInterval(0);
        QSignalSpy died(&doubt, &SessionDoubt::died);

        // Before the stop: counts at the engine's pace.
        for (engine.now = WAKE - stopMs - 3 * interval; engine.now < WAKE - stopMs; engine.now += interval)
            doubt.counted(ByteCount(engine.received, engine.sent));
        // Bytes received before the sleep (packets that waited in the
        // engine's socket), told with the first count after it, or only with
        // the second when the engine read them late.
        const quint64 waiting = 500;
        if (!waitingReadLate)
            engine.received += waiting;
        engine.answers = Server(server) == Server::Kept;
        const bool tells = Server(server) != Server::Gone;
        engine.now = WAKE;
        if (readTogether) {
            // One count the engine wrote before the stop, one after the wake.
            doubt.counted(ByteCount(engine.received - waiting, engine.sent));
            engine.now += 60;
            doubt.counted(ByteCount(engine.received, engine.sent));
        }
        // The watcher looks a settling time after the wake, or at the end of
        // a burst when traffic before the doubt had counts to show.
        const qint64 begin = WAKE + (trafficBeforeTheDoubt ? interval + 400 : 300);
        const qint64 firstCount = WAKE + 150;
        qint64 verdictAt = -1;
        for (engine.now = WAKE; engine.now <= begin + 4 * interval + 3000; engine.now += STEP_MS) {
            if (traffic && engine.now % FakeEngine::TRAFFIC_MS == 0)
                engine.send();
            engine.receive();
            if (tells && engine.now >= firstCount && (engine.now - firstCount) % interval == 0) {
                doubt.counted(ByteCount(engine.received, engine.sent));
                if (waitingReadLate && engine.now == firstCount)
                    engine.received += waiting;
            }
            if (engine.now == begin) {
                doubt.begin(WAKE);
                QVERIFY(engine.asks > 0 || !doubt.isInDoubt());
            }
            QCoreApplication::processEvents();
            if (engine.now >= begin && verdictAt < 0 && !doubt.isInDoubt())
                verdictAt = engine.now;
        }
        QCOMPARE(died.size(), dies ? 1 : 0);
        QVERIFY(verdictAt >= 0);
        const qint64 after = verdictAt - begin;
        QVERIFY2(after <= latestMs && after >= earliestMs,
                 qPrintable(QString("the verdict %1 ms after the doubt began, expected within %2..%3")
                                .arg(after)
                                .arg(earliestMs)
                                .arg(latestMs)));
    }

    // While in doubt the engine is asked for its count and the tunnel's
    // peer for an answer at once and every ASK_MS, and no more once the
    // doubt is over.
    void asksWhileInDoubt()
    {
        QStringList calls;
        FakeEngine engine(calls, 0);
        SessionDoubt doubt(engine, [&engine] { return engine.now; });
        doubt.setLookInterval(0);
        doubt.begin(engine.now);
        QCOMPARE(engine.asks, 1);
        engine.now += SessionDoubt::ASK_MS - 1;
        QTest::qWait(20);
        QCOMPARE(engine.asks, 1);
        engine.now += 1;
        QTRY_COMPARE(engine.asks, 2);
        doubt.counted(ByteCount(engine.received, engine.sent));
        engine.now += SessionDoubt::ASK_MS;
        doubt.counted(ByteCount(engine.received + 1, engine.sent));
        engine.now += SessionDoubt::ASK_MS;
        doubt.counted(ByteCount(engine.received + 2, engine.sent));
        QVERIFY(!doubt.isInDoubt());
        const int asked = engine.asks;
        engine.now += 4 * SessionDoubt::ASK_MS;
        QTest::qWait(20);
        QCOMPARE(engine.asks, asked);
    }
};

QTEST_GUILESS_MAIN(TestSessionDoubt)
#include "tst_sessiondoubt.moc"

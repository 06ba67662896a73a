#include "RecordingEngineControls.h"

#include "backend/SessionDoubt.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A socket that counts the byte counts asked of its engine.
class AskedSocket : public RecordingManagementSocket
{
public:
    using RecordingManagementSocket::RecordingManagementSocket;
    void requestByteCount() override { ++asked; }
    int asked = 0;
};

} // namespace

// Whether a session in doubt lives, from its engine's byte counts: the
// first since the doubt began only sets the base (it may count what came
// before); bytes received since are its life, bytes sent with none received
// its death once they are still unanswered ANSWER_MS after the first count
// that showed them, and nothing shown within two and a half of the engine's
// intervals between counts its death then.
class TestSessionDoubt : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QStringList calls;
        AskedSocket socket {calls};
        qint64 now = 0;
        SessionDoubt doubt {socket, [this] { return now; }};
        QSignalSpy died {&doubt, &SessionDoubt::died};

        // The engine's counts come every `ms`, then the doubt begins.
        void doubtAfterCountsEvery(qint64 ms)
        {
            for (int count = 0; count < 2; ++count) {
                now += ms;
                doubt.counted(ByteCount(1000, 500));
            }
            doubt.begin();
        }
        void count(const QString &receivedSlashSent)
        {
            doubt.counted(ByteCount(receivedSlashSent.section('/', 0, 0).toULongLong(),
                                    receivedSlashSent.section('/', 1).toULongLong()));
        }
    };

private slots:
    void countsSinceTheDoubtTell_data()
    {
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<bool>("inDoubt");
        QTest::addColumn<int>("diedAtOnce");
        const int answer = int(SessionDoubt::ANSWER_MS);
        QTest::newRow("received since: alive") << QStringList {"1200/900", "1400/950"} << 40 << false << 0;
        QTest::newRow("received alone since: alive") << QStringList {"1200/900", "1400/900"} << 40 << false << 0;
        QTest::newRow("sent, then its answer: alive")
            << QStringList {"1200/900", "1200/950", "1300/950"} << answer / 2 << false << 0;
        QTest::newRow("sent, unanswered an answer's time later: dead")
            << QStringList {"1200/900", "1200/950", "1200/980"} << answer << false << 1;
        QTest::newRow("sent, unanswered less than an answer's time later: in doubt")
            << QStringList {"1200/900", "1200/950", "1200/980"} << answer / 2 << true << 0;
        QTest::newRow("the first count alone grew: in doubt")
            << QStringList {"5000/4000", "5000/4000"} << 40 << true << 0;
        QTest::newRow("no count: in doubt") << QStringList() << 40 << true << 0;
    }
    void countsSinceTheDoubtTell()
    {
        QFETCH(QStringList, counts);
        QFETCH(int, apartMs);
        QFETCH(bool, inDoubt);
        QFETCH(int, diedAtOnce);
        Fixture f;
        f.doubtAfterCountsEvery(40);
        for (const QString &count : counts) {
            f.now += apartMs;
            f.count(count);
        }
        QCOMPARE(f.doubt.isInDoubt(), inDoubt);
        QCOMPARE(f.died.size(), diedAtOnce);
        // A doubt left open ends in death once its wait passed; one decided stays so.
        QTRY_COMPARE(f.died.size(), inDoubt ? 1 : diedAtOnce);
        QTest::qWait(200);
        QCOMPARE(f.died.size(), inDoubt ? 1 : diedAtOnce);
    }

    // The wait is two and a half of the engine's own intervals between
    // counts, measured outside a doubt.
    void theWaitIsTheEnginesPace()
    {
        Fixture f;
        f.doubtAfterCountsEvery(400);
        QTest::qWait(500);
        QCOMPARE(f.died.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.died.size(), 1, 3000);
    }

    // While in doubt the engine is asked for its count at once and every
    // ASK_MS, and no more once the doubt is over.
    void theEngineIsAskedForItsCountsWhileInDoubt()
    {
        Fixture f;
        f.doubtAfterCountsEvery(SessionDoubt::COUNT_INTERVAL_MS);
        QCOMPARE(f.socket.asked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.socket.asked >= 3, 3 * SessionDoubt::ASK_MS + 2000);
        f.count("1200/900");
        f.count("1300/900");
        QVERIFY(!f.doubt.isInDoubt());
        const int asked = f.socket.asked;
        QTest::qWait(2 * SessionDoubt::ASK_MS);
        QCOMPARE(f.socket.asked, asked);
    }
};

QTEST_GUILESS_MAIN(TestSessionDoubt)
#include "tst_sessiondoubt.moc"

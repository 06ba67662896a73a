#include "LogCapture.h"
#include "TestRuntimeFolder.h"

#include "openvpn/EngineGate.h"
#include "system/LocalPeer.h"

#include <QLocalSocket>
#include <QtTest>

namespace {
// The engine process the gate expects, and another one.
constexpr long long ENGINE = 4242;
constexpr long long OTHER = 4243;

// What the system tells of every connection's process in the test.
long long s_peer = LocalPeer::UNKNOWN;

long long toldPeer(long long)
{
    return s_peer;
}
} // namespace

// Which connections the gate admits, by what the system tells of the
// process that made each: the test stands in for the system's answer.
class TestEngineGate : public QObject
{
    Q_OBJECT

    TestRuntimeFolder m_runtime;

private slots:
    void initTestCase() { QVERIFY(m_runtime.isValid()); }

    void onlyTheEnginesProcessIsHeard_data()
    {
        QTest::addColumn<long long>("peer");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("the engine's process") << ENGINE << true;
        QTest::newRow("another process") << OTHER << false;
        // Whoever it is, it is not known to be the engine.
        QTest::newRow("a process the system cannot tell") << LocalPeer::UNKNOWN << false;
    }
    // A connection is heard only when the system names the engine's process
    // for it; any other, even showing the secret, hears nothing, is closed
    // at once, and says nothing of the engine.
    void onlyTheEnginesProcessIsHeard()
    {
        QFETCH(long long, peer);
        QFETCH(bool, admitted);
        s_peer = peer;
        EngineGate gate("management", nullptr, &toldPeer);
        QVERIFY(!gate.path().isEmpty());
        int connected = 0;
        connect(&gate, &EngineGate::engineConnected, this, [&connected] { ++connected; });
        gate.open(ENGINE, "question\n", [](const QByteArray &line) { return line == "secret"; });
        const LogCapture log(QtWarningMsg);

        QLocalSocket socket;
        QByteArray heard;
        connect(&socket, &QLocalSocket::readyRead, this, [&] { heard += socket.readAll(); });
        socket.connectToServer(gate.path());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("secret\n");
        QVERIFY(socket.waitForBytesWritten(5000));
        if (admitted) {
            QTRY_COMPARE(connected, 1);
            QTRY_COMPARE(heard, QByteArray("question\n"));
            QCOMPARE(LogCapture::lines().filter("EngineGate: refused"), QStringList());
            return;
        }
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(heard + socket.readAll(), QByteArray());
        QCOMPARE(connected, 0);
        QCOMPARE(LogCapture::lines().filter("EngineGate: refused"),
                 QStringList {QStringLiteral("EngineGate: refused a management connection of process %1 (not the "
                                             "engine: not the process of the engine the client started)")
                                  .arg(peer)});
    }
};

QTEST_GUILESS_MAIN(TestEngineGate)
#include "tst_enginegate.moc"

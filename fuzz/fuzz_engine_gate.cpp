// libFuzzer target: the engine gate's reading of a connection's lines, with
// the OpenVPN engine's proof (ManagementSocket::showsSecret) as the client
// uses it. The bytes arrive on a connection of the engine's process (this
// one) to the gate's socket. When the gate takes a connection for the
// engine, the line that showed the secret is the first complete line that
// does, `before` holds the lines before it, and what follows it is still
// unread; a connection with such a line is taken unless the lines before it
// are more than the gate reads before the secret. A line passes the proof
// only as the engine lists its echo: an optional ">ECHO:", a time in
// digits, a comma and the secret.
#include "openvpn/EngineGate.h"
#include "openvpn/ManagementSocket.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray SECRET = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

bool shows(const QByteArray &line)
{
    return ManagementSocket::showsSecret(line, SECRET);
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkProof(const QByteArray &line)
{
    check(!ManagementSocket::showsSecret(line, QByteArray()));
    if (!shows(line))
        return;
    const QByteArray entry = line.startsWith(">ECHO:") ? line.mid(6) : line;
    const int comma = entry.indexOf(',');
    check(comma > 0 && entry.mid(comma + 1) == SECRET);
    check(std::all_of(entry.cbegin(), entry.cbegin() + comma, [](char c) { return c >= '0' && c <= '9'; }));
}

struct Taken
{
    QLocalSocket *socket = nullptr;
    QList<QByteArray> before;
};

// What the gate made of `bytes` sent on one connection.
Taken throughTheGate(EngineGate &gate, const QByteArray &bytes)
{
    Taken taken;
    const QMetaObject::Connection watch = QObject::connect(
        &gate, &EngineGate::engineConnected, [&taken](QLocalSocket *socket, const QList<QByteArray> &before) {
            taken = {socket, before};
        });
    gate.open(QCoreApplication::applicationPid(), "echo on all\n", shows);
    QLocalSocket client;
    client.connectToServer(gate.path());
    check(client.waitForConnected(10000));
    client.write(bytes);
    check(bytes.isEmpty() || client.waitForBytesWritten(10000));
    gate.judgeArrived();
    gate.close("the input has ended");
    QObject::disconnect(watch);
    return taken;
}

// The gate bounds each connection's wait with a timer, which outlives the
// connection until it expires, 20 s later, and then does nothing. Those of
// an input's connections, all gone once it is judged, end here instead: the
// event loop that would expire them does not run, and they would pile up.
void expireTimersOfGoneConnections()
{
    const QObjectList timers = QAbstractEventDispatcher::instance()->children();
    for (QObject *timer : timers) {
        if (qstrcmp(timer->metaObject()->className(), "QSingleShotTimer") == 0)
            delete timer;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The gate's socket goes in a private folder of this run's own.
    static QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static EngineGate gate("fuzz");
    check(!gate.path().isEmpty());
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkProof(bytes);

    const Taken taken = throughTheGate(gate, bytes);
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // what follows the last line's end
    const auto secretLine = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
        checkProof(line.trimmed());
        return shows(line.trimmed());
    });
    check(!taken.socket || secretLine != lines.cend());
    int readBefore = 0;
    for (auto line = lines.cbegin(); line != secretLine; ++line)
        readBefore += line->trimmed().size() + 1;
    check((taken.socket != nullptr)
          == (secretLine != lines.cend() && readBefore <= EngineGate::MAX_BYTES_BEFORE_SECRET));
    if (taken.socket) {
        QList<QByteArray> before;
        int read = 0;
        for (auto line = lines.cbegin(); line != secretLine; ++line) {
            before << line->trimmed();
            read += line->size() + 1;
        }
        check(taken.before == before);
        check(taken.socket->readAll() == bytes.mid(read + secretLine->size() + 1));
        delete taken.socket;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expireTimersOfGoneConnections();
    return 0;
}

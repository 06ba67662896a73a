/*
 * Provides the pieces for testing HTTPS clients against a local server. A self-signed certificate
 * is generated once with openssl. A network access manager trusts only that certificate and
 * bypasses proxies. A TCP server turns each accepted socket into TLS and parses HTTP/1.1 requests
 * from it. Each parsed request is stored, announced with requestReceived and handed to the
 * replaceable responder, which can reply, trickle a body or stay silent. WebClientTest gives each
 * test function a fresh server and manager, and LogCapture collects Qt log messages in a global
 * list while still forwarding them.
 */
#include "TestHttpsServer.h"

#include <QFile>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

const TestCertificate &TestCertificate::instance()
{
    // Created on first use and kept for the process, so openssl runs once.
    static const TestCertificate certificate;
    return certificate;
}

TestCertificate::TestCertificate()
{
    const QString certPath = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        // On any failure, error is set and certificate and key stay default-constructed.
        error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll());
        return;
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("can not read the test certificate");
        return;
    }
    certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
}

TestNetworkAccessManager::TestNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    // Keeps system proxy settings from diverting requests meant for 127.0.0.1.
    setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply *TestNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request, QIODevice *data)
{
    QNetworkRequest trusted(request);
    QSslConfiguration ssl = trusted.sslConfiguration();
    // Replaces the CA list with just the test certificate, so the self-signed server passes
    // verification.
    ssl.setCaCertificates({TestCertificate::instance().certificate});
    trusted.setSslConfiguration(ssl);
    return QNetworkAccessManager::createRequest(op, trusted, data);
}

// Parented to the socket, so it is deleted together with the socket, whose deleteLater runs on
// disconnect.
TestConnection::TestConnection(QSslSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    connect(socket, &QSslSocket::readyRead, this, &TestConnection::onReadyRead);
}

void TestConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // Waits until the full header block has arrived. For example, with headers ending at 100 and
    // Content-Length 5, 109 bytes are needed and the body is mid(104, 5).
    const int headerEnd = m_buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    TestHttpRequest request;
    // Lines are split on \n and trimmed to drop the \r; names are lowercased, matching the
    // lowercase lookup below.
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing Content-Length reads as 0, so the request has no body.
    const int length = request.header("content-length").toInt();
    if (m_buffer.size() < headerEnd + 4 + length)
        return;
    request.body = m_buffer.mid(headerEnd + 4, length);
    // Only this request is consumed; bytes after it stay buffered until the next readyRead.
    m_buffer.remove(0, headerEnd + 4 + length);
    request.receivedAtMs = m_clock->elapsed();
    emit this->request(request);
}

void TestConnection::sendHead(int status, qint64 contentLength, const QByteArray &contentType)
{
    send("HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Type: " + contentType
         + "\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\nConnection: close\r\n\r\n");
}

void TestConnection::send(const QByteArray &bytes)
{
    if (m_socket)
        m_socket->write(bytes);
}

void TestConnection::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

void TestConnection::respond(int status, const QByteArray &body, const QByteArray &contentType)
{
    sendHead(status, body.size(), contentType);
    send(body);
    close();
}

void TestConnection::trickle(int status, const QByteArray &body, int pieceSize, int intervalMs)
{
    sendHead(status, body.size());
    auto *timer = new QTimer(this);
    auto offset = QSharedPointer<int>::create(0);
    // offset is shared so the lambda, whose copies are const, can advance it across timeouts. For
    // example, 10 bytes in pieces of 4 go out as 4, 4 and 2, then offset 12 stops the timer and
    // closes.
    connect(timer, &QTimer::timeout, this, [this, timer, body, pieceSize, offset]() {
        send(body.mid(*offset, pieceSize));
        *offset += pieceSize;
        if (*offset >= body.size()) {
            timer->stop();
            close();
        }
    });
    timer->start(intervalMs);
}

TestHttpsServer::TestHttpsServer(QObject *parent)
    : QTcpServer(parent)
    , m_responder(replyWith(404, "not found"))
{
    m_clock.start();
    // Port 0 lets the OS pick a free port, which url reads back through serverPort.
    listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpsServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(pathAndQuery));
}

TestHttpsServer::Responder TestHttpsServer::replyWith(int status, const QByteArray &body, const QByteArray &contentType)
{
    // Captures by value, so the responder keeps status, body and type after the caller's copies
    // are gone.
    return [=](const TestHttpRequest &, TestConnection *connection) { connection->respond(status, body, contentType); };
}

TestHttpsServer::Responder TestHttpsServer::silent()
{
    // Never replies, leaving the connection open until the client gives up.
    return [](const TestHttpRequest &, TestConnection *) {};
}

void TestHttpsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++connectionCount;
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->setLocalCertificate(TestCertificate::instance().certificate);
    socket->setPrivateKey(TestCertificate::instance().key);
    auto *connection = new TestConnection(socket);
    // Set before encryption starts and before control returns to the event loop, so onReadyRead
    // always finds it.
    connection->m_clock = &m_clock;
    connect(connection, &TestConnection::request, this, [this, connection](const TestHttpRequest &request) {
        requests.append(request);
        emit requestReceived();
        m_responder(request, connection);
    });
    emit accepted();
    // Certificate and key are set above because server encryption needs them when it starts.
    socket->startServerEncryption();
}

namespace {
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Forwards to the handler that was active before, so messages still appear as usual.
    capturedLines.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

void WebClientTest::initTestCase()
{
    QVERIFY2(TestCertificate::instance().isValid(), qPrintable(TestCertificate::instance().error));
}

void WebClientTest::init()
{
    m_manager = new TestNetworkAccessManager(this);
    m_server = new TestHttpsServer(this);
    QVERIFY(m_server->isListening());
}

void WebClientTest::cleanup()
{
    // init creates both anew for each test function, so no request or responder carries over.
    delete m_server;
    delete m_manager;
}

LogCapture::LogCapture()
{
    capturedLines.clear();
    // Drops lines from any earlier capture; the destructor puts the old handler back.
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList LogCapture::lines() const
{
    return capturedLines;
}

bool LogCapture::contains(const QString &text) const
{
    return indexOf(text) >= 0;
}

int LogCapture::indexOf(const QString &text, int from) const
{
    for (int i = from; i < capturedLines.size(); ++i) {
        if (capturedLines.at(i).contains(text))
            return i;
    }
    return -1;
}

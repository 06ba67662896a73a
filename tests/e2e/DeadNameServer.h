#pragma once

#include <QByteArray>
#include <QUdpSocket>

// While it lives, the test's (client) namespace has one name server that
// never answers: every host-name look-up hangs until its time-out. The name
// servers before it come back when it goes.
class DeadNameServer
{
public:
    static const char *const ADDRESS;

    // How long a look-up hangs. Usual: the resolver's usual time-out, at an
    // address nothing answers at. Longest: the longest the resolver can be
    // made to wait, five tries of 30 s each, at a server of this test that
    // takes every query in and never answers (so that no error of the network
    // ends a try early).
    enum class Hang { Usual, Longest };

    explicit DeadNameServer(Hang hang = Hang::Usual);
    ~DeadNameServer();
    DeadNameServer(const DeadNameServer &) = delete;
    DeadNameServer &operator=(const DeadNameServer &) = delete;

    // Longest: whether a query has come in, left unanswered.
    bool wasAsked() const { return m_silentServer.hasPendingDatagrams(); }

private:
    static void write(const QByteArray &content);

    QByteArray m_original;
    QUdpSocket m_silentServer;
};

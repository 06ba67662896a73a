#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// Counts the packets for one address that arrive on the server's end of the
// client's link: whatever leaves the client namespace's veth ends up there.
// (A capture on the client's end would stop when the kill switch takes that
// link down.)
class LinkCapture
{
public:
    LinkCapture() = default;
    ~LinkCapture();
    LinkCapture(const LinkCapture &) = delete;
    LinkCapture &operator=(const LinkCapture &) = delete;

    // The packets to `address`, or those of `filter` (tcpdump's words) among them.
    bool start(const QString &address, const QStringList &filter = {});
    enum class Expect { Any, Some };
    // Packets seen since the last call: with Expect::Some the first may take
    // up to 10 s to show (a loaded machine); the rest of those on their way
    // then have half a second.
    int take(Expect expect = Expect::Any);
    QByteArray diagnostics() const { return m_errors; }

private:
    QProcess m_tcpdump;
    QByteArray m_errors;
    QByteArray m_output;
};

/*
 * Pings one address every INTERVAL_MS and collects ping's output in m_output. Each statistic first
 * reads what is new, then parses all the output again with PING_LINE. sent() is the highest
 * sequence number seen, answered() the distinct sequences with a reply, and longestSilenceMs() the
 * longest run of unanswered lines times the interval.
 */
#include "TunnelProbe.h"

#include "Lab.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {
// ping -n -O prints a line for each answer and, once the next ping goes out,
// one for each ping left without an answer.
const QRegularExpression PING_LINE(QStringLiteral("(bytes from|no answer yet for) .*icmp_seq=(\\d+)"));
} // namespace

TunnelProbe::TunnelProbe(const QString &address)
    : m_address(address)
{
}

TunnelProbe::~TunnelProbe()
{
    stop();
}

bool TunnelProbe::start()
{
    // INTERVAL_MS / 1000.0 gives ping's interval in seconds, 0.1 for 100 ms.
    m_ping.start(QStringLiteral("ping"), {QStringLiteral("-n"), QStringLiteral("-O"), QStringLiteral("-i"),
                                          QString::number(INTERVAL_MS / 1000.0), m_address});
    // True as soon as any line with a sequence number appears within 5 s.
    return QTest::qWaitFor(
        [this] {
            read();
            return m_output.contains("icmp_seq=");
        },
        5000);
}

void TunnelProbe::stop()
{
    if (m_ping.state() == QProcess::NotRunning)
        return;
    // Read both before and after the process ends, so lines printed while it stops are kept.
    read();
    Lab::stop(m_ping);
    read();
}

void TunnelProbe::read()
{
    m_output += m_ping.readAllStandardOutput();
}

int TunnelProbe::sent()
{
    read();
    int last = 0;
    for (auto match = PING_LINE.globalMatch(QString::fromUtf8(m_output)); match.hasNext();)
        last = std::max(last, match.next().captured(2).toInt());
    return last;
}

int TunnelProbe::answered()
{
    read();
    // A set, so that a duplicate reply to the same sequence counts once.
    QSet<int> answers;
    for (auto match = PING_LINE.globalMatch(QString::fromUtf8(m_output)); match.hasNext();) {
        const QRegularExpressionMatch ping = match.next();
        if (ping.captured(1) == QLatin1String("bytes from"))
            answers << ping.captured(2).toInt();
    }
    return answers.size();
}

double TunnelProbe::answeredShare()
{
    const int pings = sent();
    // For example 45 answered of 50 sent gives 0.9. With none sent it gives 0 and not a division
    // by zero.
    return pings > 0 ? double(answered()) / pings : 0.0;
}

qint64 TunnelProbe::longestSilenceMs()
{
    read();
    int silence = 0;
    int longest = 0;
    for (auto match = PING_LINE.globalMatch(QString::fromUtf8(m_output)); match.hasNext();) {
        const QRegularExpressionMatch ping = match.next();
        // A reply resets the run. Three "no answer yet" lines in a row give 3 × 100 = 300 ms.
        silence = ping.captured(1) == QLatin1String("bytes from") ? 0 : silence + 1;
        longest = std::max(longest, silence);
    }
    return qint64(longest) * INTERVAL_MS;
}

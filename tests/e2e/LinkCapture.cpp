/*
 * Runs tcpdump on the lab's server side for packets sent to one address and counts the lines it
 * prints. start() must come first. Each take() then empties what was gathered since the previous
 * one, while stderr piles up in m_errors for diagnostics().
 */
#include "LinkCapture.h"

#include "Lab.h"

#include <QTest>

#include <algorithm>

LinkCapture::~LinkCapture()
{
    Lab::stop(m_tcpdump);
}

bool LinkCapture::start(const QString &address, const QStringList &filter)
{
    m_tcpdump.setProcessChannelMode(QProcess::SeparateChannels);
    Lab::startOnServer(m_tcpdump, "tcpdump",
                       QStringList {"-i", "eth0", "-n", "-l", "-p", "dst", "host", address}
                           + (filter.isEmpty() ? QStringList() : QStringList {"and"} + filter));
    // Waits up to 10 s for tcpdump's "listening on", or for its exit. It counts as started only
    // when it is still running then.
    return QTest::qWaitFor(
               [&] {
                   m_errors += m_tcpdump.readAllStandardError();
                   return m_errors.contains("listening on") || m_tcpdump.state() == QProcess::NotRunning;
               },
               10000)
           && m_tcpdump.state() == QProcess::Running;
}

int LinkCapture::take(Expect expect)
{
    // Seen or not within the bound, the count below tells.
    (void)QTest::qWaitFor(
        [&] {
            m_output += m_tcpdump.readAllStandardOutput();
            return expect == Expect::Any || m_output.contains('\n');
        },
        10000);
    // The wait above only covers the first packet. This half second lets the others already on
    // their way print too.
    QTest::qWait(500);
    const QList<QByteArray> lines = (m_output + m_tcpdump.readAllStandardOutput()).split('\n');
    m_output.clear();
    // Empty pieces are skipped: output "a\nb\n" splits into three pieces and counts 2.
    return int(std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) { return !line.isEmpty(); }));
}

/*
 * Runs tcpdump in this namespace on one interface with a capture filter, optionally counting
 * outgoing packets only. start() returns once tcpdump reports "listening on", within 10 s. stop()
 * ends it and counts the non-empty lines it printed, or gives -1 when it never listened or did not
 * exit normally with code 0.
 */
#include "PacketCapture.h"

#include <QElapsedTimer>

PacketCapture::~PacketCapture()
{
    stop();
}

bool PacketCapture::start(const QString &interface, const QString &filter, Direction direction)
{
    // Unbuffered, one line per packet, at once: nothing is left in a buffer at stop().
    QStringList arguments {QStringLiteral("-i"), interface, QStringLiteral("-n"), QStringLiteral("-l"),
                           QStringLiteral("--immediate-mode")};
    if (direction == Direction::Out)
        arguments << QStringLiteral("-Q") << QStringLiteral("out");
    m_tcpdump.start(QStringLiteral("tcpdump"), arguments << filter);
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    // Stops on "listening on", on tcpdump's exit, or after 10 s, reading stderr every 100 ms.
    while (!errors.contains("listening on") && m_tcpdump.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        m_tcpdump.waitForReadyRead(100);
        errors += m_tcpdump.readAllStandardError();
    }
    m_listening = errors.contains("listening on");
    return m_listening;
}

int PacketCapture::stop()
{
    if (m_tcpdump.state() != QProcess::NotRunning) {
        // SIGTERM lets tcpdump print what it holds and exit with 0. A kill after 5 s ends as a
        // crash, so the count becomes -1.
        m_tcpdump.terminate();
        if (!m_tcpdump.waitForFinished(5000)) {
            m_tcpdump.kill();
            m_tcpdump.waitForFinished(2000);
        }
    }
    // On a second call the process has ended and nothing new is read, so the same count comes
    // back.
    m_lines += QString::fromUtf8(m_tcpdump.readAllStandardOutput());
    const bool ended = m_tcpdump.exitStatus() == QProcess::NormalExit && m_tcpdump.exitCode() == 0;
    // tcpdump ends its output with an empty line of its own.
    return m_listening && ended ? m_lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() : -1;
}

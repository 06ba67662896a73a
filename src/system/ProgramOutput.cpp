/*
 * Buffers each channel's bytes until a newline arrives, then logs the finished lines under the
 * program's name. When retaining, it also keeps the raw bytes for the caller. The end of the run,
 * errors and notes are each logged as a single line.
 */
#include "system/ProgramOutput.h"

#include "system/SystemLogging.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTextStream>

namespace {

template<typename E>
const char *enumName(E value)
{
    // The key is the enum value's name as Qt's meta-object system declares it, such as NormalExit.
    return QMetaEnum::fromType<E>().valueToKey(int(value));
}

const char *streamName(QProcess::ProcessChannel channel)
{
    return channel == QProcess::StandardOutput ? "stdout" : "stderr";
}

} // namespace

ProgramOutput::ProgramOutput(const QString &name, bool retain)
    : m_name(name)
    , m_retain(retain)
{
}

ProgramOutput::Channel &ProgramOutput::channel(QProcess::ProcessChannel which)
{
    return which == QProcess::StandardOutput ? m_stdout : m_stderr;
}

void ProgramOutput::append(QProcess::ProcessChannel which, const QByteArray &chunk)
{
    Channel &c = channel(which);
    c.pending += chunk;
    // Only the bytes up to the last newline are complete: with pending "a\nb", lastNewline is 1,
    // so "a" is logged and "b" stays pending.
    const int lastNewline = c.pending.lastIndexOf('\n');
    if (lastNewline < 0)
        return;
    const QByteArray complete = c.pending.left(lastNewline + 1);
    // The copy gets the raw bytes, with their newlines and whitespace, untrimmed.
    if (m_retain)
        c.copy += complete;
    logLines(complete.left(lastNewline).trimmed(), which);
    c.pending = c.pending.mid(lastNewline + 1);
}

void ProgramOutput::flush(QProcess::ProcessChannel which, const QByteArray &rest)
{
    Channel &c = channel(which);
    c.pending += rest;
    // Unlike append, the rest is kept and logged whether or not it ends in a newline.
    if (m_retain)
        c.copy += c.pending;
    logLines(c.pending, which);
    c.pending.clear();
}

void ProgramOutput::logFinished(int exitCode, QProcess::ExitStatus exitStatus) const
{
    qCDebug(lcSystem).nospace() << m_name << " === process finished with exit code: " << exitCode
                                << ", exit status: " << enumName(exitStatus) << " ===";
}

void ProgramOutput::logError(QProcess::ProcessError error) const
{
    qCDebug(lcSystem).nospace() << m_name << " === an error occurred: " << enumName(error) << " ===";
}

void ProgramOutput::logNote(const char *note) const
{
    qCDebug(lcSystem) << m_name << "===" << note << "===";
}

QByteArray ProgramOutput::standardOutput() const
{
    return copyOf(m_stdout, "stdout");
}

QByteArray ProgramOutput::standardError() const
{
    return copyOf(m_stderr, "stderr");
}

QByteArray ProgramOutput::copyOf(const Channel &channel, const char *stream) const
{
    // Without retention nothing was ever added to the copy, which is why the empty array comes
    // with a warning.
    if (!m_retain)
        qCDebug(lcSystem).nospace() << "Warning, misconfiguration: " << stream
                                    << " was not kept in memory - empty bytearray is returned";
    return channel.copy;
}

QStringList ProgramOutput::splitLines(const QByteArray &bytes)
{
    QStringList lines;
    QTextStream stream(bytes, QIODevice::ReadOnly);
    // readLine gives a null string only at the end of the stream, so an empty line in the middle
    // is kept as an empty entry.
    for (QString line = stream.readLine(); !line.isNull(); line = stream.readLine())
        lines << line.trimmed();
    return lines;
}

void ProgramOutput::logLines(const QByteArray &bytes, QProcess::ProcessChannel channel) const
{
    for (const QString &line : splitLines(bytes))
        qCDebug(lcSystem) << m_name << "===" << QString::fromLatin1(streamName(channel)) << "==>>" << line;
}

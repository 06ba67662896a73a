#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The output of one program run, written to the debug log under the program's
// name line by line ("NAME" === "stdout" ==>> "LINE"): a partial last line
// waits for more, or for the final flush. On request it keeps a copy of the
// whole output for the caller to parse.
class ProgramOutput
{
public:
    ProgramOutput(const QString &name, bool retain);

    // Logs the complete lines that `chunk` ends on that channel, leading empty ones trimmed away.
    void append(QProcess::ProcessChannel channel, const QByteArray &chunk);
    // Logs whatever is left on that channel with `rest`, empty lines kept.
    void flush(QProcess::ProcessChannel channel, const QByteArray &rest = QByteArray());

    void logFinished(int exitCode, QProcess::ExitStatus exitStatus) const;
    void logError(QProcess::ProcessError error) const;
    void logNote(const char *note) const;

    // The kept output; empty, with a warning, when it was not kept.
    QByteArray standardOutput() const;
    QByteArray standardError() const;

    // The lines of `bytes`, each trimmed; empty lines kept.
    static QStringList splitLines(const QByteArray &bytes);

private:
    struct Channel
    {
        QByteArray pending;
        QByteArray copy;
    };

    Channel &channel(QProcess::ProcessChannel which);
    QByteArray copyOf(const Channel &channel, const char *stream) const;
    void logLines(const QByteArray &bytes, QProcess::ProcessChannel channel) const;

    QString m_name;
    bool m_retain;
    Channel m_stdout;
    Channel m_stderr;
};

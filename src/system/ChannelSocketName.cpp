/*
 * Builds channel socket names from the application name, process id, run start and a per-process
 * counter, and parses them back with a pattern that mirrors that layout.
 */
#include "system/ChannelSocketName.h"

#include "system/RunLeftovers.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>

QString ChannelSocketName::make(const char *channel)
{
    static QAtomicInt made;
    // The counter's old value plus one starts at 1, which matches the pattern's [1-9]. For
    // example, process 4321 started at 17 making its third socket for channel "mgmt" gets
    // "<application>-4321.17-3-mgmt".
    return QStringLiteral("%1-%2.%3-%4-%5")
        .arg(QCoreApplication::applicationName())
        .arg(QCoreApplication::applicationPid())
        .arg(RunLeftovers::thisRunStarted())
        .arg(made.fetchAndAddRelaxed(1) + 1)
        .arg(QLatin1String(channel));
}

bool ChannelSocketName::runOf(const QString &name, qint64 &pid, quint64 &started)
{
    // The application name is escaped so that its characters match literally. Only lowercase
    // letters and underscores are accepted as a channel.
    const QRegularExpression pattern(QStringLiteral("^%1-([1-9][0-9]*)(?:\\.([0-9]+))?-[1-9][0-9]*-[a-z_]+$")
                                         .arg(QRegularExpression::escape(QCoreApplication::applicationName())));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    pid = match.captured(1).toLongLong();
    // When the optional ".start" part is absent, the capture is empty and converts to 0.
    started = match.captured(2).toULongLong();
    return true;
}

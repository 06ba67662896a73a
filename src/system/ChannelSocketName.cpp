#include "system/ChannelSocketName.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>

QString ChannelSocketName::make(const char *channel)
{
    static QAtomicInt made;
    return QStringLiteral("%1-%2-%3-%4")
        .arg(QCoreApplication::applicationName())
        .arg(QCoreApplication::applicationPid())
        .arg(made.fetchAndAddRelaxed(1) + 1)
        .arg(QLatin1String(channel));
}

qint64 ChannelSocketName::processOf(const QString &name)
{
    const QRegularExpression pattern(QStringLiteral("^%1-([1-9][0-9]*)-[1-9][0-9]*-[a-z_]+$")
                                         .arg(QRegularExpression::escape(QCoreApplication::applicationName())));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

/*
 * Chooses at compile time where each system program is found. On macOS the names are the system's
 * own (networksetup and system_profiler resolved through the search path, route at a fixed path,
 * osascript by name). Elsewhere each is a file in Platform/bin beside the executable's folder. The
 * one-argument platformBin and the no-argument osascript both take that folder from the running
 * application.
 */
#include "system/SystemPrograms.h"

#include <QCoreApplication>

QString SystemPrograms::platformBin(const QString &name)
{
    return platformBin(QCoreApplication::applicationDirPath(), name);
}

QString SystemPrograms::platformBin(const QString &applicationDir, const QString &name)
{
    // The path is joined as text, not normalised: "/opt/app/bin" and "route" give
    // "/opt/app/bin/../Platform/bin/route".
    return applicationDir + QStringLiteral("/../Platform/bin/") + name;
}

QString SystemPrograms::osascript()
{
    return osascript(QCoreApplication::applicationDirPath());
}

#ifdef __APPLE__

QString SystemPrograms::networksetup()
{
    return QStringLiteral("networksetup");
}

QString SystemPrograms::systemProfiler()
{
    return QStringLiteral("system_profiler");
}

QString SystemPrograms::route()
{
    return QStringLiteral("/sbin/route");
}

// The application folder is ignored here; the name alone is used, whatever folder is passed.
QString SystemPrograms::osascript(const QString &)
{
    return QStringLiteral("osascript");
}

QStringList SystemPrograms::lsOptions()
{
    return {QStringLiteral("-al@RT")};
}

#else

QString SystemPrograms::networksetup()
{
    return platformBin(QStringLiteral("networksetup"));
}

QString SystemPrograms::systemProfiler()
{
    return platformBin(QStringLiteral("system_profiler"));
}

QString SystemPrograms::route()
{
    return platformBin(QStringLiteral("route"));
}

QString SystemPrograms::osascript(const QString &applicationDir)
{
    return platformBin(applicationDir, QStringLiteral("osascript"));
}

// GNU ls has no -@ and its -T takes a tab size.
QStringList SystemPrograms::lsOptions()
{
    return {QStringLiteral("-alR"), QStringLiteral("--full-time")};
}

#endif

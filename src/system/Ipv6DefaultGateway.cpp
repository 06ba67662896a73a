/*
 * Asks the route program for the IPv6 default route and reads the gateway from its "name: value"
 * report lines. query runs the program and waits for it; only a normal exit with code 0 passes its
 * output to fromOutput, and anything else gives a null address.
 */
#include "system/Ipv6DefaultGateway.h"

#include "system/SystemLogging.h"

#include <QDebug>
#include <QProcess>

namespace {
constexpr int ROUTE_TIMEOUT_MS = 30000;

// The value of a "   name: value" line of the route program's report.
QString field(const QByteArray &output, const QByteArray &name)
{
    // Lines are trimmed first, so indentation does not matter, and the first matching line wins.
    // For example, "   gateway: fe80::1" gives "fe80::1".
    for (const QByteArray &line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith(name + ':'))
            return QString::fromLatin1(trimmed.mid(name.size() + 1).trimmed());
    }
    return QString();
}
} // namespace

QStringList Ipv6DefaultGateway::arguments()
{
    return {QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("-inet6"), QStringLiteral("default")};
}

QHostAddress Ipv6DefaultGateway::fromOutput(const QByteArray &output)
{
    QHostAddress gateway(field(output, "gateway"));
    // An IPv4 gateway, or text that is not an address, gives a null result.
    if (gateway.protocol() != QAbstractSocket::IPv6Protocol)
        return QHostAddress();
    // A link-local address needs its interface, so the report's interface line becomes its scope:
    // fe80::1 on en0 becomes fe80::1%en0. Without that line the result is null.
    if (gateway.isLinkLocal() && gateway.scopeId().isEmpty()) {
        const QString interface = field(output, "interface");
        if (interface.isEmpty())
            return QHostAddress();
        gateway.setScopeId(interface);
    }
    return gateway;
}

QHostAddress Ipv6DefaultGateway::query(const QString &routeProgram)
{
    QProcess process;
    process.start(routeProgram, arguments());
    if (!process.waitForFinished(ROUTE_TIMEOUT_MS) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qCDebug(lcSystem).noquote() << "No IPv6 default route:" << process.readAllStandardError().trimmed();
        return QHostAddress();
    }
    return fromOutput(process.readAllStandardOutput());
}

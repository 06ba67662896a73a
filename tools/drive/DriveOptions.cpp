/*
 * Turns the driver's command line into a DriveOptions value, checking each option against the
 * others, and maps the chosen transport to the connect-via objects of the two tunnel kinds.
 * parse() stops at the first problem and returns an object whose m_error says why; fields set
 * before that point keep their values and the rest keep their defaults. The transport comes from
 * --via, or from --protocol when --via is absent, and is UDP when neither is given. openVpnVia()
 * and openConnectVia() are read by Drive when it builds the connection parameters.
 */
#include "DriveOptions.h"

#include "catalogue/OpenConnectConnectVia.h"
#include "openvpn/ConnectVia.h"

#include <QCommandLineParser>
#include <QMap>

namespace {
// Built once, on the first call, and shared by every later parse.
const QMap<QString, DriveOptions::Transport> &transportNames()
{
    static const QMap<QString, DriveOptions::Transport> names {
        {QStringLiteral("udp"), DriveOptions::Transport::Udp},
        {QStringLiteral("tcp"), DriveOptions::Transport::Tcp},
        {QStringLiteral("stealth"), DriveOptions::Transport::Stealth},
        {QStringLiteral("custom"), DriveOptions::Transport::Custom}};
    return names;
}

// Only UDP and TCP reach the server directly; stealth and custom go through a proxy.
bool isDirect(DriveOptions::Transport transport)
{
    return transport == DriveOptions::Transport::Udp || transport == DriveOptions::Transport::Tcp;
}
} // namespace

DriveOptions DriveOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The options carry no help text; their value names appear only in usage().
    const QCommandLineOption site(QStringLiteral("site"), QString(), QStringLiteral("ID"));
    const QCommandLineOption protocol(QStringLiteral("protocol"), QString(), QStringLiteral("udp|tcp"));
    const QCommandLineOption via(QStringLiteral("via"), QString(), QStringLiteral("udp|tcp|stealth|custom"));
    const QCommandLineOption stunnel(QStringLiteral("stunnel"));
    const QCommandLineOption tunnel(QStringLiteral("tunnel"), QString(), QStringLiteral("openvpn|openconnect"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("U"));
    const QCommandLineOption password(QStringLiteral("password"), QString(), QStringLiteral("P"));
    const QCommandLineOption timeout(QStringLiteral("connect-timeout"), QString(), QStringLiteral("S"));
    const QCommandLineOption noFollow(QStringLiteral("no-follow"));
    parser.addOptions({site, protocol, via, stunnel, tunnel, user, password, timeout, noFollow});

    DriveOptions options;
    // QCommandLineParser takes the first element as the program name, so one is put in front of
    // the arguments.
    if (!parser.parse(QStringList {QStringLiteral("orval-drive")} + arguments)) {
        options.m_error = parser.errorText();
        return options;
    }
    // No positional arguments are accepted; the first one found is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        options.m_error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return options;
    }
    options.m_site = parser.value(site);
    if (options.m_site.isEmpty()) {
        options.m_error = QStringLiteral("--site is required");
        return options;
    }

    const QString protocolName = parser.value(protocol);
    // Checked only when --protocol is given; without it, protocolName is empty.
    if (parser.isSet(protocol) && protocolName != QLatin1String("udp") && protocolName != QLatin1String("tcp")) {
        options.m_error = QStringLiteral("--protocol must be udp or tcp");
        return options;
    }
    // E.g. "--protocol tcp" alone gives "tcp" and so Transport::Tcp; neither option gives an empty
    // name, which is allowed through.
    const QString viaName = parser.isSet(via) ? parser.value(via) : protocolName;
    if (!viaName.isEmpty() && !transportNames().contains(viaName)) {
        options.m_error = QStringLiteral("--via must be udp, tcp, stealth or custom");
        return options;
    }
    // An empty name is absent from the map, so the default Udp applies.
    options.m_transport = transportNames().value(viaName, Transport::Udp);
    // The proxies carry TCP only; a direct transport must be the protocol asked for.
    const Transport viaProtocol = isDirect(options.m_transport) ? options.m_transport : Transport::Tcp;
    // E.g. "--protocol udp --via stealth" fails, as the proxy needs TCP; "--protocol tcp --via
    // custom" passes.
    if (parser.isSet(protocol) && transportNames().value(protocolName) != viaProtocol) {
        options.m_error = QStringLiteral("--protocol %1 contradicts --via %2").arg(protocolName, viaName);
        return options;
    }

    options.m_stunnel = parser.isSet(stunnel);
    const QString tunnelName = parser.value(tunnel);
    // An absent --tunnel gives an empty value and keeps the OpenVPN default.
    if (tunnelName == QLatin1String("openconnect"))
        options.m_tunnel = Tunnel::OpenConnect;
    else if (parser.isSet(tunnel) && tunnelName != QLatin1String("openvpn")) {
        options.m_error = QStringLiteral("--tunnel must be openvpn or openconnect");
        return options;
    }
    // Checked after the tunnel is known, so the order of the two options on the line does not
    // matter.
    if (options.m_stunnel && options.m_tunnel != Tunnel::OpenVpn) {
        options.m_error = QStringLiteral("--stunnel needs the OpenVPN tunnel");
        return options;
    }

    // Following the network is the default; only --no-follow turns it off.
    options.m_followsTheNetwork = !parser.isSet(noFollow);
    options.m_user = parser.value(user);
    options.m_password = parser.value(password);
    if (parser.isSet(timeout)) {
        bool ok = false;
        // toInt fails for text such as "abc" or "2.5"; "0" and "-3" parse but are rejected by the
        // check below.
        options.m_connectTimeout = parser.value(timeout).toInt(&ok);
        if (!ok || options.m_connectTimeout <= 0) {
            options.m_error = QStringLiteral("--connect-timeout must be a positive number of seconds");
            return options;
        }
    }
    return options;
}

QString DriveOptions::usage()
{
    return QStringLiteral("usage: orval-drive --site ID [--protocol udp|tcp] [--via udp|tcp|stealth|custom] "
                          "[--stunnel] [--tunnel openvpn|openconnect] [--user U] [--password P] "
                          "[--connect-timeout S] [--no-follow]");
}

const ConnectVia &DriveOptions::openVpnVia() const
{
    // No default branch: Udp breaks out to the final return, which also covers any value outside
    // the enum.
    switch (m_transport) {
    case Transport::Tcp: return ConnectVia::TCP();
    case Transport::Stealth: return ConnectVia::TCP_WITH_STEALTH_PROXY();
    case Transport::Custom: return ConnectVia::TCP_WITH_CUSTOM_PROXY();
    case Transport::Udp: break;
    }
    return ConnectVia::UDP();
}

// The same mapping as openVpnVia(), onto the OpenConnect kinds.
const OpenConnectConnectVia &DriveOptions::openConnectVia() const
{
    switch (m_transport) {
    case Transport::Tcp: return OpenConnectConnectVia::TCP();
    case Transport::Stealth: return OpenConnectConnectVia::TCP_WITH_STEALTH_PROXY();
    case Transport::Custom: return OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY();
    case Transport::Udp: break;
    }
    return OpenConnectConnectVia::UDP();
}

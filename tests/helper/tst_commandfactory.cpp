/*
 * Tests CommandFactory by building commands from a command name and a list of string arguments,
 * then reducing each result to one comparable string with describe and checking it against
 * data-driven rows. initTestCase fills the fixture first, because the data functions read its
 * paths. The fixture holds a configuration directory with a real client.conf, and three local
 * servers, so the engine commands find socket paths that exist. m_missing names a path where
 * nothing listens. Network commands are checked for the program and arguments they would run, and
 * bad input for the exact refusal text that refused rebuilds. The OpenVPN and OpenConnect commands
 * are also checked for keeping the run's secret out of every argument.
 */
#include "helper/CommandFactory.h"
#include "helper/ExceptionCommand.h"
#include "helper/OpenConnectCommand.h"
#include "helper/OpenVpnCommand.h"
#include "helper/ProgramCommand.h"
#include "helper/SetDockIconVisibility.h"
#include "helper/SplittedRouteCommand.h"
#include "helper/UnknownCommand.h"

#include <QFile>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace stelvane;

namespace {

QString joined(const std::list<std::string> &arguments)
{
    QStringList parts;
    for (const std::string &argument : arguments)
        parts << QString::fromStdString(argument);
    return parts.join('|');
}

// Keeps the order of the arguments. Each QString is converted to UTF-8 with toStdString, because
// the factory takes std::list<std::string>.
std::list<std::string> toList(const QStringList &arguments)
{
    std::list<std::string> list;
    for (const QString &argument : arguments)
        list.push_back(argument.toStdString());
    return list;
}

// What the factory built, in a form a table can hold.
QString describe(Command *command)
{
    // A refusal or an unknown name is reduced to its report text, so a table cell holds the full
    // error line.
    if (auto *e = dynamic_cast<ExceptionCommand *>(command))
        return QString::fromStdString(e->report());
    if (auto *u = dynamic_cast<UnknownCommand *>(command))
        return QString::fromStdString(u->report());
    if (auto *p = dynamic_cast<ProgramCommand *>(command))
        return QString::fromStdString(p->program()) + ": " + joined(p->arguments());
    // "CONFIG" is passed as the placeholder. Every /proc/self/fd/N path is replaced by SEALED, so
    // rows do not depend on which descriptor number was used. The openVpn_data rows therefore show
    // SEALED wherever such a path appears.
    if (auto *v = dynamic_cast<OpenVpnCommand *>(command))
        return "openvpn: "
               + joined(v->arguments("CONFIG")).replace(QRegularExpression("/proc/self/fd/[0-9]+"), "SEALED");
    // Same scheme for OpenConnect: "SCRIPT" is the placeholder, and descriptor paths become HELD.
    if (auto *c = dynamic_cast<OpenConnectCommand *>(command))
        return "openconnect: "
               + joined(c->arguments("SCRIPT")).replace(QRegularExpression("/proc/self/fd/[0-9]+"), "HELD");
    // Only the kind of command is recorded for the dock command; its flag is not part of the
    // description.
    if (dynamic_cast<SetDockIconVisibility *>(command))
        return "dock";
    // Any other kind yields "?", and so does a null pointer, since every dynamic_cast of null
    // fails. No row expects "?", so an unexpected type fails the comparison.
    return "?";
}

// A well-formed run secret: 32 lowercase hexadecimal digits, the form
// engineCommandsNeedTheirSecret shows the factory requires. It is searched for verbatim in
// arguments and in the sealed file.
const char SECRET[] = "0123456789abcdef0123456789abcdef";

// Every user can read an engine's command line: the secret is in none of
// its arguments.
void secretInNoArgument(const std::list<std::string> &engineArguments)
{
    // QVERIFY2 returns from this helper only, not from the calling slot. The failure is still
    // recorded, and the offending argument becomes the failure message.
    for (const std::string &argument : engineArguments)
        QVERIFY2(argument.find(SECRET) == std::string::npos, argument.c_str());
}

// OpenVPN's secret is in its sealed configuration, once, as its last line.
void sealedConfigurationEndsWithTheSecret(const std::list<std::string> &engineArguments)
{
    // Reads the real path after "--config" from engineArguments, not describe's placeholder form,
    // because this path must be opened here.
    const auto config = std::find(engineArguments.cbegin(), engineArguments.cend(), "--config");
    // Guards the dereference below: the option must be present and must have a value after it.
    QVERIFY(config != engineArguments.cend() && std::next(config) != engineArguments.cend());
    // The path is opened by this test process, and a /proc/self/fd path refers to one of this
    // process's own descriptors.
    QFile sealed(QString::fromStdString(*std::next(config)));
    QVERIFY2(sealed.open(QIODevice::ReadOnly), qPrintable(sealed.fileName()));
    const QByteArray content = sealed.readAll();
    // The content must end in a newline, "echo ", the secret and a final newline, so the secret is
    // the last line and nothing follows it.
    QVERIFY2(content.endsWith(QByteArray("\necho ") + SECRET + "\n"), content.constData());
    // Exactly one occurrence: the secret appears nowhere else in the sealed file. client.conf as
    // written by initTestCase holds no copy of it.
    QCOMPARE(content.count(SECRET), 1);
}

// Rebuilds the factory's refusal text. Arguments are joined by single spaces, and " with
// arguments: ..." is dropped when there are none. The trailing newline is part of the expected
// text. Example: refused("ProtectHost", {}, "Missing argument: IPAddress") gives "Failure creating
// command 'ProtectHost', error message: Missing argument: IPAddress\n".
QString refused(const QString &command, const QStringList &arguments, const QString &message)
{
    QString text = "Failure creating command '" + command + "'";
    if (!arguments.isEmpty())
        text += " with arguments: " + arguments.join(' ');
    return text + ", error message: " + message + "\n";
}

} // namespace

// Fixture members live for the whole run. QTest calls initTestCase before any _data function, so
// the paths those functions read are already set.
class TestCommandFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both temporary directories must exist, because every file and socket below is created
        // inside them.
        QVERIFY(m_config.isValid() && m_sockets.isValid());
        // The engines' sockets: the calling user's, in a folder of its own
        // with mode 0700, as the client's are.
        QVERIFY(m_management.listen(m_sockets.filePath("management")));
        // The OpenConnect rows expect the two paths below to be accepted because something listens
        // there. m_missing, which nothing listens at, is refused with "No such file or directory".
        QVERIFY(m_cmdFd.listen(m_sockets.filePath("cmd_fd")));
        QVERIFY(m_cmdFdWrite.listen(m_sockets.filePath("cmd_fd_write")));
        // Only the path is built; no server or file is ever created at it.
        m_missing = m_sockets.filePath("none");
        // client.conf is the configuration file the OpenVPN rows name. The "config missing" row
        // relies on none.conf never being created.
        QFile conf(m_config.path() + "/client.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A minimal client configuration without the secret, so the single-occurrence check counts
        // only what the factory adds.
        conf.write("client\ndev tun\nremote 192.0.2.1 1194\n");
        // The key files the cipher offers name, beside the configuration.
        for (const char *key : {"/tc.key", "/ta.key"}) {
            QFile file(m_config.path() + key);
            // Opening for writing creates the file, and nothing is written into it. The
            // "everything" row names tc.key and ta.key.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        // Holds describe's form of the expected command, or the expected refusal or
        // unknown-command report.
        QTest::addColumn<QString>("built");

        // What each network command runs.
        QTest::newRow("Interface up") << "Interface" << QStringList {"Wi-Fi", "up"}
                                      << "networksetup: -setnetworkserviceenabled|Wi-Fi|on";
        // A service name with spaces stays one argument, which the '|' joining makes visible.
        QTest::newRow("Interface down") << "Interface" << QStringList {"Thunderbolt Ethernet", "down"}
                                        << "networksetup: -setnetworkserviceenabled|Thunderbolt Ethernet|off";
        QTest::newRow("CheckInterfaceState")
            << "CheckInterfaceState" << QStringList {"Wi-Fi"} << "networksetup: -getnetworkserviceenabled|Wi-Fi";
        // A command with no arguments still maps to a fixed argument list.
        QTest::newRow("CheckDefaultRoute") << "CheckDefaultRoute" << QStringList {} << "route: -n|get|default";
        QTest::newRow("SetNameServers") << "SetNameServers" << QStringList {"Wi-Fi", "10.0.0.1", "fd00::1"}
                                        << "networksetup: setdnsservers|Wi-Fi|10.0.0.1|fd00::1";
        // The literal "empty" passes through when it is the only server. The "empty among servers"
        // refusal shows it is rejected beside addresses.
        QTest::newRow("SetNameServers empty")
            << "SetNameServers" << QStringList {"Wi-Fi", "empty"} << "networksetup: setdnsservers|Wi-Fi|empty";
        // An IPv4 host becomes a /32 route through the given gateway.
        QTest::newRow("ProtectHost") << "ProtectHost" << QStringList {"198.51.100.7", "192.0.2.1"}
                                     << "route: add|198.51.100.7/32|192.0.2.1";
        QTest::newRow("ReleaseHost") << "ReleaseHost" << QStringList {"198.51.100.7"}
                                     << "route: delete|198.51.100.7/32";
        // An IPv6 host adds -inet6 and a /128 prefix.
        QTest::newRow("ProtectHost IPv6") << "ProtectHost" << QStringList {"2001:db8:7::1", "2001:db8:5::1"}
                                          << "route: add|-inet6|2001:db8:7::1/128|2001:db8:5::1";
        // A link-local gateway is accepted with its interface after '%'. Without one it is
        // refused, as a later refusal row shows.
        QTest::newRow("ProtectHost IPv6 through the link's router")
            << "ProtectHost" << QStringList {"fd00:7::1", "fe80::1%en0"}
            << "route: add|-inet6|fd00:7::1/128|fe80::1%en0";
        QTest::newRow("ReleaseHost IPv6")
            << "ReleaseHost" << QStringList {"2001:db8:7::1"} << "route: delete|-inet6|2001:db8:7::1/128";
        QTest::newRow("SetInterfaceUp") << "SetInterfaceUp" << QStringList {"utun3"} << "ifconfig: utun3|up";
        // The input order is interface, address, mask, gateway. The output puts the gateway right
        // after the address and the mask after "netmask".
        QTest::newRow("SetIPv4Address") << "SetIPv4Address"
                                        << QStringList {"utun3", "10.8.0.2", "255.255.255.0", "10.8.0.1"}
                                        << "ifconfig: utun3|10.8.0.2|10.8.0.1|netmask|255.255.255.0|up";
        QTest::newRow("DeleteIPv4Address")
            << "DeleteIPv4Address" << QStringList {"utun3", "10.8.0.2"} << "ifconfig: utun3|delete|10.8.0.2";
        QTest::newRow("SetIPv6Address") << "SetIPv6Address" << QStringList {"utun3", "fd00::2", "64"}
                                        << "ifconfig: utun3|inet6|fd00::2/64|up";
        // Trailing characters after the prefix digits are tolerated, so "64x" reads as 64. "abc",
        // with no leading digit, is refused.
        QTest::newRow("SetIPv6Address 64x")
            << "SetIPv6Address" << QStringList {"utun3", "fd00::2", "64x"} << "ifconfig: utun3|inet6|fd00::2/64|up";
        QTest::newRow("DeleteIPv6Address")
            << "DeleteIPv6Address" << QStringList {"utun3", "fd00::2"} << "ifconfig: utun3|inet6|delete|fd00::2";
        QTest::newRow("gateway quarter 1")
            << "Add4SplittedRouteToGateway" << QStringList {"10.8.0.1", "1"} << "route: add|0.0.0.0/2|10.8.0.1";
        QTest::newRow("gateway quarter 4")
            << "Add4SplittedRouteToGateway" << QStringList {"10.8.0.1", "4"} << "route: add|192.0.0.0/2|10.8.0.1";
        QTest::newRow("interface quarter 2")
            << "Add4SplittedRouteToInterface" << QStringList {"utun3", "2"} << "route: add|64.0.0.0/2|-interface|utun3";
        QTest::newRow("remove quarter 3") << "Remove4SplittedRoute" << QStringList {"3"} << "route: delete|128.0.0.0/2";
        QTest::newRow("black hole 1") << "AddSimpleSplittedRouteToBlackhole" << QStringList {"1"}
                                      << "route: add|0.0.0.0/1|127.0.0.1|-blackhole";
        QTest::newRow("black hole 2 removed")
            << "RemoveSimpleSplittedRouteToBlackhole" << QStringList {"2"} << "route: delete|128.0.0.0/1|-blackhole";
        // The IPv6 halves are 0000::/1 and 8000::/1, routed to ::1 with -reject.
        QTest::newRow("unreachable 2") << "AddSimpleSplittedIPV6RouteToUnreachable" << QStringList {"2"}
                                       << "route: add|-inet6|8000::/1|::1|-reject";
        QTest::newRow("unreachable 1 removed") << "RemoveSimpleSplittedIPV6RouteToUnreachable" << QStringList {"1"}
                                               << "route: delete|-inet6|0000::/1|-reject";
        // Arguments beyond the ones a command reads are dropped, not refused.
        QTest::newRow("extra arguments ignored")
            << "ReleaseHost" << QStringList {"198.51.100.7", "more", "-x"} << "route: delete|198.51.100.7/32";
        // "TRUE" is read as a boolean flag here.
        QTest::newRow("dock TRUE") << "SetDockIconVisibility" << QStringList {"TRUE"} << "dock";

        // Bad command lines.
        QTest::newRow("unknown") << "Foo" << QStringList {"a", "b"} << "Unknown command 'Foo' with arguments: a b";
        // Name matching is case-sensitive, so "interface" is unknown. The unknown report keeps "
        // with arguments:" even when there are none, unlike refused.
        QTest::newRow("unknown without arguments")
            << "interface" << QStringList {} << "Unknown command 'interface' with arguments:";
        // Too few arguments give "Missing argument:" followed by the usage text of the absent
        // argument.
        QTest::newRow("missing dns") << "SetNameServers" << QStringList {"Wi-Fi"}
                                     << refused("SetNameServers", {"Wi-Fi"}, "Missing argument: <dns1> [dns2] [...]");
        QTest::newRow("missing everything")
            << "ProtectHost" << QStringList {} << refused("ProtectHost", {}, "Missing argument: IPAddress");
        // Only "up" and "down" are states. Anything else is refused, and its value is echoed.
        QTest::newRow("bad state") << "Interface" << QStringList {"Wi-Fi", "sideways"}
                                   << refused("Interface", {"Wi-Fi", "sideways"},
                                              "IllegalArgumentException: state=sideways");
        QTest::newRow("prefix not a number")
            << "SetIPv6Address" << QStringList {"utun3", "fd00::2", "abc"}
            << refused("SetIPv6Address", {"utun3", "fd00::2", "abc"}, "IllegalArgumentException: mask_in_integer=abc");
        QTest::newRow("index not a number")
            << "Remove4SplittedRoute" << QStringList {"x"}
            << refused("Remove4SplittedRoute", {"x"}, "IllegalArgumentException: index_of_splitted_route=x");
        // 4294967297 is 2^32+1. It is refused rather than wrapping to the small index 1.
        QTest::newRow("index beyond int") << "Remove4SplittedRoute" << QStringList {"4294967297"}
                                          << refused("Remove4SplittedRoute", {"4294967297"},
                                                     "IllegalArgumentException: index_of_splitted_route=4294967297");

        // Values that would reach a root program as options or as other
        // kinds of value are refused while the command is built.
        const struct
        {
            const char *name;
            const char *command;
            QStringList arguments;
            // The text after "IllegalArgumentException: ", mostly the parameter name, '=' and the
            // rejected value.
            const char *message;
        } refusals[] = {
            {"service as option", "Interface", {"-listallhardwareports", "up"}, "InterfaceName=-listallhardwareports"},
            {"empty service", "CheckInterfaceState", {""}, "InterfaceName="},
            {"service with newline", "SetNameServers", {"Wi\nFi", "10.0.0.1"}, "NetworkService=Wi\nFi"},
            {"name server as option", "SetNameServers", {"Wi-Fi", "-setv6off"}, "<dns1> [dns2] [...]=-setv6off"},
            {"name server not an address",
             "SetNameServers",
             {"Wi-Fi", "10.0.0.1", "dns.example"},
             "<dns1> [dns2] [...]=dns.example"},
            {"empty among servers", "SetNameServers", {"Wi-Fi", "10.0.0.1", "empty"}, "<dns1> [dns2] [...]=empty"},
            // What a one-address entry (Quad9) once passed on as its second server.
            {"blank second server", "SetNameServers", {"Wi-Fi", "9.9.9.9", ""}, "<dns1> [dns2] [...]="},
            {"host as option", "ProtectHost", {"-net", "10.0.0.0"}, "IPAddress=-net"},
            {"host with prefix", "ReleaseHost", {"10.0.0.0/8"}, "IPAddress=10.0.0.0/8"},
            {"IPv6 host", "ProtectHost", {"fd00::1", "192.0.2.1"}, "IPAddress=fd00::1"},
            {"IPv4 host through an IPv6 gateway",
             "ProtectHost",
             {"198.51.100.7", "fe80::1%en0"},
             "IPAddress=198.51.100.7"},
            {"IPv6 host with its interface", "ProtectHost", {"fd00::1%en0", "fe80::1%en0"}, "IPAddress=fd00::1%en0"},
            {"link-local host", "ReleaseHost", {"fe80::1"}, "IPAddress=fe80::1"},
            {"loopback host", "ReleaseHost", {"::1"}, "IPAddress=::1"},
            {"unspecified host", "ProtectHost", {"::", "2001:db8:5::1"}, "IPAddress=::"},
            {"multicast host", "ProtectHost", {"ff02::1", "2001:db8:5::1"}, "IPAddress=ff02::1"},
            {"IPv4-mapped host", "ReleaseHost", {"::ffff:192.0.2.1"}, "IPAddress=::ffff:192.0.2.1"},
            {"IPv6 host with prefix", "ReleaseHost", {"2001:db8::/32"}, "IPAddress=2001:db8::/32"},
            {"link-local gateway without its interface", "ProtectHost", {"fd00::1", "fe80::1"}, "Gateway=fe80::1"},
            {"global gateway with an interface", "ProtectHost", {"fd00::1", "fd00::2%en0"}, "Gateway=fd00::2%en0"},
            {"gateway interface as option", "ProtectHost", {"fd00::1", "fe80::1%-a"}, "Gateway=fe80::1%-a"},
            {"gateway interface with shell text",
             "ProtectHost",
             {"fd00::1", "fe80::1%en0;reboot"},
             "Gateway=fe80::1%en0;reboot"},
            {"gateway interface empty", "ProtectHost", {"fd00::1", "fe80::1%"}, "Gateway=fe80::1%"},
            {"gateway as option", "Add4SplittedRouteToGateway", {"-interface", "1"}, "gateway=-interface"},
            {"gateway as name", "ProtectHost", {"198.51.100.7", "router.example"}, "Gateway=router.example"},
            {"interface as option", "SetInterfaceUp", {"-a"}, "interface_name=-a"},
            {"interface with shell text", "SetInterfaceUp", {"utun3;reboot"}, "interface_name=utun3;reboot"},
            {"interface too long",
             "Add4SplittedRouteToInterface",
             {"abcdefghijklmnop", "1"},
             "interface_name=abcdefghijklmnop"},
            {"interface with dot", "DeleteIPv4Address", {"eth0.5", "10.0.0.1"}, "interface_name=eth0.5"},
            {"IPv4 address as IPv6", "SetIPv6Address", {"utun3", "10.0.0.1", "64"}, "address=10.0.0.1"},
            {"IPv6 address as IPv4",
             "SetIPv4Address",
             {"utun3", "fd00::2", "255.255.255.0", "10.8.0.1"},
             "address=fd00::2"},
            {"mask as option", "SetIPv4Address", {"utun3", "10.8.0.2", "-alias", "10.8.0.1"}, "mask=-alias"},
            {"prefix too long", "SetIPv6Address", {"utun3", "fd00::2", "129"}, "mask_in_integer=129"},
            {"IPv6 delete as option", "DeleteIPv6Address", {"utun3", "-delete"}, "address=-delete"},
        };
        // The shared exception prefix is added here, so each entry lists only its parameter and
        // value.
        for (const auto &r : refusals) {
            QTest::newRow(r.name) << r.command << r.arguments
                                  << refused(r.command, r.arguments, QString("IllegalArgumentException: ") + r.message);
        }
    }

    // Builds and describes only. execute is not called, so no program is run by these rows.
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QString, built);
        // No secret is passed here. The engine slots pass one as a third constructor argument.
        CommandFactory factory(command.toStdString(), toList(arguments));
        // The unique_ptr owns the command and deletes it at the end of the slot.
        const std::unique_ptr<Command> created = factory.createCommand();
        QCOMPARE(describe(created.get()), built);
    }

    void indexOutsideTheSplitRunsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        // Valid indexes are 1 to 4 for quarters and 1 to 2 for halves, so 0, 5, -1 and 3 all fall
        // outside.
        QTest::newRow("gateway 5") << "Add4SplittedRouteToGateway" << QStringList {"10.8.0.1", "5"};
        QTest::newRow("gateway 0") << "Add4SplittedRouteToGateway" << QStringList {"10.8.0.1", "0"};
        QTest::newRow("remove -1") << "Remove4SplittedRoute" << QStringList {"-1"};
        QTest::newRow("black hole 3") << "AddSimpleSplittedRouteToBlackhole" << QStringList {"3"};
        QTest::newRow("unreachable 3") << "RemoveSimpleSplittedIPV6RouteToUnreachable" << QStringList {"3"};
    }

    // These indexes are not refused while building. A SplittedRouteCommand is still created, and
    // only running it shows the index is outside the split.
    void indexOutsideTheSplitRunsNothing()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        CommandFactory factory(command.toStdString(), toList(arguments));
        const std::unique_ptr<Command> created = factory.createCommand();
        QVERIFY(dynamic_cast<SplittedRouteCommand *>(created.get()) != nullptr);
        // Here execute is called. For an index outside the split the expected result is -1.
        QCOMPARE(created->execute(), -1);
    }

    // The readers take arguments in order from one shared position. The same label "b", used three
    // times, yields three successive values, so the label does not select which argument is read.
    void readers()
    {
        CommandFactory factory("X", {"TRUE", "yes", "1", " 42", "2", "a", "b", "c", "d"});
        // "TRUE" reads true, while "yes" and "1" both read false below.
        QCOMPARE(factory.requireBoolArg("b"), true);
        QCOMPARE(factory.requireBoolArg("b"), false);
        QCOMPARE(factory.requireBoolArg("b"), false);
        // The leading blank is skipped, so " 42" reads as 42.
        QCOMPARE(factory.requireIntArg("i"), 42);
        // "2" says how many values follow, so "a" and "b" are taken and "c" remains for the next
        // reader.
        QCOMPARE(QString::fromStdString(joined(factory.requireSizeListArg("r")).toStdString()), QString("a|b"));
        // The plain list reader takes everything left, here "c" and "d".
        QCOMPARE(joined(factory.requireListArg("l")), QString("c|d"));
    }

    void openVpn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("built");
        // The expected --cd value is the canonical path, so rows still match if the temporary
        // directory's path passes through a symbolic link.
        const QString dir = m_config.path();
        const QString port = m_management.fullServerName();
        const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
        // The held socket's path, as the sealed files', is one of /proc/self/fd.
        const QString fixed =
            "openvpn: --cd|" + canonicalDir
            + "|--config|CONFIG|--management|SEALED|unix|--management-client|--management-hold|"
              "--management-query-passwords|--management-up-down|--auth-retry|interact|--script-security|1|"
              "--route-noexec";
        // Builds an OpenVPN line: program, configuration directory, configuration file, management
        // socket, twelve middle values, then a tail. The tail is a remote count, that many
        // remotes, the TLS floor and an MTU.
        auto line = [&](const QStringList &middle, const QStringList &tail) {
            return QStringList {"/x/Contents/Helpers/openvpn_v2_4", dir, "client.conf", port} + middle + tail;
        };
        // By the refusal rows, positions 2 to 10 are cipher, auth, tls-crypt file, tls-auth file,
        // scramble word, scramble mask, proxy protocol, proxy address and proxy port. Port "1"
        // satisfies the port range even for direct.
        const QStringList plainMiddle = {"false", "false", "AES-256-GCM", "", "",  "",
                                         "",      "",      "direct",      "", "1", "false"};
        // Empty auth and key files, zero remotes and an MTU of 0 add nothing. Only --ncp-disable,
        // the cipher and --tls-version-min follow the fixed part.
        QTest::newRow("plain") << line(plainMiddle, {"0", "1.2", "0"})
                               << fixed + "|--ncp-disable|--cipher|AES-256-GCM|--tls-version-min|1.2";
        // Each of the two remotes gets its own --remote, and a remote with blanks stays one value.
        // Both key files come out sealed, tls-auth gets direction 1, and 1400 becomes --tun-mtu.
        QTest::newRow("everything")
            << line({"true", "TRUE", "AES-128-CBC", "SHA256", "tc.key", "ta.key", "obfs", "mask", "socks5", "127.0.0.1",
                     "1080", "true"},
                    {"2", "192.0.2.1 1194 udp", "192.0.2.2", "1.0", "1400"})
            << fixed
                   + "|--management-query-remote|--management-up-down|--ncp-disable|--cipher|AES-128-CBC|--auth|SHA256|"
                     "--tls-crypt|SEALED|--tls-auth|SEALED|1|--scramble|obfs|mask|--persist-tun|--socks-proxy|127.0.0."
                     "1|1080|--remote|192.0.2.1 1194 udp|--remote|192.0.2.2|--tls-version-min|1.0|--tun-mtu|1400";
        // An empty cipher still yields --cipher with an empty value, and a negative MTU adds no
        // --tun-mtu, just as 0 does.
        QTest::newRow("http proxy, empty cipher, negative mtu")
            << line({"false", "false", "", "", "", "", "", "", "http", "proxy.example", "3128", "false"},
                    {"0", "1.3", "-5"})
            << fixed + "|--ncp-disable|--cipher||--http-proxy|proxy.example|3128|--tls-version-min|1.3";

        // Like refused, but the command name is always "OpenVPN" and the row is added on the spot.
        auto refusedRow = [&](const char *name, const QStringList &arguments, const QString &message) {
            QTest::newRow(name) << arguments << refused("OpenVPN", arguments, "IllegalArgumentException: " + message);
        };
        // Even a direct connection needs a port from 1 to 65535. Both 0 and 65536 are refused.
        refusedRow(
            "direct with port 0",
            line({"false", "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "0", "false"}, {"0", "1.2", "0"}),
            "ProxyPort=0");
        refusedRow("port 65536",
                   line({"false", "false", "AES-256-GCM", "", "", "", "", "", "http", "p", "65536", "false"},
                        {"0", "1.2", "0"}),
                   "ProxyPort=65536");
        // Protocol names are case-sensitive: "socks5" is accepted and "SOCKS5" is refused.
        refusedRow(
            "unknown proxy",
            line({"false", "false", "AES-256-GCM", "", "", "", "", "", "SOCKS5", "", "1", "false"}, {"0", "1.2", "0"}),
            "ProxyProtocol=SOCKS5");
        refusedRow("cipher as option",
                   line({"false", "false", "--up", "", "", "", "", "", "direct", "", "1", "false"}, {"0", "1.2", "0"}),
                   "cipher=--up");
        // A blank inside the cipher is refused, so one value cannot carry a second token.
        refusedRow("cipher with blank",
                   line({"false", "false", "AES-256-GCM /tmp/x", "", "", "", "", "", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "cipher=AES-256-GCM /tmp/x");
        refusedRow("auth as option",
                   line({"false", "false", "AES-256-GCM", "-x", "", "", "", "", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "auth=-x");
        refusedRow("tls-crypt as option",
                   line({"false", "false", "AES-256-GCM", "", "--plugin", "", "", "", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "tlscrypt=--plugin");
        refusedRow("tls-auth as option",
                   line({"false", "false", "AES-256-GCM", "", "", "--up", "", "", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "tlskey=--up");
        refusedRow("scramble as option",
                   line({"false", "false", "AES-256-GCM", "", "", "", "--log", "m", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "obfuscate=--log");
        refusedRow("mask as option",
                   line({"false", "false", "AES-256-GCM", "", "", "", "o", "--daemon", "direct", "", "1", "false"},
                        {"0", "1.2", "0"}),
                   "scrambleMask=--daemon");
        refusedRow("proxy address as option",
                   line({"false", "false", "AES-256-GCM", "", "", "", "", "", "socks5", "--up", "1080", "false"},
                        {"0", "1.2", "0"}),
                   "ProxyAddress=--up");
        // A count of 1 makes the next value a remote, which is checked like the other values.
        refusedRow("remote as option",
                   line({"false", "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false"},
                        {"1", "--up", "1.2", "0"}),
                   "remote=--up");
        // The accepted floors seen in these rows are 1.0, 1.2 and 1.3, and 1.4 is refused.
        refusedRow(
            "TLS 1.4",
            line({"false", "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false"}, {"0", "1.4", "0"}),
            "tlsMinimumVersion=1.4");
        refusedRow(
            "TLS as option",
            line({"false", "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false"}, {"0", "--up", "0"}),
            "tlsMinimumVersion=--up");
        refusedRow("management socket as option",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", dir, "client.conf", "-x"} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "ManagementSocket=-x");
        refusedRow("config dir as option",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", "--up", "client.conf", port} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "PathToConfigDir=--up");
        // A name that climbs out of the directory is refused with its own reason, distinct from
        // the "not found" reason.
        refusedRow("config outside its directory",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", dir, "../../etc/passwd", port} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "configFile=../../etc/passwd (outside the configuration directory)");
        refusedRow("config missing",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", dir, "none.conf", port} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "configFile=none.conf (not found)");
        // The configuration directory must be an absolute path.
        refusedRow("config dir relative",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", "conf", "client.conf", port} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "PathToConfigDir=conf");
        // The engine would serve whoever listens at its management socket.
        refusedRow("no management socket",
                   QStringList {"/x/Contents/Helpers/openvpn_v2_4", dir, "client.conf", m_missing} + plainMiddle
                       + QStringList {"0", "1.2", "0"},
                   "ManagementSocket=" + m_missing + " (" + m_missing + ": No such file or directory)");
        // With zero remotes no remote is read, so "1.0" is the TLS floor, "0" the MTU, and "extra"
        // is dropped.
        QTest::newRow("remote count 0 reads the TLS version next")
            << line(plainMiddle, {"0", "1.0", "0", "extra"})
            << fixed + "|--ncp-disable|--cipher|AES-256-GCM|--tls-version-min|1.0";
        // A count of 3 with only "a" and "b" after it makes the third read fail. The refusal
        // repeats the whole argument list.
        QTest::newRow("remote values missing")
            << line(plainMiddle, {"3", "a", "b"})
            << refused("OpenVPN", line(plainMiddle, {"3", "a", "b"}), "Missing argument: remote");
    }

    // Passes SECRET as the run's secret. The secret checks run only when an OpenVpnCommand was
    // built, and refusals go straight to the comparison.
    void openVpn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, built);
        CommandFactory factory("OpenVPN", toList(arguments), SECRET);
        const std::unique_ptr<Command> created = factory.createCommand();
        if (const auto *command = dynamic_cast<OpenVpnCommand *>(created.get())) {
            secretInNoArgument(command->engineArguments());
            sealedConfigurationEndsWithTheSecret(command->engineArguments());
        }
        QCOMPARE(describe(created.get()), built);
    }

    // The engine commands read the run's secret after their arguments; a
    // line that is not one is refused without being repeated.
    void engineCommandsNeedTheirSecret_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("secretLine");
        // Each entry misses the required form in one way: empty, 31 digits, uppercase, 33 digits,
        // a blank plus 31 digits, and 16 digits, a newline and 15 digits. The last two are 32
        // characters long, so a length check alone would not refuse them.
        const QStringList bad = {"",
                                 "0123456789abcdef0123456789abcde",
                                 "0123456789ABCDEF0123456789ABCDEF",
                                 "0123456789abcdef0123456789abcdef0",
                                 " 0123456789abcdef0123456789abcde",
                                 "0123456789abcdef\n0123456789abcde"};
        // Every bad line is tried for both engines, which gives twelve rows.
        for (const QString &command : QStringList {"OpenVPN", "OpenConnect"}) {
            for (const QString &line : bad)
                QTest::addRow("%s %s", qPrintable(command), qPrintable(line.isEmpty() ? "empty" : line))
                    << command << line;
        }
    }
    // The arguments are valid in every other respect, so the secret is the only reason left for a
    // refusal.
    void engineCommandsNeedTheirSecret()
    {
        QFETCH(QString, command);
        QFETCH(QString, secretLine);
        const QString port = m_management.fullServerName();
        const QStringList arguments = command == "OpenVPN" ? QStringList {"/x/Contents/Helpers/openvpn_v2_4",
                                                                          m_config.path(),
                                                                          "client.conf",
                                                                          port,
                                                                          "false",
                                                                          "false",
                                                                          "AES-256-GCM",
                                                                          "",
                                                                          "",
                                                                          "",
                                                                          "",
                                                                          "",
                                                                          "direct",
                                                                          "",
                                                                          "1",
                                                                          "false",
                                                                          "0",
                                                                          "1.2",
                                                                          "0"}
                                                           : QStringList {"/x/Contents/Helpers/openconnect",
                                                                          "https://vpn.example:443/",
                                                                          "true",
                                                                          m_cmdFd.fullServerName(),
                                                                          m_cmdFdWrite.fullServerName(),
                                                                          "/x/Contents/Resources/app/bin/vpnc-script",
                                                                          "false",
                                                                          "30"};
        // The third constructor argument carries the secret line. The expected message names
        // standard input as its source.
        CommandFactory factory(command.toStdString(), toList(arguments), secretLine.toStdString());
        // The temporary unique_ptr lives until the end of the full expression, so describe sees a
        // live command.
        const QString described = describe(factory.createCommand().get());
        QCOMPARE(described, refused(command, arguments,
                                    "IllegalArgumentException: engineSecret=(standard input: not 32 lowercase "
                                    "hexadecimal digits)"));
        // The empty line is skipped because every string contains the empty string.
        if (!secretLine.isEmpty())
            QVERIFY(!described.contains(secretLine));
    }

    void openConnect_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("built");
        const QString program = "/x/Contents/Helpers/openconnect";
        const QString script = "/x/Contents/Resources/app/bin/vpnc-script";
        // Positions are program, server URL, a fixed "true", command socket, write socket, vpnc
        // script, a flag whose "true" adds --no-dtls, and the reconnect time-out.
        auto line = [&](const QString &server, const QString &a, const QString &b, const QString &dtls,
                        const QString &timeout) {
            return QStringList {program, server, "true", a, b, script, dtls, timeout};
        };
        const QString cmdFd = m_cmdFd.fullServerName();
        const QString cmdFdWrite = m_cmdFdWrite.fullServerName();
        // Both socket paths appear as HELD after describe's replacement.
        const QString ports = "|--vyx-socket-cmd-fd|HELD|--vyx-socket-cmd-fd-write|HELD";
        // An https URL with an explicit port and nothing after the slash is accepted, with a name
        // or a bracketed IPv6 address as host.
        QTest::newRow("name") << line("https://vpn.example:443/", cmdFd, cmdFdWrite, "false", "30")
                              << "openconnect: https://vpn.example:443/|--verbose" + ports
                                     + "|--script|SCRIPT|--reconnect-timeout|30";
        QTest::newRow("IPv6, no DTLS") << line("https://[2001:db8::1]:8443/", cmdFd, cmdFdWrite, "true", "0")
                                       << "openconnect: https://[2001:db8::1]:8443/|--verbose" + ports
                                              + "|--script|SCRIPT|--no-dtls|--reconnect-timeout|0";
        // Two rows, each with one socket set to m_missing. The refusal names which parameter
        // failed and adds the system's error text.
        for (const bool write : {false, true}) {
            const QStringList arguments = write
                                              ? line("https://vpn.example:443/", cmdFd, m_missing, "false", "30")
                                              : line("https://vpn.example:443/", m_missing, cmdFdWrite, "false", "30");
            QTest::newRow(write ? "no write socket" : "no command socket")
                << arguments
                << refused("OpenConnect", arguments,
                           QString("IllegalArgumentException: ") + (write ? "cmd_fd_write_socket=" : "cmd_fd_socket=")
                               + m_missing + " (" + m_missing + ": No such file or directory)");
        }
        // Several rows pass "1" and "2" as socket values. Their expected messages show the server
        // and time-out checks are reported before those values are.
        const struct
        {
            const char *name;
            QStringList arguments;
            const char *message;
        } refusals[] = {
            {"option as server", line("--script=/tmp/x", "1", "2", "false", "1"), "server=--script=/tmp/x"},
            {"http", line("http://vpn.example:443/", "1", "2", "false", "1"), "server=http://vpn.example:443/"},
            {"no port", line("https://vpn.example/", "1", "2", "false", "1"), "server=https://vpn.example/"},
            {"port 0", line("https://vpn.example:0/", "1", "2", "false", "1"), "server=https://vpn.example:0/"},
            {"port too big", line("https://vpn.example:65536/", "1", "2", "false", "1"),
             "server=https://vpn.example:65536/"},
            {"path", line("https://vpn.example:443/x", "1", "2", "false", "1"), "server=https://vpn.example:443/x"},
            {"user info", line("https://a@vpn.example:443/", "1", "2", "false", "1"),
             "server=https://a@vpn.example:443/"},
            {"blank", line("https://vpn.example:443/ --x", "1", "2", "false", "1"),
             "server=https://vpn.example:443/ --x"},
            {"host as option", line("https://-x:443/", "1", "2", "false", "1"), "server=https://-x:443/"},
            {"command socket as option", line("https://vpn.example:443/", "-x", "/w", "false", "1"),
             "cmd_fd_socket=-x"},
            {"write socket relative", line("https://vpn.example:443/", cmdFd, "w", "false", "1"),
             "cmd_fd_write_socket=w (not an absolute path)"},
            {"negative time-out", line("https://vpn.example:443/", "1", "2", "false", "-1"), "reconnect_timeout=-1"},
        };
        for (const auto &r : refusals)
            QTest::newRow(r.name) << r.arguments
                                  << refused("OpenConnect", r.arguments,
                                             QString("IllegalArgumentException: ") + r.message);
        // The sockets are "1" and "2" here too, yet the refusal names the script, so the script is
        // checked before those socket values.
        const QStringList scriptOption = {program, "https://vpn.example:443/", "true", "1", "2", "--help", "false",
                                          "1"};
        QTest::newRow("script as option")
            << scriptOption
            << refused("OpenConnect", scriptOption, "IllegalArgumentException: PathToVpncScript=--help");
    }

    // Passes SECRET as the run's secret. Unlike openVpn, this slot checks only the arguments for
    // it.
    void openConnect()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, built);
        CommandFactory factory("OpenConnect", toList(arguments), SECRET);
        const std::unique_ptr<Command> created = factory.createCommand();
        if (const auto *command = dynamic_cast<OpenConnectCommand *>(created.get()))
            secretInNoArgument(command->arguments("SCRIPT"));
        QCOMPARE(describe(created.get()), built);
    }

private:
    // Holds client.conf and the two key files, and is the configuration directory in the OpenVPN
    // rows.
    QTemporaryDir m_config;
    // Holds the listening sockets and the unused m_missing path, apart from the configuration
    // directory.
    QTemporaryDir m_sockets;
    // Listens only so its path exists and is accepted; the test never takes a connection from it.
    QLocalServer m_management;
    // Listens so the OpenConnect command socket path exists.
    QLocalServer m_cmdFd;
    // Listens so the OpenConnect write socket path exists.
    QLocalServer m_cmdFdWrite;
    // The absent socket path, set in initTestCase.
    QString m_missing;
};

// Creates a QCoreApplication rather than a GUI application, which is enough for QLocalServer.
QTEST_GUILESS_MAIN(TestCommandFactory)
#include "tst_commandfactory.moc"

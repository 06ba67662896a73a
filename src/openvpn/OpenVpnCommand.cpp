/*
 * Builds the helper's positional argument list for one OpenVPN engine start and launches it, or
 * launches the simulator instead. The constructor reads Settings once to seed the proxy, the
 * minimum TLS version, the engine program path and the MTU preference. The lifecycle handlers then
 * adjust the fields through the setters before start() runs. start() turns the fields into
 * arguments in getArgumentsMacOSX. When the simulator runs, the process id it returns is what
 * engineProcess reports in place of the helper's.
 */
#include "openvpn/OpenVpnCommand.h"

#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "helper/CommandWords.h"
#include "openvpn/EngineLogging.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "system/BundlePrograms.h"
#include "system/EngineProcess.h"
#include "system/Ipv6Binding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>

namespace {
// A function-local static, so one starter is shared by every command, and setSimulatorStarter
// replaces it for all later starts.
OpenVpnCommand::SimulatorStarter &simulatorStarter()
{
    static OpenVpnCommand::SimulatorStarter starter;
    return starter;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

OpenVpnCommand::OpenVpnCommand(Ipv6Binding &ipv6, const QFileInfo &configFile, const QString &managementSocket)
    : m_ipv6(ipv6)
    , m_configFile(configFile)
    , m_managementSocket(managementSocket)
{
    // These defaults can be overridden later by the handlers, for example a direct proxy replaced
    // through setHttpProxy before start().
    const Settings settings;
    setProxyFrom(settings);
    setTlsMinimumVersion(settings);
    setOpenVpn243Version();
    m_mtuPreference = settings.getMtuPreference();
}

OpenVpnCommand::~OpenVpnCommand() = default;

QString OpenVpnCommand::getProgram()
{
    // This is the helper that runs the command; the engine binary itself goes in m_program and is
    // passed as an argument.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Stelvane");
}

void OpenVpnCommand::enableManagementUpDown()
{
    m_managementUpDown = true;
}

bool OpenVpnCommand::shouldPreventIpv6Leak()
{
    // Both conditions must hold: the user's preference and whether the IPv6 binding can actually
    // bind.
    return Settings().preventIPv6Leak() && m_ipv6.canBindIpv6();
}

bool OpenVpnCommand::simulatorRequested()
{
    // Lowered first, so "TRUE" also counts; an unset variable gives an empty string and so false.
    return QString::fromLocal8Bit(qgetenv("WITH_OPENVPN_SIMULATOR")).toLower() == QLatin1String("true");
}

void OpenVpnCommand::setSimulatorStarter(SimulatorStarter starter)
{
    simulatorStarter() = std::move(starter);
}

void OpenVpnCommand::start(EngineProcess &process)
{
    const QString helper = getProgram();
    const QStringList arguments = getArgumentsMacOSX();
    qCDebug(lcEngine) << "Starting" << helper << "with arguments" << arguments;
    if (simulatorRequested()) {
        if (simulatorStarter()) {
            // The returned id is stored so that engineProcess reports the simulator rather than
            // the idle helper process.
            m_simulatedEngine = simulatorStarter()(process, m_managementSocket, engineSecret());
        } else {
            // Neither the simulator nor, unasked, the real engine: the run fails visibly.
            qCWarning(lcEngine) << "OpenVpnCommand: the simulator was asked for, but this program has none";
            emit process.errorOccurred(QProcess::FailedToStart);
        }
        // Returning here keeps the real helper from also starting when the simulator was
        // requested.
        return;
    }
    process.start(helper, arguments, helperInput(), BundlePrograms::openVpnEngine());
}

void OpenVpnCommand::enableManagementQueryRemote()
{
    m_managementQueryRemote = true;
}

void OpenVpnCommand::setCipher(const BackendOpenVPNConfigCipher &value)
{
    // The six fields keep this fixed order, because the helper reads them by position.
    m_cipher = QStringList {value.getCipher(), value.getAuth(),           value.getTlsCrypt(),
                            value.getTlskey(), value.getScrambleMethod(), value.getScrambleMask()};
}

void OpenVpnCommand::addRemote(const QHostAddress &address)
{
    m_remotes.append(address.toString());
}

void OpenVpnCommand::enablePersistTun()
{
    m_persistTun = true;
}

void OpenVpnCommand::disablePersistTun()
{
    m_persistTun = false;
}

void OpenVpnCommand::setProxyDirect()
{
    // The helper checks the port range for every kind, so a direct connection carries 1.
    setProxy(QStringLiteral("direct"), QString(), QStringLiteral("1"));
}

void OpenVpnCommand::setHttpProxy(const QString &address, const QString &port)
{
    setProxy(QStringLiteral("http"), address, port);
}

void OpenVpnCommand::setSocks5Proxy(const QString &address, const QString &port)
{
    setProxy(QStringLiteral("socks5"), address, port);
}

void OpenVpnCommand::setProxy(const QString &kind, const QString &address, const QString &port)
{
    m_proxy = QStringList {kind, address, port};
}

void OpenVpnCommand::setOpenVpn243Version()
{
    m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/openvpn_v2_4");
}

void OpenVpnCommand::setProxyFrom(const Settings &settings)
{
    if (settings.getProxySettings() != Settings::CUSTOM) {
        // A stealth connection gets its local proxy later, from the shadowsocks launcher.
        setProxyDirect();
        return;
    }
    if (settings.getProxyProtocol() == Settings::SOCKS5)
        setSocks5Proxy(settings.getProxyAddress(), settings.getProxyPort());
    else
        setHttpProxy(settings.getProxyAddress(), settings.getProxyPort());
}

void OpenVpnCommand::setTlsMinimumVersion(const Settings &settings)
{
    // Any setting other than TLS_1_0 gives "1.2". It is kept as a one-element list so it appends
    // like the other groups.
    m_tlsMinimumVersion = QStringList {settings.getTlsMinimumVersion() == Settings::TLS_1_0 ? QStringLiteral("1.0")
                                                                                            : QStringLiteral("1.2")};
}

EnginePeer OpenVpnCommand::enginePeer() const
{
    // The constructor always fills m_proxy, so index 0 is the kind. Any kind other than "direct"
    // counts as a proxy.
    const bool throughProxy = m_proxy.value(0) != QLatin1String("direct");
    // A local transport takes precedence over the proxy, and is told whether a proxy lies behind
    // it. With neither, the default peer is returned.
    if (!localTransport().isEmpty())
        return EnginePeer::localTransport(localTransport(), throughProxy);
    if (throughProxy)
        return EnginePeer::proxy(m_proxy.value(1), m_proxy.value(2));
    return EnginePeer();
}

qint64 OpenVpnCommand::engineProcess(const EngineProcess &process) const
{
    // Zero unless the simulator started; otherwise this is the helper's own process id.
    return m_simulatedEngine > 0 ? m_simulatedEngine : process.processId();
}

QStringList OpenVpnCommand::getArgumentsMacOSX() const
{
    QStringList arguments {QLatin1String(stelvane::command::OPEN_VPN),
                           QFileInfo(m_program).canonicalFilePath(),
                           m_configFile.absoluteDir().absolutePath(),
                           m_configFile.fileName(),
                           m_managementSocket,
                           boolText(m_managementQueryRemote),
                           boolText(m_managementUpDown)};
    arguments << m_cipher << m_proxy << boolText(m_persistTun) << QString::number(m_remotes.size()) << m_remotes
              << m_tlsMinimumVersion;
    // With no preference, or one reporting the default, the MTU is sent as 0.
    const bool defaultMtu = m_mtuPreference == nullptr || m_mtuPreference->isDefaulMtu();
    arguments << QString::number(defaultMtu ? 0 : m_mtuPreference->getMtu());
    return arguments;
}

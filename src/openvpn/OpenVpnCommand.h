#pragma once
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/EnginePeer.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

class MtuPreference;
class Ipv6Binding;
class Settings;

// The helper's "OpenVPN" command for one engine start: collected while the
// lifecycle handlers prepare the arguments, then started once.
class OpenVpnCommand : public AbstractVpnCommand
{
public:
    // Opens the developer's simulator instead of the helper: (engine process,
    // management socket, the secret the engine shows); returns the id of the
    // process that plays the engine on the management socket.
    using SimulatorStarter = std::function<qint64(EngineProcess &, const QString &, const QByteArray &)>;

    OpenVpnCommand(Ipv6Binding &ipv6, const QFileInfo &configFile, const QString &managementSocket);
    ~OpenVpnCommand() override;

    QString getProgram() override;
    void enableManagementUpDown() override;
    bool shouldPreventIpv6Leak() override;
    void start(EngineProcess &process) override;
    void enableManagementQueryRemote() override;
    void setCipher(const BackendOpenVPNConfigCipher &cipher) override;
    void addRemote(const QHostAddress &address) override;
    void enablePersistTun() override;
    void disablePersistTun() override;
    void setProxyDirect() override;
    void setHttpProxy(const QString &address, const QString &port) override;
    void setSocks5Proxy(const QString &address, const QString &port) override;

    // The helper's positional arguments, command name first.
    QStringList getArgumentsMacOSX() const;
    // The process that connects to the management socket once start() has
    // run on `process`: the engine's (the helper becomes the engine), or
    // the simulator's.
    qint64 engineProcess(const EngineProcess &process) const;
    // Where the engine's packets go first, as the handlers prepared it.
    EnginePeer enginePeer() const;
    void setOpenVpn243Version();
    void setProxyFrom(const Settings &settings);
    void setTlsMinimumVersion(const Settings &settings);

    // WITH_OPENVPN_SIMULATOR is "true" in any case.
    static bool simulatorRequested();
    // The GUI installs the simulator; without one a simulator request only logs.
    static void setSimulatorStarter(SimulatorStarter starter);

private:
    void setProxy(const QString &kind, const QString &address, const QString &port);

    Ipv6Binding &m_ipv6;
    QFileInfo m_configFile;
    QString m_managementSocket;
    qint64 m_simulatedEngine = 0;
    QStringList m_proxy;
    QStringList m_cipher;
    bool m_managementQueryRemote = false;
    bool m_managementUpDown = false;
    bool m_persistTun = false;
    QStringList m_remotes;
    QStringList m_tlsMinimumVersion;
    QString m_program;
    MtuPreference *m_mtuPreference = nullptr;
};

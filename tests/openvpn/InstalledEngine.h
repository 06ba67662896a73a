#pragma once
#include "Lab.h"

#include "openvpn/OpenVpnCommand.h"
#include "system/EngineProcess.h"

#include <functional>

// While it lives, the management socket starts the installed OpenVPN program
// with `arguments(managementSocket)` in place of the bundle's engine, with
// the run's secret as an echo, as the helper would add it.
class InstalledEngine
{
public:
    explicit InstalledEngine(const std::function<QStringList(const QString &)> &arguments)
    {
        qputenv("WITH_OPENVPN_SIMULATOR", "true");
        OpenVpnCommand::setSimulatorStarter(
            [arguments](EngineProcess &process, const QString &socket, const QByteArray &secret) {
                process.start(Lab::openVpnProgram(), arguments(socket) << "--echo" << QString::fromLatin1(secret), {});
                return process.processId();
            });
    }
    ~InstalledEngine()
    {
        OpenVpnCommand::setSimulatorStarter(nullptr);
        qunsetenv("WITH_OPENVPN_SIMULATOR");
    }
    InstalledEngine(const InstalledEngine &) = delete;
    InstalledEngine &operator=(const InstalledEngine &) = delete;
};

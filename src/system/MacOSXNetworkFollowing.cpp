/*
 * Gives macOS connections the route program's check and a watcher of the network outside the
 * tunnel. The check runs route once with an empty argument list and no kept output, within a 30
 * second limit. The watcher asks the connection's pins for their hosts whenever it needs them and
 * hears of each change through the pins' changed signal.
 */
#include "system/MacOSXNetworkFollowing.h"

#include "system/ConnectionPins.h"
#include "system/HelperSession.h"
#include "system/ProgramWave.h"
#include "system/SystemLogging.h"
#include "system/SystemOuterNetworkWatcher.h"

#include <QDebug>
#include <QPointer>
#include <QProcess>

namespace {

constexpr int RouteCheckTimeoutSeconds = 30;

} // namespace

MacOSXNetworkFollowing::MacOSXNetworkFollowing(HelperSession &session)
    : m_session(session)
{
}

// Spawned, as the helper runs are: a fork would copy the whole client.
bool MacOSXNetworkFollowing::canRunRouteProgram()
{
    m_session.makeHeld();
    qCDebug(lcSystem).noquote() << "Starting route";
    ProgramWave::Setup check {m_session.route(), QStringLiteral("route"), RouteCheckTimeoutSeconds};
    check.retainOutput = false;
    const ProgramWave::Run run = ProgramWave(check).run({QStringList()}).value(0);
    // A nonzero exit code still passes: only a finished run with a normal exit is checked.
    return run.status == RunOutcome::Finished && run.exitStatus == QProcess::NormalExit;
}

// The pins go with their connection's process, the watcher with its handlers.
QSharedPointer<OuterNetworkWatcher> MacOSXNetworkFollowing::createOuterNetworkWatcher(ConnectionPins &pins)
{
    // The QPointer turns null once the pins are destroyed, so the watcher's lookup then yields no
    // hosts instead of reaching freed pins.
    const QPointer<const ConnectionPins> held(&pins);
    const auto watcher = QSharedPointer<SystemOuterNetworkWatcher>::create(
        SystemOuterNetworkWatcher::system([held] { return held ? held->hosts() : QList<QHostAddress>(); }));
    // Qt drops this connection when either the pins or the watcher is destroyed.
    QObject::connect(&pins, &ConnectionPins::changed, watcher.data(), &SystemOuterNetworkWatcher::hostsChanged);
    return watcher;
}

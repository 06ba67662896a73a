/*
 * Carries out the --cleanup run, undoing what an earlier run may have left behind. It works
 * through a system layer from the maker given at construction, the macOS one by default. The steps
 * follow a fixed order: DNS recovery, the previous instance, routes, kill-switch interfaces, then
 * left-over engines.
 */
#include "app/CleanUpRunnable.h"

#include "app/AppLogging.h"
#include "app/MacOSXCleanUpSystemLayer.h"
#include "prefs/Settings.h"
#include "system/RunLeftovers.h"

#include <QDebug>

CleanUpRunnable::CleanUpRunnable(SystemLayerMaker makeSystemLayer)
    : m_server(m_factory)
    , m_makeSystemLayer(std::move(makeSystemLayer))
{
}

QSharedPointer<CleanUpSystemLayer> CleanUpRunnable::defaultSystemLayer()
{
    return QSharedPointer<MacOSXCleanUpSystemLayer>::create();
}

int CleanUpRunnable::run()
{
    const QSharedPointer<CleanUpSystemLayer> system = m_makeSystemLayer();
    qCDebug(lcApp) << "VpnBackend Command Line: execute option --cleanup";
    Settings::removeLockLeftByThisProcess();
    const QStringList dnsStages = Settings().getDnsStackNames();
    // Without recorded DNS stage names in the settings, no DNS recovery is attempted at all.
    if (!dnsStages.isEmpty()) {
        qCDebug(lcApp) << "Recover DNS state.";
        system->recoverDnsStack(dnsStages);
    }
    m_server.cleanUpPreviousInstance();
    system->removeRoutesToDns();
    system->removePinnedHostRoutes();
    system->cleanUpBlackHoleRoutes();
    // Kill-switch interfaces come back only when the close preference asks for it.
    if (Settings().shouldRemoveInternetKillSwitchOnClose())
        system->enableKillSwitchInterfaces();
    RunLeftovers::remove(RunLeftovers::Asker::CleanUpRun,
                         [&system](qint64 pid, quint64 started) { system->endLeftEngine(pid, started); });
    return 0;
}

/*
 * Builds the preferences dialog with the tracker's current protection and running flags and
 * automatic login off, calls `saved` in the parent's context on each settingsSaved, and has the
 * message-box factory open it.
 */
#include "gui/SettingsDialogLauncher.h"

#include "backend/BackendStateTracker.h"
#include "gui/MessageBoxFactory.h"
#include "gui/settings/SettingsDialog.h"

namespace SettingsDialogLauncher {

void open(QWidget *parent, const QList<StealthProxy> &stealthProxies, OsAbstraction &os, VpnBackend &backend,
          BackendStateTracker &stateTracker, const std::function<void()> &saved)
{
    // Automatic login is never offered from the running GUI.
    auto *dialog = new SettingsDialog(parent, stealthProxies, os, backend, stateTracker.isNetworkGloballyProtected(),
                                      false, stateTracker.isVPNRunning());
    QObject::connect(dialog, &SettingsDialog::settingsSaved, parent, saved);
    MessageBoxFactory::getInstance()->openDialog(dialog, parent, {});
}

} // namespace SettingsDialogLauncher

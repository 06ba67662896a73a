#pragma once

#include "catalogue/StealthProxy.h"

#include <QList>

#include <functional>

class BackendStateTracker;
class OsAbstraction;
class QWidget;
class VpnBackend;

// The one place the preferences dialog is built and opened, modal to its
// window, for the connect panel's link and the main window's menu; the
// dialog writes the preferences itself. `saved` runs, in the parent's
// context, when the dialog reports its settings saved
// (SettingsDialog::settingsSaved): the caller passes that on. The dialog goes
// with its window, or once it is closed.
namespace SettingsDialogLauncher {
void open(QWidget *parent, const QList<StealthProxy> &stealthProxies, OsAbstraction &os, VpnBackend &backend,
          BackendStateTracker &stateTracker, const std::function<void()> &saved);
} // namespace SettingsDialogLauncher

#pragma once

#include "gui/settings/SettingsTab.h"

#include <QCoreApplication>

class Desktop;
class Settings;

// The General tab of the settings form: start, login and quit, the tray icon
// and the window, and the question about disabled interfaces. The autostart
// box stands for the application's login item, not for a preference.
class GeneralSettingsTab : public SettingsTab
{
    Q_DECLARE_TR_FUNCTIONS(SettingsWidget)

public:
    using SettingsTab::SettingsTab;

    // Without a system layer the autostart box shows unchecked and the
    // login item is left alone.
    void load(const Settings &settings, Desktop *desktop);
    void save(Settings &settings, Desktop *desktop);
    // The boxes that only mean something with a tray icon.
    void setTrayDependentsEnabled(bool enabled);
    // Under "Hide window to system tray when connected", while it is ticked
    // and in use: what keeps it from hiding the window. The window stays up
    // for the credentials a connection may ask for unless they are
    // remembered and used at once.
    void showMinimizeOnConnectNote();

private:
    // Empty when nothing does.
    QString minimizeOnConnectHindrance() const;
};

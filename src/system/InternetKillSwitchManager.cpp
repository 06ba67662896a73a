/*
 * Re-enables the network services that the kill switch recorded as disabled, then clears that
 * record; this happens on request, or at close when the preferences ask for it.
 */
#include "system/InternetKillSwitchManager.h"

#include "prefs/Settings.h"
#include "system/NetworkServices.h"

InternetKillSwitchManager::InternetKillSwitchManager(NetworkServices &services)
    : m_services(services)
{
}

void InternetKillSwitchManager::close()
{
    Settings settings;
    if (settings.shouldRemoveInternetKillSwitchOnClose())
        enableInterfaces(m_services, settings);
}

void InternetKillSwitchManager::enableInterfaces(NetworkServices &services, Settings &settings)
{
    for (const QString &service : settings.internetKillSwitchDisabledInterfaces())
        services.enableInterface(service);
    // The record is emptied whatever each enable did, so a later call enables none of these again.
    settings.setInternetKillSwitchDisabledInterfaces(QStringList());
}

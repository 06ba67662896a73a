#include "system/AdapterList.h"

#include "prefs/PreferenceStore.h"
#include "system/NetworkSetup.h"
#include "system/SystemLogging.h"

#include <QDebug>

const char *const AdapterList::SettingsGroup = "saved-network-adapter-state";

AdapterList::AdapterList(const QString &networkSetupProgram, StelvaneRunner &runner, PreferenceStore &store,
                         QStringList &services)
    : m_networkSetupProgram(networkSetupProgram)
    , m_runner(runner)
    , m_store(store)
    , m_services(services)
{
}

QList<Adapter> AdapterList::adapterAddresses() const
{
    const QList<NetworkSetup::ServiceNameServers> listed =
        NetworkSetup(m_networkSetupProgram).listServicesWithDnsServers(m_services);
    m_services.clear();
    QList<Adapter> adapters;
    for (const NetworkSetup::ServiceNameServers &service : listed) {
        // A service whose name servers could not be read counts as having none.
        if (!service.nameServers)
            qCDebug(lcSystem) << "NetworkSetup failed";
        adapters << Adapter(service.service, service.nameServers.value_or(QStringList()));
        m_services << service.service;
    }
    return adapters;
}

void AdapterList::pushNameServers(const QString &stage, const QStringList &servers) const
{
    // One listing serves both: saving changes nothing on the system.
    const QList<Adapter> adapters = saveNameServers(stage, !servers.isEmpty());
    if (!servers.isEmpty())
        setNameServers(adapters, servers);
}

QList<Adapter> AdapterList::saveNameServers(const QString &stage, bool changeFollows) const
{
    const QList<Adapter> adapters = adapterAddresses();
    m_store.beginGroup(QLatin1String(SettingsGroup));
    m_store.beginGroup(stage);
    m_store.remove(QString());
    for (const Adapter &adapter : adapters)
        adapter.saveNameServers(m_store);
    m_store.endGroup();
    m_store.endGroup();
    // On disk before anything is changed, with whatever else is pending in
    // the store (the DNS stack's record): a crash from here on can be undone.
    // A stage that changes nothing has nothing to undo: its record waits for
    // the store's next write, which a start makes once its window shows.
    if (changeFollows)
        m_store.sync();
    return adapters;
}

void AdapterList::setNameServers(const QStringList &servers) const
{
    setNameServers(adapterAddresses(), servers);
}

// One service after the other: each run rewrites the one store of network settings.
void AdapterList::setNameServers(const QList<Adapter> &adapters, const QStringList &servers) const
{
    for (const Adapter &adapter : adapters)
        adapter.setNameServers(m_runner, servers);
}

void AdapterList::removeNameServers() const
{
    for (const Adapter &adapter : adapterAddresses())
        adapter.removeNameServers(m_runner);
}

void AdapterList::restoreNameServers(const QString &stage) const
{
    PreferenceStore settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.beginGroup(stage);
    for (const Adapter &adapter : adapterAddresses())
        adapter.restoreNameServers(m_runner, settings);
}

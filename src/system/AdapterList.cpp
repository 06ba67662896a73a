#include "system/AdapterList.h"

#include "system/NetworkSetup.h"
#include "system/SystemLogging.h"

#include <QDebug>
#include <QSettings>

const char *const AdapterList::SettingsGroup = "saved-network-adapter-state";

AdapterList::AdapterList(const QString &networkSetupProgram, StelvaneRunner &runner, QSettings &store)
    : m_networkSetupProgram(networkSetupProgram)
    , m_runner(runner)
    , m_store(store)
{
}

QList<Adapter> AdapterList::adapterAddresses() const
{
    NetworkSetup networkSetup(m_networkSetupProgram);
    const QStringList services = networkSetup.listAllNetworkServices();
    const QList<std::optional<QStringList>> nameServers = networkSetup.getDnsServersOfEach(services);
    QList<Adapter> adapters;
    for (int i = 0; i < services.size(); ++i) {
        // A service whose name servers could not be read counts as having none.
        if (!nameServers.at(i))
            qCDebug(lcSystem) << "NetworkSetup failed";
        adapters << Adapter(services.at(i), nameServers.at(i).value_or(QStringList()));
    }
    return adapters;
}

void AdapterList::pushNameServers(const QString &stage, const QStringList &servers) const
{
    // One listing serves both: saving changes nothing on the system.
    const QList<Adapter> adapters = adapterAddresses();
    saveNameServers(stage, adapters);
    if (!servers.isEmpty())
        setNameServers(adapters, servers);
}

void AdapterList::saveNameServers(const QString &stage, const QList<Adapter> &adapters) const
{
    m_store.beginGroup(QLatin1String(SettingsGroup));
    m_store.beginGroup(stage);
    m_store.remove(QString());
    for (const Adapter &adapter : adapters)
        adapter.saveNameServers(m_store);
    m_store.endGroup();
    m_store.endGroup();
    // On disk before anything is changed, with whatever else is pending in
    // the store (the DNS stack's record): a crash from here on can be undone.
    m_store.sync();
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
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.beginGroup(stage);
    for (const Adapter &adapter : adapterAddresses())
        adapter.restoreNameServers(m_runner, settings);
}

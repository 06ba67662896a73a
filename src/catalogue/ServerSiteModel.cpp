/*
 * Keeps one reading of the catalogue and the chosen site. reload pulls sites and stealth proxies
 * through the Reader functions, gives each site its stored pin, then picks the chosen site through
 * defaultSiteId and siteFor before signalling. The pin methods write the preferences first, then
 * refresh the model's copies through pinStored. Each call reads the preferences through a fresh
 * Settings object.
 */
#include "catalogue/ServerSiteModel.h"

#include "catalogue/HalvorixConfig.h"
#include "catalogue/HalvorixServerSitesList.h"
#include "catalogue/ServerSitesOrder.h"
#include "prefs/Settings.h"
#include "prefs/SettingsKeys.h"

namespace {

// The sites as the default rule reads them: nearest first when it goes by
// the own location (no site stored, a location known), else as read.
QList<HalvorixServerSite> inRuleOrder(const QList<HalvorixServerSite> &sites, Settings &settings)
{
    HalvorixServerSitesList ordered(sites);
    // Sorting happens only when the rule goes by location. Otherwise the catalogue order stays,
    // and its first site is the fallback.
    if (!settings.hasDefaultServerSite() && settings.hasMyLocation())
        ordered.sortList(ServerSitesOrder::PROXIMITYORDER(settings)->getComparator());
    return ordered.getAllServers();
}

} // namespace

ServerSiteModel::Reader ServerSiteModel::installedCatalogue()
{
    return {&HalvorixConfig::getServerSites, &HalvorixConfig::getStealthProxies};
}

ServerSiteModel::ServerSiteModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
}

QString ServerSiteModel::defaultSiteId() const
{
    Settings settings;
    if (settings.hasDefaultServerSite())
        return settings.defaultServerSite();
    // The nearest site's identifier. With no sites, the built-in identifier is returned.
    if (settings.hasMyLocation() && !m_sites.isEmpty())
        return inRuleOrder(m_sites, settings).first().getId();
    return SettingsKeys::DEFAULT_SERVER_SITE;
}

HalvorixServerSite ServerSiteModel::siteFor(const QString &siteId) const
{
    Settings settings;
    const QList<HalvorixServerSite> ordered = inRuleOrder(m_sites, settings);
    for (const HalvorixServerSite &site : ordered) {
        if (site.getId() == siteId)
            return site;
    }
    // An identifier the catalogue lacks gives the first site in rule order. No sites give a
    // default-constructed site.
    return ordered.isEmpty() ? HalvorixServerSite() : ordered.first();
}

void ServerSiteModel::onNewConfigWasDownloaded()
{
    reload();
}

void ServerSiteModel::reload()
{
    m_sites = m_reader.sites();
    // Every site carries its stored pin, the user's dedicated sites too.
    Settings settings;
    // Pins are applied before siteFor, so the chosen copy already carries its pin.
    for (HalvorixServerSite &site : m_sites)
        site.refresh(settings);
    m_stealthProxies = m_reader.stealthProxies();
    // Chosen before anyone hears of the new sites, so that no receiver sees
    // a site of the old reading beside them.
    m_chosenSite = siteFor(defaultSiteId());
    emit changed();
    emit chosenSiteChanged();
}

void ServerSiteModel::chooseDefault()
{
    setChosenSite(siteFor(defaultSiteId()));
}

void ServerSiteModel::choose(const HalvorixServerSite &site)
{
    // Stored before the signal, so receivers that call defaultSiteId see the new pick.
    Settings().setDefaultServerSite(site.getId());
    setChosenSite(site);
}

void ServerSiteModel::setChosenSite(const HalvorixServerSite &site)
{
    m_chosenSite = site;
    emit chosenSiteChanged();
}

void ServerSiteModel::pin(const QString &siteId, const QHostAddress &address)
{
    Settings settings;
    settings.setPinnedIP(siteId, address);
    settings.setHasPinnedIP(siteId, true);
    // The refresh reads back what was just written.
    pinStored(siteId);
}

void ServerSiteModel::setPinOn(const QString &siteId, bool on)
{
    Settings().setHasPinnedIP(siteId, on);
    pinStored(siteId);
}

void ServerSiteModel::forgetPin(const QString &siteId)
{
    Settings().forgetPinnedIP(siteId);
    pinStored(siteId);
}

void ServerSiteModel::pinStored(const QString &siteId)
{
    Settings settings;
    for (HalvorixServerSite &site : m_sites) {
        if (site.getId() == siteId)
            site.refresh(settings);
    }
    // m_chosenSite is a separate copy, so it is refreshed apart from the list.
    if (m_chosenSite.getId() == siteId)
        m_chosenSite.refresh(settings);
    emit pinChanged(siteId);
}

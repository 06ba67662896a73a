/*
 * Builds the tray's "Server" menu from the site model and starts connections picked there. The
 * constructor fills the menu once, then rebuilds it whenever the model reports a change. Each site
 * action carries the site's identifier as its data, and `onChangeServer` passes that identifier to
 * `startVPN`. `startVPN` looks up the site and builds connection parameters for the default tunnel
 * type, storing the default site along the way. Only once parameters exist does it make the site
 * the model's chosen one, count a use, and start the VPN. Actions and submenus live in shared
 * pointers whose deleter defers the actual deletion.
 */
#include "gui/TrayServerMenu.h"

#include "backend/OpenConnectConnectionParameters.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/CountryCode.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/TunnelType.h"
#include "gui/GuiLogging.h"
#include "gui/GuiVpnStartup.h"
#include "gui/TrayNotifications.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

#include <algorithm>

namespace {

// Site actions and country submenus may be replaced while one of their
// menus is still delivering a signal: they go when control is back in the
// event loop.
void deleteWhenIdle(QObject *object)
{
    // `deleteLater` postpones deletion until the event loop runs again, so a menu still inside its
    // triggered emission keeps valid objects.
    object->deleteLater();
}

} // namespace

// `m_menu` is made without a parent; the unique pointer deletes it with this object.
TrayServerMenu::TrayServerMenu(VpnBackend &backend, TunTapDriver &tunTapDriver, UserStatistics &statistics,
                               ServerSiteModel &serverSites, TrayNotifications &notifications, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_tunTapDriver(tunTapDriver)
    , m_statistics(statistics)
    , m_serverSites(serverSites)
    , m_notifications(notifications)
    , m_menu(new QMenu(tr("Server")))
{
    // The menu emits triggered for the actions of its country submenus too:
    // connecting those as well would start every pick twice.
    connect(m_menu.get(), &QMenu::triggered, this, &TrayServerMenu::onChangeServer);
    // The first fill happens before the change signal is connected, so the menu has entries even
    // if the model never changes.
    setServerSites(serverSites.sites());
    connect(&serverSites, &ServerSiteModel::changed, this, [this] { setServerSites(m_serverSites.sites()); });
}

TrayServerMenu::~TrayServerMenu() = default;

bool TrayServerMenu::cmpServerSites(const HalvorixServerSite &a, const HalvorixServerSite &b)
{
    // The key joins country name and city with no separator: "Canada"+"Montreal" sorts before
    // "Canada"+"Toronto", so within one country cities come out in order.
    const auto key = [](const HalvorixServerSite &site) {
        return CountryCode::findByIsoCode(site.getCountryCode()).getName() + site.getCity();
    };
    return key(a) < key(b);
}

void TrayServerMenu::setServerSites(QList<HalvorixServerSite> serverSites)
{
    // The old entries leave the menu now; their objects go later.
    m_menu->clear();
    m_serverActions.clear();
    m_serverSubMenus.clear();

    // Sorting first leaves each country's list, and so each submenu, in city order.
    std::sort(serverSites.begin(), serverSites.end(), cmpServerSites);
    // Countries are collected in the order first seen and sorted by name again below, since the
    // joined key need not give pure country order.
    QStringList countries;
    QHash<QString, QList<QSharedPointer<QAction>>> actionsByCountry;
    for (const HalvorixServerSite &site : serverSites) {
        const CountryCode country = CountryCode::findByIsoCode(site.getCountryCode());
        // No Qt parent: the action lives as long as some shared pointer to it, and
        // `actionsByCountry` is gone when this returns.
        QSharedPointer<QAction> action(new QAction(site.getCity()), deleteWhenIdle);
        action->setData(site.getId());
        action->setIcon(QIcon(QPixmap(country.getFlagPath())));
        // Keeps every action alive after this returns, while it sits in the menu or a submenu.
        m_serverActions.insert(country.getName(), action);
        if (!actionsByCountry.contains(country.getName()))
            countries.append(country.getName());
        actionsByCountry[country.getName()].append(action);
    }

    std::sort(countries.begin(), countries.end());
    for (const QString &country : countries) {
        const QList<QSharedPointer<QAction>> &actions = actionsByCountry[country];
        // Example: a country with one site becomes a top-level entry labelled with the country
        // instead of the city; a country with two sites becomes a submenu named after the country,
        // listing both cities.
        if (actions.size() == 1) {
            actions.first()->setText(country);
            m_menu->addAction(actions.first().data());
            continue;
        }
        QSharedPointer<QMenu> subMenu(new QMenu(country), deleteWhenIdle);
        for (const QSharedPointer<QAction> &action : actions)
            subMenu->addAction(action.data());
        // All cities of a country share its flag, so the first one's icon stands for the submenu.
        subMenu->setIcon(actions.first()->icon());
        m_menu->addMenu(subMenu.data());
        // The submenu is not owned by `m_menu`; this list keeps it alive until the next rebuild.
        m_serverSubMenus.append(subMenu);
    }
}

void TrayServerMenu::onChangeServer(QAction *action)
{
    // The action's data is the site identifier set when the menu was built.
    startVPN(action->data().toString());
}

void TrayServerMenu::connectToDefault()
{
    Settings settings;
    // With no stored default, only a warning balloon appears and nothing starts.
    if (settings.hasDefaultServerSite()) {
        startVPN(settings.defaultServerSite());
        return;
    }
    m_notifications.notify(tr("No default server found!"), tr("Please select a server from the list."),
                           QSystemTrayIcon::Warning);
}

void TrayServerMenu::startVPN(const QString &serverSiteId)
{
    // The last of that identifier, as the start at launch takes it.
    HalvorixServerSite site;
    bool found = false;
    for (const HalvorixServerSite &candidate : m_serverSites.sites()) {
        if (candidate.getId() == serverSiteId) {
            site = candidate;
            found = true;
        }
    }
    // An identifier missing from the model's current sites gets a balloon and a debug line;
    // nothing is stored or started.
    if (!found) {
        m_notifications.notify(tr("Server not found!"),
                               tr("The server might be out of date. Please try another server."),
                               QSystemTrayIcon::Warning);
        qCDebug(lcGui).noquote() << "Warning: server not found, maybe the server is out of date. Server ID: "
                                        + serverSiteId;
        return;
    }

    Settings settings;
    const TunnelType &tunnelType = settings.getDefaultTunnelType();
    QSharedPointer<ConnectionParameters> parameters;
    // For OpenVPN the default site is stored only if the stored cipher selection yields
    // parameters; for OpenConnect it is stored first and parameters are always built; any other
    // type leaves them null.
    if (tunnelType == TunnelType::OPENVPN243()) {
        const OpenVpnConfigurationModel model = settings.defaultOpenVpn243SelectionConfigCipher();
        parameters = model.getConnectionParameters(settings, site);
        // Stored only once there is something to start with it.
        if (parameters)
            settings.setDefaultServerSite(serverSiteId, model);
    } else if (tunnelType == TunnelType::OPENCONNECT()) {
        const OpenConnectConnectVia &connectVia = settings.defaultOpenConnectConnectVia();
        // The OpenVPN selection is stored alongside the OpenConnect transport.
        settings.setDefaultServerSite(serverSiteId, connectVia, settings.defaultOpenVpn243SelectionConfigCipher());
        qCDebug(lcGui).noquote() << "Connect OpenConnect - connectVia: " + connectVia.toString();
        parameters = QSharedPointer<OpenConnectConnectionParameters>::create(
            site, connectVia, settings.iksEnableOnConnect(), settings.getCheckTunTapOnConnect(), true);
    } else {
        qCDebug(lcGui).noquote() << "Can not connect, unknown tunnel type" + tunnelType.toString();
    }

    // Null here means the OpenVPN selection gave no parameters or the type was unknown; neither
    // the chosen site nor the statistics change.
    if (!parameters) {
        qCDebug(lcGui) << "Error: unexpected exit point. ConnectionParameters should not be null at this point.";
        m_notifications.notify(tr("Insufficient data found!"), tr("Please start a connection from the main window."),
                               QSystemTrayIcon::Warning);
        return;
    }
    // Stored above with its transport: the pages show it from now on.
    m_serverSites.setChosenSite(site);
    m_statistics.addOneUsageToServer(site);
    GuiVpnStartup(m_backend, settings, m_tunTapDriver).startVPN(parameters, QString(), QString());
}

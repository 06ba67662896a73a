/*
 * Stores per-site pinned IPs, the user's dedicated-IP server sites, and the default connection
 * choice: site, tunnel type, OpenConnect transport and OpenVPN configuration. Per-site values live
 * under top-level keys built by key_serverSite_public. Dedicated sites are kept in a QSettings
 * array that is rewritten in full on each save. Methods that pass *this to another class, or that
 * use the array calls, call leaveGroup first and enterGroup afterwards, so keys resolve from the
 * top level and not inside the group used by the plain accessors.
 */
#include "prefs/Settings.h"

#include "catalogue/HalvorixServerSite.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSitePortFilterException.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "core/TunnelType.h"
#include "prefs/PrefsLogging.h"
#include "prefs/SettingsKeys.h"

#include <QDebug>

namespace {
using SettingsKeys::DEFAULT_SERVER_SITE;

const QString KEY_SERVER_SITE = QStringLiteral("connect/serverSite");
const QString KEY_TUNNEL_TYPE = QStringLiteral("connect/tunnelType");
const QString KEY_OPENCONNECT_VIA = QStringLiteral("connect/protocol-openconnect");
const QString KEY_DEDICATED_IP = QStringLiteral("server-sites/dedicated-ip");
} // namespace

// Per-site keys.

QString Settings::esc(const QString &text)
{
    // A slash is QSettings' group separator, so it is replaced to keep a site id at one key level;
    // for example "a/b" becomes "a_b".
    return QString(text).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString Settings::key_serverSite_public(const QString &siteId, const QString &keyWord)
{
    // For example, site "USA-Dallas" with keyword "pinned-ip" gives
    // "server-sites/public/USA-Dallas/pinned-ip".
    return QStringLiteral("server-sites/public/%1/%2").arg(esc(siteId), keyWord);
}

void Settings::setPinnedIP(const QString &siteId, const QHostAddress &address)
{
    setTopLevelValue(key_serverSite_public(siteId, QStringLiteral("pinned-ip")), address.toString());
}

QHostAddress Settings::getPinnedIP(const QString &siteId)
{
    // A missing or unparsable stored string gives a null QHostAddress.
    return QHostAddress(
        topLevelValue(key_serverSite_public(siteId, QStringLiteral("pinned-ip")), QString()).toString());
}

void Settings::setHasPinnedIP(const QString &siteId, bool enabled)
{
    setTopLevelValue(key_serverSite_public(siteId, QStringLiteral("pinned-ip-enabled")), enabled);
}

bool Settings::hasPinnedIP(const QString &siteId)
{
    // Both are required: the flag is set and the stored address parses. An enabled flag with no
    // usable address yields false.
    return topLevelValue(key_serverSite_public(siteId, QStringLiteral("pinned-ip-enabled")), false).toBool()
           && !getPinnedIP(siteId).isNull();
}

void Settings::forgetPinnedIP(const QString &siteId)
{
    // Both keys are removed, so afterwards hasPinnedIP is false and getPinnedIP is null.
    removeTopLevel(key_serverSite_public(siteId, QStringLiteral("pinned-ip")));
    removeTopLevel(key_serverSite_public(siteId, QStringLiteral("pinned-ip-enabled")));
}

// Dedicated-IP sites.

QList<HalvorixServerSite> Settings::serverSitesWithDedicatedIp() const
{
    QList<HalvorixServerSite> sites;
    // Each dedicated site is built with the config directory, so without one the list is empty and
    // nothing is read.
    if (!hasConfigDir())
        return sites;
    const QDir directory = configDir();
    // Leaves the group so the array key resolves at top level; the group is entered again after
    // endArray.
    leaveGroup();
    // The count is 0 when no array is stored, so the loop does not run.
    const int count = readPosition().beginReadArray(KEY_DEDICATED_IP);
    for (int i = 0; i < count; ++i) {
        readPosition().setArrayIndex(i);
        // A damaged port must not cost the user the entry, nor stop the reading.
        ServerSitePortFilter portFilter;
        try {
            // A missing port reads as 0. If the filter constructor throws, the default-constructed
            // filter from above is kept, which the log describes as meaning any port.
            portFilter = ServerSitePortFilter(value(QStringLiteral("port"), 0).toInt());
        } catch (const ServerSitePortFilterException &e) {
            qCDebug(lcPrefs) << "Settings::serverSitesWithDedicatedIp:" << e.getMessage() << "- any port is used";
        }
        sites << HalvorixServerSite::dedicatedServerSite(
            text("country-code"), text("comment"), QHostAddress(text("ip-address", QStringLiteral("0.0.0.0"))),
            directory, ServerSiteProtocolFilter(text("protocol")), portFilter);
    }
    readPosition().endArray();
    enterGroup();
    return sites;
}

void Settings::setServerSitesWithDedicatedIp(const QList<HalvorixServerSite> &sites)
{
    leaveGroup();
    // Clears the group first: otherwise, after saving 2 sites over 3 stored ones, the third entry
    // would stay in the file beyond the new size.
    clearTopLevelGroup(KEY_DEDICATED_IP);
    beginWriteArray(KEY_DEDICATED_IP);
    int index = 0;
    for (const HalvorixServerSite &site : sites) {
        // Sites without a dedicated IP are skipped. The index advances only for written entries,
        // so sites A(ip), B(null), C(ip) are stored at indices 0 and 1 with no gap.
        if (site.getDedicatedIp().isNull())
            continue;
        setArrayIndex(index++);
        store("country-code", site.getCountryCode());
        // A dedicated site keeps the user's comment where a catalogue site keeps its city.
        store("comment", site.getCity());
        store("ip-address", site.getDedicatedIp().toString());
        store("protocol", site.getDedicatedProtocol());
        store("port", site.getPort());
    }
    endArray();
    enterGroup();
}

// Connection choice.

QString Settings::defaultServerSite()
{
    // Returns DEFAULT_SERVER_SITE when nothing is stored; hasDefaultServerSite tells the two cases
    // apart.
    return topLevelValue(KEY_SERVER_SITE, DEFAULT_SERVER_SITE).toString();
}

bool Settings::hasDefaultServerSite()
{
    return containsTopLevel(KEY_SERVER_SITE);
}

void Settings::setDefaultServerSite(const QString &siteId)
{
    setTopLevelValue(KEY_SERVER_SITE, siteId);
}

void Settings::setDefaultServerSite(const QString &siteId, const OpenVpnConfigurationModel &model)
{
    setDefaultServerSite(siteId);
    // The model writes its keys through *this, so it must act from the top level.
    leaveGroup();
    model.writeTo(*this);
    enterGroup();
}

void Settings::setDefaultServerSite(const QString &siteId, const OpenConnectConnectVia &connectVia,
                                    const OpenVpnConfigurationModel &model)
{
    setDefaultServerSite(siteId, model);
    // Only Udp and Tcp store a protocol. The proxy kinds leave any earlier stored value unchanged,
    // and unknown kinds are only logged.
    const int kind = connectVia.getType();
    switch (kind) {
    case OpenConnectConnectVia::Udp:
    case OpenConnectConnectVia::Tcp:
        setTopLevelValue(KEY_OPENCONNECT_VIA, HalvorixServerSite::toString(connectVia.getProtocol()));
        break;
    case OpenConnectConnectVia::TcpWithStealthProxy:
    case OpenConnectConnectVia::TcpWithCustomProxy: break;
    default: qCWarning(lcPrefs) << "Unexpected switch value (OpenConnectConnectVia::Type)" << kind;
    }
}

void Settings::removeDefaultServerSite()
{
    removeTopLevel(KEY_SERVER_SITE);
}

const TunnelType &Settings::getDefaultTunnelType()
{
    // An absent key is read as "OpenVPN".
    return TunnelType::fromString(topLevelValue(KEY_TUNNEL_TYPE, QStringLiteral("OpenVPN")).toString());
}

void Settings::setDefaultTunnelType(const TunnelType &tunnelType)
{
    setTopLevelValue(KEY_TUNNEL_TYPE, tunnelType.toString());
}

bool Settings::hasDefaultOpenConnectConnectVia()
{
    return containsTopLevel(KEY_OPENCONNECT_VIA);
}

const OpenConnectConnectVia &Settings::defaultOpenConnectConnectVia()
{
    // An empty string is passed when nothing is stored; callers can check
    // hasDefaultOpenConnectConnectVia first.
    return OpenConnectConnectVia::fromString(topLevelValue(KEY_OPENCONNECT_VIA, QString()).toString());
}

bool Settings::hasDefaultOpenVpn243SelectionConfigCipher()
{
    // The model looks for its keys through *this, so the lookup is made from the top level.
    leaveGroup();
    const bool has = OpenVpnConfigurationModel::checkIfDefaultValueExists(*this);
    enterGroup();
    return has;
}

OpenVpnConfigurationModel Settings::defaultOpenVpn243SelectionConfigCipher()
{
    leaveGroup();
    const OpenVpnConfigurationModel model = OpenVpnConfigurationModel::readFrom(*this);
    enterGroup();
    return model;
}

QString Settings::getDefaultOpenVPN243Protocol()
{
    leaveGroup();
    const QString protocol = OpenVpnConfigurationModel::getOpenVPN243ProtocolFromSettings(*this);
    enterGroup();
    return protocol;
}

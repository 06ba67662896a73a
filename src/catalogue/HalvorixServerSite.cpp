/*
 * Builds and answers questions about one server site: a catalogue place or a user's dedicated
 * address, with its OpenVPN file names, cipher offers, location and the pin read from the
 * preferences. The two factories set the fields once. publicServerSite then reads the pin through
 * refresh, which keys it by getId. dedicatedServerSite filters the configuration's default offers
 * and leaves the pin unset. The cipher lookups first narrow m_ciphers by protocol through
 * supportedCiphers, then by port, digest or flags, while getOpenConnectServer chains
 * getOpenVpnConfigFile and getRemoteServers to pick a host from a file on disk.
 */
#include "catalogue/HalvorixServerSite.h"

#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigJson.h"
#include "catalogue/CountryCode.h"
#include "catalogue/OpenConnectJson.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "core/Remote.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {
// Shared by toString and fromString so both log the same text whenever they fall back to UDP.
const char *const UNKNOWN_PROTOCOL = "Error: Protocol unknown -> switching back to default value UDP";

// Registering the type and its list with Qt's meta-type system during static initialization lets
// them be named in queued signal connections and QVariant; the returned ids are kept only so the
// calls run.
[[maybe_unused]] const int siteMetaType = qRegisterMetaType<HalvorixServerSite>("HalvorixServerSite");
[[maybe_unused]] const int siteListMetaType = qRegisterMetaType<QList<HalvorixServerSite>>("QList<HalvorixServerSite>");
} // namespace

// Stores the arguments as given; the pin fields keep their defaults until refresh is called, so a
// site built here directly reports isPinned as false.
HalvorixServerSite::HalvorixServerSite(const QString &countryCode, const QString &city, const QString &udpConfigFile,
                                       const QString &tcpConfigFile, bool stealth, bool bittorrent,
                                       const QDir &configDir, const QList<OpenVpnConfigCipher> &ciphers,
                                       const QHostAddress &dedicatedIp, const GeoLocation &location,
                                       const QString &dedicatedProtocol, int port)
    : m_configDir(configDir)
    , m_countryCode(countryCode)
    , m_city(city)
    , m_udpConfigFile(udpConfigFile)
    , m_tcpConfigFile(tcpConfigFile)
    , m_bittorrent(bittorrent)
    , m_stealth(stealth)
    , m_ciphers(ciphers)
    , m_dedicatedIp(dedicatedIp)
    , m_location(location)
    , m_dedicatedProtocol(dedicatedProtocol)
    , m_port(port)
{
}

HalvorixServerSite HalvorixServerSite::publicServerSite(const QString &countryCode, const QString &city,
                                                        const QString &udpConfigFile, const QString &tcpConfigFile,
                                                        bool stealth, bool bittorrent, const QDir &configDir,
                                                        const QList<OpenVpnConfigCipher> &ciphers,
                                                        const GeoLocation &location, Settings &settings)
{
    // A null dedicated address makes getId use the city, so the pin key is country-city; the empty
    // protocol text and port 0 are the values a catalogue site carries.
    HalvorixServerSite site(countryCode, city, udpConfigFile, tcpConfigFile, stealth, bittorrent, configDir, ciphers,
                            QHostAddress(), location, QString(), 0);
    // Runs after construction because refresh needs the country, city and dedicated address
    // already set to form the id.
    site.refresh(settings);
    return site;
}

HalvorixServerSite HalvorixServerSite::dedicatedServerSite(const QString &countryCode, const QString &comment,
                                                           const QHostAddress &address, const QDir &configDir,
                                                           const ServerSiteProtocolFilter &protocolFilter,
                                                           const ServerSitePortFilter &portFilter)
{
    // A local Settings instance is used only to read the configuration's default offers; this
    // factory never reads a pin.
    Settings settings;
    QList<OpenVpnConfigCipher> ciphers = ConfigJson(settings).getDefaultCiphers();
    // Both filters trim the list in place, so an offer survives only if it passes the protocol
    // filter and then the port filter.
    protocolFilter.filterConfigCiphers(ciphers);
    portFilter.filterConfigCiphers(ciphers);

    // For example, with a filter that supports only TCP the site gets dedicated-udp.conf.off and
    // dedicated-tcp.conf, so the UDP file path names a file with the suffix appended.
    const auto fileName = [&protocolFilter](const QString &protocol, const QString &name) {
        return protocolFilter.supportsProtocol(protocol) ? name : name + QStringLiteral(".off");
    };
    // The user's comment is stored in the city field, the map position is the country's, and both
    // the stealth and bittorrent flags are false.
    return HalvorixServerSite(countryCode, comment,
                              fileName(QStringLiteral("UDP"), QStringLiteral("dedicated-udp.conf")),
                              fileName(QStringLiteral("TCP"), QStringLiteral("dedicated-tcp.conf")), false, false,
                              configDir, ciphers, address, CountryCode::findByIsoCode(countryCode).getLocation(),
                              protocolFilter.getProtocol(), portFilter.getPort());
}

QString HalvorixServerSite::toString(Protocol protocol)
{
    switch (protocol) {
    case UDP: return QStringLiteral("UDP");
    case TCP: return QStringLiteral("TCP");
    }
    // Reached only when the value is neither enumerator, for example a Protocol cast from 5.
    qCDebug(lcCatalogue) << UNKNOWN_PROTOCOL;
    return QStringLiteral("UDP");
}

HalvorixServerSite::Protocol HalvorixServerSite::fromString(const QString &text)
{
    // Upper-casing first makes "tcp" and "Tcp" both give TCP; empty text falls to the logged UDP
    // default.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("UDP"))
        return UDP;
    if (upper == QLatin1String("TCP"))
        return TCP;
    qCDebug(lcCatalogue) << UNKNOWN_PROTOCOL;
    return UDP;
}

QString HalvorixServerSite::getId() const
{
    const QString second = m_dedicatedIp.isNull() ? m_city : m_dedicatedIp.toString();
    return m_countryCode + QLatin1Char('-') + second;
}

void HalvorixServerSite::refresh(Settings &settings)
{
    // Both the address and the flag are read under this one id, so a stored pin is found only
    // while the country and city, or the dedicated address, stay the same.
    const QString id = getId();
    m_pinnedIp = settings.getPinnedIP(id);
    m_pinned = settings.hasPinnedIP(id);
}

QDir HalvorixServerSite::getConfigDir() const
{
    return m_configDir;
}

QString HalvorixServerSite::getCountryCode() const
{
    return m_countryCode;
}

QString HalvorixServerSite::getCity() const
{
    return m_city;
}

QString HalvorixServerSite::getUdpConfigFile() const
{
    return m_udpConfigFile;
}

QString HalvorixServerSite::getTcpConfigFile() const
{
    return m_tcpConfigFile;
}

bool HalvorixServerSite::isBittorrent() const
{
    return m_bittorrent;
}

bool HalvorixServerSite::isStealth() const
{
    return m_stealth;
}

QList<OpenVpnConfigCipher> HalvorixServerSite::getConfigCiphers() const
{
    return m_ciphers;
}

QHostAddress HalvorixServerSite::getPinnedIp() const
{
    return m_pinnedIp;
}

bool HalvorixServerSite::isPinned() const
{
    return m_pinned;
}

QHostAddress HalvorixServerSite::getDedicatedIp() const
{
    return m_dedicatedIp;
}

GeoLocation HalvorixServerSite::getLocation() const
{
    return m_location;
}

QString HalvorixServerSite::getDedicatedProtocol() const
{
    return m_dedicatedProtocol;
}

int HalvorixServerSite::getPort() const
{
    return m_port;
}

QList<OpenVpnConfigCipher> HalvorixServerSite::supportedCiphers(Protocol protocol) const
{
    // Offers are matched by exact protocol text through QString equality, which is case-sensitive,
    // so the text toString gives must match what the offers store.
    const QString text = toString(protocol);
    QList<OpenVpnConfigCipher> result;
    for (const OpenVpnConfigCipher &cipher : m_ciphers) {
        if (cipher.getProtocol() == text)
            result.append(cipher);
    }
    return result;
}

QList<OpenVpnConfigCipher> HalvorixServerSite::supportedCiphers(const ConnectVia &connectVia) const
{
    // Delegates through the protocol that the connection route maps to.
    return supportedCiphers(connectVia.getProtocol());
}

OpenVpnConfigCipher HalvorixServerSite::getCipherByProtocolPortAuth(Protocol protocol, int port,
                                                                    const QString &auth) const
{
    // Returns the first match in stored order; a default-constructed offer stands for no match.
    for (const OpenVpnConfigCipher &cipher : supportedCiphers(protocol)) {
        if (cipher.getPort() == port && cipher.getAuth() == auth)
            return cipher;
    }
    return OpenVpnConfigCipher();
}

BackendOpenVPNConfigCipher HalvorixServerSite::getBackendCipher(Protocol protocol, const QString &cipherName, int port,
                                                                const QString &auth) const
{
    // The requested name must appear in the matched offer's cipher list; otherwise a
    // default-constructed backend cipher is returned, and the port passed on is the offer's own.
    const OpenVpnConfigCipher offer = getCipherByProtocolPortAuth(protocol, port, auth);
    if (!offer.getCiphers().contains(cipherName))
        return BackendOpenVPNConfigCipher();
    return BackendOpenVPNConfigCipher::createBackendOpenVpnConfigCipher(
        cipherName, offer.getPort(), auth, offer.getTlsCrypt(), offer.getTlskey(), offer.getScrambleMethod(),
        offer.getScrambleMask(), offer.getStunnelPort());
}

OpenVpnConfigCipher HalvorixServerSite::getDefaultCipherFor(Protocol protocol) const
{
    // Computed once and scanned up to twice: a flagged default wins over the hard-coded default,
    // so offers A (hard-coded) then B (flagged) give B; with neither flag the first offer is used,
    // and with no offers an empty one.
    const QList<OpenVpnConfigCipher> ciphers = supportedCiphers(protocol);
    for (const OpenVpnConfigCipher &cipher : ciphers) {
        if (cipher.isDefault())
            return cipher;
    }
    for (const OpenVpnConfigCipher &cipher : ciphers) {
        if (cipher.isHardCodedDefault())
            return cipher;
    }
    return ciphers.isEmpty() ? OpenVpnConfigCipher() : ciphers.first();
}

bool HalvorixServerSite::supportStealthCipher() const
{
    // Looks across every protocol, so a site whose only stealth offer is for TCP still answers
    // true.
    return std::any_of(m_ciphers.cbegin(), m_ciphers.cend(),
                       [](const OpenVpnConfigCipher &cipher) { return cipher.isStealth(); });
}

QList<OpenVpnConfigCipher> HalvorixServerSite::getCipherListByProtocolPorts(Protocol protocol,
                                                                            const QList<int> &ports) const
{
    QList<OpenVpnConfigCipher> result;
    // Keeps the stored order of offers, not the order of the ports list, and a port listed twice
    // does not duplicate any offer.
    for (const OpenVpnConfigCipher &cipher : supportedCiphers(protocol)) {
        if (ports.contains(cipher.getPort()))
            result.append(cipher);
    }
    return result;
}

QFileInfo HalvorixServerSite::getOpenVpnConfigFile(Protocol protocol) const
{
    switch (protocol) {
    // Only TCP picks the TCP file; UDP and any out-of-range value fall through to the UDP file.
    case TCP: return QFileInfo(m_configDir.filePath(m_tcpConfigFile));
    case UDP: break;
    default: qCDebug(lcCatalogue) << "Error: unknown Protocol -> switch back to default value UDP"; break;
    }
    return QFileInfo(m_configDir.filePath(m_udpConfigFile));
}

QStringList HalvorixServerSite::getRemoteServers(const QFileInfo &file) const
{
    qCDebug(lcCatalogue) << file.absoluteFilePath();
    // A file that cannot be opened gives an empty list rather than an error.
    QFile input(file.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The host ends at any white space: "remote host<TAB>port" names the host alone.
    static const QRegularExpression remoteLine(QStringLiteral("^\\s*remote\\s+(\\S+)"));
    QStringList hosts;
    QTextStream stream(&input);
    while (!stream.atEnd()) {
        // Each line is trimmed before matching; "remote host-a 1194" gives host-a, while "#remote
        // host-a" does not match because the pattern needs "remote" first.
        const QRegularExpressionMatch match = remoteLine.match(stream.readLine().trimmed());
        if (match.hasMatch())
            hosts.append(match.captured(1));
    }
    return hosts;
}

Remote *HalvorixServerSite::getOpenConnectServer(Protocol protocol) const
{
    // The port comes from the OpenConnect default read through a fresh Settings; any port on the
    // remote line is ignored.
    Settings settings;
    const int port = OpenConnectJson(settings).getOpenConnectDefaultPort();
    // The UDP file is read whatever protocol is asked for; the protocol only sets the text stored
    // in the result.
    const QStringList hosts = getRemoteServers(getOpenVpnConfigFile(UDP));
    const QString host = hosts.isEmpty() ? QStringLiteral("SERVERNOTFOUND")
                                         : hosts.at(QRandomGenerator::global()->bounded(hosts.size()));
    return new Remote(host, port, toString(protocol));
}

QString HalvorixServerSite::getDedicatedIpDisplayInfo() const
{
    // One multi-argument call: a "%2" in the user's comment stays as typed.
    return QStringLiteral("%1 (%2 / Protocol: %3 / Port: %4)")
        .arg(m_city, m_dedicatedIp.toString(), ServerSiteProtocolFilter(m_dedicatedProtocol).displayString(),
             ServerSitePortFilter(m_port).displayString());
}

bool HalvorixServerSite::operator==(const HalvorixServerSite &other) const
{
    // The location is compared by latitude and longitude separately, and the config directories by
    // QDir equality.
    return m_configDir == other.m_configDir && m_countryCode == other.m_countryCode && m_city == other.m_city
           && m_udpConfigFile == other.m_udpConfigFile && m_tcpConfigFile == other.m_tcpConfigFile
           && m_bittorrent == other.m_bittorrent && m_stealth == other.m_stealth
           && m_location.getLatitude() == other.m_location.getLatitude()
           && m_location.getLongitude() == other.m_location.getLongitude()
           && m_dedicatedProtocol == other.m_dedicatedProtocol && m_port == other.m_port;
}

bool HalvorixServerSite::operator!=(const HalvorixServerSite &other) const
{
    return !(*this == other);
}

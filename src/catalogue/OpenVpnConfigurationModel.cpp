/*
 * Holds the user's OpenVPN choice and maps it onto a site's cipher-list entries. Each constructor
 * reads the proxy preference at once: in direct mode the given protocol text is kept, through a
 * proxy the text stored at the preferences' top level is used instead. getProtocol turns the proxy
 * mode and the text into a ConnectVia. getComboBoxConfigCipher picks, in turn, a stealth entry,
 * the entry matching the stored (port, auth) pairs, or the site's default. writeTo and readFrom
 * persist the choice as a QSettings array of ports plus three plain keys.
 */
#include "catalogue/OpenVpnConfigurationModel.h"

#include "catalogue/CatalogueLogging.h"
#include "catalogue/HalvorixServerSite.h"
#include "openvpn/ConnectVia.h"
#include "prefs/PreferenceStore.h"

#include <QDebug>
#include <QSettings>

namespace {
// Name of the array. Each element has a "port" and, when pairs are known, an "auth".
const QString PORTS_KEY = QStringLiteral("connect/OpenVPN24-ports");
const QString PORT_KEY = QStringLiteral("port");
const QString AUTH_KEY = QStringLiteral("auth");
const QString CIPHER_KEY = QStringLiteral("connect/OpenVPN24-cipher");
const QString PROTOCOL_KEY = QStringLiteral("connect/OpenVPN24-protocol");
const QString STUNNEL_KEY = QStringLiteral("connect/OpenVPN24-stunnel");
} // namespace

OpenVpnConfigurationModel::OpenVpnConfigurationModel()
{
    // Empty cipher and ports, no stunnel, and the UDP text as the direct protocol.
    setProxySettingsAndProtocol(ConnectVia::UDP().toString());
}

OpenVpnConfigurationModel::OpenVpnConfigurationModel(const QString &cipher, const QString &protocol,
                                                     const QList<int> &ports, bool stunnel, const QStringList &auths)
    : m_cipher(cipher)
    , m_ports(ports)
    , m_auths(auths)
    , m_stunnel(stunnel)
{
    setProxySettingsAndProtocol(protocol);
}

void OpenVpnConfigurationModel::setProxySettingsAndProtocol(const QString &protocol)
{
    // A fresh Settings object is read here, so later changes to the proxy preference reach the
    // model only through another call.
    m_proxySettings = Settings().getProxySettings();
    if (m_proxySettings == Settings::DIRECT) {
        m_protocol = protocol;
        return;
    }
    // The model's keys stand at the top level of the preferences file.
    PreferenceStore topLevel;
    // Through a proxy the argument is ignored. The top-level stored text is used, "UDP" when none
    // is stored.
    m_protocol = getOpenVPN243ProtocolFromSettings(topLevel);
}

const ConnectVia &OpenVpnConfigurationModel::getProtocol() const
{
    // The proxy modes force their TCP variant whatever m_protocol says. With m_protocol "UDP" and
    // STEALTH, the result is TCP_WITH_STEALTH_PROXY.
    switch (m_proxySettings) {
    case Settings::CUSTOM: return ConnectVia::TCP_WITH_CUSTOM_PROXY();
    case Settings::STEALTH: return ConnectVia::TCP_WITH_STEALTH_PROXY();
    case Settings::DIRECT: return ConnectVia::fromString(m_protocol);
    }
    // Reached only for a value outside the three enumerators.
    qCWarning(lcCatalogue) << "Unknown switch value (ProxySettings): " << int(m_proxySettings);
    return ConnectVia::UDP();
}

bool OpenVpnConfigurationModel::stunnelEnabled() const
{
    return m_stunnel;
}

QString OpenVpnConfigurationModel::getCipher() const
{
    return m_cipher;
}

QList<int> OpenVpnConfigurationModel::getPorts() const
{
    return m_ports;
}

QStringList OpenVpnConfigurationModel::getAuths() const
{
    return m_auths;
}

bool OpenVpnConfigurationModel::pairsKnown() const
{
    // Pairs count only when both lists have the same nonzero length. Ports {443, 1194} with auths
    // {a, b} pass; with no auths they do not.
    return !m_ports.isEmpty() && m_auths.size() == m_ports.size();
}

QString OpenVpnConfigurationModel::getProtocolString() const
{
    return m_protocol;
}

Settings::ProxySettings OpenVpnConfigurationModel::getProxySettings() const
{
    return m_proxySettings;
}

QString OpenVpnConfigurationModel::getCipher(const ComboBoxConfigCipher &entry) const
{
    // With entry ciphers {"none", "X"} and a model cipher "Y", the result is "X". If "none" is the
    // only cipher, the default cipher is returned.
    if (entry.getCiphers().contains(m_cipher))
        return m_cipher;
    const QStringList usable = entry.getCipherButNotNone();
    return usable.isEmpty() ? OpenVpnConfigCipher::defaultCipherStr : usable.first();
}

ComboBoxConfigCipher OpenVpnConfigurationModel::getComboBoxConfigCipher(const HalvorixServerSite &site,
                                                                        bool preferStealth) const
{
    const ConnectVia &via = getProtocol();
    const QList<ComboBoxConfigCipher> entries = ComboBoxConfigCipher::getComboBoxConfigCipherList(site, via);
    // A stealth entry wins over the stored ports. With no stealth entry the stored choice is tried
    // next.
    if (preferStealth) {
        for (const ComboBoxConfigCipher &entry : entries) {
            if (entry.isStealth())
                return entry;
        }
    }
    // If no listed entry equals the candidate built from the chosen offers, for instance because
    // the site no longer offers those ports, the site's default entry for the transport is
    // returned.
    const ComboBoxConfigCipher candidate(chosenOffers(site, via));
    if (entries.contains(candidate))
        return candidate;
    return ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(site, via);
}

QList<OpenVpnConfigCipher> OpenVpnConfigurationModel::chosenOffers(const HalvorixServerSite &site,
                                                                   const ConnectVia &via) const
{
    // Two entries of a site may share a port and differ in the digest.
    const QList<OpenVpnConfigCipher> byPort = site.getCipherListByProtocolPorts(via.getProtocol(), m_ports);
    // Without digests, every offer on a stored port belongs to the choice.
    if (!pairsKnown())
        return byPort;
    QList<OpenVpnConfigCipher> offers;
    // An offer is kept when some index holds both its port and its auth. With site offers (443, a)
    // and (443, b) and the stored pair (443, b), only the second is kept.
    for (const OpenVpnConfigCipher &offer : byPort) {
        for (int i = 0; i < m_ports.size(); ++i) {
            if (m_ports.at(i) == offer.getPort() && m_auths.at(i) == offer.getAuth()) {
                offers.append(offer);
                break;
            }
        }
    }
    return offers;
}

void OpenVpnConfigurationModel::writeTo(QSettings &settings) const
{
    settings.beginWriteArray(PORTS_KEY);
    for (int i = 0; i < m_ports.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(PORT_KEY, m_ports.at(i));
        // Without known pairs no element gets an auth. readFrom then sees a missing auth and drops
        // all digests.
        if (pairsKnown())
            settings.setValue(AUTH_KEY, m_auths.at(i));
    }
    settings.endArray();
    settings.setValue(CIPHER_KEY, m_cipher);
    settings.setValue(PROTOCOL_KEY, m_protocol);
    settings.setValue(STUNNEL_KEY, m_stunnel);
}

OpenVpnConfigurationModel OpenVpnConfigurationModel::readFrom(QSettings &settings)
{
    QList<int> ports;
    QStringList auths;
    bool everyAuthStored = true;
    // An absent array gives size 0, and so empty ports and auths.
    const int size = settings.beginReadArray(PORTS_KEY);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        ports.append(settings.value(PORT_KEY).toInt());
        // A single missing auth clears every digest below. Keeping part of the list would pair
        // ports with the wrong digests.
        everyAuthStored = everyAuthStored && settings.contains(AUTH_KEY);
        auths.append(settings.value(AUTH_KEY).toString());
    }
    settings.endArray();
    // Older files stored the ports alone.
    if (!everyAuthStored)
        auths.clear();
    // Missing keys read as an empty cipher, an empty protocol text and stunnel off.
    return OpenVpnConfigurationModel(settings.value(CIPHER_KEY).toString(), settings.value(PROTOCOL_KEY).toString(),
                                     ports, settings.value(STUNNEL_KEY).toBool(), auths);
}

bool OpenVpnConfigurationModel::checkIfDefaultValueExists(QSettings &settings)
{
    bool everyPortStored = true;
    const int size = settings.beginReadArray(PORTS_KEY);
    // The loop stops at the first element without a port. An absent or empty array passes this
    // test.
    for (int i = 0; i < size && everyPortStored; ++i) {
        settings.setArrayIndex(i);
        everyPortStored = settings.contains(PORT_KEY);
    }
    settings.endArray();
    return everyPortStored && settings.contains(CIPHER_KEY) && settings.contains(PROTOCOL_KEY)
           && settings.contains(STUNNEL_KEY);
}

QString OpenVpnConfigurationModel::getOpenVPN243ProtocolFromSettings(QSettings &settings)
{
    // "UDP" is the fallback when no protocol is stored.
    return settings.value(PROTOCOL_KEY, QStringLiteral("UDP")).toString();
}

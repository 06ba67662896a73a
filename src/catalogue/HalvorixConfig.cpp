/*
 * Reads the installed catalogue from the configuration directory Settings names. The public sites
 * of the catalogue CSV are appended after the sites with a dedicated IP, and the stealth proxies
 * come from a CSV deciphered with Salsa20. The recorded directory is also checked and removed
 * through PreferenceStore, together with the keys that describe the install. A missing directory
 * or an unreadable file is logged, and the reader returns the sites gathered so far or an empty
 * list.
 */
#include "catalogue/HalvorixConfig.h"

#include "catalogue/CatalogueCsv.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigJson.h"
#include "catalogue/Salsa20.h"
#include "catalogue/StealthProxyKey.h"
#include "prefs/PreferenceStore.h"
#include "prefs/Settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <exception>

namespace {
// Settings key of the installed configuration directory, read by hasValidConfig() and remove().
const QString configDirKey = QStringLiteral("config/configDir");

QString recordedConfigDir(const QSettings &settings)
{
    return settings.value(configDirKey).toString();
}
} // namespace

const QString HalvorixConfig::CATALOGUE_FILE = QStringLiteral("configs2.csv");
const QString HalvorixConfig::STEALTH_PROXIES_FILE = QStringLiteral("configs-stealth-proxies.csv");

QList<HalvorixServerSite> HalvorixConfig::getServerSites()
{
    Settings settings;
    // The dedicated-IP sites come first and are returned even when the catalogue cannot be read.
    QList<HalvorixServerSite> sites = settings.serverSitesWithDedicatedIp();
    if (!settings.hasConfigDir()) {
        qCDebug(lcCatalogue) << "FATAL: configDir not set";
        return sites;
    }
    const QDir configDir = settings.configDir();
    QFile file(configDir.absoluteFilePath(CATALOGUE_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcCatalogue).noquote() << "FATAL: can not read " + file.fileName();
        return sites;
    }
    const QByteArray content = file.readAll();
    file.close();

    // Built once per read; each site's cipher list is looked up by the row's first two fields.
    const ConfigJson ciphers(settings);
    for (const CatalogueCsv::Row &row : CatalogueCsv::rows(content)) {
        const QStringList &f = row.fields;
        // A row needs six fields to name a site: fields 0 to 3 as text, 4 and 5 as flags through
        // toBool().
        if (f.size() < 6) {
            // A blank line is no row; anything else this short names no site.
            if (!row.line.isEmpty())
                qCDebug(lcCatalogue).noquote() << QStringLiteral("Skipping line %1 of %2: %3 fields")
                                                      .arg(row.lineNumber)
                                                      .arg(CATALOGUE_FILE)
                                                      .arg(f.size());
            continue;
        }
        // Coordinates come only from fields 6 and 7; a row of six or seven fields gets location
        // (0, 0).
        const GeoLocation location = f.size() >= 8 ? toGeoLocation(f[6], f[7]) : GeoLocation(0, 0, QString());
        sites.append(HalvorixServerSite::publicServerSite(f[0], f[1], f[2], f[3], toBool(f[4]), toBool(f[5]), configDir,
                                                          ciphers.getCipherListFromJson(f[0], f[1]), location,
                                                          settings));
    }
    return sites;
}

HalvorixServerSitesList HalvorixConfig::getServerSitesList()
{
    return HalvorixServerSitesList(getServerSites());
}

QStringList HalvorixConfig::getHostNamesFromHalvorixServerSites()
{
    const HalvorixServerSitesList sites = getServerSitesList();
    QStringList hosts;
    for (int i = 0; i < sites.size(); ++i)
        hosts += sites[i].getRemoteServers(sites[i].getOpenVpnConfigFile(HalvorixServerSite::UDP));
    return hosts;
}

QList<StealthProxy> HalvorixConfig::getStealthProxies()
{
    Settings settings;
    if (!settings.hasConfigDir()) {
        qCWarning(lcCatalogue) << "WARNING: configDir not set";
        return {};
    }
    QFile file(settings.configDir().absoluteFilePath(STEALTH_PROXIES_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCatalogue).noquote() << "WARNING: Can't open " + file.fileName();
        return {};
    }
    const QByteArray enciphered = file.readAll();
    file.close();

    // The nonce and key are base64-decoded before the cipher is made; crypt() on the file's bytes
    // gives the plain CSV.
    const Salsa20 cipher = Salsa20::createSalsa20(QByteArray::fromBase64(StealthProxyKey::nonceBase64),
                                                  QByteArray::fromBase64(StealthProxyKey::keyBase64));
    return readStealthProxies(cipher.crypt(enciphered));
}

QList<StealthProxy> HalvorixConfig::readStealthProxies(const QByteArray &plain)
{
    QList<StealthProxy> proxies;
    for (const CatalogueCsv::Row &row : CatalogueCsv::rows(plain)) {
        // A missing field gives an empty string, so a short row reaches the StealthProxy
        // constructor instead of failing here.
        const auto field = [&row](int i) { return row.fields.value(i, QString()); };
        try {
            // A row the constructor throws on is logged with its line and skipped; the other rows
            // are still read.
            proxies.append(StealthProxy(field(0), field(1), field(2), field(3), field(4), field(5)));
        } catch (const std::exception &e) {
            qCWarning(lcCatalogue).noquote() << QStringLiteral("Can't parse %1, line %2: %3; context: %4")
                                                    .arg(STEALTH_PROXIES_FILE)
                                                    .arg(row.lineNumber)
                                                    .arg(QString::fromUtf8(e.what()), row.line);
        }
    }
    return proxies;
}

bool HalvorixConfig::hasValidConfig()
{
    const PreferenceStore settings;
    const QString dir = recordedConfigDir(settings);
    // Valid only when the recorded path is set and is an existing directory; what it holds is not
    // checked.
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

void HalvorixConfig::remove()
{
    PreferenceStore settings;
    const QString dir = recordedConfigDir(settings);
    // With no directory recorded, or none on the disk, the keys stay as they are.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    // The directory goes first, then every install key, the unfinished marker included; sync()
    // writes the removal at once.
    QDir(dir).removeRecursively();
    settings.remove(configDirKey);
    settings.remove(QStringLiteral("config/version"));
    settings.remove(QStringLiteral("config/md5sum"));
    settings.remove(QStringLiteral("config/unsynced"));
    settings.sync();
}

bool HalvorixConfig::toBool(const QString &text)
{
    // Case-insensitive: "yes" and "True" give true; anything else, "1" and empty text included,
    // gives false.
    const QString upper = text.toUpper();
    return upper == QLatin1String("YES") || upper == QLatin1String("TRUE");
}

GeoLocation HalvorixConfig::toGeoLocation(const QString &latitude, const QString &longitude)
{
    // The C locale makes "48.85" parse the same under every user locale.
    const QLocale c = QLocale::c();
    bool latitudeOk = false;
    bool longitudeOk = false;
    const double lat = c.toDouble(latitude, &latitudeOk);
    const double lon = c.toDouble(longitude, &longitudeOk);
    if (!latitudeOk)
        qCDebug(lcCatalogue).noquote() << "Invalid value for latitude: " + latitude;
    if (!longitudeOk)
        qCDebug(lcCatalogue).noquote() << "Invalid value for longitude: " + longitude;
    // Both values must parse: "48.85" with "abc" logs one line and gives (0, 0).
    if (latitudeOk && longitudeOk)
        return GeoLocation(lat, lon, QString());
    return GeoLocation(0, 0, QString());
}

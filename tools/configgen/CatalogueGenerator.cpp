/*
 * Turns a JSON description of server sites into the files of a configuration archive. fromFile
 * parses the description and keeps its directory, from which readSource later reads templates and
 * copied files. members gathers every file in a name-keyed map, where a later insert under the
 * same name replaces an earlier one, and returns them with configs2.csv first. sites decides which
 * sites feed the catalogue, engine files, cipher list and DNS list: the described ones or
 * generated ones, optionally all pointed at one server. engineFileName is static and is also used
 * for the generated sites.
 */
#include "CatalogueGenerator.h"

#include "catalogue/StealthProxyKey.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>

#include <sodium.h>

#include <stdexcept>

namespace {

// Generated sites cycle through these eight countries by index, so sites 5 and 13 are both JPN.
const QStringList syntheticCountries = {
    QStringLiteral("USA"), QStringLiteral("CAN"), QStringLiteral("DEU"), QStringLiteral("FRA"),
    QStringLiteral("GBR"), QStringLiteral("JPN"), QStringLiteral("AUS"), QStringLiteral("BRA"),
};

QString text(const QJsonObject &object, const char *key)
{
    // A missing or non-string value gives an empty string, as QJsonValue::toString does.
    return object.value(QLatin1String(key)).toString();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

// The engine file of a site: its own name unless the description names one
// (sites may share a file).
QString siteFileName(const QJsonObject &site, const QString &protocol)
{
    // For protocol udp the key read is udpFile. Country USA and city New York with no udpFile give
    // usa-new-york-udp.conf.
    const QString named = site.value(protocol + QStringLiteral("File")).toString();
    return named.isEmpty() ? CatalogueGenerator::engineFileName(site.value(QLatin1String("country")).toString(),
                                                                site.value(QLatin1String("city")).toString(), protocol)
                           : named;
}

// Generated sites share one pair of engine files per country, so that even
// thousands of them stay within the archive's 1024 members.
QJsonObject syntheticSite(int index)
{
    const QString host = QStringLiteral("syn-%1.vpn.orvalvpn.example").arg(index, 4, 10, QLatin1Char('0'));
    // The last octet stays within 1 to 250.
    const QString address = QStringLiteral("%1%2").arg(index % 2 ? "198.51.100." : "203.0.113.").arg(index % 250 + 1);
    const QString country = syntheticCountries.at(index % syntheticCountries.size());
    // The modulo keeps latitude within −60 to 59 and longitude within −170 to 169. Every site of
    // one country names the same two files, such as jpn-synthetic-udp.conf.
    return QJsonObject {
        {"country", country},
        {"udpFile", CatalogueGenerator::engineFileName(country, QStringLiteral("synthetic"), QStringLiteral("udp"))},
        {"tcpFile", CatalogueGenerator::engineFileName(country, QStringLiteral("synthetic"), QStringLiteral("tcp"))},
        {"city", QStringLiteral("City %1").arg(index, 4, 10, QLatin1Char('0'))},
        {"stealth", index % 3 == 0},
        {"bittorrent", index % 2 == 0},
        {"latitude", QString::number(-60 + (index * 7) % 120)},
        {"longitude", QString::number(-170 + (index * 13) % 340)},
        {"servers", QJsonObject {{host, QJsonArray {address}}}},
    };
}

} // namespace

CatalogueGenerator::CatalogueGenerator(const QJsonObject &description, const QDir &directory)
    : m_catalogue(description)
    , m_sourceDir(directory)
{
}

CatalogueGenerator CatalogueGenerator::fromFile(const QString &catalogueFile)
{
    // Throws std::runtime_error if the file cannot be opened or does not hold a JSON object. The
    // file's directory becomes the base for every later readSource.
    QFile file(catalogueFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("can not read " + catalogueFile.toStdString());
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw std::runtime_error(catalogueFile.toStdString() + ": " + error.errorString().toStdString());
    return CatalogueGenerator(document.object(), QFileInfo(catalogueFile).absoluteDir());
}

int CatalogueGenerator::version() const
{
    // Gives 0 when the description has no numeric version.
    return m_catalogue.value(QLatin1String("version")).toInt();
}

QString CatalogueGenerator::engineFileName(const QString &country, const QString &city, const QString &protocol)
{
    // (USA, New York, udp) gives usa-new-york-udp.conf. Only spaces are replaced, and other
    // characters are kept as they are.
    QString name = QStringLiteral("%1-%2-%3.conf").arg(country, city, protocol).toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

QByteArray CatalogueGenerator::configTxt(int version, const QByteArray &zip, const QString &url)
{
    const QByteArray md5 = QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex();
    // Version, hex MD5 of the archive and URL are joined by '*', with no trailing newline. Version
    // 3 gives 3*<32 hex digits>*<url>.
    return QByteArray::number(version) + '*' + md5 + '*' + url.toUtf8();
}

QByteArray CatalogueGenerator::encipherStealthProxies(const QByteArray &plain)
{
    // The key and nonce are fixed, so each run gives the same bytes for the same input. Because
    // the keystream is XORed in, calling this on the output gives the plain text back.
    const QByteArray nonce = QByteArray::fromBase64(StealthProxyKey::nonceBase64);
    const QByteArray key = QByteArray::fromBase64(StealthProxyKey::keyBase64);
    // Salsa20 takes a 32-byte key and an 8-byte nonce, and decoded values of any other length
    // throw before the cipher runs.
    if (nonce.size() != crypto_stream_salsa20_NONCEBYTES || key.size() != crypto_stream_salsa20_KEYBYTES)
        throw std::runtime_error("stealth-proxy key or nonce of the wrong size");
    // The output has exactly the input's length.
    QByteArray out(plain.size(), '\0');
    crypto_stream_salsa20_xor(reinterpret_cast<unsigned char *>(out.data()),
                              reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()),
                              reinterpret_cast<const unsigned char *>(key.constData()));
    return out;
}

QJsonArray CatalogueGenerator::sites(const Options &options) const
{
    QJsonArray result;
    // A positive syntheticSites count replaces the described sites entirely, while zero or less
    // keeps them.
    if (options.syntheticSites > 0) {
        for (int i = 0; i < options.syntheticSites; ++i)
            result.append(syntheticSite(i));
    } else {
        result = m_catalogue.value(QLatin1String("sites")).toArray();
    }
    if (options.serverName.isEmpty())
        return result;

    QJsonArray addresses;
    for (const QString &address : options.serverAddresses)
        addresses.append(address);
    for (int i = 0; i < result.size(); ++i) {
        QJsonObject site = result.at(i).toObject();
        // Each site's servers become a single entry, serverName mapped to the option's addresses,
        // so every engine file names the same remote.
        site.insert(QStringLiteral("servers"), QJsonObject {{options.serverName, addresses}});
        result[i] = site;
    }
    return result;
}

QList<ZipWriter::Member> CatalogueGenerator::members(const Options &options) const
{
    const QJsonObject engine = m_catalogue.value(QLatin1String("engine")).toObject();
    // A non-zero option wins. Otherwise the engine's value is used, or 1194 and 443 when it is
    // missing or not a number.
    const int udpPort = options.udpPort ? options.udpPort : engine.value(QLatin1String("udpPort")).toInt(1194);
    const int tcpPort = options.tcpPort ? options.tcpPort : engine.value(QLatin1String("tcpPort")).toInt(443);
    const QJsonArray siteList = sites(options);

    // QMap keeps names sorted and unique. Copied source files can replace generated ones, and
    // extraMembers can replace anything.
    QMap<QString, QByteArray> files;
    files.insert(QStringLiteral("configs2.csv"), catalogueCsv(siteList));
    files.insert(QStringLiteral("config5.json"), cipherJson(siteList, options));
    files.insert(QStringLiteral("configs-stealth-proxies.csv"), encipherStealthProxies(stealthProxiesCsv()));
    files.insert(QStringLiteral("dns.json"), dnsJson(siteList));
    QJsonObject openConnect = m_catalogue.value(QLatin1String("openconnect")).toObject();
    // A given port replaces the whole default entry with one that holds only that port.
    if (options.openConnectPort)
        openConnect.insert(QStringLiteral("default"), QJsonObject {{"port", options.openConnectPort}});
    files.insert(QStringLiteral("openconnect.json"), QJsonDocument(openConnect).toJson());
    for (const QJsonValue &name : m_catalogue.value(QLatin1String("files")).toArray())
        files.insert(name.toString(), readSource(name.toString()));

    QJsonObject dedicatedServers =
        m_catalogue.value(QLatin1String("dedicated")).toObject().value(QLatin1String("servers")).toObject();
    // With a server name, the dedicated files use the first site's servers, which sites has
    // already set to that server. With no sites they get no remote lines.
    if (!options.serverName.isEmpty())
        dedicatedServers =
            siteList.isEmpty() ? QJsonObject() : siteList.first().toObject().value(QLatin1String("servers")).toObject();
    files.insert(QStringLiteral("dedicated-udp.conf"),
                 engineFile(QStringLiteral("udpTemplate"), QStringLiteral("dedicated IP"), dedicatedServers, udpPort,
                            options.engineDirectives));
    files.insert(QStringLiteral("dedicated-tcp.conf"),
                 engineFile(QStringLiteral("tcpTemplate"), QStringLiteral("dedicated IP"), dedicatedServers, tcpPort,
                            options.engineDirectives));

    for (const QJsonValue &value : siteList) {
        const QJsonObject site = value.toObject();
        const QString country = text(site, "country");
        const QString city = text(site, "city");
        const QJsonObject servers = site.value(QLatin1String("servers")).toObject();
        // The label fills @SITE@, for example USA-New York. It is not the file name.
        const QString label = country + '-' + city;
        // Sites that share a file name write the same member, and the last site's content wins.
        files.insert(siteFileName(site, QStringLiteral("udp")),
                     engineFile(QStringLiteral("udpTemplate"), label, servers, udpPort, options.engineDirectives));
        files.insert(siteFileName(site, QStringLiteral("tcp")),
                     engineFile(QStringLiteral("tcpTemplate"), label, servers, tcpPort, options.engineDirectives));
    }
    for (auto it = options.extraMembers.cbegin(); it != options.extraMembers.cend(); ++it)
        files.insert(it.key(), it.value());

    // The catalogue first: it is what a reader of the archive looks for.
    QList<ZipWriter::Member> result;
    // take removes the catalogue from the map so the loop below does not add it twice. If
    // extraMembers replaced it, the replacement is what goes first.
    result.append({QStringLiteral("configs2.csv"), files.take(QStringLiteral("configs2.csv")), ZipWriter::Deflated});
    // The remaining members follow in name order, so the archive's layout is the same on every
    // run.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        result.append({it.key(), it.value(), ZipWriter::Deflated});
    return result;
}

QByteArray CatalogueGenerator::catalogueCsv(const QJsonArray &siteList) const
{
    QByteArray csv = "Country;City;TCP;UDP;STEALTH;BITTORRENT;LATITUDE;LONGITUDE\n";
    for (const QJsonValue &value : siteList) {
        const QJsonObject site = value.toObject();
        const QString country = text(site, "country");
        const QString city = text(site, "city");
        const QStringList fields = {
            country,
            city,
            siteFileName(site, QStringLiteral("udp")),
            siteFileName(site, QStringLiteral("tcp")),
            yesNo(site.value(QLatin1String("stealth")).toBool()),
            yesNo(site.value(QLatin1String("bittorrent")).toBool()),
            text(site, "latitude"),
            text(site, "longitude"),
        };
        // Booleans become YES or NO, and the fields are joined with ';' as they stand.
        csv += fields.join(QLatin1Char(';')).toUtf8() + '\n';
    }
    return csv;
}

QByteArray CatalogueGenerator::engineFile(const QString &templateKey, const QString &site, const QJsonObject &servers,
                                          int port, const QStringList &directives) const
{
    const QString templateName = m_catalogue.value(QLatin1String("engine")).toObject().value(templateKey).toString();
    QStringList remotes;
    // Only the host names are used, in QJsonObject's key order. Host a.example at port 1194 gives
    // the line remote a.example 1194.
    for (auto it = servers.constBegin(); it != servers.constEnd(); ++it)
        remotes.append(QStringLiteral("remote %1 %2").arg(it.key()).arg(port));
    QString content = QString::fromUtf8(readSource(templateName));
    // replace changes every occurrence of each placeholder.
    content.replace(QLatin1String("@SITE@"), site);
    content.replace(QLatin1String("@REMOTES@"), remotes.join(QLatin1Char('\n')));
    // Each directive is appended after the template's text, with its own newline.
    for (const QString &directive : directives)
        content += directive + QLatin1Char('\n');
    return content.toUtf8();
}

QByteArray CatalogueGenerator::stealthProxiesCsv() const
{
    QByteArray csv = "COUNTRY;CITY;HOST;PORT;PASSWORD;METHOD\n";
    // The proxies come from the description, not from sites, so synthetic runs keep the described
    // list.
    for (const QJsonValue &value : m_catalogue.value(QLatin1String("stealthProxies")).toArray()) {
        const QJsonObject proxy = value.toObject();
        const QStringList fields = {
            text(proxy, "country"), text(proxy, "city"),     text(proxy, "host"),
            text(proxy, "port"),    text(proxy, "password"), text(proxy, "method"),
        };
        csv += fields.join(QLatin1Char(';')).toUtf8() + '\n';
    }
    return csv;
}

QByteArray CatalogueGenerator::cipherJson(const QJsonArray &siteList, const Options &options) const
{
    QJsonObject ciphers = m_catalogue.value(QLatin1String("ciphers")).toObject();
    // Only generated sites change the list. Otherwise the description's ciphers are written as
    // they stand, indented.
    if (options.syntheticSites > 0) {
        // Every fourth generated site carries a list of its own; the others
        // take the default list. Compact, as a big list must stay under the
        // archive's 1 MiB per member.
        const QJsonValue offers =
            ciphers.value(QLatin1String("default")).toObject().value(QLatin1String("supportedCiphers"));
        QJsonObject serverSites;
        // Sites 0, 4, 8 and so on get an entry under their country, then their city, holding the
        // default's supportedCiphers. Site 0 is USA and site 4 is GBR.
        for (int i = 0; i < siteList.size(); i += 4) {
            const QJsonObject site = siteList.at(i).toObject();
            QJsonObject cities = serverSites.value(text(site, "country")).toObject();
            cities.insert(text(site, "city"), QJsonObject {{"supportedCiphers", offers}});
            serverSites.insert(text(site, "country"), cities);
        }
        // This replaces any serverSites the description held.
        ciphers.insert(QStringLiteral("serverSites"), serverSites);
        return QJsonDocument(ciphers).toJson(QJsonDocument::Compact);
    }
    return QJsonDocument(ciphers).toJson();
}

QByteArray CatalogueGenerator::dnsJson(const QJsonArray &siteList) const
{
    QJsonObject resolve;
    for (const QJsonValue &value : siteList) {
        const QJsonObject servers = value.toObject().value(QLatin1String("servers")).toObject();
        for (auto it = servers.constBegin(); it != servers.constEnd(); ++it) {
            // QHostAddress is null when the key is not an IP literal, so only host names are
            // listed, each mapped to its address array. A name seen at several sites keeps the
            // last site's array.
            if (QHostAddress(it.key()).isNull())
                resolve.insert(it.key(), it.value());
        }
    }
    return QJsonDocument(QJsonObject {{"resolve", resolve}}).toJson();
}

QByteArray CatalogueGenerator::readSource(const QString &name) const
{
    // Names are taken relative to the description's directory, and an absolute name is used as it
    // is.
    QFile file(m_sourceDir.absoluteFilePath(name));
    // A file that cannot be opened throws, and that aborts the whole members call.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("can not read " + file.fileName().toStdString());
    return file.readAll();
}

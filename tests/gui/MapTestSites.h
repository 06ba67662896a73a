/*
 * Builds HalvorixServerSite values that carry only a country, a city, a stealth flag and a
 * geographic place, with every other constructor argument empty or zero, so that map tests can put
 * them on the map. catalogue() lists seventeen such sites, and its London entry is the one
 * london() returns. SiteConnectionParameters wraps one site in NullConnectionParameters and
 * overrides only the site and whether the cipher is stealth. connectionTo hands such parameters
 * out behind a shared pointer to the base type.
 */
#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/GeoLocation.h"

#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QSharedPointer>

// Server sites placed on the map for the map tests, and connection
// parameters that carry one of them.
namespace MapTestSites {

// The country goes to GeoLocation as well, so the site's place and its country code agree.
inline HalvorixServerSite site(const QString &country, const QString &city, double latitude, double longitude,
                               bool stealth = false)
{
    return HalvorixServerSite(country, city, QString(), QString(), stealth, false, QDir(), {}, QHostAddress(),
                              GeoLocation(latitude, longitude, country), QString(), 0);
}

// These are the same coordinates as the catalogue's Dallas site, so an own location made from them
// falls on that site.
inline GeoLocation dallas()
{
    return GeoLocation(32.7767, -96.7970, QStringLiteral("USA"));
}

// The catalogue calls this too, so a test that compares against london() matches the catalogue
// entry exactly.
inline HalvorixServerSite london()
{
    return site(QStringLiteral("GBR"), QStringLiteral("London"), 51.5074, -0.1278, true);
}

// The sites of the shipped catalogue, with their places.
inline QList<HalvorixServerSite> catalogue()
{
    // Five entries are stealth: Dallas, Los Angeles, London, Amsterdam and Tokyo.
    return {
        site("USA", "Dallas", 32.7767, -96.7970, true),
        site("USA", "New York", 40.7128, -74.0060),
        site("USA", "Los Angeles", 34.0522, -118.2437, true),
        site("CAN", "Toronto", 43.6532, -79.3832),
        site("BRA", "Sao Paulo", -23.5505, -46.6333),
        london(),
        site("DEU", "Frankfurt", 50.1109, 8.6821),
        site("AUT", "Vienna", 48.2082, 16.3738),
        site("FRA", "Paris", 48.8566, 2.3522),
        site("NLD", "Amsterdam", 52.3676, 4.9041, true),
        site("SWE", "Stockholm", 59.3293, 18.0686),
        site("CHE", "Zurich", 47.3769, 8.5417),
        site("JPN", "Tokyo", 35.6762, 139.6503, true),
        site("SGP", "Singapore", 1.3521, 103.8198),
        site("AUS", "Sydney", -33.8688, 151.2093),
        site("ZAF", "Johannesburg", -26.2041, 28.0473),
        site("IND", "Mumbai", 19.0760, 72.8777),
    };
}

// Connection parameters of no real connection that name a site, and
// whether its cipher is a stealth one.
class SiteConnectionParameters : public NullConnectionParameters
{
public:
    // Without a second argument the cipher counts as not stealth, so stealth can come only from
    // the site.
    explicit SiteConnectionParameters(const HalvorixServerSite &site, bool stealthCipher = false)
        : m_site(site)
        , m_stealthCipher(stealthCipher)
    {
    }
    HalvorixServerSite getServerSite() const override { return m_site; }
    bool isCipherStealth() const override { return m_stealthCipher; }

private:
    HalvorixServerSite m_site;
    bool m_stealthCipher;
};

// create() builds the derived object, and the returned pointer converts to ConnectionParameters.
inline QSharedPointer<ConnectionParameters> connectionTo(const HalvorixServerSite &site, bool stealthCipher = false)
{
    return QSharedPointer<SiteConnectionParameters>::create(site, stealthCipher);
}

} // namespace MapTestSites

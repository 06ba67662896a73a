/*
 * Holds a latitude, a longitude and a country code, measures the great-circle distance between two
 * points, and saves or loads a point under three prefixed QSettings keys. A point with either
 * coordinate at zero counts as unset.
 */
#include "core/GeoLocation.h"

#include <QSettings>

#include <cmath>

const double GeoLocation::EARTH_RADIUS_KM = 6371.0;

namespace {
const double PI = 3.141592653589793;

// Runs at static initialisation, so the type is registered by name before any queued signal or
// QVariant carries it.
[[maybe_unused]] const int geoLocationMetaType = qRegisterMetaType<GeoLocation>("GeoLocation");

double toRadians(double degrees)
{
    return degrees * PI / 180.0;
}

QString latitudeKey(const QString &prefix)
{
    return prefix + QStringLiteral("-latitude");
}
QString longitudeKey(const QString &prefix)
{
    return prefix + QStringLiteral("-longitude");
}
QString countryCodeKey(const QString &prefix)
{
    return prefix + QStringLiteral("-countrycode");
}
} // namespace

GeoLocation::GeoLocation(double latitude, double longitude, const QString &countryCode)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_countryCode(countryCode)
{
}

bool GeoLocation::isSet() const
{
    // Both coordinates must be non-zero: (51.5, 0.0), a point on the prime meridian, counts as
    // unset.
    return !(m_latitude == 0.0) && !(m_longitude == 0.0);
}

double GeoLocation::getLatitude() const
{
    return m_latitude;
}

double GeoLocation::getLongitude() const
{
    return m_longitude;
}

QString GeoLocation::getCountryCode() const
{
    return m_countryCode;
}

double GeoLocation::distanceEarth(const GeoLocation &other) const
{
    const double phi1 = toRadians(m_latitude);
    const double phi2 = toRadians(other.m_latitude);
    const double lambda1 = toRadians(m_longitude);
    const double lambda2 = toRadians(other.m_longitude);
    // a and b are the sines of half the latitude and longitude differences; h is the haversine of
    // the central angle.
    const double a = std::sin((phi2 - phi1) * 0.5);
    const double b = std::sin((lambda2 - lambda1) * 0.5);
    double h = a * a + std::cos(phi2) * std::cos(phi1) * b * b;
    // Rounding can lift h just above 1 for antipodal points, where asin would give NaN.
    if (h > 1.0)
        h = 1.0;
    // Example: two points one degree of latitude apart on one meridian give h = sin²(0.5°), so the
    // distance is 2 × 6371 × 0.5° in radians, about 111.2 km.
    return 2.0 * EARTH_RADIUS_KM * std::asin(std::sqrt(h));
}

GeoLocation GeoLocation::readFrom(QSettings &settings, const QString &prefix)
{
    // Missing keys read as 0.0 and an empty code, so a location never written comes back unset.
    const double latitude = settings.value(latitudeKey(prefix), 0.0).toDouble();
    const double longitude = settings.value(longitudeKey(prefix), 0.0).toDouble();
    const QString countryCode = settings.value(countryCodeKey(prefix), QString()).toString();
    return GeoLocation(latitude, longitude, countryCode);
}

void GeoLocation::writeTo(QSettings &settings, const QString &prefix) const
{
    // All three keys are written even for an unset location, so a later read gives back the same
    // zeros.
    settings.setValue(latitudeKey(prefix), m_latitude);
    settings.setValue(longitudeKey(prefix), m_longitude);
    settings.setValue(countryCodeKey(prefix), m_countryCode);
}

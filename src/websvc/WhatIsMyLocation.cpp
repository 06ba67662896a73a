/*
 * Looks up the user's latitude, longitude and three-letter country code from a JSON service and
 * emits updateLocation with them. queryMyLocation resets the attempt count and the stop flag. A
 * network failure retries until MAXIMUM_ATTEMPTS unless stop was called. A reply without valid
 * coordinates is logged and dropped, with no retry.
 */
#include "websvc/WhatIsMyLocation.h"

#include "core/ReplyHandler.h"
#include "websvc/WebClientRequest.h"
#include "websvc/WebsvcLogging.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <cmath>

namespace {

// Accepts a JSON number or a numeric string, so " 48.85 " gives 48.85. The result must be finite
// and within ±limit, so a longitude of "200" is rejected. coordinate may be written even when
// false is returned.
bool readCoordinate(const QJsonValue &value, double limit, double &coordinate)
{
    bool ok = false;
    if (value.isDouble()) {
        coordinate = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        coordinate = value.toString().trimmed().toDouble(&ok);
    }
    return ok && std::isfinite(coordinate) && std::fabs(coordinate) <= limit;
}

} // namespace

WhatIsMyLocation::WhatIsMyLocation(QNetworkAccessManager *manager, const QString &appName, const SemVer &version,
                                   const QString &url, int count, bool stopFlag, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_appName(appName)
    , m_version(version)
    , m_url(url)
    , m_count(count)
    , m_stopFlag(stopFlag)
{
}

void WhatIsMyLocation::queryMyLocation()
{
    qCDebug(lcWebsvc) << "WhatIsMyLocation/QueryMyLocation";
    m_count = 0;
    m_stopFlag = false;
    doQueryMyLocation();
}

void WhatIsMyLocation::stop()
{
    // Only onFailure reads the flag. A request already in flight can still succeed and emit, but a
    // failing one stops retrying.
    m_stopFlag = true;
}

void WhatIsMyLocation::doQueryMyLocation()
{
    qCDebug(lcWebsvc) << "WhatIsMyLocation/doQueryMyLocation: count=" << m_count;
    ++m_count;
    const QNetworkRequest request = WebClientRequest::create(QUrl(m_url), m_appName, m_version);
    auto *handler = new ReplyHandler(m_manager->get(request), QStringLiteral("WhatIsMyLocation/doQueryMyLocation"),
                                     attemptTimeout(m_count), 0);
    connect(handler, &ReplyHandler::success, this, &WhatIsMyLocation::onSuccess);
    connect(handler, &ReplyHandler::failure, this, &WhatIsMyLocation::onFailure);
}

bool WhatIsMyLocation::parseLocation(const QByteArray &body, GeoLocation &location)
{
    // Invalid JSON or a value that is not an object gives an empty object, and its missing keys
    // then make readCoordinate fail.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    double latitude = 0.0;
    double longitude = 0.0;
    if (!readCoordinate(reply.value(QStringLiteral("latitude")), 90.0, latitude)
        || !readCoordinate(reply.value(QStringLiteral("longitude")), 180.0, longitude))
        return false;
    // A missing country_code3 gives an empty string and does not reject the location.
    location = GeoLocation(latitude, longitude, reply.value(QStringLiteral("country_code3")).toString());
    return true;
}

void WhatIsMyLocation::onSuccess(const QByteArray &body)
{
    GeoLocation location;
    // Without valid coordinates there is no location: reporting 0,0 would
    // place the user in the Gulf of Guinea and skew the proximity order.
    if (!parseLocation(body, location)) {
        qCDebug(lcWebsvc) << "WhatIsMyLocation/OnSuccess Warning: no valid location in reply:"
                          << QString::fromUtf8(body.left(200));
        return;
    }
    qCDebug(lcWebsvc) << "WhatIsMyLocation/OnSuccess: location=" << location.getLatitude() << location.getLongitude();
    emit updateLocation(location);
}

void WhatIsMyLocation::onFailure()
{
    if (m_stopFlag)
        return;
    qCDebug(lcWebsvc) << "WhatIsMyLocation/OnFailure";
    // m_count counts the attempts sent, so MAXIMUM_ATTEMPTS requests are made before giving up
    // without a signal.
    if (m_count >= MAXIMUM_ATTEMPTS) {
        qCDebug(lcWebsvc) << "WhatIsMyLocation/OnFailure: giving up";
        return;
    }
    qCDebug(lcWebsvc) << "WhatIsMyLocation/OnFailure: retrying";
    doQueryMyLocation();
}

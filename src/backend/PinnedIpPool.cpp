/*
 * Looks up the site's pinned address in the preferences on each call and accepts it only when
 * isValidIpAddress() does; otherwise getIp() logs a warning and returns a null address.
 */
#include "backend/PinnedIpPool.h"

#include "backend/BackendLogging.h"
#include "prefs/Settings.h"

#include <QDebug>

PinnedIpPool::PinnedIpPool(Settings &settings, const QString &siteId)
    : IpPoolInterface(PINNED_STATIC_IP)
    , m_settings(settings)
    , m_siteId(siteId)
{
}

bool PinnedIpPool::hasValidIp() const
{
    return m_settings.hasPinnedIP(m_siteId) && isValidIpAddress(m_settings.getPinnedIP(m_siteId));
}

QHostAddress PinnedIpPool::getIp() const
{
    qCDebug(lcBackend) << "PinnedIpPool: get Ip";
    if (m_settings.hasPinnedIP(m_siteId)) {
        // A stored "0.0.0.0" or any-address is no server to connect to.
        const QHostAddress pinned = m_settings.getPinnedIP(m_siteId);
        if (isValidIpAddress(pinned))
            return pinned;
    }
    qCDebug(lcBackend) << "PinnedIpPool Warning: no valid PinnedIp";
    return QHostAddress();
}

// A single pinned address leaves nothing to reorder.
void PinnedIpPool::shuffleIps()
{
}

QString PinnedIpPool::toString() const
{
    // Gives only the pool type; the address is not part of the text.
    return QStringLiteral("Type: ") + typeToString(getType()) + QLatin1Char('\n');
}

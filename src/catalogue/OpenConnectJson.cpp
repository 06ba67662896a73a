/*
 * Reads openconnect.json from the configuration directory once, in the constructor, and keeps its
 * root object; getOpenConnectDefaultPort then checks the stored default port and falls back when
 * it is unusable.
 */
#include "catalogue/OpenConnectJson.h"

#include "catalogue/CatalogueLogging.h"
#include "prefs/Settings.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {
constexpr int FALLBACK_PORT = 22;
}

OpenConnectJson::OpenConnectJson(Settings &settings)
{
    QFile file(settings.configDir().filePath(QStringLiteral("openconnect.json")));
    // On a failed open m_root stays empty, so every lookup later yields the fallback port.
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcCatalogue) << "FATAL: can not read " << file.fileName();
        return;
    }
    // Malformed text or a top-level array also leaves an empty object here.
    m_root = QJsonDocument::fromJson(file.readAll()).object();
}

int OpenConnectJson::getOpenConnectDefaultPort() const
{
    const QJsonValue port = m_root.value(QStringLiteral("default")).toObject().value(QStringLiteral("port"));
    if (!port.isDouble())
        return FALLBACK_PORT;
    const double value = port.toDouble();
    // Only whole numbers in the port range pass: 443.0 gives 443, while 443.5, -1 or 70000 give
    // the fallback.
    if (std::floor(value) != value || value < 0 || value > 65535)
        return FALLBACK_PORT;
    return static_cast<int>(value);
}

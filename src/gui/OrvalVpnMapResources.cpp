#include "gui/OrvalVpnMapResources.h"

#include "gui/MapProjection.h"
#include "gui/PreparedImage.h"

#include <QHash>
#include <QResource>

// The map and its background prepared at build time, under ":/prepared";
// outside any namespace, as Q_INIT_RESOURCE requires.
static void registerPreparedImages()
{
    Q_INIT_RESOURCE(prepared_images);
}

namespace {
// One decoded copy of each image for the whole process: every map widget
// (each new main window has one) shares it instead of decoding its own
// (the map alone is 16 MB decoded). In the painter's form: its prepared
// copy where the build made one (a start then decodes no PNG of the map,
// tens of milliseconds), else the image decoded and converted.
QImage sharedImage(const QString &path)
{
    static const bool registered = (registerPreparedImages(), true);
    Q_UNUSED(registered)
    static QHash<QString, QImage> images;
    auto found = images.constFind(path);
    if (found == images.constEnd()) {
        const QResource prepared(QStringLiteral(":/prepared") + path.mid(1));
        QImage image = prepared.isValid() ? PreparedImage::fromBytes(prepared.uncompressedData()) : QImage();
        if (image.isNull())
            image = PreparedImage::decode(path);
        found = images.insert(path, image);
    }
    return *found;
}
} // namespace

OrvalVpnMapResources::OrvalVpnMapResources()
    : background(sharedImage(QStringLiteral(":/map/background-1024.png")))
    , map(sharedImage(QStringLiteral(":/map/orvalvpn-map-alpha-lakes-2048.png")))
    , banner(sharedImage(QStringLiteral(":/images/map-banner.png")))
    , marker(sharedImage(QStringLiteral(":/images/orval2.png")))
    , nest(sharedImage(QStringLiteral(":/images/nest.png")))
    , home(sharedImage(QStringLiteral(":/images/home.png")))
    , factsBackground(sharedImage(QStringLiteral(":/images/serversite-facts-bg.png")))
{
}

double OrvalVpnMapResources::mapWidth() const
{
    return map.isNull() ? MapProjection::MAP_WIDTH : map.width();
}

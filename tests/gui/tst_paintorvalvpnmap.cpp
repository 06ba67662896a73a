// One frame of the world map rendered offscreen into an image, with synthetic
// art in plain colours so that each element can be found by its colour: the
// map copies, nests, the own location, callouts, the banner and the
// connection curve; and the callout texts.
#include "CountingPaintDevice.h"
#include "MapTestSites.h"

#include "gui/CalloutPlacement.h"

#include "gui/MapProjection.h"
#include "gui/MapSiteGrid.h"
#include "gui/OrvalVpnMapResources.h"
#include "gui/PaintOrvalVpnMap.h"
#include "gui/PreparedImage.h"

#include <QPainter>
#include <QResource>
#include <QTest>
#include <QTextDocument>

namespace {
// Renders frames of the map painter offscreen and checks them by pixel colour, by the callout
// rectangles and HTML the painter reports, by the region it says changed between two frames, and
// by drawing calls counted on a device. Frame gathers one frame's inputs and builds from them both
// the view matrix and a fresh painter; its at() maps a place through the same projection and
// matrix, so each test can predict where an element lands. initTestCase must run first: it fills
// m_art with the solid-colour images that the rendering tests share, while the resource tests
// construct their own shipped resources.
const QColor BACKGROUND(20, 20, 20);
const QColor LAND(0, 0, 255);
const QColor NEST(255, 255, 0);
const QColor HOME(255, 0, 255);
const QColor MARKER(0, 255, 255);
const QColor BACKDROP(250, 250, 250);
const QColor BANNER(255, 128, 0);
// The home image is drawn at opacity 0.75 over the background.
const QColor HOME_ON_BACKGROUND(0.75 * 255 + 0.25 * 20, 0.25 * 20, 0.75 * 255 + 0.25 * 20);

// A map of half the shipped width: the painter must take its scale from the image.
const int MAP_WIDTH = 1024;
// The block of land on the synthetic map: longitude 20 to 30, latitude 10 to 20.
const QPointF BLOCK_CENTRE(25, 15);

// Every caller passes an opaque colour, so premultiplying leaves the channels as given and a drawn
// pixel reads back as exactly this colour.
QImage solid(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Compares the sum of the RGB channel differences against 30 and ignores alpha, so rounding and
// light blending still match. Example: HOME_ON_BACKGROUND (196, 5, 196) against HOME (255, 0, 255)
// sums to 123, so the home image drawn at 0.75 never passes as HOME.
bool is(const QColor &pixel, const QColor &colour)
{
    return qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) + qAbs(pixel.blue() - colour.blue())
           < 30;
}

// Accepts any strongly green pixel with little red and blue. None of the synthetic colours passes:
// LAND and MARKER carry too much blue, and NEST, BANNER and BACKDROP too much red.
bool isCurveGreen(const QColor &pixel)
{
    return pixel.green() > 100 && pixel.red() < 60 && pixel.blue() < 60;
}

// Tests each pixel of the area after clipping it to the image, so parts of the area outside the
// image are skipped and an area wholly outside gives 0.
int count(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    int found = 0;
    // QRect's right() and bottom() are inclusive, hence the <= bounds in both loops below.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            found += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return found;
}

// A callout stands above its anchor: its backdrop fills the strip between
// 90 and 52 pixels above the anchor.
bool hasCalloutAbove(const QImage &image, const QPointF &anchor)
{
    // The strip is 60 pixels wide, centred on the anchor, and 38 rows high, from 90 to 53 rows
    // above it; more than 200 of its 2280 pixels must be backdrop.
    const QRect strip(int(anchor.x()) - 30, int(anchor.y()) - 90, 60, 38);
    return count(image, strip, [](const QColor &pixel) { return is(pixel, BACKDROP); }) > 200;
}

// Latitude comes first, as GeoLocation takes it; callers holding a (longitude, latitude) point
// must swap the two.
GeoLocation place(double latitude, double longitude, const QString &country = QStringLiteral("USA"))
{
    return GeoLocation(latitude, longitude, country);
}

// One frame's inputs, with defaults that show all three copies of the map.
struct Frame
{
    bool connected = false;
    // The site the connection goes to; only read when connected is true.
    HalvorixServerSite connectedSite;
    bool connectionStealth = false;
    // At 0.25 each copy of the 1024-pixel map is 256 pixels wide on screen, so the default
    // 1000-pixel frame shows parts of three copies.
    double zoom = 0.25;
    // A point in map pixels of copy 0: the view matrix puts it at the middle of the frame.
    QPointF centre = QPointF(MAP_WIDTH / 2, MAP_WIDTH / 2);
    QList<HalvorixServerSite> sites;
    // Left default, it holds no own location, so no home image or home callout is drawn.
    GeoLocation start;
    QPointF mouse;
    // The address shown in the home callout.
    QString publicIp = QStringLiteral("n/a");
    QSize size = QSize(1000, 600);
    // While true, the tests expect no hover or home callout, which keeps the nests under them in
    // sight.
    bool showingServerList = false;
    // Under see-through panels: callouts are placed clear of it.
    QRegion covered;

    // Maps a map point p to (p - centre) * zoom + size / 2: QTransform applies the last call to a
    // point first. Example: zoom 1, centre (540, 480) and size 1000x600 put map point (540, 480)
    // at (500, 300).
    QTransform matrix() const
    {
        QTransform transform;
        transform.translate(size.width() * 0.5, size.height() * 0.5);
        transform.scale(zoom, zoom);
        transform.translate(-centre.x(), -centre.y());
        return transform;
    }

    // Where a place shows in copy i.
    QPointF at(const GeoLocation &location, int copy = 0) const
    {
        // Copy i is shifted by i map widths before the view matrix, so on screen the copies lie
        // zoom * MAP_WIDTH pixels apart.
        return matrix().map(MapProjection::toMap(location, MAP_WIDTH) + QPointF(copy * MAP_WIDTH, 0));
    }

    // Builds a new painter on each call, so a test can hold one painter from before a change and
    // build another from after it, then compare the two.
    PaintOrvalVpnMap painter(const OrvalVpnMapResources &resources) const
    {
        PaintOrvalVpnMap::Setup view;
        view.resources = &resources;
        view.connected = connected;
        view.connectedServerSite = connectedSite;
        view.connectionStealth = connectionStealth;
        view.viewMatrix = matrix();
        // The grid takes the resources' map width, not MAP_WIDTH, and a last argument that falls
        // as the zoom rises: 200 at the default 0.25, 50 at zoom 1.
        view.serverSites = QSharedPointer<const MapSiteGrid>::create(sites, resources.mapWidth(), 50 / zoom);
        view.startLocation = start;
        view.mousePosition = mouse;
        view.publicIp = publicIp;
        view.width = size.width();
        view.height = size.height();
        view.showingServerList = showingServerList;
        PaintOrvalVpnMap frame(view);
        frame.setCoveredArea(covered);
        return frame;
    }
    // The white fill shows wherever the painter leaves pixels untouched; entryShift pre-translates
    // the painter, to check that the painter builds on the transform it is handed.
    QImage render(const OrvalVpnMapResources &resources, const QPointF &entryShift = QPointF()) const
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(entryShift);
        this->painter(resources).paint(&painter);
        return image;
    }
};

// The callout's lines as text; each image shows as "[image]", so that markup
// turned into an image would show too.
QStringList plainLines(const QString &html)
{
    // QTextDocument parses the markup as a callout label would, and each inline image becomes an
    // object replacement character in the plain text.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText()
        .replace(QChar::ObjectReplacementCharacter, QStringLiteral("[image]"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// Qt Test runs the private slots in declaration order, each data function before its test; m_art
// is filled once and shared by every test that renders.
class TestPaintOrvalVpnMap : public QObject
{
    Q_OBJECT

    OrvalVpnMapResources m_art;

private slots:
    // Replaces each image of a default-constructed set of resources with a solid block of the same
    // size as the shipped one, except the map, which is half as wide so that the painter must read
    // its scale from the image.
    void initTestCase()
    {
        // The real flags for the callouts; every other image is replaced.
        Q_INIT_RESOURCE(vpnbackend);
        m_art.background = solid(16, 16, BACKGROUND);
        m_art.map = QImage(MAP_WIDTH, MAP_WIDTH, QImage::Format_ARGB32_Premultiplied);
        m_art.map.fill(Qt::transparent);
        // MapProjection::toMap takes longitude first here: the corners are (20 E, 20 N) top left
        // and (30 E, 10 N) bottom right, since higher latitudes lie further up. The rest of the
        // map stays transparent, so the background shows through it.
        const QRectF block(MapProjection::toMap(20, 20, MAP_WIDTH), MapProjection::toMap(30, 10, MAP_WIDTH));
        QPainter(&m_art.map).fillRect(block, LAND);
        m_art.banner = solid(224, 79, BANNER);
        m_art.marker = solid(60, 60, MARKER);
        m_art.nest = solid(174, 174, NEST);
        m_art.home = solid(60, 60, HOME);
        m_art.factsBackground = solid(170, 90, BACKDROP);
    }

    // Default construction loads the shipped images; mapWidth() follows the width of the map image
    // actually held.
    void resourcesLoadTheShippedImages()
    {
        const OrvalVpnMapResources shipped;
        QCOMPARE(shipped.background.size(), QSize(1024, 1024));
        QCOMPARE(shipped.map.size(), QSize(2048, 2048));
        QCOMPARE(shipped.banner.size(), QSize(224, 79));
        QCOMPARE(shipped.marker.size(), QSize(60, 60));
        QCOMPARE(shipped.nest.size(), QSize(174, 174));
        QCOMPARE(shipped.home.size(), QSize(60, 60));
        QCOMPARE(shipped.factsBackground.size(), QSize(170, 90));
        QCOMPARE(shipped.mapWidth(), 2048.0);
        QCOMPARE(m_art.mapWidth(), double(MAP_WIDTH));
        OrvalVpnMapResources missing;
        // With no map image, mapWidth() falls back to the projection's own constant.
        missing.map = QImage();
        QCOMPARE(missing.mapWidth(), MapProjection::MAP_WIDTH);
    }

    // The map and its background come prepared at build time: pixel for
    // pixel what decoding and premultiplying their PNGs gives.
    void preparedImagesAreTheirPngs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("map") << ":/map/orvalvpn-map-alpha-lakes-2048.png";
        QTest::newRow("background") << ":/map/background-1024.png";
    }

    void preparedImagesAreTheirPngs()
    {
        QFETCH(QString, path);
        const OrvalVpnMapResources shipped;
        // Only the map's path contains "map-", which picks the map; the other row is the
        // background.
        const QImage drawn = path.contains("map-") ? shipped.map : shipped.background;
        const QImage decoded = PreparedImage::decode(path);
        QCOMPARE(decoded.format(), QImage::Format_ARGB32_Premultiplied);
        // path.mid(1) drops the leading colon, so ":/map/..." becomes ":/prepared/map/...".
        const QResource prepared(":/prepared" + path.mid(1));
        QVERIFY(prepared.isValid());
        QCOMPARE(PreparedImage::fromBytes(prepared.uncompressedData()), decoded);
        QCOMPARE(drawn, decoded);
        // Drawn from where the program holds it: nothing unpacked or copied.
        QCOMPARE(prepared.compressionAlgorithm(), QResource::NoCompression);
        // The image held by the resources must begin 16 bytes into the resource's own memory,
        // after the prepared header; this only holds because the resource is stored uncompressed,
        // as the line above checks.
        QCOMPARE(drawn.constBits(), prepared.data() + 16);
    }

    // Bytes that are not a whole prepared file give no image.
    void preparedBytesThatAreNoImage_data()
    {
        QTest::addColumn<QString>("fault");
        for (const char *fault :
             {"none", "short header", "other magic", "other format", "a row short", "a byte more", "no width"})
            QTest::newRow(fault) << QString(fault);
    }

    void preparedBytesThatAreNoImage()
    {
        QFETCH(QString, fault);
        // A 3x2 image with alpha 200, so that premultiplied data, not just opaque pixels, must
        // round-trip.
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 20, 30, 200));
        QByteArray bytes = PreparedImage::encode(image);
        // Each fault damages one part of a valid encoding: truncation to 12 bytes cuts into the
        // 16-byte header, byte 0 is taken as the magic and byte 12 as the format, chopping 12
        // bytes removes one row of 3 pixels at 4 bytes each, and an extra byte leaves a tail after
        // the pixels.
        if (fault == "short header")
            bytes.truncate(12);
        else if (fault == "other magic")
            bytes[0] = 'X';
        else if (fault == "other format")
            bytes[12] = char(QImage::Format_Indexed8);
        else if (fault == "a row short")
            bytes.chop(12);
        else if (fault == "a byte more")
            bytes.append('\0');
        else if (fault == "no width")
            bytes = PreparedImage::encode(QImage(0, 0, QImage::Format_RGB32));
        // Only the undamaged encoding may decode; any fault must give a null image rather than a
        // partly read one.
        QCOMPARE(PreparedImage::fromBytes(bytes).isNull(), fault != "none");
        if (fault == "none")
            QCOMPARE(PreparedImage::fromBytes(bytes), image);
    }

    // Every map widget holds resources: they share one decoded copy of each image.
    void resourcesShareOneDecodedCopy()
    {
        // Two independently constructed sets; equal constBits pointers mean the pixel data is
        // shared, and constBits does not detach an image to find it.
        const OrvalVpnMapResources first;
        const OrvalVpnMapResources second;
        const QList<QPair<const QImage *, const QImage *>> images {{&first.background, &second.background},
                                                                   {&first.map, &second.map},
                                                                   {&first.banner, &second.banner},
                                                                   {&first.marker, &second.marker},
                                                                   {&first.nest, &second.nest},
                                                                   {&first.home, &second.home},
                                                                   {&first.factsBackground, &second.factsBackground}};
        for (const auto &pair : images) {
            QVERIFY(!pair.first->isNull());
            QCOMPARE(pair.first->constBits(), pair.second->constBits());
        }
    }

    // A 100x60 callout in a 400x300 map whose preferred place ends 20 pixels
    // above its anchor; the marker is 30x30 on the anchor.
    void calloutPlacement_data()
    {
        QTest::addColumn<QList<QRectF>>("covered");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("placed");
        // In each row the preferred rectangle is (anchor.x - 50, anchor.y - 80, 100, 60). Flipping
        // below puts the top 20 below the anchor: anchor y 40 gives 60, just clear of the marker's
        // rows 25 to 55.
        const QList<QRectF> none;
        const QRectF banner(190, 5, 200, 70);
        QTest::newRow("fits above") << none << QPointF(200, 150) << QPointF(150, 70);
        QTest::newRow("at the top: flipped below") << none << QPointF(200, 40) << QPointF(150, 60);
        // Anchor x 20 would start the callout at -30; it is moved to 0. At x 390 its right edge
        // would be 440; it is moved to start at 300.
        QTest::newRow("at the left edge: shifted in") << none << QPointF(20, 150) << QPointF(0, 70);
        QTest::newRow("at the right edge: shifted in") << none << QPointF(390, 150) << QPointF(300, 70);
        // The preferred rectangle (250, 40)-(350, 100) meets the banner (190, 5)-(390, 75), so the
        // callout goes 20 below the anchor at 120: y 140.
        QTest::newRow("under the banner: flipped below")
            << QList<QRectF> {banner} << QPointF(300, 120) << QPointF(250, 140);
        // The preferred left edge 120 lies inside the panel, which ends at 150, so the callout
        // starts at 150 on the same rows.
        QTest::newRow("beside a side panel: shifted beside it")
            << QList<QRectF> {QRectF(0, 0, 150, 300)} << QPointF(170, 150) << QPointF(150, 70);
        // Just below the bar the callout would cover its marker: it goes above the bar.
        QTest::newRow("never over its marker")
            << QList<QRectF> {QRectF(0, 60, 400, 30)} << QPointF(200, 150) << QPointF(150, 0);
        // Only rows 250 to 300 are free, 50 of the 60 needed: the callout sits at 240, flush with
        // the bottom, and shows 50 rows.
        QTest::newRow("nothing fits whole: shows most, nearest")
            << QList<QRectF> {QRectF(0, 0, 400, 250)} << QPointF(200, 150) << QPointF(150, 240);
    }

    void calloutPlacement()
    {
        QFETCH(QList<QRectF>, covered);
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, placed);
        const QRectF preferred(anchor.x() - 50, anchor.y() - 80, 100, 60);
        const QRectF marker(anchor - QPointF(15, 15), QSizeF(30, 30));
        const CalloutPlacement placement(QRectF(0, 0, 400, 300), covered);
        const QRectF rect = placement.place(preferred, anchor, marker);
        QCOMPARE(rect, QRectF(placed, preferred.size()));
        // Holds in every row, including those where the expected position is found by a search.
        QVERIFY(!rect.intersects(marker));
    }

    // The callouts go where the placement puts them, clear of the covered
    // area and the banner, and are drawn there.
    void calloutsAreDrawnClearOfTheCoveredArea_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("hovered") << false;
        QTest::newRow("connected") << true;
    }

    void calloutsAreDrawnClearOfTheCoveredArea()
    {
        QFETCH(bool, connected);
        Frame frame;
        // At zoom 1 with this centre, every site the tests use here lands inside the frame.
        frame.zoom = 1.0;
        frame.centre = QPointF(540, 480);
        const HalvorixServerSite site = MapTestSites::site("DEU", "Covered", 30, 20);
        frame.sites = {site};
        frame.connected = connected;
        frame.connectedSite = site;
        const QPointF anchor = frame.at(site.getLocation());
        frame.mouse = anchor;
        // A panel over the place above the site.
        const QRect panel(int(anchor.x()) - 150, 0, 300, int(anchor.y()) - 40);
        frame.covered = panel;
        const QImage image = frame.render(m_art);

        const QList<PaintOrvalVpnMap::Callout> callouts = frame.painter(m_art).callouts();
        QCOMPARE(callouts.size(), 1);
        const QRectF rect = callouts.first().rect;
        QVERIFY(!rect.intersects(panel));
        QVERIFY(QRectF(image.rect()).contains(rect));
        QVERIFY2(rect.top() > anchor.y(), "flipped below its site");
        const auto backdrop = [](const QColor &pixel) { return is(pixel, BACKDROP); };
        // No backdrop pixel may be drawn under the panel at all, not even partly.
        QCOMPARE(count(image, panel, backdrop), 0);
        // At least half the reported rectangle must be backdrop, so the callout is drawn where it
        // is reported.
        QVERIFY(count(image, rect.toRect(), backdrop) > rect.width() * rect.height() / 2);
        // The marker on the site stays in sight.
        QVERIFY(is(image.pixelColor(anchor.toPoint()), MARKER));
    }

    // What a later frame repaints: the callouts that changed, the nests whose
    // stacking changed, or everything when the view did.
    void changedRegion_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("hover moves to another site") << "other site";
        QTest::newRow("mouse moves, same site nearest") << "same site";
        QTest::newRow("public IP, idle") << "ip idle";
        QTest::newRow("public IP, connected") << "ip connected";
        QTest::newRow("server list shown") << "server list";
        QTest::newRow("zoom") << "zoom";
        QTest::newRow("overlapping nests swap") << "swap";
    }

    void changedRegion()
    {
        QFETCH(QString, change);
        Frame frame;
        frame.zoom = 1.0;
        frame.centre = QPointF(540, 480);
        // Touching lies one degree from East in each direction, so at zoom 1 their nests overlap.
        const HalvorixServerSite west = MapTestSites::site("USA", "West", 30, -20);
        const HalvorixServerSite east = MapTestSites::site("DEU", "East", 30, 20);
        const HalvorixServerSite touching = MapTestSites::site("DEU", "Touching", 31, 21);
        frame.sites = {west, east};
        // A placed own location (latitude -20, not 0) adds the home callout; in the rows below the
        // test expects it first in callouts(), ahead of the hovered site's.
        frame.start = place(-20, 0.5);
        frame.mouse = frame.at(west.getLocation());
        // Only the "ip connected" row connects; there the home callout is not shown, so a new
        // address must change nothing.
        frame.connected = change == "ip connected";
        frame.connectedSite = east;
        if (change == "swap") {
            // No callouts: only the nests' stacking changes.
            frame.showingServerList = true;
            frame.sites = {east, touching, west};
        }
        const PaintOrvalVpnMap before = frame.painter(m_art);

        Frame after = frame;
        QRegion expected;
        // Each rectangle with a pixel around it for antialiased edges.
        const auto touched = [](const QRectF &rect) { return rect.toAlignedRect().adjusted(-1, -1, 1, 1); };
        const auto area = [&](const QList<PaintOrvalVpnMap::Callout> &callouts) {
            QRegion region;
            for (const PaintOrvalVpnMap::Callout &callout : callouts)
                region += QRegion(touched(callout.rect)) + touched(callout.marker);
            return region;
        };
        if (change == "other site") {
            after.mouse = frame.at(east.getLocation());
            // At index 1 is the hover callout: the old one at West and the new one at East must
            // both be repainted, with their markers.
            expected = area({before.callouts().at(1), after.painter(m_art).callouts().at(1)});
        } else if (change == "same site") {
            // A move of a few pixels that keeps the same nearest site must leave expected empty:
            // nothing is repainted.
            after.mouse += QPointF(3, 2);
        } else if (change.startsWith("ip")) {
            after.publicIp = QStringLiteral("203.0.113.7");
            if (change == "ip idle")
                expected = area({before.callouts().first(), after.painter(m_art).callouts().first()});
        } else if (change == "server list") {
            after.showingServerList = true;
            // With the list shown the callouts disappear, so exactly the area they covered before
            // changes.
            expected = area(before.callouts());
        } else if (change == "zoom") {
            after.zoom = 1.05;
            // A new zoom moves every element, so the whole frame is expected.
            expected = QRect(QPoint(), frame.size);
        } else if (change == "swap") {
            // East lay over Touching, earlier in the list; now the mouse raises Touching.
            after.mouse = frame.at(touching.getLocation());
            // The synthetic nest is 174 pixels wide, drawn at 0.3.
            const QSizeF nest(52.2, 52.2);
            // Each nest is 52.2 pixels square and centred on its site, hence the 26.1 offset; only
            // the pixels where the two overlap change when their order flips.
            const QRectF overlap = QRectF(frame.at(east.getLocation()) - QPointF(26.1, 26.1), nest)
                                   & QRectF(frame.at(touching.getLocation()) - QPointF(26.1, 26.1), nest);
            QVERIFY(!overlap.isEmpty());
            expected = touched(overlap);
        }
        // Both sides are clipped to the frame, since a callout's margin can reach past its edge.
        QCOMPARE(after.painter(m_art).changedFrom(before), expected & QRect(QPoint(), frame.size));
    }

    // Each copy is the painter's own transform times copy i: the block shows
    // exactly three times, one map width (times the zoom) apart.
    void mapCopiesAreNotAccumulated_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("entryShift");
        QTest::newRow("zoom 0.25") << 0.25 << QPointF(512, 512) << QPointF();
        QTest::newRow("zoom 0.4, centred east") << 0.4 << QPointF(700, 450) << QPointF();
        QTest::newRow("painter already translated") << 0.3 << QPointF(512, 480) << QPointF(13, 7);
    }

    void mapCopiesAreNotAccumulated()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, centre);
        QFETCH(QPointF, entryShift);
        Frame frame;
        frame.zoom = zoom;
        frame.centre = centre;
        const QImage image = frame.render(m_art, entryShift);

        // BLOCK_CENTRE holds (longitude, latitude), so its y goes first as the latitude.
        const QPointF block = frame.at(place(BLOCK_CENTRE.y(), BLOCK_CENTRE.x())) + entryShift;
        const int row = qRound(block.y());
        QList<double> runs; // centres of the runs of land along the block's row
        int runStart = -1;
        // Running x up to width, with x == width treated as no land, closes a run that touches the
        // right edge.
        for (int x = 0; x <= image.width(); ++x) {
            const bool land = x < image.width() && is(image.pixelColor(x, row), LAND);
            if (land && runStart < 0)
                runStart = x;
            if (!land && runStart >= 0) {
                // The run covers pixels runStart to x - 1; its centre is their average.
                runs << (runStart + x - 1) / 2.0;
                runStart = -1;
            }
        }
        QList<double> expected;
        for (int copy = -1; copy <= 1; ++copy) {
            const double x = block.x() + copy * zoom * MAP_WIDTH;
            // A copy whose centre lies within 5 pixels of an edge is dropped from the expected
            // list, as its run would be cut there and its centre shifted.
            if (x > 5 && x < image.width() - 5)
                expected << x;
        }
        QCOMPARE(runs.size(), expected.size());
        for (int i = 0; i < runs.size(); ++i)
            QVERIFY2(qAbs(runs[i] - expected[i]) < 2,
                     qPrintable(QString("run at %1, expected %2").arg(runs[i]).arg(expected[i])));
    }

    void nests_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("drawn");
        // Rows with a latitude or a longitude of exactly 0 expect no nest, as for a site that is
        // not placed.
        QTest::newRow("north-east") << 40.0 << 60.0 << true;
        QTest::newRow("south-west") << -33.9 << -70.0 << true;
        QTest::newRow("latitude 0") << 0.0 << 60.0 << false;
        QTest::newRow("longitude 0") << 40.0 << 0.0 << false;
    }

    void nests()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, drawn);
        Frame frame;
        frame.sites = {MapTestSites::site("DEU", "Site", latitude, longitude)};
        frame.showingServerList = true; // no callout over the nests
        const QImage image = frame.render(m_art);
        int copies = 0;
        for (int copy = -1; copy <= 1; ++copy) {
            // Each copy of the site is checked wherever it falls inside the frame.
            const QPoint at = frame.at(place(latitude, longitude), copy).toPoint();
            if (!image.rect().contains(at))
                continue;
            ++copies;
            // 174 pixels drawn at 0.3: about 52 across, whatever the zoom.
            QCOMPARE(is(image.pixelColor(at), NEST), drawn);
            // The nest is about 52 pixels square and centred on the site: 24 pixels diagonally
            // from the centre lies inside it, 28 beyond its half width of 26.1.
            QCOMPARE(is(image.pixelColor(at + QPoint(24, 24)), NEST), drawn);
            QVERIFY(!is(image.pixelColor(at + QPoint(28, 28)), NEST));
        }
        // With the default zoom and centre, all three copies of any of these places fall inside
        // the frame.
        QCOMPARE(copies, 3);
        if (!drawn)
            QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, NEST); }), 0);
    }

    // The own location shows once, in the copy nearest the widget's centre.
    void homeInTheCopyNearestTheCentre_data()
    {
        QTest::addColumn<double>("centreX");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("copy");
        // A centre near the west of copy 0 puts copy -1 of a far-eastern home nearer the middle of
        // the frame; the second row mirrors this, and the third keeps copy 0.
        QTest::newRow("centre in the west half, home far east") << 100.0 << 170.0 << -1;
        QTest::newRow("centre in the east half, home far west") << 900.0 << -170.0 << 1;
        QTest::newRow("centre and home close") << 500.0 << 10.0 << 0;
    }

    void homeInTheCopyNearestTheCentre()
    {
        QFETCH(double, centreX);
        QFETCH(double, longitude);
        QFETCH(int, copy);
        Frame frame;
        frame.centre = QPointF(centreX, 450);
        frame.start = place(30, longitude);
        frame.showingServerList = true;
        const QImage image = frame.render(m_art);
        for (int i = -1; i <= 1; ++i) {
            const QPoint at = frame.at(frame.start, i).toPoint();
            if (image.rect().contains(at))
                QVERIFY2(is(image.pixelColor(at), HOME_ON_BACKGROUND) == (i == copy), qPrintable(QString::number(i)));
        }
        // 60 pixels at 0.6: 36 across.
        const QPoint at = frame.at(frame.start, copy).toPoint();
        // Half of 36 is 18: 16 pixels diagonally from the centre lies inside the image, 20 outside
        // it.
        QVERIFY(is(image.pixelColor(at + QPoint(16, 16)), HOME_ON_BACKGROUND));
        QVERIFY(!is(image.pixelColor(at + QPoint(20, 20)), HOME_ON_BACKGROUND));
    }

    void noHomeWithoutOwnLocation()
    {
        Frame frame;
        // A latitude of exactly 0 counts as no own location, so neither the home image nor, with
        // no sites, any callout backdrop is drawn.
        frame.start = place(0, 10);
        const QImage image = frame.render(m_art);
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, HOME_ON_BACKGROUND); }), 0);
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, BACKDROP); }), 0);
    }

    // 200 pixels wide, 10 from the right edge, 5 from the top and
    // 200 * 79 / 224 = 70.54 high: its last row is row 75.
    void bannerRectangle()
    {
        Frame frame;
        const QImage image = frame.render(m_art);
        // 1000 - 10 - 200 = 790; columns 790 to 989 and rows 5 to 75.
        const QRect expected(790, 5, 200, 71);
        // Exact equality means no antialiased edge row or column blends far enough to still match,
        // and nothing else is drawn in BANNER.
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, BANNER); }),
                 expected.width() * expected.height());
        QVERIFY(is(image.pixelColor(790, 5), BANNER));
        QVERIFY(is(image.pixelColor(989, 75), BANNER));
        QVERIFY(!is(image.pixelColor(989, 76), BANNER));
        QVERIFY(!is(image.pixelColor(990, 40), BANNER));
    }

    void callouts_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("showingServerList");
        QTest::addColumn<bool>("withSites");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("vpn");
        // Columns: expected hover callout, home callout and connected-site callout. The table
        // expects no home callout while connected, no hover callout while connected or while the
        // list shows, and the connected site's callout whether or not the list shows.
        QTest::newRow("idle") << false << false << true << true << true << false;
        QTest::newRow("connected") << true << false << true << false << false << true;
        QTest::newRow("server list shown") << false << true << true << false << false << false;
        QTest::newRow("connected, server list shown") << true << true << true << false << false << true;
        QTest::newRow("no sites") << false << false << false << false << true << false;
    }

    void callouts()
    {
        QFETCH(bool, connected);
        QFETCH(bool, showingServerList);
        QFETCH(bool, withSites);
        QFETCH(bool, hover);
        QFETCH(bool, home);
        QFETCH(bool, vpn);
        Frame frame;
        frame.zoom = 1.0;
        frame.centre = QPointF(540, 480);
        // Own location, hovered site and connected site lie far apart, so each callout strip is
        // probed on its own.
        frame.start = place(30, -100);
        const HalvorixServerSite hovered = MapTestSites::site("DEU", "Hovered", 30, 20);
        const HalvorixServerSite connectedSite = MapTestSites::site("JPN", "Connected", -30, 120);
        if (withSites)
            frame.sites = {hovered, connectedSite};
        frame.connected = connected;
        frame.connectedSite = connectedSite;
        frame.showingServerList = showingServerList;
        // The mouse rests on the hovered site in every row; whether a hover callout appears
        // depends only on the row's state.
        frame.mouse = frame.at(hovered.getLocation());
        const QImage image = frame.render(m_art);

        QCOMPARE(hasCalloutAbove(image, frame.at(hovered.getLocation())), hover);
        QCOMPARE(hasCalloutAbove(image, frame.at(frame.start)), home);
        QCOMPARE(hasCalloutAbove(image, frame.at(connectedSite.getLocation())), vpn);
        // The marker goes with the site callouts; the home image and nests always show.
        QCOMPARE(is(image.pixelColor(frame.at(hovered.getLocation()).toPoint()), MARKER), hover);
        QCOMPARE(is(image.pixelColor(frame.at(connectedSite.getLocation()).toPoint()), MARKER), vpn);
        // (Probed off its centre, west of the curve that starts there.)
        QVERIFY(is(image.pixelColor(frame.at(frame.start).toPoint() - QPoint(14, 14)), HOME_ON_BACKGROUND));
        // When no marker covers the hovered site, its nest shows at its centre.
        if (withSites && !hover)
            QVERIFY(is(image.pixelColor(frame.at(hovered.getLocation()).toPoint()), NEST));
    }

    // A site next to the own location: its callout stands clear of the own
    // location's, both read whole.
    void calloutsOfNeighboursDoNotOverlap()
    {
        Frame frame;
        frame.zoom = 1.0;
        frame.centre = QPointF(540, 480);
        frame.start = place(30, -100);
        // Three degrees north and five east of the own location, close enough at zoom 1 for the
        // two callouts to compete for the same space.
        const HalvorixServerSite neighbour = MapTestSites::site("CAN", "Neighbour", 33, -95);
        frame.sites = {neighbour};
        frame.mouse = frame.at(neighbour.getLocation());
        const QList<PaintOrvalVpnMap::Callout> callouts = frame.painter(m_art).callouts();
        // The test expects the home callout and the hover callout, and no more.
        QCOMPARE(callouts.size(), 2);
        QVERIFY(!callouts.at(0).rect.intersects(callouts.at(1).rect));
    }

    void noCalloutForASiteThatIsNotPlaced()
    {
        Frame frame;
        frame.zoom = 1.0;
        // A latitude of 0 leaves the site unplaced: neither hovering it nor connecting to it may
        // bring a callout.
        frame.sites = {MapTestSites::site("DEU", "Nowhere", 0, 20)};
        frame.mouse = frame.at(frame.sites.first().getLocation());
        frame.connected = true;
        frame.connectedSite = frame.sites.first();
        QImage image = frame.render(m_art);
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, BACKDROP); }), 0);
        frame.connected = false;
        image = frame.render(m_art);
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, BACKDROP); }), 0);
    }

    // The hovered site's marker and callout go to whichever copy of the site
    // lies nearer to the mouse: near the west edge, a site at 179 E is drawn
    // in the left copy.
    void hoverMarkerInTheCopyNearestTheMouse()
    {
        Frame frame;
        frame.zoom = 1.0;
        // MapProjection::toMap takes longitude first: the view centres on 175 W, 20 N, so the left
        // copy holds the far east.
        frame.centre = MapProjection::toMap(-175, 20, MAP_WIDTH);
        const HalvorixServerSite site = MapTestSites::site("FJI", "Suva", 20, 179);
        frame.sites = {site};
        // The mouse at 179.5 W is 1.5 degrees from the site's left copy at 181 W, and 358.5
        // degrees from copy 0.
        frame.mouse = frame.at(place(20, -179.5));
        const QImage image = frame.render(m_art);
        const QPointF left = frame.at(site.getLocation(), -1);
        QVERIFY(image.rect().contains(left.toPoint()));
        QVERIFY(is(image.pixelColor(left.toPoint()), MARKER));
        QVERIFY(hasCalloutAbove(image, left));
        // All MARKER pixels of the frame lie in the 60x60 square around the left copy, so the
        // marker is drawn once, not in both copies.
        QCOMPARE(count(image, image.rect(), [](const QColor &pixel) { return is(pixel, MARKER); }),
                 count(image, QRect(left.toPoint() - QPoint(30, 30), QSize(60, 60)),
                       [](const QColor &pixel) { return is(pixel, MARKER); }));
    }

    void curve_data()
    {
        QTest::addColumn<GeoLocation>("start");
        QTest::addColumn<GeoLocation>("site");
        QTest::addColumn<bool>("drawn");
        const GeoLocation london(51.5074, -0.1278, "GBR");
        QTest::newRow("Dallas to London") << MapTestSites::dallas() << london << true;
        QTest::newRow("Sydney to London") << place(-33.8688, 151.2093, "AUS") << london << true;
        QTest::newRow("no own location") << GeoLocation() << london << false;
        // Rows expect no curve when either end is unplaced: no own location, an own location on
        // the equator, or a site on longitude 0.
        QTest::newRow("own location on the equator") << place(0, -96.8) << london << false;
        QTest::newRow("site not placed") << MapTestSites::dallas() << GeoLocation(51.5, 0, "GBR") << false;
    }

    void curve()
    {
        QFETCH(GeoLocation, start);
        QFETCH(GeoLocation, site);
        QFETCH(bool, drawn);
        Frame frame;
        frame.zoom = 0.6;
        // The view centres halfway between Dallas and the site in every row, so the Sydney row
        // sees only part of its curve.
        frame.centre =
            (MapProjection::toMap(MapTestSites::dallas(), MAP_WIDTH) + MapProjection::toMap(site, MAP_WIDTH)) / 2;
        frame.start = start;
        frame.connected = true;
        // The connected site is built from the row's coordinates, so an unplaced row stays
        // unplaced.
        frame.connectedSite = MapTestSites::site("GBR", "London", site.getLatitude(), site.getLongitude());
        const QImage image = frame.render(m_art);
        const int green = count(image, image.rect(), isCurveGreen);
        if (!drawn) {
            QCOMPARE(green, 0);
            return;
        }
        QVERIFY2(green > 100, qPrintable(QString::number(green)));
        // The quadratic curve's middle: a quarter of each end and half the
        // control point, the midpoint pushed sideways by 0.3 of the segment.
        const QPointF home = MapProjection::toMap(start, MAP_WIDTH);
        const QPointF end = MapProjection::toMap(site, MAP_WIDTH);
        // The control point is the midpoint moved by 0.3 of the segment turned a quarter turn:
        // (dy, -dx) with d = end - home.
        const QPointF control((home.x() + end.x()) / 2 + 0.3 * (end.y() - home.y()),
                              (home.y() + end.y()) / 2 + 0.3 * (home.x() - end.x()));
        const QPoint middle = frame.matrix().map(0.25 * home + 0.5 * control + 0.25 * end).toPoint();
        // More than five green pixels in the 5x5 window around the curve's midpoint.
        QVERIFY(count(image, QRect(middle - QPoint(2, 2), QSize(5, 5)), isCurveGreen) > 5);
    }

    // A frame with every element: sites, the own location, the curve, the
    // connected site's callout and the banner.
    static Frame everything()
    {
        // Zoom 0.6 and a centre between Dallas and London keep both ends, the curve between them
        // and the connected callout in the frame.
        Frame frame;
        frame.zoom = 0.6;
        frame.centre = (MapProjection::toMap(MapTestSites::dallas(), MAP_WIDTH)
                        + MapProjection::toMap(MapTestSites::london().getLocation(), MAP_WIDTH))
                       / 2;
        frame.sites = MapTestSites::catalogue();
        frame.start = MapTestSites::dallas();
        frame.connected = true;
        frame.connectedSite = MapTestSites::london();
        return frame;
    }

    void partialRepaintDrawsAsTheWholeFrame_data()
    {
        QTest::addColumn<QString>("area");
        for (const char *area : {"far from all", "across the connected callout", "on the curve", "on a nest",
                                 "across the banner's edge", "across a map copy's edge", "the whole frame"})
            QTest::newRow(area) << area;
    }

    // A repaint of part of the map draws there exactly what the whole frame
    // draws, however little of each element it touches.
    void partialRepaintDrawsAsTheWholeFrame()
    {
        QFETCH(QString, area);
        const Frame frame = everything();
        const PaintOrvalVpnMap whole = frame.painter(m_art);
        QRect rect;
        if (area == "far from all")
            rect = QRect(20, 520, 90, 18);
        else if (area == "across the connected callout")
            rect = whole.callouts().first().rect.toAlignedRect().adjusted(-40, 30, 0, 40);
        else if (area == "on the curve")
            rect = QRect(frame.at(MapTestSites::dallas()).toPoint(), QSize(12, 12)).translated(20, -30);
        else if (area == "on a nest")
            rect = QRect(frame.at(MapTestSites::catalogue().at(1).getLocation()).toPoint(), QSize(6, 6));
        else if (area == "across the banner's edge")
            rect = QRect(whole.bannerRect().bottomLeft().toPoint() - QPoint(10, 10), QSize(20, 20));
        else if (area == "across a map copy's edge")
            rect = QRect(frame.matrix().map(QPointF(MAP_WIDTH, 300)).toPoint() - QPoint(8, 8), QSize(16, 16));
        else
            rect = QRect(QPoint(), frame.size);
        // Each area must lie inside the frame, or the comparison would test nothing there.
        QVERIFY(QRect(QPoint(), frame.size).contains(rect));

        // As in a widget's repaint, the painter clips to the area either way.
        const auto render = [&](bool onlyTheArea) {
            QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setClipRegion(rect);
            PaintOrvalVpnMap drawn = frame.painter(m_art);
            if (onlyTheArea)
                drawn.setPaintedArea(rect);
            drawn.paint(&painter);
            return image;
        };
        QCOMPARE(render(true), render(false));
    }

    // A repaint under a small widget over the map, away from every element,
    // draws the background and the map under it, nothing else: no text
    // laid out, no curve stroked, no nest.
    void partialRepaintDrawsOnlyWhatItTouches()
    {
        const Frame frame = everything();
        // CountingDevice tallies the drawing calls that reach its paint engine, per kind.
        CountingDevice whole(frame.size);
        {
            QPainter painter(&whole);
            frame.painter(m_art).paint(&painter);
        }
        // The whole frame must draw text, stroke paths and draw more than 20 images, so the zeros
        // below are meaningful.
        QVERIFY(whole.engine.texts > 0 && whole.engine.paths > 0 && whole.engine.images > 20);

        CountingDevice part(frame.size);
        {
            QPainter painter(&part);
            PaintOrvalVpnMap drawn = frame.painter(m_art);
            // The same strip as the "far from all" row of the test above.
            drawn.setPaintedArea(QRect(20, 520, 90, 18));
            drawn.paint(&painter);
        }
        QCOMPARE(part.engine.texts, 0);
        QCOMPARE(part.engine.paths, 0);
        // At most two images: the background and the map under the strip.
        QVERIFY2(part.engine.images <= 2, qPrintable(QString::number(part.engine.images)));
    }

    void siteCallout_data()
    {
        QTest::addColumn<HalvorixServerSite>("site");
        QTest::addColumn<QStringList>("lines");
        // Each expected list follows the flag image, which shows as "[image]".
        QTest::newRow("plain") << MapTestSites::site("DEU", "Frankfurt", 50.1, 8.7)
                               << QStringList {"Germany", "Frankfurt"};
        QTest::newRow("stealth") << MapTestSites::site("GBR", "London", 51.5, -0.1, true)
                                 << QStringList {"United Kingdom", "London", "Stealth"};
        // Markup in a city or country code must reach the reader as the literal text, not as
        // formatting.
        QTest::newRow("markup in the city")
            << MapTestSites::site("DEU", "<b>X</b>", 50.1, 8.7) << QStringList {"Germany", "<b>X</b>"};
        // An unknown code is shown as it is, as the country's name.
        QTest::newRow("markup as the country code")
            << MapTestSites::site("<i>Q</i>", "Town", 50.1, 8.7) << QStringList {"<i>Q</i>", "Town"};
        // Placeholders such as %3 and %2 in the city must be shown unchanged, not filled in.
        QTest::newRow("placeholder in the city")
            << MapTestSites::site("DEU", "%3 & %2", 50.1, 8.7, true) << QStringList {"Germany", "%3 & %2", "Stealth"};
    }

    void siteCallout()
    {
        QFETCH(HalvorixServerSite, site);
        QFETCH(QStringList, lines);
        // As the hovered site's callout shows it.
        QCOMPARE(plainLines(PaintOrvalVpnMap::siteCalloutHtml(site, site.isStealth())), QStringList("[image]") + lines);
    }

    void connectedCallout_data()
    {
        QTest::addColumn<bool>("stealthSite");
        QTest::addColumn<bool>("stealthConnection");
        QTest::newRow("stealth site, plain connection") << true << false;
        QTest::newRow("plain site, stealth connection") << false << true;
        QTest::newRow("stealth site, stealth connection") << true << true;
    }

    // The connected site's callout tags the connection: a stealth site
    // reached with a plain cipher (UDP 1194) is no stealth connection.
    void connectedCallout()
    {
        QFETCH(bool, stealthSite);
        QFETCH(bool, stealthConnection);
        Frame frame;
        frame.zoom = 1.0;
        frame.centre = QPointF(540, 480);
        frame.connected = true;
        frame.connectedSite = MapTestSites::site("USA", "Dallas", 32.8, -96.8, stealthSite);
        frame.sites = {frame.connectedSite};
        frame.connectionStealth = stealthConnection;
        const QList<PaintOrvalVpnMap::Callout> callouts = frame.painter(m_art).callouts();
        QCOMPARE(callouts.size(), 1);
        // The connection's stealth alone decides the tag: a stealth site on a plain connection
        // gets none.
        const QStringList tag = stealthConnection ? QStringList {"Stealth"} : QStringList();
        QCOMPARE(plainLines(callouts.first().html), QStringList({"[image]", "United States", "Dallas"}) + tag);
    }

    // A user's name for a dedicated-IP site, however long, gives a callout
    // of two short lines under the country, the second elided.
    void siteCalloutOfALongName()
    {
        // A city name of 5000 characters stands for a user's long name.
        const QStringList lines = plainLines(
            PaintOrvalVpnMap::siteCalloutHtml(MapTestSites::site("DEU", QString(5000, 'W'), 50.1, 8.7), false));
        // Expects the flag, the country and two lines for the name.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(1), QStringLiteral("Germany"));
        QVERIFY2(lines.at(2).size() < 60 && lines.at(3).size() < 60, qPrintable(lines.join('\n')));
        // The second name line must end in the ellipsis character, U+2026.
        QVERIFY(lines.at(3).endsWith(QChar(0x2026)));
    }

    void homeCallout_data()
    {
        QTest::addColumn<QString>("publicIp");
        QTest::newRow("address") << "203.0.113.7";
        QTest::newRow("detecting") << "Detecting..";
        // Markup in the address must show as text: no image loaded from it and no bold.
        QTest::newRow("markup") << "<img src=\"file:///etc/passwd\"><b>1</b>";
    }

    void homeCallout()
    {
        QFETCH(QString, publicIp);
        // The lines do not change with the address, apart from the address itself.
        QCOMPARE(plainLines(PaintOrvalVpnMap::homeCalloutHtml(publicIp)),
                 QStringList({"[image]", "You are here!", "IP: " + publicIp, "Not protected!"}));
    }
};

// Creates the application object the painting and text layout need, then runs the slots in order.
QTEST_MAIN(TestPaintOrvalVpnMap)
#include "tst_paintorvalvpnmap.moc"

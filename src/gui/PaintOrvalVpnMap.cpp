/*
 * Draws one frame of the world map from a Setup: a background, three copies of the map side by
 * side so that panning wraps across the date line, a nest for each server site, and over them the
 * hovered nest, the connection curve, the home marker, the banner and the callouts with their
 * markers. The frame comes in two layers, paintBase and paintOverlay, so the base can be kept as a
 * pixmap and only the overlay drawn again. changedFrom and baseChangedFrom compare a frame with
 * the one before it and return the widget pixels that differ. setPaintedArea limits drawing to a
 * region: every step first asks shows() and skips what lies outside it. Callout texts come from a
 * shared OrvalVpnMapCallouts cache, and CalloutPlacement keeps them clear of the covered overlays,
 * the banner and each other.
 */
#include "gui/PaintOrvalVpnMap.h"

#include "catalogue/CountryCode.h"
#include "gui/CalloutPlacement.h"
#include "gui/CompareHalvorixServerSiteByDistanceToMouse.h"
#include "gui/MapProjection.h"
#include "gui/MapSiteGrid.h"
#include "gui/OrvalVpnMapCallouts.h"
#include "gui/OrvalVpnMapResources.h"
#include "gui/SiteName.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextDocument>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Restores the painter on leaving the scope, so that no step's transform,
// opacity or hints leak into the next.
class SavedPainterState
{
public:
    // Saves at once, so that each scope holding one of these pairs exactly one save with one
    // restore.
    explicit SavedPainterState(QPainter *painter)
        : m_painter(painter)
    {
        painter->save();
    }
    // Runs at the end of the scope, early returns included.
    ~SavedPainterState() { m_painter->restore(); }
    // Copying is deleted: a copy would restore a second time for a single save.
    SavedPainterState(const SavedPainterState &) = delete;
    SavedPainterState &operator=(const SavedPainterState &) = delete;

private:
    QPainter *m_painter;
};

// The callout text ends this many pixels above its anchor.
constexpr double CALLOUT_LIFT = 50.0;
// Fractions of each image's own pixel size at which it is drawn.
constexpr double NEST_SCALE = 0.3;
constexpr double HOME_SCALE = 0.6;
constexpr double MARKER_SCALE = 0.75;

// The image's pixel size times the scale, kept fractional.
QSizeF scaled(const QImage &image, double scale)
{
    return QSizeF(image.size()) * scale;
}

// For example a centre of (100, 50) and a size of 20 × 10 give the rectangle at (90, 45), 20 wide
// and 10 high.
QRectF centredOn(const QPointF &centre, const QSizeF &size)
{
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// The pixels a drawn rectangle touches, antialiased edges included.
QRect touched(const QRectF &rect)
{
    // toAlignedRect rounds outward to whole pixels, and one more pixel on each side covers the
    // antialiasing. For example (10.5, 10.5, 4 × 4) aligns to (10, 10, 5 × 5) and then grows to
    // (9, 9, 7 × 7).
    return rect.toAlignedRect().adjusted(-1, -1, 1, 1);
}

bool samePlace(const GeoLocation &a, const GeoLocation &b)
{
    // Coordinates are compared exactly, with no tolerance; a change of country alone also counts
    // as a move.
    return a.getLatitude() == b.getLatitude() && a.getLongitude() == b.getLongitude()
           && a.getCountryCode() == b.getCountryCode();
}

// A name in a callout, drawn in the document's font (the application's):
// as in the window's labels, a long one is elided.
QString calloutName(const QString &name, const QFont &font)
{
    // The name is escaped so that its characters stay text in the callout HTML; any line break in
    // the fitted name becomes an HTML break.
    return SiteName::fitted(name, font, SiteName::calloutRoom(font))
        .toHtmlEscaped()
        .replace(QLatin1Char('\n'), "<br/>");
}
} // namespace

// changedFrom relies on this: a callout whose text, flag, place or marker differs from the one
// before counts as changed.
bool PaintOrvalVpnMap::Callout::operator==(const Callout &other) const
{
    return html == other.html && countryCode == other.countryCode && rect == other.rect && marker == other.marker;
}

// The hovered site is the one nearest the mouse, found by mapping the widget-pixel mouse position
// back through the inverted view matrix. As the checks below read it, a negative index means no
// site. The fresh callout cache stays in use until setCallouts replaces it.
PaintOrvalVpnMap::PaintOrvalVpnMap(const Setup &setup)
    : m_setup(setup)
    , m_hovered(setup.serverSites->nearest(setup.viewMatrix.inverted().map(setup.mousePosition)))
    , m_callouts(QSharedPointer<OrvalVpnMapCallouts>::create())
{
}

// The overlay has to come second, because it is drawn on top of the base.
void PaintOrvalVpnMap::paint(QPainter *painter) const
{
    paintBase(painter);
    paintOverlay(painter);
}

// The background is stretched over the whole widget, and the map copies go on top of it.
void PaintOrvalVpnMap::paintBase(QPainter *painter) const
{
    {
        // Scoped so that the background's painter state ends before paintMap starts.
        const SavedPainterState state(painter);
        const QImage &background = m_setup.resources->background;
        painter->drawImage(QRectF(0, 0, m_setup.width, m_setup.height), background, QRectF(background.rect()));
    }
    paintMap(painter);
    const SavedPainterState state(painter);
    painter->setOpacity(1.0);
    // baseNests gives the highest index first, so lower indexes land on top, as drawnOver expects.
    // The hovered site is left out here; paintOrvals draws it later.
    for (int site : baseNests())
        paintNest(painter, m_setup.serverSites->sites().at(site).getLocation());
}

// The connected site's callout and marker come last, so they lie over the banner and the home
// marker.
void PaintOrvalVpnMap::paintOverlay(QPainter *painter) const
{
    paintOrvals(painter);
    paintBanner(painter);
    if (m_setup.connected)
        paintVpnMarker(painter, m_setup.connectedServerSite);
}

// Placed callouts keep clear of this area. sameView compares it too, so a change to it repaints
// the whole frame.
void PaintOrvalVpnMap::setCoveredArea(const QRegion &area)
{
    m_coveredArea = area;
}

// With no site hovered, the hover callout and marker drop out, and so does the hovered nest on the
// overlay.
void PaintOrvalVpnMap::setMouseAway()
{
    m_hovered = -1;
}

// Once this is set, drawing steps skip what does not touch the area, and baseNests looks up only
// the sites near it.
void PaintOrvalVpnMap::setPaintedArea(const QRegion &area)
{
    m_paintedArea = area;
}

bool PaintOrvalVpnMap::shows(const QRectF &rect) const
{
    // With no painted area set, everything counts as shown. The test uses touched() so that an
    // antialiased edge in the area counts.
    return !m_paintedArea || m_paintedArea->intersects(touched(rect));
}

void PaintOrvalVpnMap::setCallouts(const QSharedPointer<OrvalVpnMapCallouts> &callouts)
{
    m_callouts = callouts;
}

// The order is home, hover, connected. The first two need no connection and the last needs one, so
// at most two appear together.
QList<PaintOrvalVpnMap::Callout> PaintOrvalVpnMap::callouts() const
{
    QList<Callout> shown;
    for (const std::optional<Callout> &callout : {homeCallout(), hoverCallout(), connectedCallout()}) {
        if (callout)
            shown << *callout;
    }
    return shown;
}

// When the view differs, the whole widget is returned. Otherwise, a callout found in only one of
// the two frames (new, gone, moved or rewritten) adds its rectangle and its marker. For example,
// when the hover moves from site A to site B, both A's old callout and B's new one are repainted,
// along with the nests whose stacking changed. The result is clipped to the widget.
QRegion PaintOrvalVpnMap::changedFrom(const PaintOrvalVpnMap &before) const
{
    const QRect whole(0, 0, m_setup.width, m_setup.height);
    if (!sameView(before))
        return whole;
    QRegion changed;
    const QList<Callout> now = callouts();
    const QList<Callout> then = before.callouts();
    for (const Callout &callout : now + then) {
        if (!now.contains(callout) || !then.contains(callout))
            changed += QRegion(touched(callout.rect)) + touched(callout.marker);
    }
    return (changed + restackedNests(before)) & whole;
}

// A banner 200 pixels wide sits 10 pixels from the right edge and 5 from the top, and keeps its
// aspect ratio: a 400 × 100 image gets 200 × 50. With no banner image the rectangle is empty, and
// placedCallout ignores it.
QRectF PaintOrvalVpnMap::bannerRect() const
{
    const QImage &banner = m_setup.resources->banner;
    if (banner.isNull())
        return QRectF();
    return QRectF(m_setup.width - 210, 5, 200, 200.0 * banner.height() / banner.width());
}

// The IP is escaped before it goes into the HTML. The second line is fixed because homeCallout
// exists only while not connected.
QString PaintOrvalVpnMap::homeCalloutHtml(const QString &publicIp)
{
    static const QString html =
        QStringLiteral("<html><body><table><tr><td><img src=\"mydata://flag.png\"/></td><td><div><br/><b>You are "
                       "here!</b><br>IP: %1</br><br>%2</br></div></td></table></body></html>");
    return html.arg(publicIp.toHtmlEscaped(), QStringLiteral("Not protected!"));
}

// Each tag is joined into one line after the city; with no tags, nothing is added.
QString PaintOrvalVpnMap::siteCalloutHtml(const HalvorixServerSite &site, bool stealth)
{
    static const QString html = QStringLiteral(
        "<html><style>img { float: left;}div { float: right; border-style: solid; border-color: "
        "black;}</style><body><table><tr><td><img src=\"mydata://flag.png\"></td><td><div><br/><b>%1</b><br/>%2%3</"
        "div></td></table></body></html>");
    QStringList tags;
    if (stealth)
        tags << QStringLiteral("Stealth");
    const QString tagLine = tags.isEmpty() ? QString() : QStringLiteral("<br/>") + tags.join(QStringLiteral(", "));
    // One pass over all placeholders: a "%2" inside the country name or the
    // city must stay text, not be filled in turn.
    QFont bold;
    // The country name is measured in bold, as the template shows it.
    bold.setBold(true);
    return html.arg(calloutName(CountryCode::findByIsoCode(site.getCountryCode()).getName(), bold),
                    calloutName(site.getCity(), QFont()), tagLine);
}

// Each copy is drawn as a square of mapWidth × mapWidth map pixels, and the whole image is scaled
// into it.
void PaintOrvalVpnMap::paintMap(QPainter *painter) const
{
    const QImage &map = m_setup.resources->map;
    const double w = mapWidth();
    // Each copy starts again from the painter's own transform: combined ones
    // would shift and scale the later copies twice.
    for (int i = -1; i <= 1; ++i) {
        if (!shows(copy(i).mapRect(QRectF(0, 0, w, w))))
            continue;
        const SavedPainterState state(painter);
        // Passing true combines the copy with the painter's current transform rather than
        // replacing it.
        painter->setWorldTransform(copy(i), true);
        painter->drawImage(QRectF(0, 0, w, w), map, QRectF(0, 0, map.width(), map.height()));
    }
}

// The hovered nest is drawn here, over the base nests it was left out of. The home marker is drawn
// whenever it is set. The hover marker is hidden while connected or while the server list shows.
void PaintOrvalVpnMap::paintOrvals(QPainter *painter) const
{
    const SavedPainterState state(painter);
    painter->setOpacity(1.0);
    // Over the other nests, drawn with the base.
    if (m_hovered >= 0)
        paintNest(painter, hoveredSite().getLocation());
    if (m_setup.connected)
        paintConnectLocations(painter);
    paintHome(painter, m_setup.startLocation);
    if (m_hovered >= 0 && !m_setup.connected && !m_setup.showingServerList)
        paintOrvalMarker(painter, hoveredSite());
}

// Only the central copy is used: the callout and the marker are both anchored on copy 0.
void PaintOrvalVpnMap::paintVpnMarker(QPainter *painter, const HalvorixServerSite &site) const
{
    if (!site.getLocation().isSet())
        return;
    paintCallout(painter, connectedCallout());
    paintSiteMarker(painter, copy(0).map(project(site.getLocation())));
}

// The nest is drawn in each of the three copies whose rectangle is shown.
void PaintOrvalVpnMap::paintNest(QPainter *painter, const GeoLocation &location) const
{
    if (!location.isSet())
        return;
    const QPointF projected = project(location);
    const QSizeF size = nestSize(*m_setup.resources);
    for (int i = -1; i <= 1; ++i) {
        const QPointF centre = copy(i).map(projected);
        if (!shows(centredOn(centre, size)))
            continue;
        const SavedPainterState state(painter);
        painter->translate(centre);
        drawCentred(painter, m_setup.resources->nest, NEST_SCALE);
    }
}

// The curve is drawn twice along the same path: first a translucent wide halo, then an opaque thin
// line over it.
void PaintOrvalVpnMap::paintConnectLocations(QPainter *painter) const
{
    // A curve from or to an unknown place would start in the Gulf of Guinea.
    if (!m_setup.startLocation.isSet() || !m_setup.connectedServerSite.getLocation().isSet())
        return;
    const QPointF home = project(m_setup.startLocation);
    const QPointF site = project(m_setup.connectedServerSite.getLocation());
    // The midpoint pushed sideways, perpendicular to the segment, by 0.3 of its length.
    const QPointF control((home.x() + site.x()) / 2 + 0.3 * (site.y() - home.y()),
                          (home.y() + site.y()) / 2 + 0.3 * (home.x() - site.x()));
    QPainterPath path(home);
    path.quadTo(control, site);
    // The copy index is the site's x divided by the map width, truncated. On a map 1000 pixels
    // wide, a site at x 300 gives 0, the central copy.
    const QTransform transform = copy(int(int(site.x()) / mapWidth()));
    // The wide pen reaches 3 pixels beyond the line, its square caps a little more.
    if (!shows(transform.map(path).boundingRect().adjusted(-5, -5, 5, 5)))
        return;

    QPen wide(QBrush(Qt::green), 6.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // A cosmetic pen keeps the halo 6 pixels wide whatever the zoom.
    wide.setCosmetic(true);
    const QPen thin(QBrush(Qt::green), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);

    const SavedPainterState state(painter);
    // This replaces the painter's transform. copy() already includes the view matrix.
    painter->setWorldTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(0.4);
    painter->strokePath(path, wide);
    painter->setOpacity(1.0);
    painter->strokePath(path, thin);
}

// The marker stands in whichever copy of the location lies nearer the widget's centre, the same
// anchor homeCallout uses.
void PaintOrvalVpnMap::paintHome(QPainter *painter, const GeoLocation &location) const
{
    if (!location.isSet())
        return;
    paintCallout(painter, homeCallout());
    const QPointF anchor =
        getLocationToDrawNextToReference(location, QPointF(m_setup.width * 0.5, m_setup.height * 0.5));
    if (!shows(centredOn(anchor, scaled(m_setup.resources->home, HOME_SCALE))))
        return;
    const SavedPainterState state(painter);
    painter->translate(anchor);
    painter->setOpacity(0.75);
    drawCentred(painter, m_setup.resources->home, HOME_SCALE);
}

// The marker stands in the copy of the site nearest the mouse.
void PaintOrvalVpnMap::paintOrvalMarker(QPainter *painter, const HalvorixServerSite &site) const
{
    if (!site.getLocation().isSet())
        return;
    paintCallout(painter, hoverCallout());
    paintSiteMarker(painter, getLocationToDrawNextToReference(site.getLocation(), m_setup.mousePosition));
}

// The reference point, in widget pixels, is mapped back into map pixels of the central copy.
// nearestCopies then names two candidate copies for that x. The site's position in the candidate
// nearer the reference wins; on a tie, the first candidate is kept.
QPointF PaintOrvalVpnMap::getLocationToDrawNextToReference(const GeoLocation &location, const QPointF &reference) const
{
    const QPointF onMap = copy(0).inverted().map(reference);
    const QPair<int, int> copies = CompareHalvorixServerSiteByDistanceToMouse::nearestCopies(onMap.x(), mapWidth());
    const QPointF projected = project(location);
    const QPointF inCopy = copy(copies.first).map(projected);
    const QPointF inNeighbour = copy(copies.second).map(projected);
    return QLineF(inNeighbour, reference).length() < QLineF(inCopy, reference).length() ? inNeighbour : inCopy;
}

// The banner is skipped when there is no image or when it lies outside the painted area.
void PaintOrvalVpnMap::paintBanner(QPainter *painter) const
{
    const QImage &banner = m_setup.resources->banner;
    if (banner.isNull() || !shows(bannerRect()))
        return;
    const SavedPainterState state(painter);
    painter->drawImage(bannerRect(), banner, QRectF(banner.rect()));
}

std::optional<PaintOrvalVpnMap::Callout> PaintOrvalVpnMap::homeCallout() const
{
    // The home callout is absent while connected or while the server list shows.
    if (!m_setup.startLocation.isSet() || m_setup.connected || m_setup.showingServerList)
        return std::nullopt;
    const QPointF anchor =
        getLocationToDrawNextToReference(m_setup.startLocation, QPointF(m_setup.width * 0.5, m_setup.height * 0.5));
    return placedCallout(homeCalloutHtml(m_setup.publicIp), m_setup.startLocation.getCountryCode(), anchor,
                         scaled(m_setup.resources->home, HOME_SCALE));
}

std::optional<PaintOrvalVpnMap::Callout> PaintOrvalVpnMap::hoverCallout() const
{
    if (m_hovered < 0 || m_setup.connected || m_setup.showingServerList)
        return std::nullopt;
    const HalvorixServerSite site = hoveredSite();
    if (!site.getLocation().isSet())
        return std::nullopt;
    // The callout is anchored on the copy of the site nearest the mouse, the same anchor its
    // marker uses.
    const QPointF anchor = getLocationToDrawNextToReference(site.getLocation(), m_setup.mousePosition);
    // Placed after the own location's callout, and clear of it.
    QList<QRectF> others;
    // The home callout is computed again here only so that the hover callout can keep clear of it.
    if (const std::optional<Callout> home = homeCallout())
        others << home->rect;
    return placedCallout(siteCalloutHtml(site, site.isStealth()), site.getCountryCode(), anchor, siteMarkerSize(),
                         others);
}

std::optional<PaintOrvalVpnMap::Callout> PaintOrvalVpnMap::connectedCallout() const
{
    // The connected callout is anchored on the central copy, like the marker that paintVpnMarker
    // draws.
    if (!m_setup.connected || !m_setup.connectedServerSite.getLocation().isSet())
        return std::nullopt;
    const QPointF anchor = copy(0).map(project(m_setup.connectedServerSite.getLocation()));
    return placedCallout(siteCalloutHtml(m_setup.connectedServerSite, m_setup.connectionStealth),
                         m_setup.connectedServerSite.getCountryCode(), anchor, siteMarkerSize());
}

// The preferred rectangle is centred horizontally on the anchor, with the text's bottom
// CALLOUT_LIFT above it, and is widened and heightened for the backdrop, truncated to whole
// pixels. Example: anchor (400, 300) and text 100 × 40 give x 350, y 210, 120 × 52.
// CalloutPlacement then moves it within the widget, clear of the covered rectangles.
PaintOrvalVpnMap::Callout PaintOrvalVpnMap::placedCallout(const QString &html, const QString &countryCode,
                                                          const QPointF &anchor, const QSizeF &markerSize,
                                                          const QList<QRectF> &otherCallouts) const
{
    const QSizeF text = m_callouts->document(html, countryCode).size();
    // The backdrop reaches beyond the text: a fifth to the right, three tenths below.
    const QRectF above(anchor.x() - text.width() * 0.5, anchor.y() - text.height() - CALLOUT_LIFT,
                       int(text.width() * 1.2), int(text.height() * 1.3));
    QList<QRectF> covered = otherCallouts;
    // Iterating a QRegion yields its rectangles, and each one is avoided separately.
    for (const QRect &rect : m_coveredArea)
        covered << QRectF(rect);
    if (!bannerRect().isEmpty())
        covered << bannerRect();
    const QRectF marker = centredOn(anchor, markerSize);
    const CalloutPlacement placement(QRectF(0, 0, m_setup.width, m_setup.height), covered);
    return Callout {html, countryCode, placement.place(above, anchor, marker), marker};
}

// The backdrop is stretched over the callout's placed rectangle, and the cached document is drawn
// from that rectangle's top-left.
void PaintOrvalVpnMap::paintCallout(QPainter *painter, const std::optional<Callout> &callout) const
{
    if (!callout || !shows(callout->rect))
        return;
    const SavedPainterState state(painter);
    painter->translate(callout->rect.topLeft());
    const QImage &backdrop = m_setup.resources->factsBackground;
    painter->drawImage(QRectF(QPointF(), callout->rect.size()), backdrop, QRectF(backdrop.rect()));
    m_callouts->document(callout->html, callout->countryCode).drawContents(painter);
}

void PaintOrvalVpnMap::paintSiteMarker(QPainter *painter, const QPointF &anchor) const
{
    // The marker is skipped when its scaled rectangle around the anchor lies outside the painted
    // area.
    if (!shows(centredOn(anchor, scaled(m_setup.resources->marker, MARKER_SCALE))))
        return;
    const SavedPainterState state(painter);
    painter->translate(anchor);
    drawCentred(painter, m_setup.resources->marker, MARKER_SCALE);
}

// A site's marker stands on its nest: the callout leaves both visible.
QSizeF PaintOrvalVpnMap::siteMarkerSize() const
{
    // expandedTo takes the larger width and the larger height of the marker and the nest.
    return scaled(m_setup.resources->marker, MARKER_SCALE).expandedTo(nestSize(*m_setup.resources));
}

// Only the nests of the sites nearest the mouse before and now change their
// place in the stacking order.
QRegion PaintOrvalVpnMap::baseChangedFrom(const PaintOrvalVpnMap &before) const
{
    // Since the hovered nest is left out of the base, a change of hover changes the base only at
    // the old and new hovered nests, in each copy. A changed view repaints everything.
    if (!sameView(before))
        return QRect(0, 0, m_setup.width, m_setup.height);
    QRegion changed;
    if (m_hovered == before.m_hovered)
        return changed;
    for (int site : {m_hovered, before.m_hovered}) {
        if (site >= 0 && m_setup.serverSites->sites().at(site).getLocation().isSet())
            changed +=
                inEveryCopy(centredOn(copy(0).map(m_setup.serverSites->place(site)), nestSize(*m_setup.resources)));
    }
    return changed & QRect(0, 0, m_setup.width, m_setup.height);
}

QRegion PaintOrvalVpnMap::restackedNests(const PaintOrvalVpnMap &before) const
{
    QRegion changed;
    if (m_hovered == before.m_hovered)
        return changed;
    for (int site : {m_hovered, before.m_hovered}) {
        if (site >= 0)
            changed += restackedAround(site, before);
    }
    return changed;
}

// The grid is searched within one nest size of the site, converted to map pixels through the
// view's x scale. For example, a nest 30 pixels wide at scale 2 reaches 15 map pixels. Each
// neighbour whose order against the site differs between the two frames adds the overlap of the
// two nests, in every copy.
QRegion PaintOrvalVpnMap::restackedAround(int site, const PaintOrvalVpnMap &before) const
{
    const MapSiteGrid &sites = *m_setup.serverSites;
    QRegion changed;
    if (!sites.sites().at(site).getLocation().isSet())
        return changed;
    const QSizeF size = nestSize(*m_setup.resources);
    const QPointF at = sites.place(site);
    const QPointF reach = QPointF(size.width(), size.height()) / m_setup.viewMatrix.m11();
    const QRectF nest = centredOn(copy(0).map(at), size);
    for (int other : sites.within(QRectF(at - reach, at + reach))) {
        if (other == site || !sites.sites().at(other).getLocation().isSet()
            || drawnOver(site, other) == before.drawnOver(site, other))
            continue;
        // The other nest in the copy nearest this one: across the date line, they overlap there.
        QPointF otherAt = sites.place(other);
        // The neighbour is shifted by whole map widths. With a width of 1000, a site at x 10 and a
        // neighbour at 990 give round(−0.98) = −1, so the neighbour is placed at −10.
        otherAt.rx() += std::round((at.x() - otherAt.x()) / mapWidth()) * mapWidth();
        const QRectF overlap = nest & centredOn(copy(0).map(otherAt), size);
        if (!overlap.isEmpty())
            changed += inEveryCopy(overlap);
    }
    return changed;
}

QRegion PaintOrvalVpnMap::inEveryCopy(const QRectF &rect) const
{
    // The widget-pixel distance between two neighbouring copies, that is, one map width under the
    // view matrix.
    const QPointF copyShift = copy(1).map(QPointF()) - copy(0).map(QPointF());
    QRegion region;
    for (int i = -1; i <= 1; ++i)
        region += touched(rect.translated(copyShift * i));
    return region;
}

// The hovered nest is over every other nest. Otherwise the lower index is on top, matching the
// descending order in baseNests. A site is never drawn over itself.
bool PaintOrvalVpnMap::drawnOver(int site, int other) const
{
    if (site == m_hovered || other == m_hovered)
        return site == m_hovered && other != m_hovered;
    return site < other;
}

// Every site but the one nearest the mouse for the whole frame; for part of
// it, those whose nest may touch it, found through the grid. The last of the
// list first.
QVector<int> PaintOrvalVpnMap::baseNests() const
{
    QVector<int> sites;
    if (!m_paintedArea) {
        sites.reserve(m_setup.serverSites->sites().size());
        for (int site = m_setup.serverSites->sites().size() - 1; site >= 0; --site)
            sites << site;
    } else {
        const QTransform toMap = copy(0).inverted();
        // Half a nest, and the pixel of its antialiased edge.
        const double reach = nestSize(*m_setup.resources).width() / 2 + 2;
        for (const QRect &rect : *m_paintedArea)
            sites += m_setup.serverSites->within(toMap.mapRect(QRectF(rect).adjusted(-reach, -reach, reach, reach)));
        std::sort(sites.begin(), sites.end(), std::greater<int>());
        sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
    }
    sites.removeOne(m_hovered);
    return sites;
}

// Static, so that code holding only the resources can size a nest.
QSizeF PaintOrvalVpnMap::nestSize(const OrvalVpnMapResources &resources)
{
    return scaled(resources.nest, NEST_SCALE);
}

HalvorixServerSite PaintOrvalVpnMap::hoveredSite() const
{
    // With no site hovered, a default-constructed site is returned, whose location checks fail
    // later on.
    return m_hovered < 0 ? HalvorixServerSite() : m_setup.serverSites->sites().at(m_hovered);
}

// The sites are compared by pointer first and by content only when the pointers differ. The mouse,
// the hovered site, the public IP and the server-list flag are left out here; changedFrom picks up
// their effect through the callouts and the restacked nests.
bool PaintOrvalVpnMap::sameView(const PaintOrvalVpnMap &other) const
{
    return m_setup.resources == other.m_setup.resources && m_setup.viewMatrix == other.m_setup.viewMatrix
           && m_setup.width == other.m_setup.width && m_setup.height == other.m_setup.height
           && m_coveredArea == other.m_coveredArea && m_setup.connected == other.m_setup.connected
           && samePlace(m_setup.connectedServerSite.getLocation(), other.m_setup.connectedServerSite.getLocation())
           && samePlace(m_setup.startLocation, other.m_setup.startLocation)
           && (m_setup.serverSites == other.m_setup.serverSites
               || m_setup.serverSites->sites() == other.m_setup.serverSites->sites());
}

// Because the scale applies around the painter's origin, the image ends up centred on the point
// the caller translated to, at the scaled size.
void PaintOrvalVpnMap::drawCentred(QPainter *painter, const QImage &image, double scale) const
{
    const SavedPainterState state(painter);
    painter->scale(scale, scale);
    painter->drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
}

// QTransform::translate applies the shift before the view matrix, so copy i is moved by i map
// widths in map pixels, which is i × width × zoom in widget pixels.
QTransform PaintOrvalVpnMap::copy(int i) const
{
    QTransform transform(m_setup.viewMatrix);
    transform.translate(i * mapWidth(), 0);
    return transform;
}

// Projects into map pixels for the current map width, which is the space the copy transforms
// expect.
QPointF PaintOrvalVpnMap::project(const GeoLocation &location) const
{
    return MapProjection::toMap(location, mapWidth());
}

double PaintOrvalVpnMap::mapWidth() const
{
    return m_setup.resources->mapWidth();
}

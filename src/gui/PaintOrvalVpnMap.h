#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/GeoLocation.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QVector>

#include <optional>

class MapSiteGrid;
class OrvalVpnMapCallouts;
class OrvalVpnMapResources;
class QPainter;

// Draws one frame of the world map from a snapshot of the map widget's view:
// the background, three side-by-side copies of the map, a nest on every
// server site, the own location with its callout, the connection curve and
// the connected site's callout, the callout of the site nearest the mouse and
// the banner. Built anew for every frame; only the laid-out callout texts
// (OrvalVpnMapCallouts) and the sites' grid are kept between frames. The
// nests are drawn in the sites' order, the last first, and the nest of the
// site nearest the mouse last of all, on top: a mouse move restacks no nest
// but the two under the markers it moves between, so that it repaints only
// near them, however many sites there are.
class PaintOrvalVpnMap
{
public:
    // A callout as this frame shows it: its text and flag, the rectangle of
    // its backdrop and the rectangle of the marker drawn with it, in widget pixels.
    struct Callout
    {
        QString html;
        QString countryCode;
        QRectF rect;
        QRectF marker;
        bool operator==(const Callout &other) const;
    };

    // The snapshot of the map widget's view that a frame is drawn from.
    struct Setup
    {
        // Not owned; must outlive the frame.
        const OrvalVpnMapResources *resources = nullptr;
        bool connected = false;
        HalvorixServerSite connectedServerSite;
        // Whether the connection is a stealth one (ConnectionSummary::isStealth):
        // the connected site's callout then says so.
        bool connectionStealth = false;
        // Takes map pixels of the central copy to widget pixels.
        QTransform viewMatrix;
        // The sites in the catalogue's order; never null.
        QSharedPointer<const MapSiteGrid> serverSites;
        GeoLocation startLocation;
        QPointF mousePosition;
        QString publicIp;
        int width = 0;
        int height = 0;
        bool showingServerList = false;
    };

    explicit PaintOrvalVpnMap(const Setup &setup);

    void paint(QPainter *painter) const;
    // The frame in two layers, drawn one over the other as paint() draws
    // them: the base (the background, the map and every nest but the one of
    // the site nearest the mouse), which only the view and that site change,
    // and the rest over it, which a widget may draw over a kept copy of the base.
    void paintBase(QPainter *painter) const;
    void paintOverlay(QPainter *painter) const;
    // Draws only what touches the area (widget pixels) when painting: a
    // repaint under a small widget over the map then costs little. The
    // painter must clip to the area, or what lies beside it is left out.
    // Everything by default.
    void setPaintedArea(const QRegion &area);
    // Widget pixels under the see-through panels that lie over the map: the
    // markers show through them, but callouts are placed clear of them (and
    // of the banner) so that they read whole. Empty by default.
    void setCoveredArea(const QRegion &area);
    // Shares laid-out callout texts with other frames; by default the frame has its own.
    void setCallouts(const QSharedPointer<OrvalVpnMapCallouts> &callouts);
    // The mouse is not over the map (not yet, or no more): no site is
    // hovered, whatever the mouse's last place.
    void setMouseAway();

    // The own location's, the hovered site's and the connected site's
    // callouts, those of them this frame shows, in that order.
    QList<Callout> callouts() const;
    // The region where this frame differs from an earlier frame of the same
    // sites: the callouts that moved, came or went, and where the nests of
    // the sites nearest the mouse overlap others whose stacking changed. The whole
    // widget when the view, the size, the covered area or the connection differ.
    QRegion changedFrom(const PaintOrvalVpnMap &before) const;
    // The region where this frame's base differs from an earlier frame's:
    // the nests of the sites nearest the mouse then and now (one leaves the
    // base, the other comes back to it), or the whole widget as changedFrom.
    QRegion baseChangedFrom(const PaintOrvalVpnMap &before) const;
    // Where the banner is drawn: 200 pixels wide, 10 from the right edge and
    // 5 from the top, aspect kept; empty without a banner image.
    QRectF bannerRect() const;

    // The HTML of the own-location callout and of a site's callout, tagged
    // "Stealth" when stealth (a stealth site's, or that of a connection that
    // is one). Every value from the network or the catalogue is escaped.
    static QString homeCalloutHtml(const QString &publicIp);
    static QString siteCalloutHtml(const HalvorixServerSite &site, bool stealth);
    // A nest's size on screen, whatever the zoom.
    static QSizeF nestSize(const OrvalVpnMapResources &resources);

private:
    void paintMap(QPainter *painter) const;
    void paintOrvals(QPainter *painter) const;
    void paintVpnMarker(QPainter *painter, const HalvorixServerSite &site) const;
    void paintNest(QPainter *painter, const GeoLocation &location) const;
    void paintConnectLocations(QPainter *painter) const;
    void paintHome(QPainter *painter, const GeoLocation &location) const;
    void paintOrvalMarker(QPainter *painter, const HalvorixServerSite &site) const;
    QPointF getLocationToDrawNextToReference(const GeoLocation &location, const QPointF &reference) const;

    void paintBanner(QPainter *painter) const;
    std::optional<Callout> homeCallout() const;
    std::optional<Callout> hoverCallout() const;
    std::optional<Callout> connectedCallout() const;
    // The callout of the HTML for a marker of the size centred on the anchor:
    // above it, its text ending 50 pixels above it, unless that would not
    // read whole (clear of the panels, the banner and the callouts given).
    Callout placedCallout(const QString &html, const QString &countryCode, const QPointF &anchor,
                          const QSizeF &markerSize, const QList<QRectF> &otherCallouts = {}) const;
    void paintCallout(QPainter *painter, const std::optional<Callout> &callout) const;
    // Whether a drawing within the rectangle (widget pixels) touches the painted area.
    bool shows(const QRectF &rect) const;
    QSizeF siteMarkerSize() const;
    QRegion restackedNests(const PaintOrvalVpnMap &before) const;
    // Where the site's nest overlaps others, in each copy, whose stacking
    // differs between the frames.
    QRegion restackedAround(int site, const PaintOrvalVpnMap &before) const;
    // The pixels the rectangle (widget pixels, central copy) touches in each copy.
    QRegion inEveryCopy(const QRectF &rect) const;
    // Whether the first site's nest lies over the second's.
    bool drawnOver(int site, int other) const;
    // The sites whose nests the base draws, in the order it draws them.
    QVector<int> baseNests() const;
    // The site nearest the mouse, or an empty site without sites.
    HalvorixServerSite hoveredSite() const;
    bool sameView(const PaintOrvalVpnMap &other) const;
    // The marker image, scaled, centred on the anchor.
    void paintSiteMarker(QPainter *painter, const QPointF &anchor) const;
    void drawCentred(QPainter *painter, const QImage &image, double scale) const;
    // The view transform of map copy i: copy 0 shifted by i map widths.
    QTransform copy(int i) const;
    QPointF project(const GeoLocation &location) const;
    double mapWidth() const;

    Setup m_setup;
    // The index of the site nearest the mouse; -1 without sites.
    int m_hovered;
    QRegion m_coveredArea;
    std::optional<QRegion> m_paintedArea;
    QSharedPointer<OrvalVpnMapCallouts> m_callouts;
};

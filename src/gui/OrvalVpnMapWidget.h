#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/GeoLocation.h"
#include "gui/OrvalVpnMapResources.h"
#include "gui/PaintOrvalVpnMap.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <functional>

class ConnectionSessionModel;
class MapSiteGrid;
class OrvalVpnMapCallouts;
class ServerSiteModel;
class VpnConnectionState;

// The world-map panel: the catalogue's server sites on a Mercator map, the
// user's own location, and while connected the connected site with a curve
// from the own location. It reads the sites, the connection and the own
// location from the run's models and follows their changes; the window
// tells it too what the dispatcher tells the window (a start, a state, the
// end), so that a window attached during a connection shows it.
// Dragging with the left button pans, the wheel with Control (Command on
// macOS) zooms, a click picks the site nearest the mouse. The widget owns the
// view state and the hit-testing; each frame is drawn by a PaintOrvalVpnMap
// made from that state. A mouse move, the public IP and the server-list flag
// repaint only what they change; nothing is computed for the map while it is
// hidden.
class OrvalVpnMapWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OrvalVpnMapWidget(QWidget *parent = nullptr);
    ~OrvalVpnMapWidget() override;

    // The models the map shows, handed to it once, before it is shown; both
    // outlive it. The map follows the sites' changes, and the session's
    // starts, states and ends, by itself.
    void setModels(const ServerSiteModel &sites, const ConnectionSessionModel &session);

    // Takes map pixels of copy dx (-1, 0, +1 side by side) to widget pixels.
    QTransform matrix(int dx, int dy) const;

    QPointF getPan() const;
    double getZoomFactor() const;
    QPointF getViewOffset() const;
    QPointF getCenter() const;
    QString getPublicIp() const;
    bool isConnected() const;
    // Widgets (descendants of this one) that lie over the map as see-through
    // panels: the map and its markers show through them, the callouts are
    // placed clear of those shown.
    void setOverlays(const QList<QWidget *> &overlays);
    // Where the callouts now shown stand, in widget pixels.
    QList<QRectF> calloutRects() const;

signals:
    void closestServerSiteToMouse(HalvorixServerSite serverSites);
    void serverSiteSelected(HalvorixServerSite serverSite);

public slots:
    void mainWindowIsShowingServerList();
    void mainWindowisNotShowingServerList();
    void onDisconnected();
    // The connection view of the session's site, when a start named one.
    void showConnection();
    // Centres the map on the session's own location.
    void showOwnLocation();
    void centerAroundLocation(GeoLocation center);
    // The public IP of the session's latest state.
    void showPublicIp();
    void showDefault();
    void showEurope();
    void showNorthAmerica();
    void showAfrica();
    void showAsia();
    void showAustralia();
    void zoomIn();
    void zoomOut();
    void moveNorth();
    void moveEast();
    void moveSouth();
    void moveWest();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void showServerSites();

private:
    // The frame of the current state.
    PaintOrvalVpnMap frame() const;
    // Applies the change and repaints where the frame differs from the one before it.
    void changeFrame(const std::function<void()> &change);
    // The whole frame drawn again at the next repaint.
    void redraw();
    // Draws the stale area of the current frame into m_drawn.
    void drawStale();
    void zoom(QWheelEvent *event);
    void updateMousePos(QMouseEvent *event);
    static QString publicIpText(const VpnConnectionState &connectionState);
    void limitDrawingBeyondMap();
    HalvorixServerSite findClosestToMouse() const;
    // The sites bucketed for the current zoom, made again when the sites or the zoom change.
    QSharedPointer<const MapSiteGrid> siteGrid() const;

    // A continent view: the zoom, centred on the point, no pan or offset.
    void showPreset(double zoom, double longitude, double latitude);
    void moveBy(double x, double y);
    // The mouse position in map pixels of the central copy.
    QPointF mouseOnMap() const;
    double mapWidth() const;
    // The area of the visible overlays, in widget pixels.
    QRegion coveredArea() const;

    QPointF m_pan;
    double m_zoomFactor;
    QPointF m_viewOffset;
    const ServerSiteModel *m_sites = nullptr;
    const ConnectionSessionModel *m_session = nullptr;
    QPointF m_center;
    OrvalVpnMapResources m_resources;
    QPointF m_mousePosition;
    HalvorixServerSite m_closestServerSite;
    // The public-IP text of the frames drawn: a new state is compared with
    // it, so that only the callout showing it is painted again.
    QString m_publicIp;
    bool m_dragging;
    // The mouse has been over the map since it last left it: only then is a
    // site hovered.
    bool m_mouseOverMap = false;
    bool m_connected;
    bool m_showingServerList;
    QList<QPointer<QWidget>> m_overlays;
    // The caches from here on (the callouts' laid-out texts, the frame and its
    // base as drawn, the sites' grid) are kept for speed alone: a frame drawn
    // whole without them is the same. They hold two figures of bench/gui-bench:
    // the mouse rounds (a mouse move over the map at 17, 1,000, 2,000 and
    // 5,000 sites, and the server list's dismissal) and the CPU while
    // connected (the status page's clock and counts change over the map once
    // a second), each against its reference. Run those rounds, before and
    // after, before simplifying any of them.
    QSharedPointer<OrvalVpnMapCallouts> m_callouts;
    // The frame as drawn, kept between repaints: a repaint that the map's own
    // state did not ask for (a label changing on a panel over the map, once a
    // second while connected) copies from it instead of drawing the map again.
    QPixmap m_drawn;
    // Where m_drawn no longer shows the current frame.
    QRegion m_stale;
    // The frame's base (PaintOrvalVpnMap::paintBase), kept as m_drawn is: a
    // repaint after a mouse move copies the map and its nests from it and
    // draws only what lies over them, however many nests lie under a callout.
    QPixmap m_base;
    // Where m_base no longer shows the current frame's base.
    QRegion m_staleBase;
    // Cells of about a nest's size on screen: a nest overlaps only those of
    // the cells next to its own.
    mutable QSharedPointer<const MapSiteGrid> m_siteGrid;
    mutable double m_siteGridZoom = 0;
};

/*
 * Draws the world map with the server sites, the connection and the callouts, and follows the site
 * model and the session it is handed in setModels(). The view is a zoom, a pan, a centre and a
 * view offset, combined in matrix(); the preset, zoom, move and connection methods set them and
 * call redraw(). Painting goes through two cached pixmaps: m_base holds the base layer, and
 * m_drawn holds that layer with the overlay on top, each repainted only within its stale region.
 * changeFrame() compares frame() before and after a small change (mouse, text, flags) so that only
 * the regions that differ are marked stale. frame() and the mouse handlers dereference m_session
 * and m_sites, so setModels() must come before the first paint or mouse event.
 */
#include "gui/OrvalVpnMapWidget.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/VpnConnectionState.h"
#include "gui/ConnectionSummary.h"
#include "gui/MapProjection.h"
#include "gui/MapSiteGrid.h"
#include "gui/OrvalVpnMapCallouts.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

namespace {
// The view the constructor starts with and showDefault() returns to.
const double DEFAULT_ZOOM = 0.67;
const QPointF DEFAULT_PAN(218, 124);
// matrix() applies half of this, so a connected view puts the map's centre 175 pixels right of the
// widget's centre; showConnection() also takes its x from the width it fits into.
const QPointF CONNECTED_VIEW_OFFSET(350, 0);
const double MIN_ZOOM = 0.4;
// Bounds for zoomIn(), zoomOut() and the connection fit; the presets and showOwnLocation() set
// their zoom directly.
const double MAX_ZOOM = 3.0;
// Each step multiplies or divides the zoom: from 0.67, one zoomIn() gives 0.7035.
const double ZOOM_STEP = 1.05;
// The connection view leaves this much room around the two ends of the curve.
const double CONNECTION_FIT_MARGIN = 1.6;
// In map units, since the pan is applied after the scale: at zoom 2 one step moves the map 10
// pixels.
const double MOVE_STEP = 5.0;
} // namespace

// The centre starts at the middle of a square of the projection's full width, until a preset or
// connection sets it.
OrvalVpnMapWidget::OrvalVpnMapWidget(QWidget *parent)
    : QWidget(parent)
    , m_pan(DEFAULT_PAN)
    , m_zoomFactor(DEFAULT_ZOOM)
    , m_center(MapProjection::MAP_WIDTH / 2, MapProjection::MAP_WIDTH / 2)
    , m_publicIp(tr("n/a"))
    , m_dragging(false)
    , m_connected(false)
    , m_showingServerList(false)
    , m_callouts(QSharedPointer<OrvalVpnMapCallouts>::create())
{
    setMouseTracking(true);
    // The background image covers the whole widget and is opaque: the window
    // under the map is not painted first on each repaint (a label changing on
    // a panel over it, once a second while connected).
    setAttribute(Qt::WA_OpaquePaintEvent, !m_resources.background.isNull());
    // Marks both layers wholly stale, so the first paint draws everything.
    redraw();
}

OrvalVpnMapWidget::~OrvalVpnMapWidget() = default;

// Both models must outlive the widget, since only their addresses are kept.
void OrvalVpnMapWidget::setModels(const ServerSiteModel &sites, const ConnectionSessionModel &session)
{
    m_sites = &sites;
    m_session = &session;
    connect(&sites, &ServerSiteModel::changed, this, &OrvalVpnMapWidget::showServerSites);
    connect(&session, &ConnectionSessionModel::parametersChanged, this, &OrvalVpnMapWidget::showConnection);
    connect(&session, &ConnectionSessionModel::stateChanged, this, &OrvalVpnMapWidget::showPublicIp);
    // A start that ended without an engine, or the engine's end: the map
    // leaves the connection view before the connect page repaints it.
    connect(&session, &ConnectionSessionModel::runEnded, this, &OrvalVpnMapWidget::onDisconnected);
    showServerSites();
}

// Maps map coordinates to widget pixels: the widget's centre, half the view offset, the zoom
// around m_center, then the pan; dx and dy select a copy shifted by whole map widths, so with zoom
// 1 and a 2048-wide map, dx = 1 lands 2048 pixels to the right.
QTransform OrvalVpnMapWidget::matrix(int dx, int dy) const
{
    const double w = mapWidth();
    QTransform transform;
    transform.translate(width() * 0.5, height() * 0.5);
    transform.translate(m_viewOffset.x() * 0.5, m_viewOffset.y() * 0.5);
    transform.scale(m_zoomFactor, m_zoomFactor);
    transform.translate(-m_center.x(), -m_center.y());
    transform.translate(m_pan.x(), m_pan.y());
    transform.translate(dx * w, dy * w);
    return transform;
}

QPointF OrvalVpnMapWidget::getPan() const
{
    return m_pan;
}

double OrvalVpnMapWidget::getZoomFactor() const
{
    return m_zoomFactor;
}

QPointF OrvalVpnMapWidget::getViewOffset() const
{
    return m_viewOffset;
}

QPointF OrvalVpnMapWidget::getCenter() const
{
    return m_center;
}

QString OrvalVpnMapWidget::getPublicIp() const
{
    return m_publicIp;
}

bool OrvalVpnMapWidget::isConnected() const
{
    return m_connected;
}

// Through changeFrame(), so only the regions this flag changes are repainted.
void OrvalVpnMapWidget::mainWindowIsShowingServerList()
{
    changeFrame([this] { m_showingServerList = true; });
}

void OrvalVpnMapWidget::mainWindowisNotShowingServerList()
{
    changeFrame([this] { m_showingServerList = false; });
}

// Only the offset is cleared: the zoom and centre of the connection view remain.
void OrvalVpnMapWidget::onDisconnected()
{
    m_connected = false;
    m_viewOffset = QPointF();
    redraw();
}

// Worked fit: at 1000 pixels wide with the 350 offset, ends 325 map units apart in x give fitX =
// 650 / 325 = 2.0; if fitY is larger, the zoom becomes 2.0 / 1.6 = 1.25.
void OrvalVpnMapWidget::showConnection()
{
    if (!m_session->parameters())
        return;
    m_connected = true;
    m_viewOffset = CONNECTED_VIEW_OFFSET;
    m_pan = QPointF();

    const QPointF site = MapProjection::toMap(m_session->site().getLocation(), mapWidth());
    if (!m_session->hasOwnLocation()) {
        // No own location to fit in: the site alone, as close as two
        // coincident ends would be shown.
        m_center = site;
        m_zoomFactor = MAX_ZOOM / CONNECTION_FIT_MARGIN;
    } else {
        const QPointF home = MapProjection::toMap(m_session->ownLocation(), mapWidth());
        m_center = (site + home) / 2;
        // Equal coordinates give an infinite fit, which the bound turns into the closest zoom.
        const double fitX = qBound(MIN_ZOOM, (width() - m_viewOffset.x()) / qAbs(site.x() - home.x()), MAX_ZOOM);
        const double fitY = qBound(MIN_ZOOM, height() / qAbs(site.y() - home.y()), MAX_ZOOM);
        m_zoomFactor = qMin(fitX, fitY) / CONNECTION_FIT_MARGIN;
    }
    redraw();
}

void OrvalVpnMapWidget::showOwnLocation()
{
    m_zoomFactor = 1.0;
    m_pan = QPointF();
    m_viewOffset = QPointF();
    m_center = MapProjection::toMap(m_session->ownLocation(), mapWidth());
    redraw();
}

// Keeps the current zoom; only the pan and offset are reset.
void OrvalVpnMapWidget::centerAroundLocation(GeoLocation center)
{
    m_pan = QPointF();
    m_viewOffset = QPointF();
    this->m_center = MapProjection::toMap(center, mapWidth());
    redraw();
}

// Through changeFrame(), so only the area of the address text is repainted.
void OrvalVpnMapWidget::showPublicIp()
{
    changeFrame([this] { m_publicIp = publicIpText(m_session->state()); });
}

QString OrvalVpnMapWidget::publicIpText(const VpnConnectionState &connectionState)
{
    switch (connectionState.getPublicIpDetectionState()) {
    // A cycle of 6 gives 6 % 4 = 2 dots; qMax turns the remainder of a negative cycle into no
    // dots.
    case VpnConnectionState::QUERYING:
        // One more dot per attempt, starting again after three.
        return tr("Detecting") + QStringLiteral(".").repeated(qMax(0, connectionState.getDetectionCycle() % 4));
    case VpnConnectionState::FOUND: return connectionState.getDetectedPublicIpAddress().toString();
    case VpnConnectionState::DETECTION_FAILED: return tr("Detection Failed.");
    default: return tr("n/a");
    }
}

// The centre and view offset are left as they stand.
void OrvalVpnMapWidget::showDefault()
{
    m_zoomFactor = DEFAULT_ZOOM;
    m_pan = DEFAULT_PAN;
    redraw();
}

// Each preset is a zoom and a longitude and latitude in degrees, projected to the centre through
// MapProjection::toMap().
void OrvalVpnMapWidget::showEurope()
{
    showPreset(1.5, 25, 50);
}

void OrvalVpnMapWidget::showNorthAmerica()
{
    showPreset(1.0, -105, 40);
}

void OrvalVpnMapWidget::showAfrica()
{
    showPreset(1.0, 20, -5);
}

void OrvalVpnMapWidget::showAsia()
{
    showPreset(0.9, 87, 25);
}

void OrvalVpnMapWidget::showAustralia()
{
    showPreset(0.9, 130, -30);
}

// Dropping the grid makes siteGrid() rebuild it from the model's current sites on next use.
void OrvalVpnMapWidget::showServerSites()
{
    m_siteGrid.reset();
    redraw();
}

// The pan is limited again because a new zoom changes how much of the map the view spans.
void OrvalVpnMapWidget::zoomIn()
{
    m_zoomFactor = qMin(MAX_ZOOM, m_zoomFactor * ZOOM_STEP);
    limitDrawingBeyondMap();
    redraw();
}

void OrvalVpnMapWidget::zoomOut()
{
    m_zoomFactor = qMax(MIN_ZOOM, m_zoomFactor / ZOOM_STEP);
    limitDrawingBeyondMap();
    redraw();
}

// A positive y pan moves the map content down, which brings more of the north into view.
void OrvalVpnMapWidget::moveNorth()
{
    moveBy(0, MOVE_STEP);
}

void OrvalVpnMapWidget::moveEast()
{
    moveBy(-MOVE_STEP, 0);
}

void OrvalVpnMapWidget::moveSouth()
{
    moveBy(0, -MOVE_STEP);
}

void OrvalVpnMapWidget::moveWest()
{
    moveBy(MOVE_STEP, 0);
}

void OrvalVpnMapWidget::mousePressEvent(QMouseEvent *event)
{
    updateMousePos(event);
}

// m_dragging is set by a move with the left button held, so a release after a drag never selects a
// site.
void OrvalVpnMapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    updateMousePos(event);
    // Only the end of a left click picks a site, and an empty map has none to pick.
    if (!m_dragging && event->button() == Qt::LeftButton && !m_sites->sites().isEmpty())
        emit serverSiteSelected(m_closestServerSite);
    m_dragging = false;
}

// The old mouse position is mapped before it is updated: adding the difference of the two map
// points to the pan keeps the grabbed point under the cursor. The buttons must be exactly the left
// one; another held with it does not drag.
void OrvalVpnMapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF before = mouseOnMap();
    updateMousePos(event);
    if (event->buttons() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The map follows the mouse.
    m_pan += mouseOnMap() - before;
    limitDrawingBeyondMap();
    redraw();
}

void OrvalVpnMapWidget::leaveEvent(QEvent *event)
{
    changeFrame([this] { m_mouseOverMap = false; });
    QWidget::leaveEvent(event);
}

// Without Ctrl the wheel is accepted and so not passed to a parent that might scroll.
void OrvalVpnMapWidget::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier)
        zoom(event);
    else
        event->accept();
}

// Both pixmaps are in device pixels; a change of size or pixel ratio recreates them and makes both
// wholly stale.
void OrvalVpnMapWidget::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.size() != size() * ratio) {
        m_drawn = QPixmap(size() * ratio);
        m_drawn.setDevicePixelRatio(ratio);
        m_base = QPixmap(size() * ratio);
        m_base.setDevicePixelRatio(ratio);
        m_stale = rect();
        m_staleBase = rect();
    }
    if (!m_stale.isEmpty())
        drawStale();
    // Clipped to the event's region: a label that changes on a panel over the
    // map copies only the map under it.
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawn);
}

// The base layer is redrawn first, because m_drawn copies it. Its stale part is cleared to
// transparent in Source mode so old pixels do not blend with the new ones.
void OrvalVpnMapWidget::drawStale()
{
    PaintOrvalVpnMap frame = this->frame();
    // What lies wholly outside the stale area is not drawn at all.
    if (!m_staleBase.isEmpty()) {
        QPainter painter(&m_base);
        painter.setClipRegion(m_staleBase);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        frame.setPaintedArea(m_staleBase);
        frame.paintBase(&painter);
        m_staleBase = QRegion();
    }
    QPainter painter(&m_drawn);
    painter.setClipRegion(m_stale);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    frame.setPaintedArea(m_stale);
    frame.paintOverlay(&painter);
    m_stale = QRegion();
}

// Makes both layers wholly stale, for changes of view that move everything.
void OrvalVpnMapWidget::redraw()
{
    m_stale = rect();
    m_staleBase = rect();
    update();
}

// Receives the events of the overlays given to setOverlays().
bool OrvalVpnMapWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Where the shown panels stand decides where the callouts go.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: redraw(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// A snapshot of everything painted; changeFrame() compares two of them to find the regions that
// differ.
PaintOrvalVpnMap OrvalVpnMapWidget::frame() const
{
    PaintOrvalVpnMap::Setup view;
    view.resources = &m_resources;
    view.connected = m_connected;
    view.connectedServerSite = m_session->site();
    view.connectionStealth = m_session->parameters() && ConnectionSummary::isStealth(*m_session->parameters());
    view.viewMatrix = matrix(0, 0);
    view.serverSites = siteGrid();
    view.startLocation = m_session->ownLocation();
    view.mousePosition = m_mousePosition;
    view.publicIp = m_publicIp;
    view.width = width();
    view.height = height();
    view.showingServerList = m_showingServerList;
    PaintOrvalVpnMap frame(view);
    frame.setCoveredArea(coveredArea());
    frame.setCallouts(m_callouts);
    if (!m_mouseOverMap)
        frame.setMouseAway();
    return frame;
}

// The base region only grows here without its own update(); a repaint is requested only for the
// region the overlay comparison reports.
void OrvalVpnMapWidget::changeFrame(const std::function<void()> &change)
{
    // A hidden map is drawn whole when it shows again.
    if (!isVisible()) {
        change();
        m_stale = rect();
        m_staleBase = rect();
        return;
    }
    const PaintOrvalVpnMap before = frame();
    change();
    const PaintOrvalVpnMap after = frame();
    m_staleBase += after.baseChangedFrom(before);
    const QRegion changed = after.changedFrom(before);
    if (!changed.isEmpty()) {
        m_stale += changed;
        update(changed);
    }
}

// The previous overlays' filters are removed from those still alive; a QPointer reads null once
// its widget is deleted.
void OrvalVpnMapWidget::setOverlays(const QList<QWidget *> &overlays)
{
    for (const QPointer<QWidget> &overlay : qAsConst(m_overlays)) {
        if (overlay)
            overlay->removeEventFilter(this);
    }
    m_overlays.clear();
    for (QWidget *overlay : overlays) {
        overlay->installEventFilter(this);
        m_overlays.append(overlay);
    }
    redraw();
}

QList<QRectF> OrvalVpnMapWidget::calloutRects() const
{
    QList<QRectF> rects;
    for (const PaintOrvalVpnMap::Callout &callout : frame().callouts())
        rects << callout.rect;
    return rects;
}

// In the map's coordinates; isVisibleTo() tests visibility relative to this widget, whether or not
// the window is shown.
QRegion OrvalVpnMapWidget::coveredArea() const
{
    QRegion area;
    for (const QPointer<QWidget> &overlay : m_overlays) {
        if (overlay && overlay->isVisibleTo(this))
            area += QRect(overlay->mapTo(this, QPoint(0, 0)), overlay->size());
    }
    return area;
}

// One step per event whatever its size: a 120-unit notch (15 degrees) zooms as much as a 4-unit
// one, while 3 units round to 0 and do nothing.
void OrvalVpnMapWidget::zoom(QWheelEvent *event)
{
    // An eighth of a degree per unit; half a degree up already counts as a turn.
    const int degrees = qRound(event->angleDelta().y() / 8.0);
    if (degrees > 0)
        zoomIn();
    else if (degrees < 0)
        zoomOut();
    event->accept();
}

// Rounded to whole pixels, so a sub-pixel move yields equal frames and nothing is repainted; the
// signal is emitted on every event.
void OrvalVpnMapWidget::updateMousePos(QMouseEvent *event)
{
    changeFrame([&] {
        m_mousePosition = QPointF(qRound(event->localPos().x()), qRound(event->localPos().y()));
        m_mouseOverMap = true;
        m_closestServerSite = findClosestToMouse();
    });
    emit closestServerSiteToMouse(m_closestServerSite);
}

// With w = 2048, zoom 1, width 1000 and centre x 1024: halfView = 500 map units, the pan x stays
// within -2572 to 2572, and y within about ±683.
void OrvalVpnMapWidget::limitDrawingBeyondMap()
{
    // Keep the view's horizontal span inside the three drawn copies (map x
    // from -w to 2w) and its vertical shift within a third of the map.
    const double w = mapWidth();
    const double halfView = (width() / 2) / m_zoomFactor;
    if (m_pan.x() > m_center.x() + w - halfView)
        m_pan.setX(m_center.x() + w - halfView);
    if (m_pan.x() < m_center.x() - 2 * w + halfView)
        m_pan.setX(m_center.x() - 2 * w + halfView);
    m_pan.setY(qBound(-w / 3, m_pan.y(), w / 3));
}

// A negative index means the grid found no site, and a default-constructed site is returned.
HalvorixServerSite OrvalVpnMapWidget::findClosestToMouse() const
{
    const QSharedPointer<const MapSiteGrid> grid = siteGrid();
    const int nearest = grid->nearest(mouseOnMap());
    return nearest < 0 ? HalvorixServerSite() : grid->sites().at(nearest);
}

// The cell size is a nest's on-screen width in map units, so it changes with the zoom and forces a
// rebuild.
QSharedPointer<const MapSiteGrid> OrvalVpnMapWidget::siteGrid() const
{
    if (!m_siteGrid || m_siteGridZoom != m_zoomFactor) {
        const double nest = PaintOrvalVpnMap::nestSize(m_resources).width();
        m_siteGrid = QSharedPointer<const MapSiteGrid>::create(m_sites->sites(), mapWidth(), nest / m_zoomFactor);
        m_siteGridZoom = m_zoomFactor;
    }
    return m_siteGrid;
}

void OrvalVpnMapWidget::showPreset(double zoom, double longitude, double latitude)
{
    m_zoomFactor = zoom;
    m_pan = QPointF();
    m_viewOffset = QPointF();
    m_center = MapProjection::toMap(longitude, latitude, mapWidth());
    redraw();
}

void OrvalVpnMapWidget::moveBy(double x, double y)
{
    m_pan += QPointF(x, y);
    redraw();
}

// The inverse of matrix(0, 0): the mouse's widget pixel in the first copy's map coordinates.
QPointF OrvalVpnMapWidget::mouseOnMap() const
{
    return matrix(0, 0).inverted().map(m_mousePosition);
}

// The loaded map's width, or the projection's constant when the image is missing.
double OrvalVpnMapWidget::mapWidth() const
{
    return m_resources.mapWidth();
}

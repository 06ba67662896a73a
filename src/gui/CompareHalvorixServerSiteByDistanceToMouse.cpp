/*
 * Finds a server site's distance to a fixed point for picking the site nearest the mouse,
 * measuring the site's projected position in two horizontal copies of the map and keeping the
 * shorter distance.
 */
#include "gui/CompareHalvorixServerSiteByDistanceToMouse.h"

#include "catalogue/HalvorixServerSite.h"
#include "gui/MapProjection.h"

#include <QLineF>
#include <QtMath>

CompareHalvorixServerSiteByDistanceToMouse::CompareHalvorixServerSiteByDistanceToMouse(const QPointF &point,
                                                                                       double mapWidth)
    : m_point(point)
    , m_mapWidth(mapWidth)
{
}

double CompareHalvorixServerSiteByDistanceToMouse::distance(const HalvorixServerSite &site) const
{
    const QPointF projected = MapProjection::toMap(site.getLocation(), m_mapWidth);
    const QPair<int, int> copies = nearestCopies(m_point.x(), m_mapWidth);
    const QPointF inCopy(projected.x() + copies.first * m_mapWidth, projected.y());
    const QPointF inNeighbour(projected.x() + copies.second * m_mapWidth, projected.y());
    return qMin(QLineF(m_point, inCopy).length(), QLineF(m_point, inNeighbour).length());
}

// For mapWidth 1000, x 1200 gives copy 1 and a within-copy offset of -0.3, so the pair is (1, 0);
// x 1800 gives (1, 2); x -200 gives (-1, 0). An offset of exactly zero, the copy's middle, picks
// the right neighbour.
QPair<int, int> CompareHalvorixServerSiteByDistanceToMouse::nearestCopies(double x, double mapWidth)
{
    const int copy = qFloor(x / mapWidth);
    const double withinCopy = x / mapWidth - copy - 0.5;
    return qMakePair(copy, copy + (withinCopy < 0 ? -1 : 1));
}

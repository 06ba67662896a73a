#include "gui/MapSiteGrid.h"

#include "gui/MapProjection.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

MapSiteGrid::MapSiteGrid(const QList<HalvorixServerSite> &sites, double mapWidth, double cellSize)
    : m_sites(sites)
    , m_mapWidth(mapWidth)
    // Whole cells across the map: a column's width times their number is the
    // map's width, so that the columns wrap from one copy into the next.
    , m_columns(qBound(1, int(mapWidth / qMax(cellSize, 1.0)), 256))
{
    m_cellWidth = m_mapWidth / m_columns;
    m_cells.resize(m_columns * m_columns);
    m_places.reserve(m_sites.size());
    for (int site = 0; site < m_sites.size(); ++site) {
        m_places << MapProjection::toMap(m_sites.at(site).getLocation(), m_mapWidth);
        m_cells[row(m_places.last().y()) * m_columns + column(m_places.last().x())] << site;
    }
}

const QList<HalvorixServerSite> &MapSiteGrid::sites() const
{
    return m_sites;
}

QPointF MapSiteGrid::place(int site) const
{
    return m_places.at(site);
}

double MapSiteGrid::distance(int site, const QPointF &point) const
{
    const double across = std::fmod(qAbs(point.x() - m_places.at(site).x()), m_mapWidth);
    return std::hypot(qMin(across, m_mapWidth - across), point.y() - m_places.at(site).y());
}

int MapSiteGrid::nearest(const QPointF &point) const
{
    const int centreColumn = column(point.x());
    const int centreRow = row(point.y());
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= m_columns; ++k) {
        // The cells of ring k lie at least k - 1 cells away; one more for
        // places on a cell's edge.
        if (best >= 0 && bestDistance < (k - 2) * m_cellWidth)
            break;
        for (int cell : ring(centreColumn, centreRow, k)) {
            for (int site : m_cells.at(cell)) {
                const double d = distance(site, point);
                if (d < bestDistance || (d == bestDistance && site < best)) {
                    best = site;
                    bestDistance = d;
                }
            }
        }
    }
    return best;
}

QVector<int> MapSiteGrid::near(const QPointF &point, double radius) const
{
    QVector<int> found;
    const QRectF around(point - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    for (int site : within(around)) {
        if (distance(site, point) <= radius)
            found << site;
    }
    return found;
}

QVector<int> MapSiteGrid::within(const QRectF &rect) const
{
    QVector<int> found;
    // One cell more on each side for places on a cell's edge.
    const QVector<int> covering = cells(qFloor(rect.left() / m_cellWidth) - 1, qFloor(rect.right() / m_cellWidth) + 1,
                                        qFloor(rect.top() / m_cellWidth) - 1, qFloor(rect.bottom() / m_cellWidth) + 1);
    for (int cell : covering) {
        for (int site : m_cells.at(cell)) {
            const QPointF at = m_places.at(site);
            // The first copy of the place at or right of the left edge.
            const double x = at.x() + std::ceil((rect.left() - at.x()) / m_mapWidth) * m_mapWidth;
            if (x <= rect.right() && at.y() >= rect.top() && at.y() <= rect.bottom())
                found << site;
        }
    }
    return found;
}

int MapSiteGrid::column(double x) const
{
    const double inCopy = x - std::floor(x / m_mapWidth) * m_mapWidth;
    return qBound(0, int(inCopy / m_cellWidth), m_columns - 1);
}

int MapSiteGrid::row(double y) const
{
    return int(qBound(0.0, std::floor(y / m_cellWidth), m_columns - 1.0));
}

QVector<int> MapSiteGrid::cells(int firstColumn, int lastColumn, int firstRow, int lastRow) const
{
    if (lastColumn - firstColumn + 1 >= m_columns) {
        firstColumn = 0;
        lastColumn = m_columns - 1;
    }
    firstRow = qBound(0, firstRow, m_columns - 1);
    lastRow = qBound(0, lastRow, m_columns - 1);
    QVector<int> found;
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c)
            found << r * m_columns + (c % m_columns + m_columns) % m_columns;
    }
    return found;
}

QVector<int> MapSiteGrid::ring(int centreColumn, int centreRow, int ring) const
{
    // Each column once: the offsets from the centre's column that wrap to
    // distinct columns, as near to it as they come.
    const int west = -qMin(ring, (m_columns - 1) / 2);
    const int east = qMin(ring, m_columns / 2);
    QVector<int> found;
    for (int r = qMax(0, centreRow - ring); r <= qMin(m_columns - 1, centreRow + ring); ++r) {
        const auto add = [&](int offset) { found << r * m_columns + (centreColumn + offset + m_columns) % m_columns; };
        if (qAbs(r - centreRow) == ring) {
            for (int offset = west; offset <= east; ++offset)
                add(offset);
            continue;
        }
        // Between the top and bottom rows, only the ring's two sides.
        if (-ring >= west)
            add(-ring);
        if (ring <= east)
            add(ring);
    }
    return found;
}

#pragma once

#include "catalogue/HalvorixServerSite.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

// The server sites bucketed by their place on the map into square cells, so
// that what a mouse move asks (the site nearest the mouse, the sites around
// it, the sites under a repainted area) costs what lies near the mouse, not
// the whole list. Built once per site list and zoom; sites are named by their
// index in the list. Places are in map pixels of the central copy; a point
// may lie in any copy: distances are taken in the copy nearest the point, so
// that a site just across the date line counts as near.
class MapSiteGrid
{
public:
    // The cell size (map pixels) is only a hint for speed: any positive size
    // gives the same answers.
    MapSiteGrid(const QList<HalvorixServerSite> &sites, double mapWidth, double cellSize);

    const QList<HalvorixServerSite> &sites() const;
    QPointF place(int site) const;
    double distance(int site, const QPointF &point) const;
    // The site nearest the point, the first in the list among equally near
    // ones; -1 without sites.
    int nearest(const QPointF &point) const;
    // The sites within the radius of the point, in no order.
    QVector<int> near(const QPointF &point, double radius) const;
    // The sites whose place in some copy lies in the rectangle, each once, in no order.
    QVector<int> within(const QRectF &rect) const;

private:
    int column(double x) const;
    int row(double y) const;
    // The cells of the columns first to last (wrapped across the copies)
    // and the rows first to last (clamped to the map), each once.
    QVector<int> cells(int firstColumn, int lastColumn, int firstRow, int lastRow) const;
    // The cells whose column and row offsets from the centre's have the
    // greater of their sizes equal to the ring, each column once.
    QVector<int> ring(int centreColumn, int centreRow, int ring) const;

    QList<HalvorixServerSite> m_sites;
    QVector<QPointF> m_places;
    double m_mapWidth;
    double m_cellWidth;
    int m_columns;
    QVector<QVector<int>> m_cells;
};

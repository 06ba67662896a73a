// The sites' grid answers as a walk over every site would: the nearest site
// (measured as the map's comparator measures, across the date line), the
// sites within a radius and those within a rectangle of any copy.
#include "MapTestSites.h"

#include "gui/CompareHalvorixServerSiteByDistanceToMouse.h"
#include "gui/MapSiteGrid.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
const double W = 2048;

// Sites spread over the whole map, a few on the same place, a few on the
// map's edges and one at latitude 0 (not drawn, still a site).
QList<HalvorixServerSite> scattered(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<HalvorixServerSite> sites;
    for (int i = 0; i < count; ++i) {
        const double latitude = random.bounded(170.0) - 85.0;
        const double longitude = random.bounded(360.0) - 180.0;
        sites << MapTestSites::site("DEU", QString::number(i), latitude, longitude);
    }
    sites << MapTestSites::site("FJI", "Date line", -18, 180) << MapTestSites::site("FJI", "Twin", -18, 180)
          << MapTestSites::site("USA", "Top", 85.05, 10) << MapTestSites::site("GAB", "Equator", 0, 10);
    return sites;
}

// Points over three copies and beyond the map's top and bottom.
QList<QPointF> points(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QPointF> found = {
        QPointF(0, 0),       QPointF(W, W), QPointF(-0.5, 700), QPointF(W - 0.5, 700), QPointF(3 * W - 1, -300),
        QPointF(-W, W + 400)};
    for (int i = 0; i < count; ++i)
        found << QPointF(random.bounded(3 * W) - W, random.bounded(W + 400) - 200);
    return found;
}

QVector<int> sorted(QVector<int> sites)
{
    std::sort(sites.begin(), sites.end());
    return sites;
}
} // namespace

class TestMapSiteGrid : public QObject
{
    Q_OBJECT

private slots:
    void answersAsAWalkOverEverySite_data()
    {
        QTest::addColumn<int>("sites");
        QTest::addColumn<double>("cellSize");
        QTest::newRow("none") << 0 << 78.0;
        QTest::newRow("the catalogue's few, cells of a nest at zoom 0.67") << 13 << 78.0;
        QTest::newRow("1,000, cells of a nest at zoom 0.67") << 1000 << 78.0;
        QTest::newRow("1,000, cells of a nest at zoom 3") << 1000 << 17.4;
        QTest::newRow("300, one cell") << 300 << 5000.0;
        QTest::newRow("300, cells wider than half the map") << 300 << 1100.0;
        QTest::newRow("300, cells below a pixel") << 300 << 0.01;
    }

    void answersAsAWalkOverEverySite()
    {
        QFETCH(int, sites);
        QFETCH(double, cellSize);
        const QList<HalvorixServerSite> list = sites ? scattered(sites, 7) : QList<HalvorixServerSite>();
        const MapSiteGrid grid(list, W, cellSize);
        for (const QPointF &point : points(200, 11)) {
            const CompareHalvorixServerSiteByDistanceToMouse measure(point, W);
            int nearest = -1;
            QVector<int> within60;
            for (int site = 0; site < list.size(); ++site) {
                const double d = measure.distance(list.at(site));
                QVERIFY(qAbs(grid.distance(site, point) - d) < 1e-6);
                if (nearest < 0 || d < measure.distance(list.at(nearest)))
                    nearest = site;
                if (d <= 60)
                    within60 << site;
            }
            QCOMPARE(grid.nearest(point), nearest);
            QCOMPARE(sorted(grid.near(point, 60)), within60);
        }
    }

    // A rectangle reaching into the next copy finds the sites there, each once.
    void withinARectangleOfAnyCopy_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("central copy") << QRectF(300, 400, 500, 300);
        QTest::newRow("across the east edge") << QRectF(W - 200, 600, 400, 500);
        QTest::newRow("across the west edge") << QRectF(-150, 100, 300, 1800);
        QTest::newRow("in the copy to the east") << QRectF(W + 900, 0, 200, W);
        QTest::newRow("wider than the map") << QRectF(-100, 500, W + 300, 200);
        QTest::newRow("above the map") << QRectF(0, -900, W, 850);
    }

    void withinARectangleOfAnyCopy()
    {
        QFETCH(QRectF, rect);
        const QList<HalvorixServerSite> list = scattered(800, 5);
        const MapSiteGrid grid(list, W, 60);
        QVector<int> expected;
        for (int site = 0; site < list.size(); ++site) {
            for (int copy = -2; copy <= 2; ++copy) {
                const QPointF at = grid.place(site) + QPointF(copy * W, 0);
                if (at.x() >= rect.left() && at.x() <= rect.right() && at.y() >= rect.top()
                    && at.y() <= rect.bottom()) {
                    expected << site;
                    break;
                }
            }
        }
        QCOMPARE(sorted(grid.within(rect)), expected);
    }

    // Rectangles whose edges pass through a site's place, in every copy:
    // a place on a cell's edge, moved into the next copy, may round into the
    // cell beside its own.
    void rectanglesThroughASite_data()
    {
        QTest::addColumn<double>("cellSize");
        QTest::newRow("cells of a nest at zoom 0.67") << 78.0;
        QTest::newRow("cells that divide the map evenly") << 64.0;
        QTest::newRow("cells below a pixel") << 0.3;
    }

    void rectanglesThroughASite()
    {
        QFETCH(double, cellSize);
        QList<HalvorixServerSite> list = scattered(200, 3);
        // Places on, and a rounding step either side of, every cell's west edge.
        const double cellWidth = W / qBound(1, int(W / cellSize), 256);
        for (double edge = 0; edge < W; edge += qMax(cellWidth, W / 64)) {
            const double longitude = edge * 360 / W - 180;
            for (double nudged : {std::nextafter(longitude, -180.0), longitude, std::nextafter(longitude, 180.0)})
                list << MapTestSites::site("DEU", QStringLiteral("Edge"), 45, nudged);
        }
        const MapSiteGrid grid(list, W, cellSize);
        int checked = 0;
        for (int site = 0; site < list.size(); ++site) {
            for (int copy = -1; copy <= 1; ++copy) {
                const QPointF at = grid.place(site) + QPointF(copy * W, 0);
                for (const QRectF &rect : {QRectF(at, QSizeF(10, 10)), QRectF(at - QPointF(10, 10), QSizeF(10, 10))}) {
                    // The rectangle's right edge, a sum, may round off the place.
                    if (at.x() < rect.left() || at.x() > rect.right() || at.y() < rect.top() || at.y() > rect.bottom())
                        continue;
                    ++checked;
                    if (!grid.within(rect).contains(site))
                        QFAIL(qPrintable(QStringLiteral("site %1 at x %2 in copy %3 not within x %4 to %5")
                                             .arg(site)
                                             .arg(grid.place(site).x(), 0, 'g', 17)
                                             .arg(copy)
                                             .arg(rect.left(), 0, 'g', 17)
                                             .arg(rect.right(), 0, 'g', 17)));
                }
            }
        }
        QVERIFY(checked > 3 * list.size());
    }

    // Two sites on one place: the first of the list is the nearest.
    void theFirstOfEquallyNearSites()
    {
        const QList<HalvorixServerSite> list = {MapTestSites::london(), MapTestSites::site("FJI", "Twin", -18, 179),
                                                MapTestSites::site("FJI", "Suva", -18, 179)};
        const MapSiteGrid grid(list, W, 40);
        QCOMPARE(grid.nearest(grid.place(2) + QPointF(0, 30)), 1);
        QCOMPARE(grid.nearest(grid.place(2) + QPointF(W, -30)), 1);
    }
};

QTEST_GUILESS_MAIN(TestMapSiteGrid)
#include "tst_mapsitegrid.moc"

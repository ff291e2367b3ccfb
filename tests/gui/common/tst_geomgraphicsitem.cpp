// The wireframe plot item: its bounds under projection and transform, the
// pixels it draws through the plot's scale maps, the image it keeps for
// drawings in the same place, and a plot that shows it.
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QtTest/QtTest>

#include <functional>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include "common/plots/geomgraphicsitem.h"
#include "pxa/json/jsonfile.h"
#include "pxl/geometry/geomjsonrenderer.h"
#include "support/imagedifference.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using PxaGui::GeomGraphicsItem;

namespace {

std::shared_ptr<Pxl::GeomJsonRenderer> geomItemRenderer(const QByteArray &json)
{
    return std::make_shared<Pxl::GeomJsonRenderer>(Pxa::parseJsonObject(json, QStringLiteral("cab.json")));
}

// A box 0.4 wide (x), 0.3 deep (y) and 0.6 high (z): its twelve edges.
QByteArray geomItemBox()
{
    return R"({"format_version": 1, "edges": [
        [[0,0,0],[0.4,0,0]], [[0.4,0,0],[0.4,0.3,0]], [[0.4,0.3,0],[0,0.3,0]], [[0,0.3,0],[0,0,0]],
        [[0,0,0.6],[0.4,0,0.6]], [[0.4,0,0.6],[0.4,0.3,0.6]], [[0.4,0.3,0.6],[0,0.3,0.6]], [[0,0.3,0.6],[0,0,0.6]],
        [[0,0,0],[0,0,0.6]], [[0.4,0,0],[0.4,0,0.6]], [[0.4,0.3,0],[0.4,0.3,0.6]], [[0,0.3,0],[0,0.3,0.6]]]})";
}

// Edges are held as floats: bounds agree within 1e-6 m.
bool geomItemRectNear(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6
        && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
}

// A curved-front cabinet seen from above: 24 front segments, the rear box and
// grille bars, so that edges cross and meet within a few pixels.
QByteArray geomItemCurvedCabinet()
{
    QStringList edges;
    const auto point = [](double x, double y, double z) { return QStringLiteral("[%1, %2, %3]").arg(x).arg(y).arg(z); };
    const auto bulge = [](double y) { return 0.08 * (1.0 - (y / 0.6) * (y / 0.6)); };
    for (int i = 0; i < 24; ++i) {
        const double y0 = -0.6 + 0.05 * i, y1 = y0 + 0.05;
        edges << QStringLiteral("[%1, %2]").arg(point(bulge(y0), y0, 0), point(bulge(y1), y1, 0));
        edges << QStringLiteral("[%1, %2]").arg(point(bulge(y0) + 0.005, y0 + 0.025, 0.02),
                                                point(bulge(y0) + 0.005, y0 + 0.025, 0.34));
    }
    edges << QStringLiteral("[%1, %2]").arg(point(-0.55, -0.4, 0), point(-0.55, 0.4, 0))
          << QStringLiteral("[%1, %2]").arg(point(-0.55, 0.4, 0), point(0, 0.6, 0))
          << QStringLiteral("[%1, %2]").arg(point(-0.55, -0.4, 0), point(0, -0.6, 0))
          << QStringLiteral("[%1, %2]").arg(point(-0.2, -0.5, 0), point(-0.2, 0.5, 0));
    return QStringLiteral(R"({"format_version": 1, "edges": [%1]})").arg(edges.join(QStringLiteral(", "))).toUtf8();
}

// Scale maps of the given pixels per metre with the plot origin at the pixel.
struct GeomItemMaps
{
    GeomItemMaps(double pixelsPerMetre, const QPointF &origin)
    {
        x.setScaleInterval(0, 1);
        x.setPaintInterval(origin.x(), origin.x() + pixelsPerMetre);
        y.setScaleInterval(0, 1);
        y.setPaintInterval(origin.y(), origin.y() - pixelsPerMetre);
    }
    QwtScaleMap x;
    QwtScaleMap y;
};

// How a drawing is made: the painter's device pixel ratio, translation and
// opacity, and the canvas rectangle the item is told of.
struct GeomItemCanvas
{
    qreal ratio = 1.0;
    QPointF shift;
    qreal opacity = 1.0;
    QRectF canvas{0, 0, 160, 120};
};

// The item drawn once onto a dark 160 x 120 canvas.
QImage geomItemDrawing(const GeomGraphicsItem &item, const GeomItemMaps &maps, const GeomItemCanvas &how = {})
{
    QImage image(QSize(160, 120) * how.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(how.ratio);
    image.fill(QColor(12, 20, 34));
    QPainter painter(&image);
    painter.translate(how.shift);
    painter.setOpacity(how.opacity);
    item.draw(&painter, maps.x, maps.y, how.canvas);
    return image;
}

int geomItemLitPixels(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixel(x, y) != qRgb(12, 20, 34);
    return lit;
}

} // namespace

using GeomItemChange = std::function<void(GeomGraphicsItem &, GeomItemMaps &, GeomItemCanvas &)>;
Q_DECLARE_METATYPE(GeomItemChange)

#define GEOM_COMPARE_RECT(actual, expected)                                                                            \
    QVERIFY2(geomItemRectNear((actual), (expected)),                                                                   \
             qPrintable(QStringLiteral("%1, %2 %3 x %4")                                                               \
                            .arg((actual).left())                                                                      \
                            .arg((actual).top())                                                                       \
                            .arg((actual).width())                                                                     \
                            .arg((actual).height())))

class TestGeomGraphicsItem : public QObject
{
    Q_OBJECT

private slots:
    void bounds()
    {
        GeomGraphicsItem box(geomItemRenderer(geomItemBox()));
        // Default projection (x, z), grown by 0.02 on each side.
        GEOM_COMPARE_RECT(box.boundingRect(), QRectF(-0.02, -0.02, 0.44, 0.64));
        box.setProjection(Pxl::PlaneProjection({1, 0, 0}, {0, 1, 0}));
        GEOM_COMPARE_RECT(box.boundingRect(), QRectF(-0.02, -0.02, 0.44, 0.34));
        box.setTransform(QTransform::fromTranslate(2, 3));
        GEOM_COMPARE_RECT(box.boundingRect(), QRectF(1.98, 2.98, 0.44, 0.34));

        GeomGraphicsItem empty(geomItemRenderer(R"({"format_version": 1, "edges": []})"));
        GEOM_COMPARE_RECT(empty.boundingRect(), QRectF(-0.02, -0.02, 0.04, 0.04));
        empty.setTransform(QTransform::fromTranslate(5, -1));
        GEOM_COMPARE_RECT(empty.boundingRect(), QRectF(4.98, -1.02, 0.04, 0.04));
        QCOMPARE(empty.pen().color(), QColor(Qt::white));
    }

    // One edge (0, 0, 0)-(0, 0, 0.5): with the default projection the plot
    // line (0, 0)-(0, 0.5), moved by the item transform to (1, 0)-(1, 0.5).
    // Scales of 100 pixels per metre, x from 0, y from 1 downwards: pixels
    // (100, 100) to (100, 50). Nothing is drawn elsewhere.
    void drawsThroughScaleMaps()
    {
        GeomGraphicsItem item(geomItemRenderer(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})"));
        item.setTransform(QTransform::fromTranslate(1, 0));
        item.setPen(QPen(Qt::white, 0));
        QwtScaleMap xMap;
        xMap.setScaleInterval(0, 2);
        xMap.setPaintInterval(0, 200);
        QwtScaleMap yMap;
        yMap.setScaleInterval(0, 1);
        yMap.setPaintInterval(100, 0);
        QImage image(200, 120, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            item.draw(&painter, xMap, yMap, QRectF(0, 0, 200, 120));
        }
        for (int y = 52; y <= 98; ++y)
            QVERIFY2(qRed(image.pixel(100, y)) > 100 || qRed(image.pixel(99, y)) > 100,
                     qPrintable(QStringLiteral("line pixel at y %1").arg(y)));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (x < 98 || x > 102 || y < 48 || y > 102)
                    QVERIFY2(image.pixel(x, y) == qRgb(0, 0, 0), qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    }

    // An item drawn again in the same place copies the image it kept; the
    // pixels are those of its edges drawn on the canvas, to the rounding of
    // one composition (2 of 255 per channel).
    void keptImageDrawsTheSamePixels_data()
    {
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPointF>("shift");
        QTest::newRow("white, 1 px") << QPen(Qt::white) << 1.0 << QPointF();
        QTest::newRow("orange, 2.5 px, moved painter") << QPen(QColor(255, 160, 0), 2.5) << 1.0 << QPointF(3.25, -1.5);
        QTest::newRow("cosmetic") << QPen(QColor(200, 255, 200), 0) << 1.0 << QPointF();
        QTest::newRow("device pixel ratio 2") << QPen(Qt::white) << 2.0 << QPointF(0.5, 0.25);
    }
    void keptImageDrawsTheSamePixels()
    {
        QFETCH(QPen, pen);
        QFETCH(qreal, ratio);
        QFETCH(QPointF, shift);
        const std::shared_ptr<Pxl::GeomJsonRenderer> cabinet = geomItemRenderer(geomItemCurvedCabinet());
        const auto place = [&](GeomGraphicsItem &item) {
            item.setProjection(Pxl::PlaneProjection({1, 0, 0}, {0, 1, 0}));
            QTransform t;
            t.translate(0.9, 0.45);
            t.rotate(-23);
            item.setTransform(t);
            item.setPen(pen);
        };
        const GeomItemMaps maps(97.3, QPointF(12.4, 108.7));
        GeomItemCanvas how;
        how.ratio = ratio;
        how.shift = shift;
        GeomGraphicsItem fresh(cabinet);
        place(fresh);
        const QImage edges = geomItemDrawing(fresh, maps, how);
        QVERIFY(!fresh.drewFromCache());
        QVERIFY(geomItemLitPixels(edges) > 300);

        GeomGraphicsItem kept(cabinet);
        place(kept);
        QCOMPARE(geomItemDrawing(kept, maps, how), edges);
        QVERIFY(!kept.drewFromCache());
        for (int again = 0; again < 2; ++again) {
            const QImage copied = geomItemDrawing(kept, maps, how);
            QVERIFY(kept.drewFromCache());
            QVERIFY2(HalcyraTest::largestChannelDifference(copied, edges) <= 2,
                     qPrintable(QString::number(HalcyraTest::largestChannelDifference(copied, edges))));
        }
    }

    // Whatever moves the drawing (the item's place, pen or projection, a
    // zoom, a pan, the painter's own transform) draws it anew at once, the
    // pixels of a new item there: never the image of the old place.
    void everyChangeDrawsAnew_data()
    {
        using Change = GeomItemChange;
        QTest::addColumn<Change>("change");
        QTest::newRow("moved") << Change([](GeomGraphicsItem &item, GeomItemMaps &, GeomItemCanvas &) {
            item.setTransform(QTransform::fromTranslate(0.62, 0.31));
        });
        QTest::newRow("moved by a whole pixel") << Change([](GeomGraphicsItem &item, GeomItemMaps &, GeomItemCanvas &) {
            item.setTransform(QTransform::fromTranslate(0.6 + 1.0 / 97.3, 0.3));
        });
        QTest::newRow("pen") << Change([](GeomGraphicsItem &item, GeomItemMaps &, GeomItemCanvas &) {
            item.setPen(QPen(Qt::red, 1.5));
        });
        QTest::newRow("projection") << Change([](GeomGraphicsItem &item, GeomItemMaps &, GeomItemCanvas &) {
            item.setProjection(Pxl::PlaneProjection({0, 1, 0}, {0, 0, 1}));
        });
        QTest::newRow("zoom") << Change([](GeomGraphicsItem &, GeomItemMaps &maps, GeomItemCanvas &) {
            maps = GeomItemMaps(120.0, QPointF(12.4, 108.7));
        });
        QTest::newRow("pan") << Change([](GeomGraphicsItem &, GeomItemMaps &maps, GeomItemCanvas &) {
            maps = GeomItemMaps(97.3, QPointF(20.0, 100.0));
        });
        QTest::newRow("painter moved") << Change([](GeomGraphicsItem &, GeomItemMaps &, GeomItemCanvas &how) {
            how.shift = QPointF(-7.0, 3.0);
        });
    }
    void everyChangeDrawsAnew()
    {
        using Change = GeomItemChange;
        QFETCH(Change, change);
        const std::shared_ptr<Pxl::GeomJsonRenderer> cabinet = geomItemRenderer(geomItemCurvedCabinet());
        GeomGraphicsItem kept(cabinet);
        kept.setProjection(Pxl::PlaneProjection({1, 0, 0}, {0, 1, 0}));
        kept.setTransform(QTransform::fromTranslate(0.6, 0.3));
        GeomItemMaps maps(97.3, QPointF(12.4, 108.7));
        GeomItemCanvas how;
        geomItemDrawing(kept, maps, how);
        const QImage before = geomItemDrawing(kept, maps, how);
        QVERIFY(kept.drewFromCache());

        change(kept, maps, how);
        GeomGraphicsItem fresh(cabinet);
        fresh.setProjection(kept.projection());
        fresh.setTransform(kept.transform());
        fresh.setPen(kept.pen());
        const QImage expected = geomItemDrawing(fresh, maps, how);
        QVERIFY(expected != before);
        QCOMPARE(geomItemDrawing(kept, maps, how), expected);
        QVERIFY(!kept.drewFromCache());
    }

    // Drawings an image would change are always drawn edge by edge: below
    // full opacity (overlapping edges darken each other there), in another
    // composition mode, and on a device that records lines (print, export).
    void edgesWhereAnImageWouldDiffer()
    {
        const std::shared_ptr<Pxl::GeomJsonRenderer> cabinet = geomItemRenderer(geomItemCurvedCabinet());
        GeomGraphicsItem item(cabinet);
        item.setProjection(Pxl::PlaneProjection({1, 0, 0}, {0, 1, 0}));
        item.setTransform(QTransform::fromTranslate(0.6, 0.3));
        const GeomItemMaps maps(97.3, QPointF(12.4, 108.7));
        GeomItemCanvas faded;
        faded.opacity = 0.4;
        const QImage first = geomItemDrawing(item, maps, faded);
        for (int again = 0; again < 2; ++again) {
            QCOMPARE(geomItemDrawing(item, maps, faded), first);
            QVERIFY(!item.drewFromCache());
        }
        for (int again = 0; again < 3; ++again) {
            QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(12, 20, 34));
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            item.draw(&painter, maps.x, maps.y, QRectF(0, 0, 160, 120));
            QVERIFY(!item.drewFromCache());
        }
        for (int again = 0; again < 3; ++again) {
            QPicture picture;
            QPainter painter(&picture);
            item.draw(&painter, maps.x, maps.y, QRectF(0, 0, 160, 120));
            painter.end();
            QVERIFY(!item.drewFromCache());
            QVERIFY(picture.size() > 0);
        }
    }

    // A wireframe outside the canvas rectangle is skipped and lets its kept
    // image go; one whose pen reaches into it is drawn whole.
    void outsideTheCanvasNothingIsDrawn()
    {
        // One edge from (1, 0.2) to (1, 0.8) at 100 pixels per metre: pixel
        // column 100, rows 20 to 80.
        GeomGraphicsItem item(geomItemRenderer(R"({"format_version": 1, "edges": [[[1, 0.2, 0], [1, 0.8, 0]]]})"));
        item.setProjection(Pxl::PlaneProjection({1, 0, 0}, {0, 1, 0}));
        item.setPen(QPen(Qt::white, 6));
        const GeomItemMaps maps(100.0, QPointF(0, 100));
        GeomItemCanvas everywhere;
        const QImage whole = geomItemDrawing(item, maps, everywhere);
        QVERIFY(geomItemLitPixels(whole) > 300);
        GeomItemCanvas reached;
        reached.canvas = QRectF(0, 0, 98, 120); // the pen's half width reaches column 97
        QCOMPARE(geomItemDrawing(item, maps, reached), whole);
        QVERIFY(item.drewFromCache());
        GeomItemCanvas away;
        away.canvas = QRectF(0, 0, 90, 120);
        QCOMPARE(geomItemLitPixels(geomItemDrawing(item, maps, away)), 0);
        // Skipped, it let its image go: back on the canvas it is drawn anew.
        QCOMPARE(geomItemDrawing(item, maps, everywhere), whole);
        QVERIFY(!item.drewFromCache());
    }

    void plotShowsWireframes()
    {
        QwtPlot plot;
        plot.setObjectName(QStringLiteral("geomPlot"));
        plot.setCanvasBackground(QColor(30, 30, 40));
        plot.setAxisScale(QwtPlot::xBottom, -0.5, 1.5);
        plot.setAxisScale(QwtPlot::yLeft, -0.2, 1.0);
        const std::shared_ptr<Pxl::GeomJsonRenderer> box = geomItemRenderer(geomItemBox());
        auto *side = new GeomGraphicsItem(box, QwtText(QStringLiteral("side")));
        side->attach(&plot);
        auto *turned = new GeomGraphicsItem(box, QwtText(QStringLiteral("turned")));
        turned->setProjection(Pxl::PlaneProjection(QVector3D(0.8f, 0.6f, 0), {0, 0, 1}));
        QTransform t;
        t.translate(0.8, 0.1);
        t.rotate(-10);
        turned->setTransform(t);
        turned->setPen(QPen(QColor(255, 200, 0), 2));
        turned->attach(&plot);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.replot();
        const QImage shot = plot.canvas()->grab().toImage();
        // The white side outline's left edge at x = 0 is on the canvas.
        const QwtScaleMap xMap = plot.canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = plot.canvasMap(QwtPlot::yLeft);
        const int px = qRound(xMap.transform(0.0));
        const int py = qRound(yMap.transform(0.3));
        bool lit = false;
        for (int dx = -1; dx <= 1; ++dx)
            lit = lit || qGray(shot.pixel(px + dx, py)) > 150;
        QVERIFY(lit);
        SAVE_SCREENSHOT(&plot, QStringLiteral("geom_graphics_items"));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestGeomGraphicsItem)
#include "tst_geomgraphicsitem.moc"

// The wireframe plot item: its bounds under projection and transform, the
// pixels it draws through the plot's scale maps, and a plot that shows it.
#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include "common/plots/geomgraphicsitem.h"
#include "pxa/json/jsonfile.h"
#include "pxl/geometry/geomjsonrenderer.h"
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

} // namespace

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

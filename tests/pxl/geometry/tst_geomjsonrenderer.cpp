// Wireframes of loudspeaker components: reading geometry files, their extent
// under a projection, and the pixels an edge is drawn on.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/geometry/geomjsonrenderer.h"
#include "support/widgettestmain.h"

using Pxl::GeomJsonRenderer;
using Pxl::PlaneProjection;

namespace {

// Parses geometry texts into a GeomJsonRenderer and checks what comes out at three stages: the
// edges read, their bounding rectangle under a projection, and the pixels that draw() paints.
// Invalid texts must make the constructor throw a ConfigurationError whose message names the exact
// JSON path. The drawing tests paint into a QImage and read it back pixel by pixel. One compares
// with pixels worked out by hand, the other with a reference image painted edge by edge from the
// same renderer.
const QString GeomFile = QStringLiteral("cab.json");

// The caller owns the result. When the constructor throws, the new expression frees the memory
// itself, so a rejected text leaves nothing to delete.
GeomJsonRenderer *geomRenderer(const QByteArray &json)
{
    return new GeomJsonRenderer(Pxa::parseJsonObject(json, GeomFile));
}

// The argument is the path below the root: ".edges[1]" gives a message that starts with the path
// cab.json::$.edges[1] in quotes.
QString geomErrorPrefix(const QString &at)
{
    return QStringLiteral("ConfigurationError: Couldn't parse \"") + GeomFile + QStringLiteral("::$") + at
        + QStringLiteral("\": ");
}

} // namespace

class TestGeomJsonRenderer : public QObject
{
    Q_OBJECT

private slots:
    void readsEdges()
    {
        std::unique_ptr<GeomJsonRenderer> r(geomRenderer(
            R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]], [[1, -2, 3.25], [0.1, true, -4]]]})"));
        // Checked first because the indexing below requires two edges.
        QCOMPARE(r->edges().size(), 2);
        QCOMPARE(r->edges()[0].from, QVector3D(0, 0, 0));
        // Coordinates are stored in single precision, hence the f suffixes. 0.5 and 3.25 are exact
        // in both precisions, but 0.1 is not: the double 0.1 would differ from the stored 0.1f.
        QCOMPARE(r->edges()[0].to, QVector3D(0, 0, 0.5f));
        QCOMPARE(r->edges()[1].from, QVector3D(1, -2, 3.25f));
        // An entry that is not a number counts as 0.
        QCOMPARE(r->edges()[1].to, QVector3D(0.1f, 0, -4));
        std::unique_ptr<GeomJsonRenderer> empty(geomRenderer(R"({"format_version": 1, "edges": []})"));
        QVERIFY(empty->edges().isEmpty());
        // QRectF::isNull() holds when width and height are both 0, which is how a renderer without
        // edges reports that it has no extent.
        QVERIFY(empty->boundingRect(PlaneProjection()).isNull());
    }

    void rejectsFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The edge list is valid in the version rows, so the version alone can cause the error.
        QTest::newRow("version 2") << QByteArray(R"({"format_version": 2, "edges": []})")
                                   << geomErrorPrefix(".format_version") + "Unsupported version: 2";
        QTest::newRow("version missing") << QByteArray(R"({"edges": []})")
                                         << geomErrorPrefix(".format_version") + "Expected an integer.";
        QTest::newRow("version not a number") << QByteArray(R"({"format_version": "1", "edges": []})")
                                              << geomErrorPrefix(".format_version") + "Expected an integer.";
        // A number without an exact integer value reads as 0.
        QTest::newRow("version 1.5") << QByteArray(R"({"format_version": 1.5, "edges": []})")
                                     << geomErrorPrefix(".format_version") + "Unsupported version: 0";
        QTest::newRow("edges missing") << QByteArray(R"({"format_version": 1})")
                                       << geomErrorPrefix(".edges") + "Expected an array.";
        // The path ends at the list, not at the offending entry: the check for arrays covers the
        // list as a whole.
        QTest::newRow("edge not an array") << QByteArray(R"({"format_version": 1, "edges": [5]})")
                                           << geomErrorPrefix(".edges") + "Expected an array of arrays.";
        // The first edge is valid, so the index 1 in the path shows that the failing edge is named
        // and not just the list.
        QTest::newRow("edge with three points")
            << QByteArray(R"({"format_version": 1, "edges": [[[0,0,0],[0,0,1]], [[0,0,0],[0,0,1],[1,1,1]]]})")
            << geomErrorPrefix(".edges[1]") + "edge has 3 elements (needs 2)";
        QTest::newRow("edge with one point") << QByteArray(R"({"format_version": 1, "edges": [[[0,0,0]]]})")
                                             << geomErrorPrefix(".edges[0]") + "edge has 1 elements (needs 2)";
        // The second index is the end of the edge: [0][1] is the second point of the first edge.
        QTest::newRow("point with two coordinates")
            << QByteArray(R"({"format_version": 1, "edges": [[[0,0,0],[0,1]]]})")
            << geomErrorPrefix(".edges[0][1]") + "Expecting an array with 3 coordinates.";
        // A number in place of a point gives the same message as a point of the wrong length.
        QTest::newRow("point not an array") << QByteArray(R"({"format_version": 1, "edges": [[7,[0,0,1]]]})")
                                            << geomErrorPrefix(".edges[0][0]") + "Expecting an array with 3 coordinates.";
        // Finite as a double, infinite as a float.
        QTest::newRow("coordinate beyond float") << QByteArray(R"({"format_version": 1, "edges": [[[0,0,0],[0,1e39,0]]]})")
                                                 << geomErrorPrefix(".edges[0][1]") + "coordinate out of range";
    }
    void rejectsFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            // For a rejected text the constructor throws and delete is never reached. If the text
            // is accepted by mistake, the renderer is freed before the test fails.
            delete geomRenderer(json);
            QFAIL("no exception");
        } catch (const Pxa::ConfigurationError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The edge count is checked before the edges are read.
    void rejectsTooManyEdges()
    {
        // The limit is inclusive: n edges must load, and n + 1 must fail.
        const int n = GeomJsonRenderer::MaxEdges;
        QByteArray edges;
        // An edge takes 17 characters and a comma, so 20 bytes per edge, 2,000,000 in all, hold
        // the text without reallocation.
        edges.reserve(n * 20);
        for (int i = 0; i < n; ++i)
            edges += i ? ",[[0,0,0],[0,0,1]]" : "[[0,0,0],[0,0,1]]";
        std::unique_ptr<GeomJsonRenderer> most(geomRenderer("{\"format_version\": 1, \"edges\": [" + edges + "]}"));
        QCOMPARE(most->edges().size(), n);
        try {
            delete geomRenderer("{\"format_version\": 1, \"edges\": [" + edges + ",[[0,0,0],[0,0,1]]]}");
            QFAIL("no exception");
        } catch (const Pxa::ConfigurationError &e) {
            // The numbers are written out, so a change of MaxEdges needs a change here too.
            QCOMPARE(e.message(), geomErrorPrefix(".edges") + "100001 edges (at most 100000)");
        }
    }

    // An edge counts for the rectangle when its projection has a width or a height; one that
    // shrinks to a point does not. The same edge can therefore count in one view and not in
    // another.
    void boundsUnderProjections()
    {
        // The second edge lies at x = -1, so the first rectangle would start there instead of at 0
        // if the edge counted. Under (-y, x) the first edge runs from (0, 0) to (-2, 0.5) and the
        // third from (1, 0.25) to (-0.5, 0.25), which gives x from -2 to 1 and y from 0 to 0.5.
        std::unique_ptr<GeomJsonRenderer> r(geomRenderer(
            R"({"format_version": 1, "edges": [[[0, 0, 0], [0.5, 2, 1]], [[-1, 3, 0.25], [-1, 3, 0.25]], [[0.25, -1, 0.5], [0.25, 0.5, 0.5]]]})"));
        // Default: (x, z); the second edge is a point and adds nothing.
        QCOMPARE(r->boundingRect(PlaneProjection()), QRectF(0, 0, 0.5, 1));
        // Top view (x, y): the third edge has no width but a height, so it counts.
        QCOMPARE(r->boundingRect(PlaneProjection({1, 0, 0}, {0, 1, 0})), QRectF(0, -1, 0.5, 3));
        // Turned axes: (-y, x).
        QCOMPARE(r->boundingRect(PlaneProjection({0, -1, 0}, {1, 0, 0})), QRectF(-2, 0, 3, 0.5));
    }

    // An edge from (0, 0, 0) to (1, 0, 1) under the default projection is the
    // plot line (0, 0)-(1, 1); mapped by a transform of 40 pixels per metre
    // with y turned down and the origin at (10, 50), it runs from pixel
    // (10, 50) to (50, 10). The coincident edge at (0.75, 7, 0.25) is still
    // drawn, as a dot at pixel (40, 40). Nothing else is lit.
    void drawsEdgesOnPixels()
    {
        std::unique_ptr<GeomJsonRenderer> r(geomRenderer(
            R"({"format_version": 1, "edges": [[[0, 0, 0], [1, 0, 1]], [[0.75, 7, 0.25], [0.75, 7, 0.25]]]})"));
        QImage image(64, 64, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, and the check further down reads the whole
        // image.
        image.fill(Qt::black);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&image);
            // Width 0 makes a cosmetic pen, which stays one pixel wide under any transform.
            painter.setPen(QPen(Qt::white, 0));
            r->draw(&painter, PlaneProjection(), QTransform(40, 0, 0, -40, 10, 50));
        }
        const QRgb white = qRgb(255, 255, 255);
        // 41 pixels, from (10, 50) up to (50, 10).
        for (int k = 0; k <= 40; ++k)
            QVERIFY2(image.pixel(10 + k, 50 - k) == white, qPrintable(QStringLiteral("diagonal pixel %1").arg(k)));
        QCOMPARE(image.pixel(40, 40), white);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // On the line x + y is 10 + 50 = 60. One pixel more is allowed at both ends, and
                // one around the dot, because how caps are rasterised is not the subject here.
                const bool onLine = x + y == 60 && x >= 9 && x <= 51;
                const bool onDot = qAbs(x - 40) <= 1 && qAbs(y - 40) <= 1;
                if (!onLine && !onDot)
                    QVERIFY2(image.pixel(x, y) == qRgb(0, 0, 0), qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
        }
    }

    // All edges drawn in one go paint exactly the pixels that drawing them one
    // by one paints: a cabinet with a curved front of joined segments, crossing
    // and coincident edges, and a degenerate edge, under a turned and scaled
    // transform, for the pens and hints the views use.
    void drawsAsEdgeByEdge_data()
    {
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<bool>("antialiased");
        QTest::newRow("default pen, antialiased") << QPen(QColor(Qt::lightGray)) << true;
        QTest::newRow("cosmetic pen, antialiased") << QPen(QColor(Qt::white), 0) << true;
        // With alpha 120 a pixel painted twice differs from one painted once. This row therefore
        // notices if overlapping edges are merged into one stroke.
        QTest::newRow("translucent pen, antialiased") << QPen(QColor(255, 246, 232, 120)) << true;
        QTest::newRow("wide pen, antialiased") << QPen(QColor(Qt::green), 2.5) << true;
        QTest::newRow("default pen, aliased") << QPen(QColor(Qt::lightGray)) << false;
    }
    void drawsAsEdgeByEdge()
    {
        QFETCH(QPen, pen);
        QFETCH(bool, antialiased);
        QStringList edges;
        // The digits lost in writing the numbers as text do not matter, since both images are
        // painted from the same parsed edges.
        const auto point = [](double x, double y, double z) {
            return QStringLiteral("[%1, %2, %3]").arg(x).arg(y).arg(z);
        };
        // A parabola that is 0.08 deep at y = 0 and 0 at y = -0.6 and 0.6; at y = 0.3 it gives
        // 0.08 * 0.75 = 0.06.
        const auto bulge = [](double y) { return 0.08 * (1.0 - (y / 0.6) * (y / 0.6)); };
        for (double z : {0.0, 0.36}) {
            // 24 steps of 0.05 cover y from -0.6 to 0.6, and the end of one segment is the start
            // of the next.
            for (int i = 0; i < 24; ++i) {
                const double y0 = -0.6 + 0.05 * i, y1 = y0 + 0.05;
                edges << QStringLiteral("[%1, %2]").arg(point(bulge(y0), y0, z), point(bulge(y1), y1, z));
                // This upright does not depend on z, so both passes of the outer loop add it. That
                // is where the coincident edges come from.
                edges << QStringLiteral("[%1, %2]").arg(point(bulge(y0), y0, 0.0), point(bulge(y0), y0, 0.36));
            }
        }
        // The first three edges meet at (-0.55, 0.4, 0); the last has equal ends and is the
        // degenerate one.
        edges << QStringLiteral("[%1, %2]").arg(point(-0.55, -0.4, 0), point(-0.55, 0.4, 0))
              << QStringLiteral("[%1, %2]").arg(point(-0.55, 0.4, 0), point(0, 0.6, 0))
              << QStringLiteral("[%1, %2]").arg(point(-0.55, 0.4, 0), point(0, -0.6, 0))
              << QStringLiteral("[%1, %2]").arg(point(-0.2, 0.1, 0), point(-0.2, 0.1, 0));
        std::unique_ptr<GeomJsonRenderer> r(geomRenderer(
            QStringLiteral(R"({"format_version": 1, "edges": [%1]})").arg(edges.join(QStringLiteral(", "))).toUtf8()));
        const PlaneProjection projection({0.6f, 0.8f, 0}, {0, 0.3f, 0.95f});
        // QTransform applies the operation added last first: points are scaled, then rotated, then
        // moved, so the origin lands on (70, 60), the middle of the image.
        const QTransform transform = QTransform().translate(70, 60).rotate(23).scale(90, -75);
        const auto paint = [&](bool oneByOne) {
            QImage image(140, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(3, 21, 27));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            painter.setPen(pen);
            if (!oneByOne) {
                r->draw(&painter, projection, transform);
                return image;
            }
            for (const GeomJsonRenderer::Edge &edge : r->edges()) {
                // The line is mapped before it reaches the painter, whose own transform stays the
                // identity. The pen is thus not scaled: 2.5 means 2.5 pixels.
                const QLineF line = transform.map(QLineF(projection.project(edge.from), projection.project(edge.to)));
                painter.drawLines(&line, 1);
            }
            return image;
        };
        const QImage expected = paint(true);
        const QImage drawn = paint(false);
        int lit = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                QVERIFY2(drawn.pixel(x, y) == expected.pixel(x, y), qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                // The comparison adds 0 or 1, which counts the pixels that differ from the
                // background.
                lit += expected.pixel(x, y) != qRgb(3, 21, 27);
            }
        }
        // Two blank images would be equal too, so a minimum of painted pixels is required.
        QVERIFY(lit > 500);
    }
};

HALCYRA_GUI_TEST_MAIN(TestGeomJsonRenderer)
#include "tst_geomjsonrenderer.moc"

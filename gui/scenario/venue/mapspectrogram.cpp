#include "scenario/venue/mapspectrogram.h"

#include <QFuture>
#include <QList>
#include <QThread>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_matrix_raster_data.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// The raster cells on either side of a pixel's position along one axis, and
// the weight of the first: as QwtMatrixRasterData's bilinear resampling
// finds them. Outside the raster's interval the pixel has no value.
struct Cells
{
    int first = 0;
    int second = 0;
    double weight = 0.0;
    bool inside = false;
};

Cells cellsAt(double at, const QwtInterval &interval, double step, int count)
{
    Cells cells;
    cells.inside = interval.contains(at);
    if (!cells.inside)
        return cells;
    int first = qRound((at - interval.minValue()) / step) - 1;
    int second = first + 1;
    if (first < 0)
        first = second;
    else if (second >= count)
        second = first;
    cells.first = first;
    cells.second = second;
    cells.weight = (interval.minValue() + (second + 0.5) * step - at) / step;
    return cells;
}

} // namespace

MapSpectrogram::MapSpectrogram(const QString &title) : QwtPlotSpectrogram(title) {}

QImage MapSpectrogram::renderImageAsQwt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                                        const QSize &imageSize) const
{
    return QwtPlotSpectrogram::renderImage(xMap, yMap, area, imageSize);
}

QImage MapSpectrogram::renderImage(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                                   const QSize &imageSize) const
{
    const auto *matrix = dynamic_cast<const QwtMatrixRasterData *>(data());
    const QwtColorMap *colours = colorMap();
    if (!matrix || !colours || imageSize.isEmpty() || colours->format() != QwtColorMap::RGB ||
        matrix->resampleMode() != QwtMatrixRasterData::BilinearInterpolation)
        return QwtPlotSpectrogram::renderImage(xMap, yMap, area, imageSize);
    const QwtInterval range = matrix->interval(Qt::ZAxis);
    if (!range.isValid())
        return QImage();
    const int columns = matrix->numColumns();
    const int rows = matrix->numRows();
    const QwtInterval xs = matrix->interval(Qt::XAxis);
    const QwtInterval ys = matrix->interval(Qt::YAxis);
    // A raster without cells or extent: as the base class (which divides by
    // the empty cell).
    if (columns <= 0 || rows <= 0 || !xs.isValid() || !ys.isValid())
        return QwtPlotSpectrogram::renderImage(xMap, yMap, area, imageSize);
    const double dx = xs.width() / columns;
    const double dy = ys.width() / rows;
    const QVector<double> values = matrix->valueMatrix();

    QImage image(imageSize, QImage::Format_ARGB32);
    std::vector<Cells> across(std::size_t(image.width()));
    for (int x = 0; x < image.width(); ++x)
        across[std::size_t(x)] = cellsAt(xMap.invTransform(x), xs, dx, columns);
    std::vector<Cells> down(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        down[std::size_t(y)] = cellsAt(yMap.invTransform(y), ys, dy, rows);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A pixel outside the raster has no value: the colour map's colour of
    // none.
    const QRgb outside = colours->rgb(range, nan);
    const double *v = values.constData();
    // The pixels are reached from here: the tiles' threads write their own
    // rows and touch no image member.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto renderRows = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + stride * y);
            const Cells &row = down[std::size_t(y)];
            if (!row.inside) {
                std::fill(line, line + image.width(), outside);
                continue;
            }
            const double *first = v + std::ptrdiff_t(row.first) * columns;
            const double *second = v + std::ptrdiff_t(row.second) * columns;
            const double ry = row.weight;
            for (int x = 0; x < image.width(); ++x) {
                const Cells &column = across[std::size_t(x)];
                if (!column.inside) {
                    line[x] = outside;
                    continue;
                }
                const double rx = column.weight;
                const double v11 = first[column.first];
                const double v21 = first[column.second];
                const double v12 = second[column.first];
                const double v22 = second[column.second];
                const double vr1 = rx * v11 + (1.0 - rx) * v21;
                const double vr2 = rx * v12 + (1.0 - rx) * v22;
                const double value = ry * vr1 + (1.0 - ry) * vr2;
                line[x] = colours->rgb(range, value);
            }
        }
    };
    // Tiles of rows as the base class makes them; the last is rendered
    // here, and waiting for the others renders any no pool thread took.
    int tiles = renderThreadCount() > 0 ? int(renderThreadCount()) : QThread::idealThreadCount();
    tiles = std::max(1, std::min(tiles, image.height()));
    const int rowsPerTile = image.height() / tiles;
    QList<QFuture<void>> futures;
    for (int t = 0; t + 1 < tiles; ++t)
        futures.append(QtConcurrent::run([&renderRows, t, rowsPerTile] { renderRows(t * rowsPerTile, (t + 1) * rowsPerTile); }));
    renderRows((tiles - 1) * rowsPerTile, image.height());
    for (QFuture<void> &future : futures)
        future.waitForFinished();
    return image;
}

#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <qwt_plot_spectrogram.h>

class QwtScaleMap;

// The spectrogram of an SPL map. The image of a matrix raster resampled
// bilinearly through an RGB colour map is rendered with the raster cells and
// weights of each pixel column and each pixel row worked out once, instead
// of once per pixel: the same interpolation in the same order and the colour
// map's own rgb(), so the same pixels as QwtPlotSpectrogram renders. The
// rows are split into tiles as the base class splits them (its render thread
// count), tiles that no pool thread took being rendered by the painting
// thread. Any other raster, resampling or colour map renders as the base
// class does.
class MapSpectrogram : public QwtPlotSpectrogram
{
public:
    explicit MapSpectrogram(const QString &title = QString());

    // The base class's rendering, for comparisons (tests).
    QImage renderImageAsQwt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                            const QSize &imageSize) const;
    QImage renderImageFast(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                           const QSize &imageSize) const
    {
        return renderImage(xMap, yMap, area, imageSize);
    }

protected:
    QImage renderImage(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &area,
                       const QSize &imageSize) const override;
};

#pragma once

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStyle>

#include <qwt_plot_canvas.h>

#include "common/plots/reusedimagememory.h"

class QPainter;
class QStyle;

// A plot canvas whose frame, which the style draws anew line by line after
// every replot (as much as many plot items cost), is drawn once into an image
// and copied while the canvas keeps its size, frame, style and palette. A
// canvas with a style sheet or a rounded border, and a painter that the copy
// would not give the style's pixels, draw the frame as Qwt does.
class KeptBorderCanvas : public QwtPlotCanvas
{
public:
    explicit KeptBorderCanvas(QwtPlot *plot = nullptr);

    // Whether the last frame was copied from the kept image (for tests).
    bool borderWasCopied() const { return m_used; }

    // Whether an image drawn through this painter at a whole position, with
    // its world transformation reset, lands pixel for pixel on the device:
    // a raster device at full opacity, in source-over, scaled by the
    // device's pixel ratio alone and moved by whole pixels (a widget painted
    // in its window's backing store is moved by its place in the window).
    static bool copiesPixelForPixel(const QPainter *painter);

protected:
    void drawBorder(QPainter *painter) override;

private:
    struct Key
    {
        QRect rect;
        int frameStyle = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        qint64 palette = 0;
        int colourGroup = 0;
        int state = 0;
        const QStyle *style = nullptr;
        qreal ratio = 0.0;
        bool operator==(const Key &other) const;
    };

    Key m_key;
    ReusedImageMemory m_memory;
    QImage m_border;
    // The frame keeps to the border strips outside the contents.
    bool m_stripsOnly = false;
    bool m_used = false;
};

#pragma once

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStyle>

#include <qwt_plot_canvas.h>

class QStyle;

// The venue views' canvas: its frame, which the style draws anew after
// every replot and which costs as much as many plot items, is drawn once
// into an image and copied while the canvas keeps its size, frame, style and
// palette.
class VenuePlotCanvas : public QwtPlotCanvas
{
public:
    explicit VenuePlotCanvas(QwtPlot *plot);

    // Whether the last frame was copied from the kept image (for tests).
    bool borderFromImage() const { return m_used; }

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
    QImage m_border;
    // The frame keeps to the border strips outside the contents.
    bool m_stripsOnly = false;
    bool m_used = false;
};

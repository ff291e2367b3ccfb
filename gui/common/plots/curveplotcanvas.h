#pragma once

#include <QPixmap>

#include <qwt_plot_canvas.h>

// The canvas of the curve plots. Its frame is drawn once per size, palette
// and frame style and then copied at every repaint: a replot redraws the
// curves, and the frame, drawn by the style line by line, is the same each
// time. A canvas with a style sheet or rounded border draws it as Qwt does.
class CurvePlotCanvas : public QwtPlotCanvas
{
    Q_OBJECT
public:
    explicit CurvePlotCanvas(QwtPlot *plot = nullptr);

    // True when the last border came from the copy made before.
    bool lastBorderWasCopied() const { return m_lastBorderCopied; }

protected:
    void drawBorder(QPainter *painter) override;

private:
    struct BorderKey
    {
        QSize size;
        qreal pixelRatio = 0.0;
        int frameStyle = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        qint64 palette = 0;
        const void *style = nullptr;
        bool operator==(const BorderKey &o) const
        {
            return size == o.size && pixelRatio == o.pixelRatio && frameStyle == o.frameStyle
                   && lineWidth == o.lineWidth && midLineWidth == o.midLineWidth && palette == o.palette
                   && style == o.style;
        }
    };

    QPixmap m_border;
    BorderKey m_borderKey;
    bool m_lastBorderCopied = false;
};

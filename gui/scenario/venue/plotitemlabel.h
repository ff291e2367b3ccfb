#pragma once

#include <QPointF>
#include <QRectF>

#include <qwt_plot_item.h>
#include <qwt_text.h>

// The label of a scenario item: rich text drawn in the plot's fontColor on its
// fontBackground. Placement 0: the rectangle is in pixels relative to the
// anchor and the text sits centred above it; 1: the rectangle is in plot
// coordinates and the text sits above it; 2: the text is centred on the
// rectangle's centre.
class PlotItemLabel : public QwtPlotItem
{
public:
    enum Placement { AboveAnchoredPixels = 0, AbovePlotRect = 1, CentredOnPlotRect = 2 };

    explicit PlotItemLabel(int placement);

    void setText(const QString &text, QwtText::TextFormat format = QwtText::RichText);
    const QwtText &text() const { return m_text; }
    void setRect(const QRectF &rect) { m_rect = rect; }
    QRectF rect() const { return m_rect; }
    void setAnchor(const QPointF &anchor) { m_anchor = anchor; }
    QPointF anchor() const { return m_anchor; }
    int placement() const { return m_placement; }

    // The box the text is drawn into for the canvas maps.
    QRectF textBox(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    int m_placement;
    QRectF m_rect;
    QPointF m_anchor;
    QwtText m_text;
};

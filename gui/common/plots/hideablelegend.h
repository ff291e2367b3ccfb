#pragma once

#include <QBrush>
#include <QObject>
#include <QPen>

class ClickableIcon;
class QwtPlot;
class QwtPlotItem;
class QwtPlotLegendItem;

// A legend inside the plot canvas that a click hides behind a small icon and a
// click on the icon brings back. It reports the plot item whose entry is under
// the mouse.
class HideableLegend : public QObject
{
    Q_OBJECT

public:
    HideableLegend(QwtPlot *plot, bool ownsLegendItem);
    ~HideableLegend() override;

    QBrush backgroundBrush() const;
    void setBackgroundBrush(const QBrush &brush);
    QPen textPen() const;
    void setTextPen(const QPen &pen);

    // The canvas corner that the legend, and its icon while it is hidden,
    // keeps to (bottom left unless set).
    void setCorner(Qt::Alignment corner);

    QwtPlotLegendItem *legendItem() const { return m_legendItem; }
    ClickableIcon *icon() const { return m_icon; }
    QwtPlotItem *hoveredItem() const { return m_hovered; }
    // Called by the legend item when the plot deletes it.
    void forgetLegendItem();

signals:
    void hoveredItemChanged(QwtPlotItem *item, QwtPlotItem *previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLegend();
    void placeIcon();
    void setHovered(QwtPlotItem *item);

    QwtPlot *m_plot;
    QwtPlotLegendItem *m_legendItem;
    ClickableIcon *m_icon;
    QwtPlotItem *m_hovered = nullptr;
    bool m_ownsLegendItem;
    Qt::Alignment m_corner = Qt::AlignBottom | Qt::AlignLeft;
};

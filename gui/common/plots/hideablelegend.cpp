/*
 * Swaps a legend item inside a plot's canvas with a small icon. The object is a child of the
 * canvas and filters the events of plot and canvas: a press on the legend hides it, and moves over
 * its entries become hoveredItemChanged(). The plot can delete the legend item first, so the item
 * reports its own destruction and the pointer kept here is cleared.
 */
#include "common/plots/hideablelegend.h"

#include "common/indicators/clickableicon.h"

#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include <qwt_plot.h>
#include <qwt_plot_legenditem.h>

namespace {

// The legend item tells its legend when the plot deletes it first (the plot's
// items are deleted with it), so that an owning legend never deletes it twice.
class TrackedLegendItem : public QwtPlotLegendItem
{
public:
    explicit TrackedLegendItem(HideableLegend *legend) : m_legend(legend) {}
    ~TrackedLegendItem() override
    {
        // Null once the legend object is gone, as when it did not own this item and was destroyed
        // before it.
        if (m_legend)
            m_legend->forgetLegendItem();
    }

private:
    QPointer<HideableLegend> m_legend;
};

} // namespace

HideableLegend::HideableLegend(QwtPlot *plot, bool ownsLegendItem)
    : QObject(plot->canvas()),
      m_plot(plot),
      m_legendItem(new TrackedLegendItem(this)),
      m_icon(new ClickableIcon(QImage(QStringLiteral("://legendicon.png")), plot->canvas())),
      m_ownsLegendItem(ownsLegendItem)
{
    m_icon->setToolTip(tr("Show Legend"));
    plot->installEventFilter(this);
    plot->canvas()->installEventFilter(this);
    // Entries light up under the mouse even while no button is held.
    plot->canvas()->setMouseTracking(true);
    m_icon->hide();
    m_legendItem->setAlignment(m_corner);
    m_legendItem->attach(plot);
    connect(m_icon, &ClickableIcon::clicked, this, &HideableLegend::showLegend);
}

HideableLegend::~HideableLegend()
{
    // The item's destructor calls back into forgetLegendItem(), which is fine here because the
    // members still exist during this body.
    if (m_ownsLegendItem && m_legendItem)
        delete m_legendItem;
}

void HideableLegend::forgetLegendItem()
{
    m_legendItem = nullptr;
}

QBrush HideableLegend::backgroundBrush() const
{
    return m_legendItem->backgroundBrush();
}

void HideableLegend::setBackgroundBrush(const QBrush &brush)
{
    m_legendItem->setBackgroundBrush(brush);
}

QPen HideableLegend::textPen() const
{
    return m_legendItem->textPen();
}

void HideableLegend::setTextPen(const QPen &pen)
{
    m_legendItem->setTextPen(pen);
}

void HideableLegend::setCorner(Qt::Alignment corner)
{
    m_corner = corner;
    if (m_legendItem)
        m_legendItem->setAlignment(corner);
    placeIcon();
    m_plot->replot();
}

void HideableLegend::placeIcon()
{
    const QWidget *canvas = m_plot->canvas();
    const QSize icon = m_icon->sizeHint();
    // A corner without AlignRight counts as left, one without AlignTop as bottom. On a canvas 400
    // wide, a 24 wide icon at the right gets x = 400 - 24 - 10 = 366.
    const int x = (m_corner & Qt::AlignRight) ? canvas->width() - icon.width() - 10 : 10;
    const int y = (m_corner & Qt::AlignTop) ? 10 : canvas->height() - icon.height() - 10;
    m_icon->move(x, y);
}

void HideableLegend::showLegend()
{
    m_icon->hide();
    m_legendItem->show();
    m_plot->replot();
}

void HideableLegend::setHovered(QwtPlotItem *item)
{
    if (item == m_hovered)
        return;
    QwtPlotItem *previous = m_hovered;
    // Stored before the signal goes out, so a slot that asks hoveredItem() already gets the new
    // item.
    m_hovered = item;
    emit hoveredItemChanged(item, previous);
}

bool HideableLegend::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *canvas = m_plot->canvas();
    // Handled ahead of the visibility test, because the icon must follow the corner while the
    // legend is hidden.
    if (watched == canvas && event->type() == QEvent::Resize) {
        placeIcon();
        return false;
    }
    if (!m_legendItem || !m_legendItem->isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress && (watched == m_plot || watched == canvas)) {
        // Presses that the canvas does not take reach the plot in its own coordinates.
        const QPoint pos = static_cast<QWidget *>(watched)->mapTo(m_plot, static_cast<QMouseEvent *>(event)->pos());
        const QPoint canvasPos = canvas->mapFrom(m_plot, pos);
        if (m_legendItem->geometry(canvas->contentsRect()).contains(canvasPos)) {
            m_legendItem->hide();
            m_icon->show();
            setHovered(nullptr);
            m_plot->replot();
        }
        // The press is passed on even after it hid the legend. If the canvas ignores it and it
        // arrives again through the plot, the visibility test above ends that second pass.
        return false;
    }
    if (event->type() == QEvent::MouseMove && watched == canvas) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        for (QwtPlotItem *item : m_plot->itemList()) {
            for (const QRect &r : m_legendItem->legendGeometries(item)) {
                if (r.contains(pos)) {
                    setHovered(item);
                    // Over an entry the move is consumed and does not reach the canvas; elsewhere
                    // it passes through.
                    return true;
                }
            }
        }
        setHovered(nullptr);
    }
    return false;
}

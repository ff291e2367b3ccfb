/*
 * Keeps a marker, a label and a direction line in step with a listener position. update() asks the
 * derived class for the geometry and passes it to the plot items, while refresh() only rebuilds
 * the symbol for a new hover or active state. takeChange() limits a level change to the label
 * text.
 */
#include "scenario/venue/positionplotitem.h"

#include <QLocale>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include "pxl/scenario/listenerposition.h"
#include "scenario/venue/semitransparentpixmapsymbol.h"
#include "scenario/venue/venuelabels.h"
#include "scenario/venue/venuepixmaps.h"
#include <qwt_text.h>

PositionPlotItem::PositionPlotItem(QObject *position, bool showLine, QwtPlot *view)
    : ScenarioPlotItem(view)
    , m_showLine(showLine)
    , m_marker(std::make_unique<QwtPlotMarker>())
    , m_label(std::make_unique<PlotItemLabel>(PlotItemLabel::AboveAnchoredPixels))
    , m_line(std::make_unique<QwtPlotCurve>(QString()))
    , m_position(qobject_cast<Pxl::ListenerPosition *>(position))
{
    m_marker->setZ(29);
    // Only the symbol is set here: geometry() is pure virtual and cannot be called until the
    // derived class is constructed, so placing the pin is left to update().
    updateSymbol();
    m_marker->attach(view);
    m_label->attach(view);
    if (showLine) {
        m_line->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        m_line->setZ(29);
        m_line->attach(view);
    } else {
        // Without a direction line the curve is never attached, and update() gives it no samples.
        m_line->setVisible(false);
    }
}

// Defined here because the header only forward-declares the marker and curve types, which
// unique_ptr needs complete to delete.
PositionPlotItem::~PositionPlotItem() = default;

bool PositionPlotItem::hitTest(const QPointF &point)
{
    return symbolContains(m_marker.get(), point);
}

double PositionPlotItem::z() const
{
    return m_marker->z();
}

QObject *PositionPlotItem::object() const
{
    return m_position.data();
}

void PositionPlotItem::update()
{
    if (!m_position)
        return;
    const Geometry g = geometry();
    // Must come before updateSymbol(), which uses the opacity for visibility and for the new
    // symbol.
    m_opacity = g.opacity;
    updateSymbol();
    updateDecorations();
    m_marker->setTitle(QwtText(m_position->name(), QwtText::PlainText));
    if (m_showLine)
        m_line->setSamples(QVector<QPointF>{g.directionLine.p1(), g.directionLine.p2()});
    m_marker->setValue(g.position);
    m_label->setAnchor(g.position);
    updateLabel();
}

bool PositionPlotItem::takeChange(const QString &key)
{
    if (key != QLatin1String("calc.spl_total")) {
        update();
        return true;
    }
    // The text is renewed even while the label is hidden, so it is current at the next hover.
    if (m_position)
        updateLabel();
    return m_label->isVisible();
}

void PositionPlotItem::updateSymbol()
{
    const bool selected = isHovered() || isActive();
    const QColor colour = m_position ? m_position->colour() : QColor(Qt::gray);
    const QIcon icon = m_position ? m_position->icon() : QIcon();
    const QPixmap pixmap = VenuePixmaps::iconPixmap(icon, QSize(23, 32), selected, colour, true);
    m_label->setVisible(isHovered() && m_opacity > 0.0);
    m_marker->setVisible(m_opacity > 0.0);
    // A hidden pin keeps its old symbol; the next update with a positive opacity builds a new one.
    if (m_opacity <= 0.0)
        return;
    auto *symbol = new SemiTransparentPixmapSymbol(m_opacity);
    symbol->setPixmap(pixmap);
    // The pin point is the bottom centre of the 23 x 32 pixmap, so the tip sits on the position.
    symbol->setPinPoint(QPointF(11, 32));
    m_label->setRect(QRectF(symbol->boundingRect()));
    // The marker takes ownership of the symbol and deletes the one it had.
    m_marker->setSymbol(symbol);
}

// Needs a live position, which both callers check first.
void PositionPlotItem::updateLabel()
{
    const double level = m_position->value(QStringLiteral("calc.spl_total")).toDouble();
    // The no-level value shows as a dash; 83.46 shows as "83.5 dB" in an English locale.
    const QString levelText = level == Pxl::ListenerPosition::noLevel()
                                  ? QStringLiteral("-")
                                  : QLocale().toString(level, 'f', 1) + QStringLiteral(" dB");
    m_label->setText(VenueLabels::boldName(m_position->name()) + QStringLiteral("<br/>") + levelText +
                         QStringLiteral("<br/>") + VenueLabels::positionLine(m_position->position()),
                     QwtText::RichText);
}

Pxl::ListenerPosition *PositionPlotItem::position() const
{
    return m_position.data();
}

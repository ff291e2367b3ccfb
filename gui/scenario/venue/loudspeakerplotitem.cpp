/*
 * Draws a loudspeaker system in the top view from several plot items that share one origin, the
 * start of the system's direction line. update() brings everything in line with the system, while
 * refresh() renews only the icon and the label's rectangle and visibility. The component outlines
 * are the costly part: rebuildOutlines() reuses them where it can, and runs on update() and on
 * component changes that affect them. Once the system is destroyed, the guarded pointer reads
 * null, and the next update() drops the outlines and leaves the other items where they were.
 */
#include "scenario/venue/loudspeakerplotitem.h"

#include <QTransform>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <stdexcept>

#include "common/plots/geomgraphicsitem.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/venue/venuelabels.h"
#include "scenario/venue/venuepixmaps.h"

namespace {

// A property that is unset or holds no colour gives an invalid QColor.
QColor speakerItemColour(QwtPlot *view, const char *name)
{
    const QVariant value = view->property(name);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

} // namespace

// The items are styled and attached here but get no position until update() runs. The z values put
// the outlines (29.9) below the icon and aim line (30), and the ring (30.1) on top.
LoudspeakerPlotItem::LoudspeakerPlotItem(QObject *system, QwtPlot *view)
    : ScenarioPlotItem(view)
    , m_projection(QVector3D(1, 0, 0), QVector3D(0, 1, 0))
    , m_icon(std::make_unique<QwtPlotMarker>())
    , m_group(std::make_unique<QwtPlotMarker>())
    , m_aimLine(std::make_unique<QwtPlotCurve>(QString()))
    , m_label(std::make_unique<PlotItemLabel>(PlotItemLabel::AboveAnchoredPixels))
    , m_system(qobject_cast<Pxl::LoudspeakerSystemObject *>(system))
    , m_view(view)
{
    m_aimLine->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_aimLine->setZ(30);
    m_icon->setZ(30);
    if (m_system)
        connect(m_system.data(), &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                &LoudspeakerPlotItem::onComponentChanged);
    m_group->setZ(30.1);
    m_group->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    updateIcon();
    updateGroupMarkerSymbol();
    m_group->setVisible(false);
    updateAimLinePen();
    m_aimLine->attach(view);
    m_icon->attach(view);
    m_group->attach(view);
    m_label->attach(view);
}

LoudspeakerPlotItem::~LoudspeakerPlotItem() = default;

void LoudspeakerPlotItem::setHandlesVisible(bool visible)
{
    // Nothing is hidden on false: the aim line stays drawn with or without its handle.
    if (!visible)
        return;
    updateAimLinePen();
    m_view->replot();
}

void LoudspeakerPlotItem::setHoveredHandle(int index)
{
    // Mouse moves can report the same handle again and again; only a change is worth a replot.
    if (index == m_hoveredHandle)
        return;
    m_hoveredHandle = index;
    updateAimLinePen();
    m_view->replot();
}

bool LoudspeakerPlotItem::hitTest(const QPointF &point)
{
    // Only the icon counts as a hit, not the outlines or the aim line.
    return symbolContains(m_icon.get(), point);
}

ScenarioPlotItem::Handle LoudspeakerPlotItem::handleAt(const QPointF &point)
{
    if (!m_system)
        return {};
    // The same length as in update(), so the handle is found on the line that is drawn.
    return lineHandleAt(m_system->directionLine(aimLineLength), point);
}

double LoudspeakerPlotItem::z() const
{
    return m_icon->z();
}

QList<QAction *> LoudspeakerPlotItem::contextActions()
{
    return m_actions.actionsFor(m_system.data());
}

QObject *LoudspeakerPlotItem::object() const
{
    return m_system.data();
}

void LoudspeakerPlotItem::update()
{
    updateIcon();
    rebuildOutlines();
    // Checked only after rebuildOutlines(), which must run without a system too, to remove the
    // outlines of a destroyed one.
    if (!m_system)
        return;
    const QLineF line = m_system->directionLine(aimLineLength);
    m_icon->setValue(line.p1());
    m_group->setValue(line.p1());
    m_aimLine->setSamples(QVector<QPointF>{line.p1(), line.p2()});
    updateLabel();
    m_label->setAnchor(line.p1());
}

void LoudspeakerPlotItem::setGroupMarkerVisible(bool visible)
{
    if (visible == m_groupMarkerVisible)
        return;
    m_groupMarkerVisible = visible;
    m_group->setVisible(visible);
}

void LoudspeakerPlotItem::updateAimLinePen()
{
    // The aim line is handle 0, the only one of this item; -1 means that none is hovered.
    m_aimLine->setPen(outlinePen(speakerItemColour(m_view, "aimLineBaseColor"), m_hoveredHandle == 0));
}

void LoudspeakerPlotItem::updateGroupMarkerSymbol()
{
    QPen pen(speakerItemColour(m_view, "groupMarkerColor"), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // The marker owns its symbol and deletes the previous one. The ring's 45 pixels are about the
    // diagonal of the 32 pixel icon, so it surrounds the icon at any angle.
    m_group->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::transparent), pen, QSize(45, 45)));
}

void LoudspeakerPlotItem::updateIcon()
{
    const bool selected = isHovered() || isActive();
    const QIcon icon = m_system ? m_system->icon() : QIcon();
    QPixmap pixmap = VenuePixmaps::iconPixmap(icon, QSize(32, 32), selected, QColor(Qt::darkCyan), false);
    const double phi = m_system ? m_system->dirPhi() : 0.0;
    pixmap = pixmap.transformed(QTransform().rotate(phi), Qt::SmoothTransformation);
    auto *symbol = new QwtSymbol(QwtSymbol::Pixmap);
    symbol->setPixmap(pixmap);
    // Measured after the turn, because a turned pixmap is larger: 32 pixels square becomes about
    // 45 at 45 degrees. The label is placed against this pixel rectangle.
    m_label->setRect(QRectF(symbol->boundingRect()));
    m_label->setVisible(isHovered());
    m_icon->setSymbol(symbol);
}

void LoudspeakerPlotItem::rebuildOutlines()
{
    // A moved or turned system keeps its wireframes and their projections:
    // an item whose wireframe and projection stay is placed anew, not made
    // and attached again.
    std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> previous;
    previous.swap(m_outlines);
    if (!m_system)
        return;
    const int n = m_system->componentCount();
    const QColor edge = (isActive() || isHovered()) ? speakerItemColour(m_view, "speakerEdgeColor")
                                                    : speakerItemColour(m_view, "speakerEdgeInactiveColor");
    const QVector<Pxa::Placement> placements = Pxl::systemOutlines(m_system.data());
    const QVector3D position = m_system->position();
    // QTransform applies the last call first, so a point is turned about the system's origin and
    // then moved to its position. The angle is negated because pixmap y runs down and plot y up:
    // icon and outlines then turn the same way on screen.
    const QTransform base = QTransform().translate(position.x(), position.y()).rotate(-m_system->dirPhi());
    // A cluster has one placement per setup element, and none when its setup
    // is unknown: components without a placement are not drawn.
    for (int c = 0; c < n && c < placements.size(); ++c) {
        std::optional<Pxl::ComponentGeometry> geometry;
        try {
            geometry = m_system->componentAt(c)->geometry();
        } catch (const std::out_of_range &) {
            // An index out of range ends the loop and keeps the outlines made so far.
            break;
        }
        if (!geometry || !geometry->cabinet())
            continue;
        const Pxl::PlaneProjection projection = Pxl::rotatedProjection(m_projection, placements.at(c));
        std::unique_ptr<PxaGui::GeomGraphicsItem> item;
        // The slot counts drawn outlines, not components, since components without a cabinet take
        // none. It grows with each outline kept, so an item already moved out of previous is not
        // looked at again.
        const std::size_t at = m_outlines.size();
        if (at < previous.size() && previous[at]->renderer() == geometry->cabinet() &&
            previous[at]->projection() == projection) {
            item = std::move(previous[at]);
        } else {
            item = std::make_unique<PxaGui::GeomGraphicsItem>(geometry->cabinet(), QwtText());
            item->setProjection(projection);
            item->setZ(29.9);
            item->attach(m_view);
        }
        // Applied to reused items as well, as they may have moved. The placement's shift comes
        // first and base second, so the shift is in the system's own frame and turns with it.
        // Items left in previous are deleted on return, which also detaches them from the plot.
        item->setTransform(Pxl::placementTranslation(m_projection, placements.at(c)) * base);
        item->setPen(QPen(edge));
        m_outlines.push_back(std::move(item));
    }
}

// Needs a living system; update() checks for it before the call.
void LoudspeakerPlotItem::updateLabel()
{
    m_label->setText(VenueLabels::boldName(m_system->name()) + QStringLiteral("<br/>") +
                         VenueLabels::positionLine(m_system->position()),
                     QwtText::RichText);
}

void LoudspeakerPlotItem::onComponentChanged(const QString &key, int)
{
    if (key == QLatin1String("calc.n_components_wo_baseframe") || key == QLatin1String("component_type") ||
        key == QLatin1String("mount_angle")) {
        // All outlines are gone through, whichever component changed, because one component's
        // change can shift the placements of others.
        rebuildOutlines();
        m_view->replot();
    }
}

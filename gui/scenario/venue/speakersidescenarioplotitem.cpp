/*
 * Drives the outline item and label that show one loudspeaker system in the side view, both
 * attached to the view's plot. The refresh and follow-plane paths share update(), which reads the
 * system and the view's current plane and hands axes, origin and pens to the outline item before
 * asking it to rebuild or follow. The system is held weakly, so updates, context actions and moves
 * do nothing once it is gone.
 */
#include "scenario/venue/speakersidescenarioplotitem.h"

#include <QtMath>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/acoustics/placement.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/speakersideplotitem.h"
#include "scenario/venue/venuelabels.h"

namespace {

QColor speakerSideColour(QwtPlot *plot, const char *name)
{
    // An unset or unconvertible property gives an invalid QColor rather than a default colour.
    const QVariant value = plot->property(name);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

} // namespace

SpeakerSideScenarioPlotItem::SpeakerSideScenarioPlotItem(QObject *system, SideViewWidget *view)
    : ScenarioPlotItem(view)
    , m_item(std::make_unique<SpeakerSidePlotItem>(system))
    , m_label(std::make_unique<PlotItemLabel>(PlotItemLabel::AbovePlotRect))
    , m_view(view)
    , m_system(qobject_cast<Pxl::LoudspeakerSystemObject *>(system))
    , m_separator(new QAction(nullptr))
    , m_moveToPlane(new QAction(SideViewWidget::tr("Move to current plane"), nullptr))
{
    m_separator->setSeparator(true);
    m_item->attach(view);
    m_label->attach(view);
    QObject::connect(m_item.get(), &SpeakerSidePlotItem::speakerItemChanged, view, &SideViewWidget::scheduleReplot);
    QObject::connect(m_moveToPlane, &QAction::triggered, m_moveToPlane, [this] { moveToCurrentPlane(); });
}

SpeakerSideScenarioPlotItem::~SpeakerSideScenarioPlotItem()
{
    // The connection's context is the action, not this object, and the action lives on until its
    // deferred deletion. Without the disconnect, a trigger in between would run the lambda on a
    // destroyed object.
    QObject::disconnect(m_moveToPlane, nullptr, nullptr, nullptr);
    m_separator->deleteLater();
    m_moveToPlane->deleteLater();
}

bool SpeakerSideScenarioPlotItem::hitTest(const QPointF &point)
{
    return m_item->isVisible() && m_item->boundingRect().contains(point);
}

double SpeakerSideScenarioPlotItem::z() const
{
    return m_item->z();
}

QList<QAction *> SpeakerSideScenarioPlotItem::contextActions()
{
    if (!m_system)
        return {};
    QList<QAction *> actions = m_actions.actionsFor(m_system.data());
    actions << m_separator << m_moveToPlane;
    return actions;
}

QObject *SpeakerSideScenarioPlotItem::object() const
{
    return m_system.data();
}

void SpeakerSideScenarioPlotItem::refresh()
{
    update(false);
}

void SpeakerSideScenarioPlotItem::followPlane()
{
    update(true);
}

void SpeakerSideScenarioPlotItem::update(bool planeOnly)
{
    if (!m_system)
        return;
    const QVector3D position = m_system->position();
    const SidePlane &plane = m_view->plane();
    const float fade = plane.fade(QPointF(double(position.x()), double(position.y())));
    // Nothing else is updated for a hidden system. This return skips both rebuild and follow, so
    // it asks for the replot itself.
    if (fade <= 0.0f) {
        m_item->setVisible(false);
        m_label->setVisible(false);
        m_view->scheduleReplot();
        return;
    }
    m_item->setVisible(true);
    // The placement carries only the rotation, in radians. Its point stays zero because the
    // position goes in separately as the plane origin.
    const Pxa::Placement turn(0.0, qDegreesToRadians(m_system->dirPhi()), 0.0, Pxa::Point{0.0, 0.0, 0.0}, false);
    m_item->setPlaneAxes(Pxl::rotatedProjection(plane.projection(), turn));
    m_item->setPlaneOrigin(plane.toPlane(position));
    m_item->setOpacity(double(fade));
    const bool emphasised = isActive() || isHovered();
    m_item->setEdgePen(QPen(speakerSideColour(m_view, emphasised ? "speakerEdgeColor" : "speakerEdgeInactiveColor")));
    m_item->setAimLinePen(outlinePen(speakerSideColour(m_view, "aimLineBaseColor"), false));
    m_item->setAimLinesVisible(isActive());
    if (planeOnly)
        m_item->follow();
    else
        m_item->rebuild();
    m_label->setVisible(isHovered());
    if (isHovered()) {
        // Read after the rebuild or follow, so that the label sits at the new bounds.
        m_label->setRect(m_item->boundingRect());
        updateLabel();
    }
}

void SpeakerSideScenarioPlotItem::updateLabel()
{
    m_label->setText(VenueLabels::boldName(m_system->name()) + QStringLiteral("<br/>") +
                         VenueLabels::positionLine(m_system->position()),
                     QwtText::RichText);
}

void SpeakerSideScenarioPlotItem::moveToCurrentPlane()
{
    if (!m_system)
        return;
    const SidePlane &plane = m_view->plane();
    // Going to plane coordinates and back drops the offset from the plane. The result is a copy
    // taken before either write, so moving x does not alter the y written next. The height is left
    // alone.
    const QVector3D dropped = plane.fromPlane(plane.toPlane(m_system->position()));
    m_system->setValue(QStringLiteral("ls.pos_x"), dropped.x());
    m_system->setValue(QStringLiteral("ls.pos_y"), dropped.y());
}

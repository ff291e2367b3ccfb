/*
 * Draws a loudspeaker system in the side view as cabinet wireframes, with aim lines for some
 * components. rebuild() makes the wireframes, projections and aim-line ends from the system;
 * follow() only moves them to a new origin and falls back to rebuild() when anything else changed.
 * Changes of the system set a flag that follow() reads, and a few keys rebuild at once. m_placed
 * runs parallel to m_components, and m_aimEnds to m_aimLines, so each pair must be filled and
 * cleared together.
 */
#include "scenario/venue/speakersideplotitem.h"

#include <QPainter>

#include <qwt_plot_curve.h>

#include <stdexcept>

#include "common/plots/geomgraphicsitem.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/systemgeometry.h"
#include <qwt_text.h>

// An object of another type leaves m_system null: the item then gets no title, holds no components
// and is never drawable.
SpeakerSidePlotItem::SpeakerSidePlotItem(QObject *system)
    : m_system(qobject_cast<Pxl::RiggableDeviceObject *>(system))
{
    if (m_system)
        setTitle(QwtText(m_system->name(), QwtText::PlainText));
    setZ(50);
    rebuild();
    if (auto *speaker = qobject_cast<Pxl::LoudspeakerSystemObject *>(system)) {
        connect(speaker, &Pxl::AbstractPersistentObject::somethingChanged, this, &SpeakerSidePlotItem::onKeyChanged);
        // The int argument is dropped: a change on one component is handled like a change of the
        // whole system.
        connect(speaker, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                [this](const QString &key, int) { onKeyChanged(key); });
    } else if (m_system) {
        connect(m_system.data(), &Pxl::AbstractPersistentObject::somethingChanged, this,
                &SpeakerSidePlotItem::onKeyChanged);
    }
}

SpeakerSidePlotItem::~SpeakerSidePlotItem() = default;

void SpeakerSidePlotItem::onKeyChanged(const QString &key)
{
    // Set before the test because rebuild() clears it. For a key outside the list it stays set,
    // and the next follow() rebuilds.
    m_changed = true;
    if (key == QLatin1String("calc.n_components_wo_baseframe") || key == QLatin1String("component_type") ||
        key == QLatin1String("mount_angle") || key == QLatin1String("ls.cluster_setup"))
        rebuild();
}

bool SpeakerSidePlotItem::isDrawable() const
{
    // Guards against drawing an outdated set: built with 4 components, a system that now reports 5
    // is not drawn until the next rebuild.
    return m_system && m_system->componentCount() == m_builtCount;
}

void SpeakerSidePlotItem::rebuild()
{
    // A plane that moved keeps most wireframes with their projections: an
    // item whose wireframe and projection stay is moved, not made again.
    std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> previous;
    // The swap empties m_components while the old items live on in the local vector; those not
    // taken over below are deleted on return.
    previous.swap(m_components);
    m_aimLines.clear();
    m_placed.clear();
    m_aimEnds.clear();
    m_bounds = QRectF();
    // Stays -1 for anything but a loudspeaker system, which sends follow() to rebuild() each time.
    m_builtCount = -1;
    // The axes and pens used here are remembered so that follow() can tell whether the built items
    // still fit.
    m_builtAxes = m_axes;
    m_builtEdgePen = m_edgePen;
    m_builtAimLinePen = m_aimLinePen;
    m_changed = false;
    ++m_rebuilds;
    auto *speaker = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_system.data());
    if (speaker) {
        const int n = speaker->componentCount();
        const QVector<Pxa::Placement> placements = Pxl::systemOutlines(speaker);
        // Components without a placement (a cluster with fewer setup
        // elements, or none when its setup is unknown) or without geometry
        // are skipped.
        m_builtCount = n;
        // Both counts limit the loop. With 6 components and 4 placements it ends after index 3,
        // yet m_builtCount is 6, the number isDrawable() compares with.
        for (int c = 0; c < n && c < placements.size(); ++c) {
            Pxl::LoudspeakerComponentObject *component = speaker->componentAt(c);
            const std::optional<Pxl::ComponentGeometry> geometry = component->geometry();
            const std::shared_ptr<Pxl::GeomJsonRenderer> renderer = geometry ? geometry->cabinet() : nullptr;
            if (!renderer)
                continue;
            const Pxa::Placement &placement = placements.at(c);
            const QTransform placed = Pxl::placementTranslation(m_axes, placement);
            // Qt applies the left factor first: the placement, then the origin. If the placement
            // shifts by (2, 3) and the origin is (10, 0), the local point (0, 0) lands at (12, 3).
            const QTransform transform = placed * QTransform::fromTranslate(m_origin.x(), m_origin.y());
            const Pxl::PlaneProjection projection = Pxl::rotatedProjection(m_axes, placement);
            std::unique_ptr<PxaGui::GeomGraphicsItem> item;
            // Counts the components kept so far, not c, because skipped ones leave no gap in
            // either list. It grows with each kept component, so a slot emptied by the move below
            // is not visited again.
            const std::size_t at = m_components.size();
            if (at < previous.size() && previous[at]->renderer() == renderer &&
                previous[at]->projection() == projection) {
                item = std::move(previous[at]);
            } else {
                item = std::make_unique<PxaGui::GeomGraphicsItem>(renderer, QwtText());
                item->setProjection(projection);
            }
            // Reused items need the transform and pen too, since the match above covers only
            // renderer and projection.
            item->setTransform(transform);
            item->setPen(m_edgePen);
            m_bounds = m_bounds.isNull() ? item->boundingRect() : m_bounds.united(item->boundingRect());
            if (component->category() == 0) {
                const std::optional<std::array<double, 3>> reference = component->referencePoint();
                if (reference) {
                    const QVector3D p{float((*reference)[0]), float((*reference)[1]), float((*reference)[2])};
                    const QPointF near = projection.project(p);
                    // The far end lies 5000 further along the component's own x axis, so the line
                    // turns with the component: a reference point (1, 0, 2) gives (5001, 0, 2)
                    // before projection.
                    const QPointF far = projection.project(p + QVector3D(5000.0f, 0.0f, 0.0f));
                    const QPointF from = transform.map(near);
                    const QPointF to = transform.map(far);
                    // The component is pushed only further down, so the current size is the index
                    // it will get. The ends are kept without the transform so that follow() can
                    // map them to another origin.
                    m_aimEnds.push_back({m_components.size(), near, far});
                    auto aim = std::make_unique<QwtPlotCurve>(QString());
                    aim->setSamples(QVector<QPointF>{from, to});
                    aim->setPen(m_aimLinePen);
                    m_aimLines.push_back(std::move(aim));
                }
            }
            m_components.push_back(std::move(item));
            // Stored without the origin; otherwise follow() would add the new origin to the old
            // one.
            m_placed.push_back(placed);
        }
    }
    emit speakerItemChanged();
}

void SpeakerSidePlotItem::follow()
{
    if (m_changed || m_builtCount < 0 || !isDrawable() || m_axes != m_builtAxes || m_edgePen != m_builtEdgePen ||
        m_aimLinePen != m_builtAimLinePen) {
        rebuild();
        return;
    }
    // A placement's transform followed by the origin's translation: the
    // translation moves what the placement gave, as rebuild() composes it.
    const QTransform origin = QTransform::fromTranslate(m_origin.x(), m_origin.y());
    // Starts afresh, since uniting with the old bounds would keep the area the item has left.
    m_bounds = QRectF();
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        m_components[i]->setTransform(m_placed[i] * origin);
        const QRectF bounds = m_components[i]->boundingRect();
        m_bounds = m_bounds.isNull() ? bounds : m_bounds.united(bounds);
    }
    for (std::size_t i = 0; i < m_aimLines.size(); ++i) {
        const AimEnds &ends = m_aimEnds[i];
        const QTransform transform = m_placed[ends.component] * origin;
        m_aimLines[i]->setSamples(QVector<QPointF>{transform.map(ends.near), transform.map(ends.far)});
    }
    emit speakerItemChanged();
}

void SpeakerSidePlotItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect) const
{
    if (!isDrawable())
        return;
    // Set before save(), so restore() returns to this opacity and the aim lines are drawn with it
    // as well.
    painter->setOpacity(m_opacity);
    painter->save();
    for (const auto &item : m_components)
        item->draw(painter, xMap, yMap, canvasRect);
    painter->restore();
    if (m_aimLinesVisible) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        for (const auto &aim : m_aimLines)
            aim->draw(painter, xMap, yMap, canvasRect);
    }
}

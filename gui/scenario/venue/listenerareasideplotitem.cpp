/*
 * Draws where the side view's plane cuts an audience area, as a coloured line inside a wider
 * border line. refresh() crosses the lengthened plane line with the area's outline, pairs the
 * crossings in pieceEnds(), turns the pairs into distance and height points in profileAlong() and
 * hands the same points to both curves. hitTest() uses the stored profile only while the curves
 * are visible, because a refresh that finds no piece hides them and leaves the old points in
 * place.
 */
#include "scenario/venue/listenerareasideplotitem.h"

#include <QDebug>
#include <QtMath>

#include <qwt_curve_fitter.h>

#include <cmath>
#include <limits>

#include "common/plots/gappedqwtplotcurve.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/venuelabels.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// An unset or unconvertible style property gives an invalid QColor, not a failure.
QColor sideAreaColour(QwtPlot *plot, const char *name)
{
    const QVariant value = plot->property(name);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

} // namespace

// An object of another type leaves m_area null, and refresh() then does nothing.
ListenerAreaSidePlotItem::ListenerAreaSidePlotItem(QObject *area, SideViewWidget *view)
    : ScenarioPlotItem(view)
    , m_area(qobject_cast<Pxl::ListenerAreaObject *>(area))
    , m_view(view)
    , m_outer(std::make_unique<GappedQwtPlotCurve>(QString()))
    , m_inner(std::make_unique<GappedQwtPlotCurve>(QString()))
    , m_label(std::make_unique<PlotItemLabel>(PlotItemLabel::CentredOnPlotRect))
{
    m_outer->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_inner->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_outer->setZ(20);
    // The inner curve lies just above the outer one, which therefore shows only as a border.
    m_inner->setZ(20.001);
    m_outer->attach(view);
    m_inner->attach(view);
    m_label->attach(view);
}

// Defined here because the header only forward-declares the curve type, and unique_ptr needs the
// complete type to delete it.
ListenerAreaSidePlotItem::~ListenerAreaSidePlotItem() = default;

bool ListenerAreaSidePlotItem::hitTest(const QPointF &point)
{
    if (!isProfileShown())
        return false;
    // The distance is compared in pixels, so the reach of 20 stays the same on screen at any zoom.
    return metresToPixels(double(Pxl::pointPolylineDistance(point, m_profile))) < 20.0;
}

double ListenerAreaSidePlotItem::z() const
{
    return m_outer->z();
}

QList<QAction *> ListenerAreaSidePlotItem::contextActions()
{
    return m_actions.actionsFor(m_area.data());
}

QObject *ListenerAreaSidePlotItem::object() const
{
    return m_area.data();
}

bool ListenerAreaSidePlotItem::isProfileShown() const
{
    return m_outer->isVisible();
}

void ListenerAreaSidePlotItem::refresh()
{
    if (!m_area)
        return;
    const QLineF planeLine = m_view->plane().line();
    const QPointF direction = planeLine.p2() - planeLine.p1();
    // The factor multiplies the plane line's own vector: a 10 m line reaches 50 km to either side
    // of its start, so areas beyond its ends are cut too.
    const QLineF extended(planeLine.p1() - 5000.0 * direction, planeLine.p1() + 5000.0 * direction);
    const QPolygonF outline = m_area->outline();
    const QVector<QPointF> crossings =
        Pxl::linePolylineIntersections(extended, QVector<QPointF>(outline.begin(), outline.end()));
    bool odd = false;
    const QVector<QPointF> hits = pieceEnds(crossings, &odd);
    if (hits.isEmpty()) {
        m_outer->setVisible(false);
        m_inner->setVisible(false);
        m_label->setVisible(false);
        const int count = crossings.size() == 3 ? 2 : crossings.size();
        // Logged once per count, not on every refresh of a drag.
        if (odd && m_warnedCount != count) {
            m_warnedCount = count;
            qCWarning(lcScenarioViews) << "Listener Area" << m_area->name() << "has" << count
                                       << "intersecs :" << crossings << "NOT IMPLEMENTED";
        }
        return;
    }
    // A drawable profile clears the memory, so an odd count that comes back later is logged again.
    m_warnedCount = -1;
    m_outer->setVisible(true);
    m_inner->setVisible(true);
    m_profile = profileAlong(m_area.data(), m_view->plane().line(), hits);
    m_outer->setSamples(m_profile);
    m_inner->setSamples(m_profile);
    const bool planar = m_area->isPolygonal();
    for (GappedQwtPlotCurve *curve : {m_outer.get(), m_inner.get()}) {
        curve->setCurveAttribute(QwtPlotCurve::Fitted, !planar);
        // Each curve gets a fitter of its own, since QwtPlotCurve owns and deletes the one it is
        // given.
        if (!planar)
            curve->setCurveFitter(new QwtSplineCurveFitter);
    }
    const bool emphasised = isHovered() || isActive();
    m_outer->setPen(QPen(sideAreaColour(m_view, emphasised ? "listenerObjectActiveBorderColor"
                                                           : "listenerObjectBorderColor"),
                         emphasised ? 5 : 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    // Two pixels narrower than the outer pen in both states (1 of 3, 3 of 5), which leaves a
    // border of one pixel on each side.
    m_inner->setPen(QPen(m_area->colour(), emphasised ? 3 : 1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    m_label->setVisible(isHovered());
    if (isHovered()) {
        // The rectangle comes from the samples set above, so this has to follow setSamples().
        m_label->setRect(m_outer->boundingRect());
        m_label->setText(VenueLabels::boldName(m_area->name()), QwtText::RichText);
    }
}

// Neighbours form the pairs, so the crossings must come in order along the line. Crossings at 2, 5
// and 9 m become one piece from 2 to 9 m, four stay two pieces, and five give none.
QVector<QPointF> ListenerAreaSidePlotItem::pieceEnds(QVector<QPointF> hits, bool *odd)
{
    *odd = false;
    if (hits.size() <= 1)
        return {};
    if (hits.size() == 3)
        hits.removeAt(1);
    if (hits.size() % 2 != 0) {
        *odd = true;
        return {};
    }
    return hits;
}

QVector<QPointF> ListenerAreaSidePlotItem::profileAlong(Pxl::ListenerAreaObject *area, const QLineF &planeLine,
                                                       const QVector<QPointF> &hits)
{
    const QPointF origin = planeLine.p1();
    const QPointF direction = planeLine.p2() - planeLine.p1();
    const bool planar = area->isPolygonal();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<QPointF> profile;
    for (int k = 0; k + 1 < hits.size(); k += 2) {
        const QPointF a = hits.at(k);
        const QPointF b = hits.at(k + 1);
        QVector<QPointF> samples;
        if (planar) {
            samples << a << b;
        } else {
            const double length = QLineF(a, b).length();
            // At least two samples keep m - 1 above zero. A 3 m piece gets 6 samples, 0.6 m apart
            // with both ends included.
            const int m = std::max(2, int(std::ceil(2.0 * length)));
            for (int i = 0; i < m; ++i)
                samples << a + (b - a) * (double(i) / (m - 1));
        }
        profile << QPointF(nan, nan);
        for (const QPointF &s : qAsConst(samples)) {
            const QPointF offset = s - origin;
            // A length has no sign, so the dot product with the direction supplies it: on a line
            // from (10, 0) towards +x, the point (7, 0) gets d = -3.
            double d = QLineF(origin, s).length();
            if (offset.x() * direction.x() + offset.y() * direction.y() < 0.0)
                d = -d;
            profile << QPointF(d, area->heightAt(s));
        }
    }
    return profile;
}

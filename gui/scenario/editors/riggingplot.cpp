/*
 * Draws a riggable device in one of three projections and, in the side view of a loudspeaker
 * system, marks its centre of gravity, its pinpoint, the line between them and the available pin
 * points. setObject creates the side item and subscribes to the object's changes; a relevant
 * change, a new perspective or a refresh ends in updateAll. That sets the projection, places the
 * markers, fits the scales and replots, in this order, because the scales are taken from the
 * rebuilt item. The plot owns its items and deletes them itself.
 */
#include "scenario/editors/riggingplot.h"

#include <QLocale>
#include <QPen>
#include <QResizeEvent>

#include <cmath>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/acoustics/placement.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/riggabledeviceobject.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/venue/speakersideplotitem.h"

namespace {

QPen riggingMarkerPen(const QColor &colour)
{
    QPen pen(QBrush(colour, Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

QwtSymbol *riggingMarkerSymbol(const QBrush &fill, const QColor &outline)
{
    // The marker that receives the symbol takes ownership of it and deletes the one it had, so
    // each call has to create a new one.
    return new QwtSymbol(QwtSymbol::Ellipse, fill, riggingMarkerPen(outline), QSize(7, 7));
}

// Filters the change signals, since each key let through costs a rebuild of the drawing. A
// property that newly affects the drawing has to be added here, or its changes stay invisible
// until something else triggers an update.
bool isRiggingPlotKey(const QString &key)
{
    return key == QLatin1String("calc.n_components_wo_baseframe") || key == QLatin1String("component_type") ||
           key == QLatin1String("mount_angle") || key == QLatin1String("ls.pinpoint") ||
           key == QLatin1String("ls.cluster_setup") || key == QLatin1String("ls.pos_z");
}

double riggingSystemHeight(Pxl::RiggableDeviceObject *object)
{
    // The cast also accepts null, so a plot without an object gets height 0.
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object);
    return system ? double(system->position().z()) : 0.0;
}

} // namespace

RiggingPlot::PlotPicker::PlotPicker(QWidget *canvas)
    : StylablePlotPicker(canvas)
{
}

QString RiggingPlot::PlotPicker::trackerString(const QPointF &position) const
{
    const QLocale locale;
    // Two decimals; what rounds to zero reads 0.00, never -0.00.
    const auto text = [&locale](double value) {
        return locale.toString(std::abs(value) < 0.005 ? 0.0 : value, 'f', 2);
    };
    const QString x = text(position.x());
    const QString y = text(position.y());
    switch (m_perspective) {
    case Side:
        return QStringLiteral("d = %1 m | z = %2 m").arg(x, y);
    case Top:
        return QStringLiteral("d = %1 m | e = %2 m").arg(x, y);
    // In the oblique view neither axis is a single direction in space, so there is no coordinate
    // text.
    default:
        return QString();
    }
}

RiggingPlot::RiggingPlot(QWidget *parent)
    : QwtPlot(parent)
{
    // Stops QwtPlot from deleting attached items in its own destructor; ~RiggingPlot does it
    // instead.
    setAutoDelete(false);
    m_picker = new PlotPicker(canvas());
    // This machine follows the pointer without a pressed button, so the coordinates show on mere
    // hovering.
    m_picker->setStateMachine(new QwtPickerTrackerMachine);
    m_picker->setTrackerMode(QwtPicker::AlwaysOn);

    m_grid = new QwtPlotGrid;
    m_grid->attach(this);

    m_gravityMarker = new QwtPlotMarker;
    // Items with a higher z are drawn later: the pin points at 50 lie under the line at 51, and
    // both lie under the two markers.
    m_gravityMarker->setZ(52);
    m_pinpointMarker = new QwtPlotMarker;
    m_pinpointMarker->setZ(52);
    m_pinpointSet = new QwtPlotCurve;
    // No line joins the pin points; they appear through their symbol alone.
    m_pinpointSet->setStyle(QwtPlotCurve::NoCurve);
    m_pinpointSet->setZ(50);
    m_hangLine = new QwtPlotCurve;
    m_hangLine->setZ(51);
    m_hangLine->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    // These calls need the items above to exist: the pinpoint symbols also set the pen of the hang
    // line.
    rebuildGravitySymbol();
    rebuildPinpointSymbols();
    rebuildPinpointSetSymbol();
    m_gravityMarker->attach(this);
    m_pinpointMarker->attach(this);
    m_pinpointSet->attach(this);
    m_hangLine->attach(this);
    setMarkersVisible(false);

    plotLayout()->setAlignCanvasToScales(true);
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    setMinimumWidth(150);
    // No object is set yet, so this only gives the axes their titles and the grid its visibility.
    updateProjection();
}

RiggingPlot::~RiggingPlot()
{
    // Disconnected first, so that no change signal can reach updateAll while the items are being
    // deleted. Deleting an item also detaches it from the plot.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    delete m_hangLine;
    delete m_pinpointSet;
    delete m_pinpointMarker;
    delete m_gravityMarker;
    delete m_sideItem;
    delete m_grid;
}

void RiggingPlot::setObject(Pxl::RiggableDeviceObject *object)
{
    // m_object turns null by itself when the object is destroyed, while the side item stays. A
    // call with null must therefore get through as long as there is an item to remove.
    if (object == m_object && (object || !m_sideItem))
        return;
    // Without this the previous object would go on triggering updates, and choosing it again would
    // connect it twice.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_object = object;
    if (!m_object) {
        delete m_sideItem;
        m_sideItem = nullptr;
        return;
    }
    auto *item = new SpeakerSidePlotItem(m_object.data());
    item->setEdgePen(QPen(m_speakerEdgeColor));
    item->setAimLinePen(outlinePen(m_aimLineBaseColor, false));
    delete m_sideItem;
    m_sideItem = item;
    m_sideItem->attach(this);

    // Both connections are stored so that the next setObject or the destructor can cut them. The
    // component signal also carries an int, which is dropped: a change on any component redraws
    // the whole system.
    m_connections << connect(m_object.data(), &Pxl::AbstractPersistentObject::somethingChanged, this,
                             &RiggingPlot::onObjectKeyChanged);
    if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data()))
        m_connections << connect(system, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                                 [this](const QString &key, int) { onObjectKeyChanged(key); });
    updateAll();
}

void RiggingPlot::onObjectKeyChanged(const QString &key)
{
    if (isRiggingPlotKey(key))
        updateAll();
}

void RiggingPlot::setPerspective(int perspective)
{
    // Values outside the range are clamped, so 7 becomes 2. The picker gets the same value because
    // its text has to name the axes on show.
    m_perspective = Perspective(qBound(0, perspective, 2));
    m_picker->setPerspective(m_perspective);
    updateAll();
}

// Redraws on request, whatever has changed, unlike onObjectKeyChanged, which reacts to chosen
// keys.
void RiggingPlot::refresh()
{
    if (!m_sideItem)
        return;
    m_sideItem->rebuild();
    updateAll();
}

void RiggingPlot::updateAll()
{
    updateProjection();
    updateMarkers();
    fitScales();
    replot();
}

void RiggingPlot::updateProjection()
{
    QPointF origin;
    Pxl::PlaneProjection axes;
    switch (m_perspective) {
    case Side:
        // The side view moves the plane origin up by the system's height; updateMarkers adds the
        // same height to its points, and the two must agree. The other views keep the origin at
        // zero.
        origin = QPointF(0.0, riggingSystemHeight(m_object));
        axes = Pxl::PlaneProjection(QVector3D(1, 0, 0), QVector3D(0, 0, 1));
        setAxisTitle(QwtPlot::xBottom, QStringLiteral("d [m]"));
        setAxisTitle(QwtPlot::yLeft, QStringLiteral("z [m]"));
        m_grid->show();
        break;
    case Top:
        axes = Pxl::PlaneProjection(QVector3D(1, 0, 0), QVector3D(0, 1, 0));
        setAxisTitle(QwtPlot::xBottom, QStringLiteral("d [m]"));
        setAxisTitle(QwtPlot::yLeft, QStringLiteral("e [m]"));
        m_grid->show();
        break;
    case Oblique:
        // Both vectors have unit length and stand at right angles: 0.25 + 0.25 + 0.5 = 1 for the
        // second, and -0.354 + 0.354 = 0 for their product. Each axis mixes several directions, so
        // titles and grid are dropped.
        axes = Pxl::PlaneProjection(QVector3D(0.70710677f, 0.70710677f, 0.0f), QVector3D(-0.5f, 0.5f, 0.70710677f));
        setAxisTitle(QwtPlot::xBottom, QString());
        setAxisTitle(QwtPlot::yLeft, QString());
        m_grid->hide();
        break;
    }
    if (m_sideItem && m_object) {
        m_sideItem->setPlaneOrigin(origin);
        m_sideItem->setPlaneAxes(axes);
        m_sideItem->rebuild();
    }
}

void RiggingPlot::setMarkersVisible(bool visible)
{
    m_gravityMarker->setVisible(visible);
    m_pinpointMarker->setVisible(visible);
    m_pinpointSet->setVisible(visible);
    m_hangLine->setVisible(visible);
}

void RiggingPlot::updateMarkers()
{
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data());
    // Checked before the first component's description is asked for.
    if (!m_object || m_object->componentCount() == 0) {
        setMarkersVisible(false);
        return;
    }
    const QVector<std::array<double, 3>> pins = m_object->firstComponentDescription().pinPoints;
    if (pins.isEmpty() || m_perspective != Side || !system) {
        setMarkersVisible(false);
        return;
    }
    // The positions are relative to the system: a centre of gravity at z = -1.5 in a system at 6 m
    // is drawn at 4.5.
    const double h = riggingSystemHeight(m_object);
    const QVector3D gravity = system->centreOfGravity();
    const QVector3D pinpoint = system->pinpointPosition();
    const QPointF g(gravity.x(), gravity.z() + h);
    const QPointF p(pinpoint.x(), pinpoint.z() + h);
    m_gravityMarker->setValue(g);
    m_pinpointMarker->setValue(p);
    m_hangLine->setSamples(QVector<QPointF>{g, p});

    const QVector<Pxa::Placement> outlines = Pxl::systemOutlines(m_object);
    // Pin points are given in the first component's own coordinates; its placement carries them
    // into those of the system. Without outlines a default placement is used.
    const Pxa::Placement frame = outlines.isEmpty() ? Pxa::Placement() : outlines.first();
    QVector<QPointF> points;
    points.reserve(pins.size());
    for (const std::array<double, 3> &pin : pins) {
        const Pxa::Point placed = frame.toParent(Pxa::Point{pin[0], pin[1], pin[2]});
        points << QPointF(placed.x, placed.z + h);
    }
    m_pinpointSet->setSamples(points);
    setMarkersVisible(true);
}

// Widens the item's bounds in one direction until they have the canvas's proportions, so that a
// metre is equally long on both axes. On a 400 x 200 canvas r is 0.5: bounds of 4 x 4 grow by 2 on
// each side to 8 x 4, and bounds of 10 x 2 grow by 1.5 above and below to 10 x 5.
void RiggingPlot::fitScales()
{
    if (!m_sideItem)
        return;
    const QSize size = canvas()->size();
    // A canvas without an extent has no ratio, and a zero width would divide by zero.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const double r = double(size.height()) / double(size.width());
    QRectF bounds = m_sideItem->boundingRect();
    if (bounds.height() > bounds.width() * r) {
        const double width = bounds.height() / r;
        bounds.adjust(-(width - bounds.width()) / 2.0, 0.0, (width - bounds.width()) / 2.0, 0.0);
    } else {
        const double height = bounds.width() * r;
        bounds.adjust(0.0, -(height - bounds.height()) / 2.0, 0.0, (height - bounds.height()) / 2.0);
    }
    setAxisScale(QwtPlot::xBottom, bounds.left(), bounds.right());
    // top() is the smaller y value of a QRectF, so the values on the axis grow upwards.
    setAxisScale(QwtPlot::yLeft, bounds.top(), bounds.bottom());
}

void RiggingPlot::resizeEvent(QResizeEvent *event)
{
    // The base class goes first: it lays out the canvas, whose new size fitScales reads.
    QwtPlot::resizeEvent(event);
    fitScales();
    replot();
}

QColor RiggingPlot::gridColor() const
{
    return m_grid->majorPen().color();
}

void RiggingPlot::setGridColor(const QColor &colour)
{
    // Sets the major and the minor pen alike, so gridColor, which reads the major one, returns
    // this colour. Width 0 draws a hairline at any scale.
    m_grid->setPen(colour, 0.0, Qt::SolidLine);
}

QColor RiggingPlot::fontColor() const
{
    return m_picker->textColor();
}

void RiggingPlot::setFontColor(const QColor &colour)
{
    m_picker->setTextColor(colour);
}

QBrush RiggingPlot::fontBackground() const
{
    return m_picker->backgroundBrush();
}

void RiggingPlot::setFontBackground(const QBrush &brush)
{
    m_picker->setBackgroundBrush(brush);
}

void RiggingPlot::setGravityCenterColor(const QColor &colour)
{
    m_gravityCenterColor = colour;
    rebuildGravitySymbol();
}

void RiggingPlot::setGravityCenterBrush(const QBrush &brush)
{
    m_gravityCenterBrush = brush;
    rebuildGravitySymbol();
}

void RiggingPlot::setPinPointColor(const QColor &colour)
{
    m_pinPointColor = colour;
    rebuildPinpointSymbols();
}

void RiggingPlot::setPinPointBrush(const QBrush &brush)
{
    m_pinPointBrush = brush;
    rebuildPinpointSymbols();
}

void RiggingPlot::setSpeakerEdgeColor(const QColor &colour)
{
    m_speakerEdgeColor = colour;
    rebuildPinpointSetSymbol();
}

void RiggingPlot::rebuildGravitySymbol()
{
    m_gravityMarker->setSymbol(riggingMarkerSymbol(m_gravityCenterBrush, m_gravityCenterColor));
}

void RiggingPlot::rebuildPinpointSymbols()
{
    m_pinpointMarker->setSymbol(riggingMarkerSymbol(m_pinPointBrush, m_pinPointColor));
    // The hang line shares the outline pen of the pinpoint marker and so follows its colour.
    m_hangLine->setPen(riggingMarkerPen(m_pinPointColor));
}

void RiggingPlot::rebuildPinpointSetSymbol()
{
    QPen pen(m_speakerEdgeColor);
    // A cosmetic pen keeps its width when the painter is scaled.
    pen.setCosmetic(true);
    m_pinpointSet->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, Qt::NoBrush, pen, QSize(3, 3)));
}

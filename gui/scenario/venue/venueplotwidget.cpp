#include "scenario/venue/venueplotwidget.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_item.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/venue/builderrornotice.h"
#include "scenario/venue/plotitemhover.h"
#include "scenario/venue/scenarioplotitem.h"
#include "scenario/venue/venuesimulation.h"
#include "common/plots/keptbordercanvas.h"

VenuePlotWidget::VenuePlotWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent)
    : QwtPlot(parent)
    , m_devices(manager ? manager->devicesModel() : nullptr)
    , m_listeners(manager ? qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel()) : nullptr)
    , m_simulation(simulation)
    , m_grid(new QwtPlotGrid)
{
    auto *keptCanvas = new KeptBorderCanvas(this);
    // A replot marks the canvas for the next paint rather than painting at
    // once: the maps of several areas that arrive in one turn of the event
    // loop, or the moves of a drag, cost one paint.
    keptCanvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, false);
    // The canvas paints straight into the window: what a paint would copy
    // from a backing store of the canvas's own (the maps' images, the kept
    // layer, the frame) is kept already, and that store, made anew at each
    // new size of the canvas, cost a canvas's worth of new memory, a fill
    // and a copy whenever the colour bar came or went.
    keptCanvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    setCanvas(keptCanvas);
    // Where the map would be: why the sound field cannot be computed.
    (new BuildErrorNotice(canvas()))->follow(simulation);
    m_savedCursor = canvas()->cursor();
    m_replotTimer.setSingleShot(true);
    m_replotTimer.setInterval(0);
    connect(&m_replotTimer, &QTimer::timeout, this, &QwtPlot::replot);
    // The maps own the items: the plot deletes none of them.
    setAutoDelete(false);
    m_grid->attach(this);
    setMouseTracking(true);
    canvas()->setMouseTracking(true);
    window()->installEventFilter(this);
}

VenuePlotWidget::~VenuePlotWidget()
{
    m_replotTimer.stop();
    if (QWidget *top = window())
        top->removeEventFilter(this);
    releaseSynchronizers();
    delete m_grid;
}

Pxl::Synchronizer *VenuePlotWidget::synchronize(QAbstractItemModel *model,
                                                std::initializer_list<std::shared_ptr<Pxl::Synchronizer::Map>> maps)
{
    if (!model)
        return nullptr;
    auto *synchronizer = new Pxl::Synchronizer(model, this);
    for (const auto &map : maps)
        synchronizer->addMap(map);
    return synchronizer;
}

void VenuePlotWidget::releaseSynchronizers()
{
    m_hovered.reset();
    delete m_deviceSync;
    delete m_listenerSync;
    m_deviceSync = nullptr;
    m_listenerSync = nullptr;
}

ScenarioPlotItem *VenuePlotWidget::itemAt(const QPointF &point) const
{
    return PlotItemHover::topmostAt(allItems(), point);
}

void VenuePlotWidget::setHoveredItem(ScenarioPlotItem *item)
{
    if (m_hovered.lock().get() != item)
        PlotItemHover::move(m_hovered, sharedItem(item));
}

ScenarioPlotItem *VenuePlotWidget::hoveredItem() const
{
    return m_hovered.lock().get();
}

QObject *VenuePlotWidget::hoveredObject() const
{
    return PlotItemHover::objectOf(m_hovered);
}

QPointF VenuePlotWidget::canvasToPlot(const QPoint &canvasPosition) const
{
    return QPointF(canvasMap(QwtPlot::xBottom).invTransform(canvasPosition.x()),
                   canvasMap(QwtPlot::yLeft).invTransform(canvasPosition.y()));
}

QPointF VenuePlotWidget::plotPointOf(const QPoint &widgetPosition) const
{
    return canvasToPlot(canvas()->mapFrom(this, widgetPosition));
}

QPoint VenuePlotWidget::widgetPointOf(const QPointF &plotPoint) const
{
    const QPointF inCanvas(canvasMap(QwtPlot::xBottom).transform(plotPoint.x()),
                           canvasMap(QwtPlot::yLeft).transform(plotPoint.y()));
    return canvas()->mapTo(this, inCanvas.toPoint());
}

void VenuePlotWidget::applyAxes()
{
    // New tick labels can change the room the scales take and so the canvas:
    // the layout follows at once, and the axes again when the canvas changed,
    // so that a pixel keeps its length while the view moves.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize size = canvas()->size();
        const double w = size.width() / double(m_scale);
        const double h = size.height() / double(m_scale);
        setAxisScale(QwtPlot::xBottom, m_centre.x() - w / 2.0, m_centre.x() + w / 2.0, 0);
        setAxisScale(QwtPlot::yLeft, m_centre.y() - h / 2.0, m_centre.y() + h / 2.0, 0);
        updateAxes();
        updateLayout();
        if (canvas()->size() == size)
            break;
    }
}

void VenuePlotWidget::zoomBy(double factor)
{
    m_scale = float(std::max(std::min(double(m_scale) * factor, 1000.0), 0.1));
    applyAxes();
    scaleChanged();
    replot();
}

void VenuePlotWidget::scheduleReplot()
{
    if (!m_replotTimer.isActive())
        m_replotTimer.start();
}

void VenuePlotWidget::replot()
{
    m_keptValid = false;
    QwtPlot::replot();
}

void VenuePlotWidget::replotMaps()
{
    QwtPlot::replot();
}

bool VenuePlotWidget::LayerKey::operator==(const LayerKey &other) const
{
    if (size != other.size || contents != other.contents || ratio != other.ratio || hints != other.hints)
        return false;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        for (int k = 0; k < 4; ++k) {
            if (maps[axis][k] != other.maps[axis][k])
                return false;
        }
    }
    return true;
}

void VenuePlotWidget::drawItem(QPainter *painter, QwtPlotItem *item, const QwtScaleMap maps[],
                               const QRectF &canvasRect) const
{
    // As QwtPlot::drawItems draws each item.
    painter->save();
    const bool antialiased = item->testRenderHint(QwtPlotItem::RenderAntialiased);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
    item->draw(painter, maps[item->xAxis()], maps[item->yAxis()], canvasRect);
    painter->restore();
}

void VenuePlotWidget::drawCanvas(QPainter *painter)
{
    QwtScaleMap maps[axisCnt];
    for (int axis = 0; axis < axisCnt; ++axis)
        maps[axis] = canvasMap(axis);
    QWidget *area = canvas();
    const QRectF canvasRect = area->contentsRect();
    // The kept layer is laid over the maps pixel for pixel; a painter that
    // would not copy it so (a vector device, a transformed painter) draws
    // every item in order.
    if (!KeptBorderCanvas::copiesPixelForPixel(painter)) {
        m_keptValid = false;
        m_keptMemory.release(m_kept);
        QwtPlot::drawCanvas(painter);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QwtPlotItemList &items = itemList();
    for (QwtPlotItem *item : items) {
        if (item && item->isVisible() && item->z() < keptLayerZ)
            drawItem(painter, item, maps, canvasRect);
    }
    LayerKey key;
    key.size = area->size();
    key.contents = area->contentsRect();
    key.ratio = ratio;
    key.hints = int(painter->renderHints());
    for (int axis = 0; axis < axisCnt; ++axis) {
        key.maps[axis][0] = maps[axis].s1();
        key.maps[axis][1] = maps[axis].s2();
        key.maps[axis][2] = maps[axis].p1();
        key.maps[axis][3] = maps[axis].p2();
    }
    if (!m_keptValid || !(key == m_keptKey)) {
        const QSize pixels = area->size() * ratio;
        if (m_kept.size() != pixels || m_kept.devicePixelRatioF() != ratio)
            m_keptMemory.make(m_kept, pixels, ratio);
        if (m_kept.isNull()) {
            m_keptValid = false;
            QwtPlot::drawCanvas(painter);
            return;
        }
        m_kept.fill(Qt::transparent);
        QPainter layer(&m_kept);
        layer.setRenderHints(painter->renderHints());
        layer.setFont(painter->font());
        layer.setPen(painter->pen());
        layer.setBrush(painter->brush());
        layer.setClipRect(canvasRect);
        for (QwtPlotItem *item : items) {
            if (item && item->isVisible() && item->z() >= keptLayerZ)
                drawItem(&layer, item, maps, canvasRect);
        }
        m_keptKey = key;
        m_keptValid = true;
        ++m_keptDraws;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QPointF(0.0, 0.0), m_kept);
    painter->restore();
}

void VenuePlotWidget::wheelEvent(QWheelEvent *event)
{
    // Zoom about the cursor: the point under it keeps its place unless the
    // scale's limit cuts the factor.
    const double f = std::pow(2.0, event->angleDelta().y() / 480.0);
    const QPointF p = plotPointOf(event->position().toPoint());
    const QwtInterval xs = axisInterval(QwtPlot::xBottom);
    const QwtInterval ys = axisInterval(QwtPlot::yLeft);
    m_centre.setX(p.x() + ((xs.maxValue() - p.x()) - (p.x() - xs.minValue())) / (2.0 * f));
    m_centre.setY(p.y() + ((ys.maxValue() - p.y()) - (p.y() - ys.minValue())) / (2.0 * f));
    zoomBy(f);
    // New tick labels may have moved the canvas: the point goes back under
    // the cursor.
    const QPointF moved = plotPointOf(event->position().toPoint());
    if (moved != p) {
        m_centre += p - moved;
        applyAxes();
        replot();
    }
    event->accept();
}

QColor VenuePlotWidget::gridColor() const
{
    return m_grid->majorPen().color();
}

void VenuePlotWidget::setGridColor(const QColor &colour)
{
    m_grid->setMajorPen(colour, 0, Qt::SolidLine);
}

void VenuePlotWidget::setListenerObjectActiveBorderColor(const QColor &colour)
{
    m_listenerActiveBorder = colour;
    listenerBordersChanged();
    replot();
}

void VenuePlotWidget::setListenerObjectBorderColor(const QColor &colour)
{
    m_listenerBorder = colour;
    listenerBordersChanged();
    replot();
}

#include "scenario/venue/topviewwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <qwt_color_map.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

#include "common/plots/axisadjuster.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/loudspeakerplotitem.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/plotitemhover.h"
#include "scenario/venue/positiontopplotitem.h"
#include "scenario/venue/speakergrouphook.h"
#include "scenario/venue/topviewmodes.h"
#include "scenario/venue/topviewpicker.h"
#include "scenario/venue/topviewplotcontrol.h"
#include "scenario/venue/venuesimulation.h"
#include "scenario/views/scenariologcategories.h"

class TopViewWidget::ListenerPosMap : public Pxl::SynchronizedMap<Pxl::ListenerPosition, PositionTopPlotItem>
{
public:
    explicit ListenerPosMap(TopViewWidget *view) : m_view(view) {}

protected:
    PositionTopPlotItem *createItem(Pxl::ListenerPosition *object) override
    {
        return new PositionTopPlotItem(object, m_view);
    }
    void updateItem(Pxl::ListenerPosition *, PositionTopPlotItem *item) override { item->update(); }
    void refresh() override { m_view->scheduleReplot(); }
    bool acceptsChange(const QString &key) override
    {
        return key.startsWith(QLatin1String("pos_")) || key == QLatin1String("name") ||
               key == QLatin1String("dir_phi") || key == QLatin1String("colour") ||
               key == QLatin1String("calc.spl_total");
    }

private:
    TopViewWidget *m_view;
};

class TopViewWidget::ListenerRectMap : public Pxl::SynchronizedMap<Pxl::ListenerAreaObject, ListenerAreaPlotItem>
{
public:
    ListenerRectMap(TopViewWidget *view, VenueSimulation *simulation) : m_view(view), m_simulation(simulation) {}

protected:
    ListenerAreaPlotItem *createItem(Pxl::ListenerAreaObject *object) override
    {
        auto *item = new ListenerAreaPlotItem(object, m_simulation, m_view);
        item->setSplRange(m_view->splRange());
        m_view->progressIndicator()->addWatcher(item->watcher());
        return item;
    }
    void updateItem(Pxl::ListenerAreaObject *, ListenerAreaPlotItem *item) override { item->updateGeometry(); }
    void refresh() override
    {
        m_view->updateColorBar();
        m_view->scheduleReplot();
    }

private:
    TopViewWidget *m_view;
    VenueSimulation *m_simulation;
};

class TopViewWidget::SpeakerMap : public Pxl::SynchronizedMap<Pxl::LoudspeakerSystemObject, LoudspeakerPlotItem>
{
public:
    explicit SpeakerMap(TopViewWidget *view) : m_view(view) {}

protected:
    LoudspeakerPlotItem *createItem(Pxl::LoudspeakerSystemObject *object) override
    {
        return new LoudspeakerPlotItem(object, m_view);
    }
    void updateItem(Pxl::LoudspeakerSystemObject *, LoudspeakerPlotItem *item) override { item->update(); }
    void refresh() override { m_view->scheduleReplot(); }
    bool acceptsChange(const QString &key) override
    {
        return key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y") ||
               key == QLatin1String("ls.dir_phi") || key == QLatin1String("name") ||
               key == QLatin1String("calc.is_eff_mute");
    }

private:
    TopViewWidget *m_view;
};

TopViewWidget::TopViewWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent)
    : QwtPlot(parent)
    , m_savedCursor(canvas()->cursor())
    , m_manager(manager)
    , m_listeners(manager ? qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel()) : nullptr)
    , m_devices(manager ? manager->devicesModel() : nullptr)
    , m_simulation(simulation)
{
    setObjectName(QStringLiteral("TopViewWidget"));
    m_mode = std::make_unique<TopViewModeDefault>(this);
    m_positionMap = std::make_shared<ListenerPosMap>(this);
    m_areaMap = std::make_shared<ListenerRectMap>(this, simulation);
    m_speakerMap = std::make_shared<SpeakerMap>(this);
    m_grid = new QwtPlotGrid;
    m_picker = new TopViewPicker(canvas(), [this] {
        QObject *object = hoveredObject();
        return object && !qobject_cast<Pxl::ListenerAreaObject *>(object);
    });
    m_picker->setTrackerMode(QwtPicker::AlwaysOn);
    m_control = new TopViewPlotControl(simulation, canvas());
    m_adjuster = new AxisAdjuster(QwtPlot::yRight, 0.0, 200.0, 5.0, this);
    m_progress = new MappingProgressIndicator(canvas());
    m_replotTimer = new QTimer(this);
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(0);
    connect(m_replotTimer, &QTimer::timeout, this, &QwtPlot::replot);

    setAutoDelete(false);
    m_grid->attach(this);
    plotLayout()->setAlignCanvasToScales(true);
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
    setAxisTitle(QwtPlot::yRight, tr("SPL [dB]"));
    loadSplRange();
    setMouseTracking(true);
    canvas()->setMouseTracking(true);
    window()->installEventFilter(this);

    connect(m_control, &TopViewPlotControl::modeChanged, this, &TopViewWidget::setMode);
    connect(m_control, &TopViewPlotControl::fitToScenarioRequested, this, [this] {
        fitToScenario();
        applyAxes();
        replot();
    });
    connect(m_control, &TopViewPlotControl::zoomInRequested, this, [this] { zoomBy(1.25); });
    connect(m_control, &TopViewPlotControl::zoomOutRequested, this, [this] { zoomBy(0.8); });
    connect(m_picker.data(), QOverload<const QRectF &>::of(&QwtPlotPicker::selected), this,
            &TopViewWidget::onRectSelected);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, &TopViewWidget::setSplRange);
    if (m_simulation)
        connect(m_simulation, &VenueSimulation::inputSignalChanged, this, &TopViewWidget::updateColorBar);
    if (m_manager) {
        connect(m_manager, &Pxl::ScenarioDbManager::modelsReloaded, this, [this] {
            loadSplRange();
            fitToScenario();
            applyAxes();
            replot();
        });
    }

    if (m_listeners) {
        m_listenerSync = new Pxl::Synchronizer(m_listeners, this);
        m_listenerSync->addMap(m_areaMap);
        m_listenerSync->addMap(m_positionMap);
    }
    if (m_devices) {
        m_deviceSync = new Pxl::Synchronizer(m_devices, this);
        m_deviceSync->addMap(m_speakerMap);
    }
    updateColorBar();
}

TopViewWidget::~TopViewWidget()
{
    if (QWidget *top = window())
        top->removeEventFilter(this);
    m_hovered.reset();
    delete m_listenerSync;
    delete m_deviceSync;
    m_listenerSync = nullptr;
    m_deviceSync = nullptr;
    m_mode.reset();
    m_positionMap.reset();
    m_areaMap.reset();
    m_speakerMap.reset();
    delete m_grid;
}

void TopViewWidget::onRectSelected(const QRectF &rect)
{
    if (m_mode)
        m_mode->rectSelected(rect);
}

QList<ScenarioPlotItem *> TopViewWidget::allItems() const
{
    return scenarioPlotItemsOf(m_speakerMap, m_positionMap, m_areaMap);
}

std::shared_ptr<ScenarioPlotItem> TopViewWidget::sharedItem(ScenarioPlotItem *item) const
{
    return sharedScenarioPlotItem(item, m_speakerMap, m_positionMap, m_areaMap);
}

ScenarioPlotItem *TopViewWidget::itemAt(const QPointF &point) const
{
    return PlotItemHover::topmostAt(allItems(), point);
}

void TopViewWidget::setHoveredItem(ScenarioPlotItem *item)
{
    if (m_hovered.lock().get() != item)
        PlotItemHover::move(m_hovered, sharedItem(item));
}

ScenarioPlotItem *TopViewWidget::hoveredItem() const
{
    return m_hovered.lock().get();
}

QObject *TopViewWidget::hoveredObject() const
{
    return PlotItemHover::objectOf(m_hovered);
}

LoudspeakerPlotItem *TopViewWidget::speakerItem(QObject *system) const
{
    auto *typed = qobject_cast<Pxl::LoudspeakerSystemObject *>(system);
    return typed && m_speakerMap ? m_speakerMap->itemOf(typed) : nullptr;
}

PositionTopPlotItem *TopViewWidget::positionItem(QObject *position) const
{
    auto *typed = qobject_cast<Pxl::ListenerPosition *>(position);
    return typed && m_positionMap ? m_positionMap->itemOf(typed) : nullptr;
}

ListenerAreaPlotItem *TopViewWidget::areaItem(QObject *area) const
{
    auto *typed = qobject_cast<Pxl::ListenerAreaObject *>(area);
    return typed && m_areaMap ? m_areaMap->itemOf(typed) : nullptr;
}

ScenarioPlotItem *TopViewWidget::itemFor(QObject *object) const
{
    if (!object)
        return nullptr;
    if (ScenarioPlotItem *item = positionItem(object))
        return item;
    if (ScenarioPlotItem *item = areaItem(object))
        return item;
    return speakerItem(object);
}

void TopViewWidget::setEditedObject(QObject *object)
{
    if (object == m_edited.data())
        return;
    if (ScenarioPlotItem *old = itemFor(m_edited.data()))
        old->setActive(false);
    if (m_edited)
        disconnect(m_edited.data(), nullptr, this, nullptr);
    m_edited = object;
    if (ScenarioPlotItem *item = itemFor(object))
        item->setActive(true);
    if (object && m_groupHook && m_groupHook->isGroup(object)) {
        if (auto *persistent = qobject_cast<Pxl::AbstractPersistentObject *>(object)) {
            connect(persistent, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
                if (key == QLatin1String("m2m.members"))
                    updateGroupMarkers();
            });
        }
    }
    updateGroupMarkers();
    replot();
}

void TopViewWidget::updateGroupMarkers()
{
    if (!m_speakerMap)
        return;
    QObject *edited = m_edited.data();
    const bool group = edited && m_groupHook && m_groupHook->isGroup(edited);
    const QList<QObject *> members = group ? m_groupHook->members(edited) : QList<QObject *>();
    for (auto it = m_speakerMap->items().constBegin(); it != m_speakerMap->items().constEnd(); ++it)
        it.value()->setGroupMarkerVisible(group && members.contains(it.key()));
}

void TopViewWidget::setMode(Pxl::Orv::UiMode mode)
{
    if (m_mode && m_mode->mode() == mode)
        return;
    if (mode >= Pxl::Orv::DefaultMode && mode <= Pxl::Orv::SelectMode)
        installMode(mode);
    m_control->setMode(mode);
}

void TopViewWidget::installMode(Pxl::Orv::UiMode mode)
{
    std::unique_ptr<AbstractTopViewMode> next;
    switch (mode) {
    case Pxl::Orv::MoveMode:
        next = std::make_unique<TopViewModeMove>(this);
        break;
    case Pxl::Orv::ModifyMode:
        next = std::make_unique<TopViewModeModify>(this);
        break;
    case Pxl::Orv::SelectMode:
        next = std::make_unique<TopViewModeSelect>(this);
        break;
    default:
        next = std::make_unique<TopViewModeDefault>(this);
        break;
    }
    std::swap(next, m_mode);
    next.reset();
}

void TopViewWidget::applyAxes()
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

void TopViewWidget::scheduleReplot()
{
    if (!m_replotTimer->isActive())
        m_replotTimer->start();
}

void TopViewWidget::fitToScenario()
{
    QRectF bounds = Pxl::scenarioBoundingRect(m_manager);
    qCDebug(lcScenarioViews) << "Fit to scenario: bound=" << bounds;
    const double margin = std::max(bounds.width() / 20.0, 1.0);
    bounds.adjust(-margin, -margin, margin, margin);
    m_centre = bounds.center();
    const double sx = canvas()->width() / bounds.width();
    const double sy = canvas()->height() / bounds.height();
    m_scale = float(std::min(sy, sx));
    m_fitPending = false;
}

void TopViewWidget::zoomBy(double factor)
{
    m_scale = float(std::max(std::min(double(m_scale) * factor, 1000.0), 0.1));
    applyAxes();
    for (ScenarioPlotItem *item : allItems())
        item->viewChanged();
    replot();
}

QPointF TopViewWidget::plotPointOf(const QPoint &widgetPosition) const
{
    const QPoint inCanvas = canvas()->mapFrom(this, widgetPosition);
    return QPointF(canvasMap(QwtPlot::xBottom).invTransform(inCanvas.x()),
                   canvasMap(QwtPlot::yLeft).invTransform(inCanvas.y()));
}

QPoint TopViewWidget::widgetPointOf(const QPointF &plotPoint) const
{
    const QPointF inCanvas(canvasMap(QwtPlot::xBottom).transform(plotPoint.x()),
                           canvasMap(QwtPlot::yLeft).transform(plotPoint.y()));
    return canvas()->mapTo(this, inCanvas.toPoint());
}

void TopViewWidget::wheelEvent(QWheelEvent *event)
{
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

void TopViewWidget::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    if (m_fitPending)
        fitToScenario();
    applyAxes();
    replot();
}

void TopViewWidget::setSplRange(double lo, double hi)
{
    m_splRange = QwtInterval(lo, hi);
    forEachArea([this](ListenerAreaPlotItem *item) { item->setSplRange(m_splRange); });
    updateColorBar();
    replot();
    if (!m_loadingRange && m_manager && m_manager->scenario()) {
        m_manager->scenario()->setValues(
            {{QStringLiteral("mapping_splrange_lo"), lo}, {QStringLiteral("mapping_splrange_hi"), hi}});
    }
    emit splLimitsChanged(m_splRange);
}

void TopViewWidget::loadSplRange()
{
    if (!m_manager || !m_manager->scenario())
        return;
    m_loadingRange = true;
    try {
        const double lo = m_manager->scenario()->value(QStringLiteral("mapping_splrange_lo")).toDouble();
        const double hi = m_manager->scenario()->value(QStringLiteral("mapping_splrange_hi")).toDouble();
        setSplRange(lo, hi);
    } catch (...) {
        m_loadingRange = false;
        throw;
    }
    m_loadingRange = false;
}

void TopViewWidget::updateColorBar()
{
    const bool show = m_simulation && m_simulation->isSimulationEnabled() && m_areaMap &&
                      !m_areaMap->items().isEmpty();
    if (!show) {
        enableAxis(QwtPlot::yRight, false);
        return;
    }
    enableAxis(QwtPlot::yRight, true);
    QwtColorMap *map = GlobalStyleParams::instance() ? GlobalStyleParams::instance()->createMappingColourMap()
                                                     : new QwtLinearColorMap;
    axisWidget(QwtPlot::yRight)->setColorMap(m_splRange, map);
    setAxisScale(QwtPlot::yRight, m_splRange.minValue(), m_splRange.maxValue());
    m_adjuster->setLimits(m_splRange.minValue(), m_splRange.maxValue());
}

void TopViewWidget::forEachArea(const std::function<void(ListenerAreaPlotItem *)> &action) const
{
    if (!m_areaMap)
        return;
    for (const auto &item : m_areaMap->items())
        action(item.get());
}

StylablePlotPicker *TopViewWidget::picker() const
{
    return m_picker.data();
}

void TopViewWidget::mousePressEvent(QMouseEvent *event)
{
    if (!canvas()->geometry().contains(event->pos()) || event->button() == Qt::RightButton)
        return;
    m_mode->mousePressEvent(event);
    scheduleReplot();
}

void TopViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!canvas()->geometry().contains(event->pos()))
        return;
    m_mode->mouseMoveEvent(event);
    scheduleReplot();
}

void TopViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    m_mode->mouseReleaseEvent(event);
    scheduleReplot();
}

void TopViewWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_mode->mouseDoubleClickEvent(event);
    scheduleReplot();
}

void TopViewWidget::leaveEvent(QEvent *event)
{
    QwtPlot::leaveEvent(event);
    if (m_mode->mode() != Pxl::Orv::DefaultMode) {
        installMode(Pxl::Orv::DefaultMode);
        m_control->setMode(Pxl::Orv::DefaultMode);
    }
}

void TopViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    setHoveredItem(itemAt(plotPointOf(event->pos())));
    ScenarioPlotItem *item = hoveredItem();
    if (!item)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("topViewContextMenu"));
    menu.addSeparator();
    menu.addActions(item->contextActions());
    menu.exec(event->globalPos());
}

bool TopViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !testAttribute(Qt::WA_UnderMouse))
        return QwtPlot::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool busy = m_mode->isBusy();
    const Pxl::Orv::UiMode current = m_mode->mode();
    if (event->type() == QEvent::KeyPress) {
        Pxl::Orv::UiMode wanted = current;
        switch (key->key()) {
        case Qt::Key_Control:
            wanted = Pxl::Orv::MoveMode;
            break;
        case Qt::Key_Alt:
            wanted = Pxl::Orv::ModifyMode;
            break;
        case Qt::Key_Shift:
            wanted = Pxl::Orv::SelectMode;
            break;
        case Qt::Key_Escape:
            m_mode->cancel();
            replot();
            return false;
        default:
            return QwtPlot::eventFilter(watched, event);
        }
        if (wanted == current || busy)
            return QwtPlot::eventFilter(watched, event);
        installMode(wanted);
        m_control->setMode(wanted);
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        if (busy)
            return QwtPlot::eventFilter(watched, event);
        if (current != Pxl::Orv::DefaultMode) {
            installMode(Pxl::Orv::DefaultMode);
            m_control->setMode(Pxl::Orv::DefaultMode);
        }
        return true;
    default:
        return QwtPlot::eventFilter(watched, event);
    }
}

QColor TopViewWidget::gridColor() const
{
    return m_grid->majorPen().color();
}

void TopViewWidget::setGridColor(const QColor &colour)
{
    m_grid->setMajorPen(colour, 0, Qt::SolidLine);
}

QColor TopViewWidget::fontColor() const
{
    return m_picker ? m_picker->textColor() : QColor();
}

void TopViewWidget::setFontColor(const QColor &colour)
{
    if (m_picker)
        m_picker->setTextColor(colour);
}

QBrush TopViewWidget::fontBackground() const
{
    return m_picker ? m_picker->backgroundBrush() : QBrush();
}

void TopViewWidget::setFontBackground(const QBrush &brush)
{
    if (m_picker)
        m_picker->setBackgroundBrush(brush);
}

QColor TopViewWidget::rubberBandColor() const
{
    return m_picker ? m_picker->rubberBandPen().color() : QColor();
}

void TopViewWidget::setRubberBandColor(const QColor &colour)
{
    if (!m_picker)
        return;
    QPen pen = m_picker->rubberBandPen();
    pen.setColor(colour);
    m_picker->setRubberBandPen(pen);
}

int TopViewWidget::rubberBandWidth() const
{
    return m_picker ? m_picker->rubberBandPen().width() : 0;
}

void TopViewWidget::setRubberBandWidth(int width)
{
    if (!m_picker)
        return;
    QPen pen = m_picker->rubberBandPen();
    pen.setWidth(width);
    m_picker->setRubberBandPen(pen);
}

void TopViewWidget::setListenerObjectActiveBorderColor(const QColor &colour)
{
    m_listenerActiveBorder = colour;
    forEachArea([](ListenerAreaPlotItem *item) { item->updateMarkers(); });
    replot();
}

void TopViewWidget::setListenerObjectBorderColor(const QColor &colour)
{
    m_listenerBorder = colour;
    forEachArea([](ListenerAreaPlotItem *item) { item->updateMarkers(); });
    replot();
}

void TopViewWidget::setAimLineBaseColor(const QColor &colour)
{
    m_aimLineBase = colour;
    if (m_speakerMap) {
        for (const auto &item : m_speakerMap->items())
            item->updateAimLinePen();
    }
    if (m_positionMap) {
        for (const auto &item : m_positionMap->items())
            item->updateAimLinePen();
    }
    replot();
}

void TopViewWidget::setGroupMarkerColor(const QColor &colour)
{
    m_groupMarker = colour;
    if (m_speakerMap) {
        for (const auto &item : m_speakerMap->items())
            item->updateGroupMarkerSymbol();
    }
}

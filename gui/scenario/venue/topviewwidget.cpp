/*
 * Shows the scenario from above: model objects become plot items, and the user's mouse and keys
 * act on them through the current mode. Synchronizers feed three maps, which hold the items and
 * ask the view to redraw. Mouse events go to m_mode, which is replaced from the strip's buttons,
 * from held keys or when the mouse leaves. The SPL range is shared by the area items, the colour
 * bar, its adjuster and the stored scenario, and setSplRange() passes a change on to them.
 * fitToScenario() only computes scale and centre; applyAxes() and a replot must follow.
 */
#include "scenario/venue/topviewwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <qwt_color_map.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

#include "common/plots/axisadjuster.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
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
    // Asks the item as well: the view is redrawn only if takeChange() returns true and the map is
    // not limited to structural refreshes. The other two maps leave onChange() to the base class.
    void onChange(Pxl::ListenerPosition *, PositionTopPlotItem *item, const QString &key) override
    {
        if (acceptsChange(key) && item->takeChange(key) && !structuralRefreshOnly())
            refresh();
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
        // A new area starts with the view's current SPL range, since setSplRange() reaches only
        // items that already exist. Its watcher joins the progress indicator, which must therefore
        // be made before the maps are synchronized.
        auto *item = new ListenerAreaPlotItem(object, m_simulation, m_view);
        item->setSplRange(m_view->splRange());
        m_view->progressIndicator()->addWatcher(item->watcher());
        return item;
    }
    void updateItem(Pxl::ListenerAreaObject *, ListenerAreaPlotItem *item) override { item->updateGeometry(); }
    void refresh() override
    {
        // The colour bar is shown only while there are areas, so a change in their set can switch
        // it on or off.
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
        // The height moves nothing in this view, but the hover label shows it.
        return key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y") ||
               key == QLatin1String("ls.pos_z") || key == QLatin1String("ls.dir_phi") ||
               key == QLatin1String("name") || key == QLatin1String("calc.is_eff_mute");
    }

private:
    TopViewWidget *m_view;
};

TopViewWidget::TopViewWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent)
    : VenuePlotWidget(manager, simulation, parent), m_manager(manager)
{
    setObjectName(QStringLiteral("TopViewWidget"));
    m_mode = std::make_unique<TopViewModeDefault>(this);
    m_positionMap = std::make_shared<ListenerPosMap>(this);
    m_areaMap = std::make_shared<ListenerRectMap>(this, simulation);
    m_speakerMap = std::make_shared<SpeakerMap>(this);
    m_picker = new TopViewPicker(canvas(), [this] {
        QObject *object = hoveredObject();
        return object && !qobject_cast<Pxl::ListenerAreaObject *>(object);
    });
    m_picker->setTrackerMode(QwtPicker::AlwaysOn);
    m_control = new TopViewPlotControl(simulation, canvas());
    m_adjuster = new AxisAdjuster(QwtPlot::yRight, 0.0, 200.0, 5.0, this);
    m_progress = new MappingProgressIndicator(canvas());
    // From the user's action: the model's build comes before any map.
    if (simulation)
        m_progress->addWatcher(simulation->modelWatcher());

    plotLayout()->setAlignCanvasToScales(true);
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    // The x labels keep a few pixels from the splitter handle below the
    // view, whose grip would otherwise sit right under a label.
    setContentsMargins(0, 0, 0, PxaGui::px(5));
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
    setAxisTitle(QwtPlot::yRight, tr("SPL [dB]"));
    loadSplRange();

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
        // Reloaded models bring their own SPL range and extent, so both are taken afresh and any
        // panning or zooming is given up.
        connect(m_manager, &Pxl::ScenarioDbManager::modelsReloaded, this, [this] {
            loadSplRange();
            fitToScenario();
            applyAxes();
            replot();
        });
    }

    // Comes last because the maps call back into the view when they make items: the progress
    // indicator, the SPL range and the adjuster must be in place. The colour bar is updated
    // afterwards, when the areas are known.
    m_listenerSync = synchronize(m_listeners, {m_areaMap, m_positionMap});
    m_deviceSync = synchronize(m_devices, {m_speakerMap});
    updateColorBar();
}

TopViewWidget::~TopViewWidget()
{
    if (QWidget *top = window())
        top->removeEventFilter(this);
    // The synchronizers go first so that they no longer feed the maps, then the mode, which may
    // refer to items (the modify mode keeps a weak_ptr to one), and the maps last, while the plot
    // itself still exists.
    releaseSynchronizers();
    m_mode.reset();
    m_positionMap.reset();
    m_areaMap.reset();
    m_speakerMap.reset();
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

LoudspeakerPlotItem *TopViewWidget::speakerItem(QObject *system) const
{
    return scenarioPlotItemFor(m_speakerMap, system);
}

PositionTopPlotItem *TopViewWidget::positionItem(QObject *position) const
{
    return scenarioPlotItemFor(m_positionMap, position);
}

ListenerAreaPlotItem *TopViewWidget::areaItem(QObject *area) const
{
    return scenarioPlotItemFor(m_areaMap, area);
}

ScenarioPlotItem *TopViewWidget::itemFor(QObject *object) const
{
    return firstScenarioPlotItemFor(object, m_positionMap, m_areaMap, m_speakerMap);
}

void TopViewWidget::setEditedObject(QObject *object)
{
    if (object == m_edited.data())
        return;
    if (ScenarioPlotItem *old = itemFor(m_edited.data()))
        old->setActive(false);
    // Drops every connection from the old object to this view, not only the one made below, so
    // another connection from an edited object to the view would be lost here too.
    if (m_edited)
        disconnect(m_edited.data(), nullptr, this, nullptr);
    m_edited = object;
    if (ScenarioPlotItem *item = itemFor(object))
        item->setActive(true);
    // Only a group needs watching: its markers sit on the loudspeaker systems that are its
    // members, and they must follow when the membership changes.
    if (object && m_groupHook && m_groupHook->isGroup(object)) {
        if (auto *persistent = qobject_cast<Pxl::AbstractPersistentObject *>(object)) {
            connect(persistent, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
                if (key == QLatin1String("m2m.members")) {
                    updateGroupMarkers();
                    scheduleReplot();
                }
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
    // Visits every loudspeaker item, so that those that left the group, or all when no group is
    // edited, lose their marker.
    for (auto it = m_speakerMap->items().constBegin(); it != m_speakerMap->items().constEnd(); ++it)
        it.value()->setGroupMarkerVisible(group && members.contains(it.key()));
}

// Four modes here (default, move, modify, select); the side view has the
// first two.
void TopViewWidget::setMode(Pxl::Orv::UiMode mode)
{
    // Also ends the exchange with the strip: m_control->setMode() announces the mode, which comes
    // back here and finds it installed.
    if (m_mode && m_mode->mode() == mode)
        return;
    if (mode >= Pxl::Orv::DefaultMode && mode <= Pxl::Orv::SelectMode)
        installMode(mode);
    m_control->setMode(mode);
}

// Makes the new mode while the old one still exists, so m_mode is never null in between. The old
// mode is destroyed last, after the new one has set the cursor: a mode's destructor that touched
// the cursor would undo that.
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

// Sets the scale (pixels per metre) and centre so that the scenario fits below the strip. Bounds
// of 40 x 20 m get a margin of 40 / 20 = 2 m and become 44 x 24 m. On a canvas of 880 x 600 pixels
// with a strip 40 high, the scales are 880 / 44 = 20 and 560 / 24 = 23.3; the smaller, 20, is
// taken. The centre moves up by 20 pixels, which is 20 / 20 = 1 m.
void TopViewWidget::fitToScenario()
{
    QRectF bounds = Pxl::scenarioBoundingRect(m_manager);
    qCDebug(lcScenarioViews) << "Fit to scenario: bound=" << bounds;
    // At least 1 m on each side also keeps the divisions below away from zero when the scenario is
    // empty or a single point.
    const double margin = std::max(bounds.width() / 20.0, 1.0);
    bounds.adjust(-margin, -margin, margin, margin);
    // The scenario goes below the control strip's rows (two or three where
    // the canvas is narrow), centred in the rest of the canvas.
    const int height = canvas()->height();
    const int strip = m_control->isHidden() ? 0 : m_control->geometry().bottom() + 1;
    // The scenario keeps at least half the canvas, even under a strip that is higher: with height
    // 100 and strip 70 it gets 50, not 30.
    const int below = std::max(height - strip, height / 2);
    const double sx = canvas()->width() / bounds.width();
    const double sy = below / bounds.height();
    m_scale = float(std::min(sy, sx));
    // The canvas's centre lies half the strip (whole pixels) above the
    // scenario's (y up).
    const int shift = (height - below) / 2;
    m_centre = bounds.center() + QPointF(0.0, shift / double(m_scale));
    m_fitPending = false;
    // resizeEvent() compares these copies with the current values: a view still as fitted is
    // fitted again, one the user has panned or zoomed is left as it is.
    m_fittedCentre = m_centre;
    m_fittedScale = m_scale;
}

void TopViewWidget::scaleChanged()
{
    for (ScenarioPlotItem *item : allItems())
        item->viewChanged();
}

void TopViewWidget::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    if (m_fitPending || (m_centre == m_fittedCentre && m_scale == m_fittedScale))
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
    // While loadSplRange() runs, the values come from the scenario and are not written back to it.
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
        // The flag is cleared before the exception goes on; left set, later changes of the range
        // would no longer be stored.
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
    // The scale widget takes ownership of the colour map and deletes the previous one, so each
    // call makes a new one.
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

// The right button is the context menu's, never the mode's; the side view's
// modes take every button.
void TopViewWidget::mousePressEvent(QMouseEvent *event)
{
    if (!canvas()->geometry().contains(event->pos()) || event->button() == Qt::RightButton)
        return;
    m_mode->mousePressEvent(event);
    scheduleReplot();
}

void TopViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A drag stands still while the mouse is outside the canvas and goes on when it returns.
    if (!canvas()->geometry().contains(event->pos()))
        return;
    m_mode->mouseMoveEvent(event);
    scheduleReplot();
}

void TopViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases are not limited to the canvas: a drag that ends outside it must still reach the
    // mode, or the mode would stay busy.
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
    // Nothing is under the mouse any more: no item keeps its hover label.
    if (hoveredItem()) {
        setHoveredItem(nullptr);
        scheduleReplot();
    }
    // eventFilter() ignores keys while the mouse is elsewhere, so the release of a held mode key
    // would go unnoticed and the mode would stick. Modes picked with a button end here too.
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
    // QMenu does not take ownership of added actions; they must live until exec() returns.
    menu.addActions(item->contextActions());
    menu.exec(event->globalPos());
}

// Ctrl, Alt and Shift hold the move, modify and select modes while the mouse is over the view: a
// press installs the mode, a release returns to the default one.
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
            // Returns false so that the press also reaches other receivers. The release of Escape
            // then leaves the mode, unless it is still busy.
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
        // A key released in the middle of a drag changes nothing, so the mode outlasts the key
        // until one of these keys is released again, the mouse leaves or another mode is chosen.
        if (busy)
            return QwtPlot::eventFilter(watched, event);
        // Any of these keys ends any mode: with Ctrl held, a press of Shift gives the select mode,
        // and releasing Ctrl then goes to the default mode although Shift is still down.
        if (current != Pxl::Orv::DefaultMode) {
            installMode(Pxl::Orv::DefaultMode);
            m_control->setMode(Pxl::Orv::DefaultMode);
        }
        return true;
    default:
        return QwtPlot::eventFilter(watched, event);
    }
}

// The text and rubber band settings live in the picker alone. Without a picker the getters return
// defaults and the setters do nothing.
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

void TopViewWidget::listenerBordersChanged()
{
    forEachArea([](ListenerAreaPlotItem *item) { item->updateMarkers(); });
}

void TopViewWidget::setAimLineBaseColor(const QColor &colour)
{
    // Stored before the items are told, since updateAimLinePen() takes no colour.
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
    // The markers lie in the kept layer: a later map alone would not show them.
    scheduleReplot();
}

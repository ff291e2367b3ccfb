#pragma once

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <qwt_interval.h>
#include <qwt_plot.h>

#include "pxl/core/orv.h"

class AbstractTopViewMode;
class AxisAdjuster;
class LoudspeakerPlotItem;
class ListenerAreaPlotItem;
class MappingProgressIndicator;
class PositionTopPlotItem;
class QwtPlotGrid;
class ScenarioPlotItem;
class SpeakerGroupHook;
class StylablePlotPicker;
class TopViewPlotControl;
class VenueSimulation;

namespace Pxl {
class DeviceObject;
class DevicesModel;
class ListenerObject;
class ListenerObjectsModel;
class ScenarioDbManager;
class Synchronizer;
} // namespace Pxl

// The venue seen from above: audience areas with their SPL maps and the
// map's colour bar, listener positions, loudspeaker systems with their
// outlines and aim lines. The user pans and zooms, hovers, opens an object by
// double click or its context menu, and moves, turns, reshapes and groups
// objects through the interaction modes (held Ctrl, Alt, Shift or the
// control's buttons).
class TopViewWidget : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
    Q_PROPERTY(QColor rubberBandColor READ rubberBandColor WRITE setRubberBandColor)
    Q_PROPERTY(int rubberBandWidth READ rubberBandWidth WRITE setRubberBandWidth)
    Q_PROPERTY(QColor listenerObjectActiveBorderColor READ listenerObjectActiveBorderColor WRITE
                   setListenerObjectActiveBorderColor)
    Q_PROPERTY(QColor listenerObjectBorderColor READ listenerObjectBorderColor WRITE setListenerObjectBorderColor)
    Q_PROPERTY(QColor aimLineBaseColor READ aimLineBaseColor WRITE setAimLineBaseColor)
    Q_PROPERTY(QColor handleBorderColor MEMBER m_handleBorderColor)
    Q_PROPERTY(QBrush handleBrush MEMBER m_handleBrush)
    Q_PROPERTY(QBrush handleBrushHighlight MEMBER m_handleBrushHighlight)
    Q_PROPERTY(QColor groupMarkerColor READ groupMarkerColor WRITE setGroupMarkerColor)
    Q_PROPERTY(QColor speakerEdgeColor MEMBER m_speakerEdgeColor)
    Q_PROPERTY(QColor speakerEdgeInactiveColor MEMBER m_speakerEdgeInactiveColor)

public:
    class ListenerPosMap;
    class ListenerRectMap;
    class SpeakerMap;

    TopViewWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent = nullptr);
    ~TopViewWidget() override;

    // Groups are drawn and selected through the hook (none: no groups).
    void setSpeakerGroupHook(SpeakerGroupHook *hook) { m_groupHook = hook; }
    SpeakerGroupHook *speakerGroupHook() const { return m_groupHook; }

    void setEditedObject(QObject *object);
    QObject *editedObject() const { return m_edited.data(); }
    QwtInterval splRange() const { return m_splRange; }
    void setMode(Pxl::Orv::UiMode mode);
    AbstractTopViewMode *mode() const { return m_mode.get(); }

    ScenarioPlotItem *itemAt(const QPointF &point) const;
    void setHoveredItem(ScenarioPlotItem *item);
    ScenarioPlotItem *hoveredItem() const;
    QObject *hoveredObject() const;
    // Loudspeaker systems, then listener positions, then audience areas.
    QList<ScenarioPlotItem *> allItems() const;
    ScenarioPlotItem *itemFor(QObject *object) const;
    // The owning pointer of an item of the maps; empty for another.
    std::shared_ptr<ScenarioPlotItem> sharedItem(ScenarioPlotItem *item) const;
    LoudspeakerPlotItem *speakerItem(QObject *system) const;
    PositionTopPlotItem *positionItem(QObject *position) const;
    ListenerAreaPlotItem *areaItem(QObject *area) const;

    void applyAxes();
    // A replot in the next turn of the event loop; many requests make one.
    void scheduleReplot();
    void fitToScenario();
    void zoomBy(double factor);
    void setSplRange(double lo, double hi);
    void loadSplRange();
    void updateColorBar();
    void updateGroupMarkers();

    QPointF viewCentre() const { return m_centre; }
    void setViewCentre(const QPointF &centre) { m_centre = centre; }
    float viewScale() const { return m_scale; }
    const QCursor &savedCanvasCursor() const { return m_savedCursor; }
    StylablePlotPicker *picker() const;
    Pxl::DevicesModel *devicesModel() const { return m_devices; }
    Pxl::ListenerObjectsModel *listenerObjectsModel() const { return m_listeners; }
    TopViewPlotControl *plotControl() const { return m_control; }
    MappingProgressIndicator *progressIndicator() const { return m_progress; }
    AxisAdjuster *axisAdjuster() const { return m_adjuster; }
    QwtPlotGrid *grid() const { return m_grid; }
    // The plot point of a position in this widget's pixels.
    QPointF plotPointOf(const QPoint &widgetPosition) const;
    // The widget pixel of a plot point (for tests and modes).
    QPoint widgetPointOf(const QPointF &plotPoint) const;

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);
    QColor rubberBandColor() const;
    void setRubberBandColor(const QColor &colour);
    int rubberBandWidth() const;
    void setRubberBandWidth(int width);
    QColor listenerObjectActiveBorderColor() const { return m_listenerActiveBorder; }
    void setListenerObjectActiveBorderColor(const QColor &colour);
    QColor listenerObjectBorderColor() const { return m_listenerBorder; }
    void setListenerObjectBorderColor(const QColor &colour);
    QColor aimLineBaseColor() const { return m_aimLineBase; }
    void setAimLineBaseColor(const QColor &colour);
    QColor groupMarkerColor() const { return m_groupMarker; }
    void setGroupMarkerColor(const QColor &colour);

signals:
    void listenerSelected(Pxl::ListenerObject *object);
    void deviceSelected(Pxl::DeviceObject *object);
    void splLimitsChanged(const QwtInterval &range);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installMode(Pxl::Orv::UiMode mode);
    void forEachArea(const std::function<void(ListenerAreaPlotItem *)> &action) const;
    void onRectSelected(const QRectF &rect);

    QCursor m_savedCursor;
    QColor m_listenerActiveBorder;
    QColor m_listenerBorder;
    QColor m_aimLineBase{Qt::blue};
    QColor m_handleBorderColor{Qt::black};
    QBrush m_handleBrush{Qt::white, Qt::SolidPattern};
    QBrush m_handleBrushHighlight{Qt::red, Qt::SolidPattern};
    QColor m_groupMarker{Qt::blue};
    QColor m_speakerEdgeColor{Qt::white};
    QColor m_speakerEdgeInactiveColor{Qt::lightGray};

    Pxl::ScenarioDbManager *m_manager;
    Pxl::ListenerObjectsModel *m_listeners;
    Pxl::DevicesModel *m_devices;
    VenueSimulation *m_simulation;
    SpeakerGroupHook *m_groupHook = nullptr;
    QPointer<QObject> m_edited;
    QMetaObject::Connection m_groupConnection;
    std::unique_ptr<AbstractTopViewMode> m_mode;
    std::shared_ptr<ListenerPosMap> m_positionMap;
    std::shared_ptr<ListenerRectMap> m_areaMap;
    std::shared_ptr<SpeakerMap> m_speakerMap;
    QwtPlotGrid *m_grid;
    QPointer<StylablePlotPicker> m_picker;
    std::weak_ptr<ScenarioPlotItem> m_hovered;
    TopViewPlotControl *m_control;
    AxisAdjuster *m_adjuster;
    MappingProgressIndicator *m_progress;
    bool m_fitPending = true;
    float m_scale = 10.0f;
    QPointF m_centre;
    bool m_loadingRange = false;
    QwtInterval m_splRange{70.0, 120.0};
    QTimer *m_replotTimer = nullptr;
    Pxl::Synchronizer *m_listenerSync = nullptr;
    Pxl::Synchronizer *m_deviceSync = nullptr;
};

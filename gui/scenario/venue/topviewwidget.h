#pragma once

#include <QBrush>
#include <QColor>
#include <QPointer>

#include <memory>

#include <qwt_interval.h>

#include "pxl/core/orv.h"
#include "scenario/venue/venueplotwidget.h"

class AbstractTopViewMode;
class AxisAdjuster;
class LoudspeakerPlotItem;
class ListenerAreaPlotItem;
class MappingProgressIndicator;
class PositionTopPlotItem;
class ScenarioPlotItem;
class SpeakerGroupHook;
class StylablePlotPicker;
class TopViewPlotControl;
class VenueSimulation;

namespace Pxl {
class DeviceObject;
class ListenerObject;
class ScenarioDbManager;
} // namespace Pxl

// The venue seen from above: audience areas with their SPL maps and the
// map's colour bar, listener positions, loudspeaker systems with their
// outlines and aim lines. The user pans and zooms, hovers, opens an object by
// double click or its context menu, and moves, turns, reshapes and groups
// objects through the interaction modes (held Ctrl, Alt, Shift or the
// control's buttons).
class TopViewWidget : public VenuePlotWidget
{
    Q_OBJECT
    // The picker shows the cursor's coordinates in these; the side view's
    // labels read them from members, and its aim lines their colour on drawing.
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
    Q_PROPERTY(QColor rubberBandColor READ rubberBandColor WRITE setRubberBandColor)
    Q_PROPERTY(int rubberBandWidth READ rubberBandWidth WRITE setRubberBandWidth)
    Q_PROPERTY(QColor aimLineBaseColor READ aimLineBaseColor WRITE setAimLineBaseColor)
    Q_PROPERTY(QColor handleBorderColor MEMBER m_handleBorderColor)
    Q_PROPERTY(QBrush handleBrush MEMBER m_handleBrush)
    Q_PROPERTY(QBrush handleBrushHighlight MEMBER m_handleBrushHighlight)
    Q_PROPERTY(QColor groupMarkerColor READ groupMarkerColor WRITE setGroupMarkerColor)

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

    // Loudspeaker systems, then listener positions, then audience areas.
    QList<ScenarioPlotItem *> allItems() const override;
    ScenarioPlotItem *itemFor(QObject *object) const;
    std::shared_ptr<ScenarioPlotItem> sharedItem(ScenarioPlotItem *item) const override;
    LoudspeakerPlotItem *speakerItem(QObject *system) const;
    PositionTopPlotItem *positionItem(QObject *position) const;
    ListenerAreaPlotItem *areaItem(QObject *area) const;

    void fitToScenario();
    void setSplRange(double lo, double hi);
    void loadSplRange();
    void updateColorBar();
    void updateGroupMarkers();

    StylablePlotPicker *picker() const;
    TopViewPlotControl *plotControl() const { return m_control; }
    MappingProgressIndicator *progressIndicator() const { return m_progress; }
    AxisAdjuster *axisAdjuster() const { return m_adjuster; }

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);
    QColor rubberBandColor() const;
    void setRubberBandColor(const QColor &colour);
    int rubberBandWidth() const;
    void setRubberBandWidth(int width);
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
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scaleChanged() override;
    void listenerBordersChanged() override;

private:
    void installMode(Pxl::Orv::UiMode mode);
    void forEachArea(const std::function<void(ListenerAreaPlotItem *)> &action) const;
    void onRectSelected(const QRectF &rect);

    QColor m_aimLineBase{Qt::blue};
    QColor m_handleBorderColor{Qt::black};
    QBrush m_handleBrush{Qt::white, Qt::SolidPattern};
    QBrush m_handleBrushHighlight{Qt::red, Qt::SolidPattern};
    QColor m_groupMarker{Qt::blue};

    Pxl::ScenarioDbManager *m_manager;
    SpeakerGroupHook *m_groupHook = nullptr;
    QPointer<QObject> m_edited;
    QMetaObject::Connection m_groupConnection;
    std::unique_ptr<AbstractTopViewMode> m_mode;
    std::shared_ptr<ListenerPosMap> m_positionMap;
    std::shared_ptr<ListenerRectMap> m_areaMap;
    std::shared_ptr<SpeakerMap> m_speakerMap;
    QPointer<StylablePlotPicker> m_picker;
    TopViewPlotControl *m_control;
    AxisAdjuster *m_adjuster;
    MappingProgressIndicator *m_progress;
    bool m_fitPending = true;
    // The view the last fit chose; while the user leaves it so, a resize
    // fits the scenario again (the window's first layouts, a splitter).
    QPointF m_fittedCentre;
    float m_fittedScale = 0.0f;
    bool m_loadingRange = false;
    QwtInterval m_splRange{70.0, 120.0};
};

#pragma once

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTimer>

#include <initializer_list>
#include <memory>

#include <qwt_plot.h>

#include "common/plots/reusedimagememory.h"

#include "pxl/scenario/synchronizer.h"

class QPainter;
class QwtPlotGrid;
class QwtPlotItem;
class QwtScaleMap;
class ScenarioPlotItem;
class VenueSimulation;

namespace Pxl {
class DevicesModel;
class ListenerObjectsModel;
class ScenarioDbManager;
} // namespace Pxl

// What the top and the side view share: the venue's models and their
// synchronizers, a view of one scale in pixels per metre about a centre, the
// grid, the hovered item, the saved canvas cursor, the style colours both
// read, and the replot of the next event-loop turn. A replot paints the
// canvas in the next paint of the window, not at once. Each view keeps its
// own maps, modes, keys and mouse handling.
//
// The canvas is drawn in two layers: the items below keptLayerZ (the maps,
// the areas, the grid) are drawn on every paint; the items from keptLayerZ
// up (listener positions, loudspeaker systems, their outlines and aim lines,
// labels) are drawn into a transparent image that is laid over them and kept
// until the next replot() or a change of the canvas's size, scales or
// painter. A new map replots with replotMaps(), which keeps that image: the
// paint then draws the maps' layer and copies the rest. A fresh view draws
// the same two layers, so that what a view keeps and what a new view of the
// same state draws are the same pixels.
class VenuePlotWidget : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor listenerObjectActiveBorderColor READ listenerObjectActiveBorderColor WRITE
                   setListenerObjectActiveBorderColor)
    Q_PROPERTY(QColor listenerObjectBorderColor READ listenerObjectBorderColor WRITE setListenerObjectBorderColor)
    Q_PROPERTY(QColor speakerEdgeColor MEMBER m_speakerEdgeColor)
    Q_PROPERTY(QColor speakerEdgeInactiveColor MEMBER m_speakerEdgeInactiveColor)

public:
    VenuePlotWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent);
    ~VenuePlotWidget() override;

    // The view's items, in the order that decides ties of equal z.
    virtual QList<ScenarioPlotItem *> allItems() const = 0;
    // The owning pointer of an item of the view's maps; empty for another.
    virtual std::shared_ptr<ScenarioPlotItem> sharedItem(ScenarioPlotItem *item) const = 0;

    ScenarioPlotItem *itemAt(const QPointF &point) const;
    void setHoveredItem(ScenarioPlotItem *item);
    ScenarioPlotItem *hoveredItem() const;
    QObject *hoveredObject() const;

    // The plot point of a canvas pixel, and of a pixel of this widget.
    QPointF canvasToPlot(const QPoint &canvasPosition) const;
    QPointF plotPointOf(const QPoint &widgetPosition) const;
    // The widget pixel of a plot point (for tests and modes).
    QPoint widgetPointOf(const QPointF &plotPoint) const;

    QPointF viewCentre() const { return m_centre; }
    void setViewCentre(const QPointF &centre) { m_centre = centre; }
    float viewScale() const { return m_scale; }
    // Sets both axes from the view centre and scale.
    void applyAxes();
    // Scales the view about its centre, within 0.1 to 1000 pixels per metre,
    // and replots.
    void zoomBy(double factor);
    // A replot in the next turn of the event loop; many requests make one.
    void scheduleReplot();
    // Items from this z up are drawn into the kept layer.
    static constexpr double keptLayerZ = 29.0;
    // Every layer is drawn again in the next paint.
    void replot() override;
    // Only the items below keptLayerZ changed (a new map, its opacity): the
    // next paint draws them and keeps the layer above.
    void replotMaps();
    // How often the kept layer was drawn (for tests).
    int keptLayerDraws() const { return m_keptDraws; }

    const QCursor &savedCanvasCursor() const { return m_savedCursor; }
    Pxl::DevicesModel *devicesModel() const { return m_devices; }
    Pxl::ListenerObjectsModel *listenerObjectsModel() const { return m_listeners; }
    QwtPlotGrid *grid() const { return m_grid; }

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor listenerObjectActiveBorderColor() const { return m_listenerActiveBorder; }
    void setListenerObjectActiveBorderColor(const QColor &colour);
    QColor listenerObjectBorderColor() const { return m_listenerBorder; }
    void setListenerObjectBorderColor(const QColor &colour);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void drawCanvas(QPainter *painter) override;

    // After a zoom changed the scale, before the replot.
    virtual void scaleChanged() {}
    // After a border colour of the audience areas changed, before the replot.
    virtual void listenerBordersChanged() = 0;

    // A synchronizer over the model carrying the maps in the given order;
    // none without a model.
    Pxl::Synchronizer *synchronize(QAbstractItemModel *model,
                                   std::initializer_list<std::shared_ptr<Pxl::Synchronizer::Map>> maps);
    // Deletes both synchronizers (before the maps go) and drops the hover.
    void releaseSynchronizers();

    Pxl::DevicesModel *m_devices;
    Pxl::ListenerObjectsModel *m_listeners;
    VenueSimulation *m_simulation;
    Pxl::Synchronizer *m_deviceSync = nullptr;
    Pxl::Synchronizer *m_listenerSync = nullptr;
    QTimer m_replotTimer;
    QPointF m_centre;
    float m_scale = 10.0f;

private:
    // What the kept layer was drawn for: a change of any of these draws it
    // again.
    struct LayerKey
    {
        QSize size;
        QRect contents;
        qreal ratio = 0.0;
        double maps[QwtPlot::axisCnt][4] = {};
        int hints = 0;
        bool operator==(const LayerKey &other) const;
    };

    void drawItem(QPainter *painter, QwtPlotItem *item, const QwtScaleMap maps[], const QRectF &canvasRect) const;

    // Declared before the image that lies over it.
    ReusedImageMemory m_keptMemory;
    QImage m_kept;
    LayerKey m_keptKey;
    bool m_keptValid = false;
    int m_keptDraws = 0;
    QCursor m_savedCursor;
    QwtPlotGrid *m_grid;
    std::weak_ptr<ScenarioPlotItem> m_hovered;
    QColor m_listenerActiveBorder;
    QColor m_listenerBorder;
    QColor m_speakerEdgeColor{Qt::white};
    QColor m_speakerEdgeInactiveColor{Qt::lightGray};
};

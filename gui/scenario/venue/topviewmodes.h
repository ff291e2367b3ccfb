#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <memory>

#include "pxl/core/orv.h"
#include "scenario/venue/movers.h"

class QMouseEvent;
class ScenarioPlotItem;
class TopViewWidget;

// An interaction mode of the top view: it receives the view's mouse events.
// The view owns one mode at a time; each mode sets the canvas cursor when it
// is made.
class AbstractTopViewMode
{
public:
    explicit AbstractTopViewMode(TopViewWidget *view) : m_view(view) {}
    virtual ~AbstractTopViewMode() = default;
    AbstractTopViewMode(const AbstractTopViewMode &) = delete;
    AbstractTopViewMode &operator=(const AbstractTopViewMode &) = delete;

    virtual Pxl::Orv::UiMode mode() const = 0;
    virtual void mouseMoveEvent(QMouseEvent *event) = 0;
    virtual void mousePressEvent(QMouseEvent *event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent *event) = 0;
    virtual void mouseDoubleClickEvent(QMouseEvent *event) = 0;
    // Escape was pressed.
    virtual void cancel() = 0;
    // The picker finished a rectangle (plot coordinates).
    virtual void rectSelected(const QRectF &rect) { Q_UNUSED(rect) }
    // While true the mode keys do not switch modes.
    virtual bool isBusy() const = 0;

protected:
    QPointF plotPoint(QMouseEvent *event) const;
    void updateHover(QMouseEvent *event);
    TopViewWidget *view() const { return m_view; }

private:
    TopViewWidget *m_view;
};

// Pans with any button, hovers objects, opens them by double click.
class TopViewModeDefault : public AbstractTopViewMode
{
public:
    explicit TopViewModeDefault(TopViewWidget *view);
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::DefaultMode; }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void cancel() override {}
    bool isBusy() const override { return m_panning; }

private:
    bool m_panning = false;
    QPoint m_last;
};

// Drags listener objects and loudspeaker systems.
class TopViewModeMove : public AbstractTopViewMode
{
public:
    explicit TopViewModeMove(TopViewWidget *view);
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::MoveMode; }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void cancel() override;
    bool isBusy() const override { return bool(m_mover); }

private:
    std::unique_ptr<AbstractMover> m_mover;
};

// Drags handles: vertices of audience areas, the direction lines of
// listener positions and loudspeaker systems.
class TopViewModeModify : public AbstractTopViewMode
{
public:
    explicit TopViewModeModify(TopViewWidget *view);
    ~TopViewModeModify() override;
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::ModifyMode; }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void cancel() override;
    bool isBusy() const override { return bool(m_mover); }

private:
    std::weak_ptr<ScenarioPlotItem> m_handleItem;
    std::unique_ptr<AbstractMover> m_mover;
};

// Collects loudspeaker systems into the speaker group of the selection, by
// click (toggles) or by rectangle (adds).
class TopViewModeSelect : public AbstractTopViewMode
{
public:
    explicit TopViewModeSelect(TopViewWidget *view);
    ~TopViewModeSelect() override;
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::SelectMode; }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void cancel() override {}
    void rectSelected(const QRectF &rect) override;
    bool isBusy() const override { return !m_pressed.isNull(); }

private:
    QPointer<QObject> m_pressed;
};

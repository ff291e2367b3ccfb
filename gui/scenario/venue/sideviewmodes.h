/*
 * Defines the interaction modes to which the side view forwards its mouse events. The view holds
 * one mode at a time and replaces it as a whole, so the state of a pan or drag lives and ends with
 * its mode object. A mode reports such an action through isBusy().
 */
#pragma once

#include <QPoint>

#include <memory>

#include "pxl/core/orv.h"
#include "scenario/venue/movers.h"

class QMouseEvent;
class SideViewWidget;

// An interaction mode of the side view: 0 pans and hovers, 1 drags objects
// within the plane.
class AbstractSideViewMode
{
public:
    explicit AbstractSideViewMode(SideViewWidget *view) : m_view(view) {}
    virtual ~AbstractSideViewMode() = default;
    AbstractSideViewMode(const AbstractSideViewMode &) = delete;
    AbstractSideViewMode &operator=(const AbstractSideViewMode &) = delete;

    virtual Pxl::Orv::UiMode mode() const = 0;
    virtual void mouseMove(QMouseEvent *event) = 0;
    virtual void mousePress(QMouseEvent *event) = 0;
    virtual void mouseRelease(QMouseEvent *event) = 0;
    virtual void cancel() = 0;
    // While true the view neither switches modes by key nor updates its plane.
    virtual bool isBusy() const = 0;

protected:
    SideViewWidget *view() const { return m_view; }
    void updateHover(QMouseEvent *event);

private:
    // Not owned: the view owns its mode and must outlive it.
    SideViewWidget *m_view;
};

class SideViewModeDefault : public AbstractSideViewMode
{
public:
    explicit SideViewModeDefault(SideViewWidget *view);
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::DefaultMode; }
    void mouseMove(QMouseEvent *event) override;
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    // A pan has nothing to take back: the view stays where it was dragged, and the pan goes on
    // until the button is released.
    void cancel() override {}
    bool isBusy() const override { return m_panning; }

private:
    bool m_panning = false;
    // The mouse position of the last pan step in widget coordinates, meaningful only while
    // m_panning is true.
    QPoint m_last;
};

class SideViewModeMove : public AbstractSideViewMode
{
public:
    explicit SideViewModeMove(SideViewWidget *view);
    Pxl::Orv::UiMode mode() const override { return Pxl::Orv::MoveMode; }
    void mouseMove(QMouseEvent *event) override;
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    void cancel() override;
    bool isBusy() const override { return bool(m_mover); }

private:
    // Exists only during a drag, from the press on a movable object to the release or cancel();
    // its presence is what makes the mode busy.
    std::unique_ptr<AbstractMover> m_mover;
};

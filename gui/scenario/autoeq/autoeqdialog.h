#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include "pxl/scenario/autoeqobject.h"

class ApplyAutoEqWidget;
class ModelCurveWidget;
class QEvent;
class QTabWidget;

namespace Pxl {
class ScenarioDbManager;
class SystemConnectedDevicesModel;
} // namespace Pxl

// The non-modal window in which one subsystem is worked on: its model curve
// and parameters, then the computation and application of its EQ. While it
// shows a subsystem it holds it, so that the subsystem keeps its curves
// current. A change of the routing or of the devices closes it without
// applying.
class AutoEqDialog : public QDialog
{
    Q_OBJECT
public:
    AutoEqDialog(Pxl::ScenarioDbManager *dbManager, Pxl::SystemConnectedDevicesModel *connectedDevices,
                 QWidget *parent = nullptr);
    ~AutoEqDialog() override;

    void setAutoEqObject(Pxl::AutoEqObject *object);
    // Shows the first page for the subsystem, and the window in front.
    void showFor(Pxl::AutoEqObject *object);

    Pxl::AutoEqObject *shownObject() const { return m_shown; }
    Pxl::AutoEqObject *heldObject() const { return m_held; }
    QTabWidget *tabs() const { return m_tabs; }
    ModelCurveWidget *modelCurvePage() const { return m_modelCurvePage; }
    ApplyAutoEqWidget *applyPage() const { return m_applyPage; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent *event) override;

private:
    // At least 800 x 480, and never smaller than what its pages need.
    void updateMinimumSize();

    QTabWidget *m_tabs;
    ModelCurveWidget *m_modelCurvePage;
    ApplyAutoEqWidget *m_applyPage;
    QPointer<Pxl::AutoEqObject> m_shown;
    QPointer<Pxl::AutoEqObject> m_held;
    QMetaObject::Connection m_destroyedConnection;
    bool m_sized = false;
};

#pragma once

#include <QPointer>

#include "common/containers/plotcontrol.h"
#include "pxl/core/orv.h"

class QComboBox;
class QPushButton;
class SideViewObjectsModel;

namespace Pxl {
class ListenerPosition;
class LoudspeakerSystemObject;
class ScenarioDbManager;
} // namespace Pxl

// The bar over the side view's canvas: the link button (the plane follows the
// edited object while checked), the plane selector and the move button.
class SideViewPlotControl : public PlotControl
{
    Q_OBJECT
public:
    SideViewPlotControl(Pxl::ScenarioDbManager *manager, QWidget *canvas);

    void setEditedObject(QObject *object);
    void setMode(Pxl::Orv::UiMode mode);
    // 0 a loudspeaker system, 1 a listener position, 2 none.
    int planeKind() const;
    Pxl::LoudspeakerSystemObject *selectedSpeaker() const;
    Pxl::ListenerPosition *selectedListener() const;
    SideViewObjectsModel *objectsModel() const { return m_model; }

signals:
    void modeChanged(Pxl::Orv::UiMode mode);
    void planeSelected();

private:
    void selectEditedRow();

    SideViewObjectsModel *m_model;
    QPushButton *m_link;
    QComboBox *m_planeSelector;
    QPushButton *m_move;
    QPointer<QObject> m_edited;
    bool m_guard = false;
};

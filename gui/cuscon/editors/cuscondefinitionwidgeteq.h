#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "pxl/cuscon/connectionmodel.h"

class QLabel;
class QSpinBox;
class CusConConnectorWidgetMulti;

namespace Pxl {
namespace Cus {
class DefinitionModel;
class DeviceSelectionModel;
class VirtualCusCon;
} // namespace Cus
} // namespace Pxl

// The editor page of a parametric EQ control: its number of bands and the
// channels it is connected to (the channel connector below the band count).
// Warns that changing the band count resets values set on the EQ.
class CusConDefinitionWidgetEq : public QWidget
{
    Q_OBJECT
public:
    explicit CusConDefinitionWidgetEq(QWidget *parent = nullptr);

    void setModels(Pxl::Cus::DefinitionModel *definitionModel, Pxl::Cus::VirtualCusCon *virtualCusCon,
                   Pxl::Cus::DeviceSelectionModel *devices);
    void setControl(int row);
    void setConnectionModel(Pxl::Cus::ConnectionModel *model);

signals:
    void replaceDeviceRequested(uint32_t uniqueId);

private:
    void updateWarning();
    void showFreeEqs();
    void onBandsChanged(int bands);

    QSpinBox *m_nBandsBox;
    QLabel *m_resetValueWarning;
    CusConConnectorWidgetMulti *m_connector;
    Pxl::Cus::DefinitionModel *m_definitionModel = nullptr;
    QPointer<Pxl::Cus::VirtualCusCon> m_virtualCusCon;
    QPersistentModelIndex m_control;
    bool m_updating = false;
};

#pragma once

#include <QPointer>
#include <QWidget>

#include "pxl/cuscon/abstractcuscon.h"

class QLabel;
class QTableView;

namespace Pxl {
namespace Cus {
class ConnectionModel;
class DeviceSelectionModel;
} // namespace Cus
} // namespace Pxl

// The side column of the runtime window listing the connections of one
// control of the controller: its name as heading, then one row per device
// channel with the device's state.
class CusConConnectionInfoColumn : public QWidget
{
    Q_OBJECT
public:
    explicit CusConConnectionInfoColumn(QWidget *parent = nullptr);

    void setup(Pxl::Cus::AbstractCusCon *customController, Pxl::Cus::DeviceSelectionModel *devices);
    void showControl(int index);

    int shownControl() const { return m_shownIndex; }
    Pxl::Cus::ConnectionModel *connectionModel() const { return m_model; }

private:
    QLabel *m_heading;
    QTableView *m_table;
    QPointer<Pxl::Cus::AbstractCusCon> m_customController;
    Pxl::Cus::DeviceSelectionModel *m_devices = nullptr;
    int m_shownIndex = -1;
    Pxl::Cus::ConnectionModel *m_model = nullptr;
};

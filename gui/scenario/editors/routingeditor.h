#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class RoutingTableDelegate;
class SocketDevicesModel;

namespace Pxl {
class RoutingModel;
class ScenarioDbManager;
} // namespace Pxl

// The signal routing of a scenario: every connection from an output socket
// of one device to an input socket of another, with its sockets editable and
// a button that removes it, and a row that adds new connections.
class RoutingEditor : public QWidget
{
    Q_OBJECT
public:
    explicit RoutingEditor(Pxl::ScenarioDbManager *scenario, QWidget *parent = nullptr);

private:
    void fillOutPorts();
    void fillInPorts();
    void updateAddButton();
    void addConnection();

    Pxl::RoutingModel *m_routing = nullptr;
    SocketDevicesModel *m_outDevices = nullptr;
    SocketDevicesModel *m_inDevices = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QTableView *m_table = nullptr;
    RoutingTableDelegate *m_delegate = nullptr;
    QComboBox *m_outDevBox = nullptr;
    QComboBox *m_outPortBox = nullptr;
    QComboBox *m_inDevBox = nullptr;
    QComboBox *m_inPortBox = nullptr;
    QPushButton *m_addButton = nullptr;
};

#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <cstdint>

#include "pxl/cuscon/connectionmodel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class CusConChannelSortFilterModel;

namespace Pxl {
namespace Cus {
class ChannelOverview;
class DeviceSelectionModel;
} // namespace Cus
} // namespace Pxl

// Connects the control being designed to device channels: the channels still
// available on the left, the control's connections on the right. Channels
// move over one at a time (their Add button) or all at once; all connections
// can be removed, and a connected device can be exchanged in the whole
// controller through the context menu of the right-hand table.
class CusConConnectorWidgetMulti : public QWidget
{
    Q_OBJECT
public:
    explicit CusConConnectorWidgetMulti(QWidget *parent = nullptr);
    ~CusConConnectorWidgetMulti() override;

    void setDeviceSelectionModel(Pxl::Cus::DeviceSelectionModel *devices);
    void setConnectionModel(Pxl::Cus::ConnectionModel *model);
    Pxl::Cus::ConnectionModel *connectionModel() const { return m_connectionModel; }

    Pxl::Cus::ChannelOverview *channelOverview() const { return m_overview; }
    CusConChannelSortFilterModel *channelsProxy() const { return m_proxy; }

signals:
    void replaceDeviceRequested(uint32_t uniqueId);

private:
    void updateButtons();
    void addAll();
    void removeAll();
    void addOne(quint32 uniqueId, const QVariant &address);
    void showConnectionsMenu(const QPoint &pos);
    void disconnectModel();

    QLabel *m_availableLabel;
    QLabel *m_connectedLabel;
    QCheckBox *m_showInactiveBox;
    QTableView *m_channelsTable;
    QTableView *m_connsTable;
    QPushButton *m_addAllButton;
    QPushButton *m_removeAllButton;

    Pxl::Cus::ChannelOverview *m_overview = nullptr;
    CusConChannelSortFilterModel *m_proxy = nullptr;
    QPointer<Pxl::Cus::ConnectionModel> m_connectionModel;
    QVector<QMetaObject::Connection> m_modelConnections;
};

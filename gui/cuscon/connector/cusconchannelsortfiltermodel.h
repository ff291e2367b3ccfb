#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVector>

#include "pxa/cuscon/cusconctldefinition.h"
#include "pxl/cuscon/connectionmodel.h"

namespace Pxl {
namespace Cus {
class ChannelOverview;
} // namespace Cus
} // namespace Pxl

// The channels a control can still be connected to: the channel overview
// sorted by device name and channel address, without the channels the
// control already uses and, unless asked, without inactive channels. With no
// control (no connection model) nothing is offered.
class CusConChannelSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CusConChannelSortFilterModel(Pxl::Cus::ChannelOverview *source, QObject *parent = nullptr);
    ~CusConChannelSortFilterModel() override;

    void setConnectionModel(Pxl::Cus::ConnectionModel *model);
    Pxl::Cus::ConnectionModel *connectionModel() const { return m_connectionModel; }
    bool showInactive() const { return m_showInactive; }
    // (device unique id, channel address) of every row, in the rows' order.
    QList<Pxa::CusConConnection> connections() const;

public slots:
    void setShowInactive(bool show);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void refilter();
    void disconnectModel();

    Pxl::Cus::ChannelOverview *m_overview;
    QPointer<Pxl::Cus::ConnectionModel> m_connectionModel;
    QVector<QMetaObject::Connection> m_modelConnections;
    bool m_showInactive = false;
};

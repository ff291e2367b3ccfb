/*
 * Filters and sorts the channel overview down to the channels that can still be connected. The
 * connection model supplies the channels already in use, and its signals lead to refilter(), which
 * makes the base class call filterAcceptsRow() again. Sorting goes through lessThan(), which reads
 * device and address from the overview rather than comparing displayed text. The overview is a
 * plain pointer and has to outlive this model.
 */
#include "cuscon/connector/cusconchannelsortfiltermodel.h"

#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/channeloverview.h"
#include "pxl/cuscon/connectionmodel.h"

namespace {

// Part by part: tag text, then index; a prefix comes first.
bool addressLess(const Pxa::TIAddr &a, const Pxa::TIAddr &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const auto &pa = a.at(i);
        const auto &pb = b.at(i);
        if (pa.tag != pb.tag)
            return pa.tag < pb.tag;
        // Indices compare as numbers, so 2 comes before 10, which a text comparison would reverse.
        if (pa.index != pb.index)
            return pa.index < pb.index;
    }
    return a.size() < b.size();
}

} // namespace

CusConChannelSortFilterModel::CusConChannelSortFilterModel(Pxl::Cus::ChannelOverview *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_overview(source)
{
    setSourceModel(source);
    // Without a sort column the proxy would keep the source order and not use lessThan() at all.
    sort(0, Qt::AscendingOrder);
    connect(source, &QAbstractItemModel::dataChanged, this, [this]() { sort(0, Qt::AscendingOrder); });
}

CusConChannelSortFilterModel::~CusConChannelSortFilterModel()
{
    // Done here so that no signal of the connection model can reach refilter() while the members
    // are being destroyed.
    disconnectModel();
}

void CusConChannelSortFilterModel::disconnectModel()
{
    for (const QMetaObject::Connection &c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
}

// The old model's connections are cut first, so it can no longer trigger a refilter, and setting
// the same model twice does not connect it twice. Passing null empties the list.
void CusConChannelSortFilterModel::setConnectionModel(Pxl::Cus::ConnectionModel *model)
{
    disconnectModel();
    m_connectionModel = model;
    if (model) {
        m_modelConnections << connect(model, &Pxl::Cus::ConnectionModel::actualDataChanged, this,
                                      &CusConChannelSortFilterModel::refilter);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                      &CusConChannelSortFilterModel::refilter);
        // Queued: the guarded pointer reads as none once the model is gone.
        m_modelConnections << connect(model, &QObject::destroyed, this, &CusConChannelSortFilterModel::refilter,
                                      Qt::QueuedConnection);
    }
    refilter();
}

void CusConChannelSortFilterModel::setShowInactive(bool show)
{
    m_showInactive = show;
    refilter();
}

void CusConChannelSortFilterModel::refilter()
{
    // Runs the filter again for the existing rows. The base class cannot know that the connection
    // model or the inactive flag has changed.
    invalidateFilter();
}

QList<Pxa::CusConConnection> CusConChannelSortFilterModel::connections() const
{
    QList<Pxa::CusConConnection> out;
    for (int r = 0; r < rowCount(); ++r) {
        // The overview counts in source rows, so each sorted row is mapped back first: row 0 here
        // may be row 4 there.
        const int sourceRow = mapToSource(index(r, 0)).row();
        Pxa::Device *device = m_overview->device(sourceRow);
        // A row whose device is gone is left out, so the list can be shorter than rowCount().
        if (!device)
            continue;
        Pxa::CusConConnection connection;
        connection.deviceUniqueId = device->uniqueId();
        connection.address = m_overview->channelAddress(sourceRow);
        out << connection;
    }
    return out;
}

bool CusConChannelSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || !m_connectionModel)
        return false;
    Pxa::Device *device = m_overview->device(sourceRow);
    if (!device)
        return false;
    Pxa::CusConConnection connection;
    connection.deviceUniqueId = device->uniqueId();
    connection.address = m_overview->channelAddress(sourceRow);
    // Tested before the inactive flag, so a channel in use stays hidden even when inactive
    // channels are shown.
    if (m_connectionModel->contains(connection))
        return false;
    return m_showInactive || m_overview->isChannelActive(sourceRow);
}

// Both indexes belong to the source model, so their rows go to the overview without mapping.
bool CusConChannelSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    Pxa::Device *a = m_overview->device(left.row());
    Pxa::Device *b = m_overview->device(right.row());
    const QString nameA = a ? a->displayName() : QString();
    const QString nameB = b ? b->displayName() : QString();
    // Upper case sorts before lower case: "Zeta" comes before "alpha". Devices with equal names
    // fall through to the address comparison.
    const int byName = QString::compare(nameA, nameB, Qt::CaseSensitive);
    if (byName != 0)
        return byName < 0;
    return addressLess(m_overview->channelAddress(left.row()), m_overview->channelAddress(right.row()));
}

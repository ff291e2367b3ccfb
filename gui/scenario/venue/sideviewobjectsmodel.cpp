/*
 * Joins two filter models into one flat list, speakers first. No rows are stored here: data()
 * reads them from the proxies, and forward() repeats the proxies' change signals with the row
 * numbers shifted by offset(). Either part may be missing and then counts as zero rows.
 */
#include "scenario/venue/sideviewobjectsmodel.h"

#include <QSortFilterProxyModel>

#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filtermodellistenerpositions.h"
#include "pxl/scenario/filtermodelloudspeakersystems.h"
#include "scenario/views/scenarioviewhelpers.h"

SideViewObjectsModel::SideViewObjectsModel(Pxl::DevicesModel *devices, Pxl::AbstractPersistentObjectsModel *listeners,
                                           QObject *parent)
    : QAbstractListModel(parent)
{
    // A null source leaves its proxy null, which the row arithmetic below checks for. The proxies
    // are children of this model and are deleted with it.
    if (devices) {
        m_speakers = new Pxl::FilterModelLoudspeakerSystems(devices, this);
        forward(m_speakers, false);
    }
    if (listeners) {
        m_positions = new Pxl::FilterModelListenerPositions(listeners, this);
        forward(m_positions, true);
    }
}

int SideViewObjectsModel::offset(bool listeners) const
{
    // Listener rows start after the speakers: with 3 speakers, listener row 1 is row 4 here.
    // Speaker rows are not shifted.
    return listeners && m_speakers ? m_speakers->rowCount() : 0;
}

void SideViewObjectsModel::forward(QSortFilterProxyModel *proxy, bool listeners)
{
    // rowCount() reads the proxies live, so the begin call has to run while the proxy still has
    // its old rows and the end call once it has the new ones. Tying each to the matching proxy
    // signal keeps that order.
    connect(proxy, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, listeners](const QModelIndex &, int first, int last) {
                beginInsertRows(QModelIndex(), first + offset(listeners), last + offset(listeners));
            });
    connect(proxy, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(proxy, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, listeners](const QModelIndex &, int first, int last) {
                beginRemoveRows(QModelIndex(), first + offset(listeners), last + offset(listeners));
            });
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(proxy, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // A new order is passed on as a full reset, which avoids remapping persistent indexes;
    // attached views read all rows again.
    connect(proxy, &QAbstractItemModel::layoutChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // The selector shows names and icons: a row follows the changes of
    // those (not each step of a drag, which made the selector measure every
    // row's name and icon again).
    const bool listed = connectListedChanges(proxy, this, [this, listeners](int row) {
        const QModelIndex at = index(row + offset(listeners));
        emit dataChanged(at, at);
    });
    // Only when the narrower connection could not be made is each data change forwarded, with its
    // range shifted and its roles kept.
    if (!listed) {
        connect(proxy, &QAbstractItemModel::dataChanged, this,
                [this, listeners](const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
                    emit dataChanged(index(from.row() + offset(listeners)), index(to.row() + offset(listeners)),
                                     roles);
                });
    }
}

int SideViewObjectsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return (m_speakers ? m_speakers->rowCount() : 0) + (m_positions ? m_positions->rowCount() : 0);
}

QVariant SideViewObjectsModel::data(const QModelIndex &index, int role) const
{
    // Also protects the branches below: a row that passes and lies beyond the speakers can only
    // come from m_positions, which is therefore not null there.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int speakers = m_speakers ? m_speakers->rowCount() : 0;
    // Qt::UserRole is the role a combo box uses for its item data by default; it is translated to
    // the source models' own object role.
    const int sourceRole = role == Qt::UserRole ? int(Pxl::AbstractPersistentObjectsModel::ObjectRole) : role;
    if (index.row() < speakers)
        return m_speakers->data(m_speakers->index(index.row(), 2), sourceRole);
    return m_positions->data(m_positions->index(index.row() - speakers, 2), sourceRole);
}

int SideViewObjectsModel::rowOf(QObject *object) const
{
    if (!object)
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        auto *candidate = data(index(row), Qt::UserRole).value<Pxl::AbstractPersistentObject *>();
        // Compared as QObject pointers because that is what callers pass. The search is linear and
        // asks the proxies for each row's object.
        if (candidate && static_cast<QObject *>(candidate) == object)
            return row;
    }
    return -1;
}

int SideViewObjectsModel::rowKind(int row) const
{
    // A combo box without a selection reports row -1, which ends up here.
    if (row < 0 || row >= rowCount())
        return 2;
    // With 3 speakers and 2 positions, rows 0 to 2 give 0, rows 3 and 4 give 1, and row 5 has
    // already given 2.
    return row >= (m_speakers ? m_speakers->rowCount() : 0) ? 1 : 0;
}

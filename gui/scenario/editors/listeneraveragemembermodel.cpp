/*
 * Presents the members of one averaging group as an editable table and writes edits straight back
 * to the group. setAverage() binds the group and listens to its change signal, which reports
 * changes made elsewhere as a reset or as changed cells. Edits made through this model set
 * m_changing for their duration, so that the handler stays quiet, and announce themselves with the
 * matching begin and end calls. The selection model supplies the objects that may still join, and
 * m_shownRows holds the row count last announced, so it has to be renewed after each change of the
 * count.
 */
#include "scenario/editors/listeneraveragemembermodel.h"

#include <QLocale>
#include <QScopedValueRollback>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/views/delegateroles.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "scenario/editors/listeneraveragememberselectionmodel.h"
#include "scenario/views/scenariologcategories.h"

namespace {
// The column of the listener objects model that fills the object cells. It is the same one the
// selection model lets through, so cell and choice list agree.
constexpr int memberModelNameColumn = 2;
} // namespace

ListenerAverageMemberModel::ListenerAverageMemberModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_selection(new ListenerAverageMemberSelectionModel(this))
{
    // Candidates can come and go without this model being touched, for instance when a listener
    // object is created. Each such signal may change the answer of appendAllowed().
    connect(m_selection, &QAbstractItemModel::modelReset, this, &ListenerAverageMemberModel::appendAllowedChanged);
    connect(m_selection, &QAbstractItemModel::rowsInserted, this, &ListenerAverageMemberModel::appendAllowedChanged);
    connect(m_selection, &QAbstractItemModel::rowsRemoved, this, &ListenerAverageMemberModel::appendAllowedChanged);
    connect(m_selection, &QAbstractItemModel::layoutChanged, this, &ListenerAverageMemberModel::appendAllowedChanged);
}

Pxl::ListenerObjectsModel *ListenerAverageMemberModel::listenerModel() const
{
    return m_average ? m_average->listenerModel() : nullptr;
}

void ListenerAverageMemberModel::setAverage(Pxl::ListenerAverage *average)
{
    beginResetModel();
    // Cuts both connections made below for the previous group, so setting the same group twice
    // does not double them.
    if (m_average)
        disconnect(m_average, nullptr, this, nullptr);
    m_average = average;
    if (average) {
        // The source is replaced only when it differs, which spares the proxy a needless rebuild.
        if (m_selection->sourceModel() != average->listenerModel())
            m_selection->setSourceModel(average->listenerModel());
        // Members that change from elsewhere (a removed object, another
        // editor) show at once.
        connect(average, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            // Changes under other keys do not concern the table, and this model's own edits are
            // announced by the methods that make them.
            if (m_changing || !key.startsWith(QLatin1String("m2m.members")))
                return;
            // The signal does not tell which member came or went, so a different count resets the
            // table: with 3 rows shown and 2 members left, all rows are read anew. With an equal
            // count the cells are refreshed in place.
            if (rowCount() != m_shownRows) {
                beginResetModel();
                m_shownRows = rowCount();
                endResetModel();
            } else if (m_shownRows > 0) {
                emit dataChanged(index(0, 0), index(m_shownRows - 1, ColumnCount - 1));
            }
        });
    }
    // The selection model connects to the group in this call. Qt runs slots in the order of
    // connection, so its filter is up to date when the connection below emits
    // appendAllowedChanged().
    m_selection->setAverage(average);
    m_shownRows = rowCount();
    // After the candidates have followed the group's change.
    if (average)
        connect(average, &Pxl::AbstractPersistentObject::somethingChanged, this,
                &ListenerAverageMemberModel::appendAllowedChanged);
    endResetModel();
    emit appendAllowedChanged();
}

bool ListenerAverageMemberModel::appendAllowed() const
{
    // The group has to be tested as well: without one the selection model bars no object for
    // membership and may well have rows.
    return m_average && m_selection->rowCount() > 0;
}

int ListenerAverageMemberModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_average)
        return 0;
    return m_average->memberCount();
}

int ListenerAverageMemberModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ListenerAverageMemberModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_average || index.row() >= rowCount())
        return QVariant();
    switch (index.column()) {
    case ObjectColumn: {
        if (role == PxaGui::EditorTypeRole)
            return QStringLiteral("listmodel");
        // The choice list is the live selection model, passed as a plain QObject pointer inside
        // the variant.
        if (role == PxaGui::EditorItemsRole)
            return QVariant::fromValue<QObject *>(m_selection);
        Pxl::ListenerObjectsModel *model = listenerModel();
        if (!model)
            return QVariant();
        // A row without a member id yields -1, and an id the listener objects model does not find
        // leaves the cell empty.
        const int row = model->rowOfId(m_average->memberIds().value(index.row(), -1));
        if (row < 0)
            return QVariant();
        // All remaining roles are answered by the object's own name cell, so text and decoration
        // come from one place.
        return model->index(row, memberModelNameColumn).data(role);
    }
    case WeightColumn: {
        const double weight = m_average->memberAt(index.row()).weight;
        switch (role) {
        case Qt::DisplayRole:
            // The text is rounded but the edit value is not: a weight of 1/3 shows as 0.33 and is
            // edited as 0.3333...
            return QLocale().toString(weight, 'f', 2);
        case Qt::EditRole:
            return weight;
        case PxaGui::EditorTypeRole:
            return QStringLiteral("scalar");
        case PxaGui::MinimumRole:
            return 0.0;
        case PxaGui::MaximumRole:
            return 1.0;
        case PxaGui::ResolutionRole:
            return 0.01;
        default:
            return QVariant();
        }
    }
    case RemoveColumn:
        switch (role) {
        case Qt::DecorationRole:
            return GlobalStyleParams::instance()->icon(QStringLiteral("minus32"));
        case Qt::SizeHintRole:
            return PxaGui::itemSizeHintForChars(5);
        case PxaGui::EditorTypeRole:
            return QStringLiteral("button");
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

bool ListenerAverageMemberModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_average || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    switch (index.column()) {
    case ObjectColumn: {
        Pxl::ListenerObjectsModel *model = listenerModel();
        bool ok = false;
        const int id = value.toInt(&ok);
        // The value has to be an object's id, not its name. Anything that leads to no object is
        // refused before the group is touched.
        Pxl::ListenerObject *object = (model && ok) ? model->listenerObjectAt(model->rowOfId(id)) : nullptr;
        if (!object)
            return false;
        // Without the guard, the group's signal would make the handler in setAverage() refresh the
        // whole table. The rollback ends with this block, before the one cell is announced below.
        const QScopedValueRollback<bool> changing(m_changing, true);
        m_average->setMemberObject(index.row(), object);
        break;
    }
    case WeightColumn: {
        const QScopedValueRollback<bool> changing(m_changing, true);
        m_average->setMemberWeight(index.row(), value.toDouble());
        break;
    }
    case RemoveColumn:
        // Any value set in this column removes the row. It returns at once because the index no
        // longer stands for the same member, so no dataChanged may follow.
        return removeRows(index.row(), 1);
    default:
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant ListenerAverageMemberModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ObjectColumn:
        return tr("Object");
    case WeightColumn:
        return tr("Weight");
    case RemoveColumn:
        return QString();
    default:
        return QVariant();
    }
}

Qt::ItemFlags ListenerAverageMemberModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are enabled but not selectable, as Qt::ItemIsSelectable is left out.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == ObjectColumn || index.column() == WeightColumn)
        flags |= Qt::ItemIsEditable;
    // The last member stays: a group without members averages nothing.
    if (index.column() == RemoveColumn && m_average && m_average->memberCount() == 1)
        flags &= ~Qt::ItemIsEnabled;
    return flags;
}

bool ListenerAverageMemberModel::insertRows(int, int, const QModelIndex &parent)
{
    if (parent.isValid() || !appendAllowed())
        return false;
    // Takes the topmost candidate. The proxy passes one column on, so its column 0 is the name
    // column of the source, and the role is handed through to the object behind it.
    auto *object = m_selection->index(0, 0).data(Pxl::ListenerObjectsModel::ListenerObjectRole)
                       .value<Pxl::ListenerObject *>();
    if (!object)
        return false;
    const int row = rowCount();
    // Qt requires this call before the row count grows, and rowCount() reads the group directly,
    // so it has to precede addMember().
    beginInsertRows(QModelIndex(), row, row);
    {
        const QScopedValueRollback<bool> changing(m_changing, true);
        m_average->addMember(object, 1.0);
    }
    m_shownRows = rowCount();
    endInsertRows();
    return true;
}

bool ListenerAverageMemberModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || !m_average || count < 1 || row < 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    {
        const QScopedValueRollback<bool> changing(m_changing, true);
        // The same row is removed each time because later members move up: taking 2 from row 1 of
        // A, B, C, D removes B, then C.
        for (int i = 0; i < count; ++i)
            m_average->removeMemberAt(row);
    }
    m_shownRows = rowCount();
    endRemoveRows();
    return true;
}

// Callers must have a group, a model reset under way and m_changing set, since the views learn
// nothing from here.
void ListenerAverageMemberModel::removeAllMembersUnannounced()
{
    while (m_average->memberCount() > 0)
        m_average->removeMemberAt(0);
}

void ListenerAverageMemberModel::weightAllAreasByArea()
{
    Pxl::ListenerObjectsModel *model = listenerModel();
    // The listener model is also null when there is no group, so this test covers the uses of
    // m_average below.
    if (!model)
        return;
    beginResetModel();
    {
        const QScopedValueRollback<bool> changing(m_changing, true);
        removeAllMembersUnannounced();
        const QVector<Pxl::ListenerAreaObject *> areas = model->listenerAreas();
        QVector<double> surfaces;
        double total = 0.0;
        for (Pxl::ListenerAreaObject *area : areas) {
            surfaces.append(area->surfaceArea());
            total += surfaces.last();
        }
        // Surfaces of 30, 50 and 20 sum to 100 and give weights 0.3, 0.5 and 0.2. Two areas of
        // surface 0 get 0.5 each. Without areas the loop does not run and the group ends up empty.
        for (int i = 0; i < areas.size(); ++i) {
            qCDebug(lcScenarioEditors).noquote() << areas.at(i)->name() << "surface area=" << surfaces.at(i);
            // Areas of no surface (a sector of 0°) share the weight equally
            // rather than dividing by a zero sum.
            const double weight = total > 0.0 ? surfaces.at(i) * (1.0 / total) : 1.0 / areas.size();
            m_average->addMember(areas.at(i), weight);
        }
    }
    m_shownRows = rowCount();
    endResetModel();
}

// Four positions get 0.25 each. Without positions the loop does not run, so there is no division
// by zero and the group is left empty.
void ListenerAverageMemberModel::weightAllPositionsEqually()
{
    Pxl::ListenerObjectsModel *model = listenerModel();
    if (!model)
        return;
    beginResetModel();
    {
        const QScopedValueRollback<bool> changing(m_changing, true);
        removeAllMembersUnannounced();
        const QVector<Pxl::ListenerPosition *> positions = model->listenerPositions();
        for (Pxl::ListenerPosition *position : positions)
            m_average->addMember(position, 1.0 / positions.size());
    }
    m_shownRows = rowCount();
    endResetModel();
}

Pxl::ListenerAverage *ListenerAverageMemberModel::average() const
{
    return m_average;
}

/*
 * Presents a source model as a table of two columns: a name taken from the source and an editable
 * role held in m_types. The index mapping is rewritten because the columns do not correspond one
 * to one. Role cells are answered here, while name cells go through the base class to the source.
 * areaIdAt links the two sides: it reads the id from the source row, and roles and object lists
 * are looked up by that id.
 */
#include "scenario/beamsteering/beamsteeringareamodel.h"

#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"

namespace {

// The source column shown in column 0: the area's name.
constexpr int beamAreaSourceColumn = 2;
constexpr int beamAreaRoleColumn = 1;

} // namespace

BeamsteeringAreaModel::BeamsteeringAreaModel(QAbstractItemModel *source,
                                             Pxl::AbstractPersistentObjectsModel *listeners, QObject *parent)
    : QIdentityProxyModel(parent), m_listeners(listeners)
{
    Pxl::Mom::areaTypeMetaTypeId();
    setSourceModel(source);
}

void BeamsteeringAreaModel::setSourceModel(QAbstractItemModel *source)
{
    // Drops this class's own connection, which the base class does not know of; a replaced source
    // would otherwise keep sending changes here.
    if (sourceModel())
        disconnect(sourceModel(), &QAbstractItemModel::dataChanged, this, nullptr);
    QIdentityProxyModel::setSourceModel(source);
    if (!source)
        return;
    // The base maps a change of the source's columns one to one, which gives
    // invalid indexes here; a change of a row changes both columns of it.
    disconnect(source, &QAbstractItemModel::dataChanged, this, nullptr);
    connect(source, &QAbstractItemModel::dataChanged, this, &BeamsteeringAreaModel::onSourceDataChanged);
}

void BeamsteeringAreaModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    // Whatever columns changed, the whole rows are reported: a change in source rows 3 to 5
    // becomes rows 3 to 5, columns 0 to 1.
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), beamAreaRoleColumn));
}

int BeamsteeringAreaModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QModelIndex BeamsteeringAreaModel::index(int row, int column, const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children. Column 1 has no source column, hence
    // the index is created from row and column without asking the source.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= 2)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex BeamsteeringAreaModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex BeamsteeringAreaModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QModelIndex BeamsteeringAreaModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return QModelIndex();
    // Both columns map to the name column, so the way back is not exact for a role cell: (4, 1)
    // goes to source (4, 2), which returns as (4, 0).
    return sourceModel()->index(proxyIndex.row(), beamAreaSourceColumn);
}

QModelIndex BeamsteeringAreaModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() != beamAreaSourceColumn)
        return QModelIndex();
    return index(sourceIndex.row(), 0);
}

QModelIndex BeamsteeringAreaModel::buddy(const QModelIndex &index) const
{
    // The base class would go through the source and come back in column 0, so an edit of the role
    // would land on the name.
    if (index.column() == beamAreaRoleColumn)
        return index;
    return QIdentityProxyModel::buddy(index);
}

Qt::ItemFlags BeamsteeringAreaModel::flags(const QModelIndex &index) const
{
    // Mapped flags would be those of the name cell. The role cell is editable but not selectable.
    if (index.isValid() && index.column() == beamAreaRoleColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return QIdentityProxyModel::flags(index);
}

QVariant BeamsteeringAreaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != beamAreaRoleColumn)
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return areaTypeName(areaType(areaIdAt(index.row())));
    case Qt::EditRole:
        // The editor gets the typed value, not the text, so setData can take it back without
        // parsing.
        return QVariant::fromValue(areaType(areaIdAt(index.row())));
    case EditorKindRole:
        return QStringLiteral("valuelist");
    case ValueTextsRole: {
        QStringList names;
        for (Pxl::Mom::AreaType type : areaTypeValues())
            names << areaTypeName(type);
        return names;
    }
    // Built from the same list as the texts, so entry n of one belongs to entry n of the other;
    // the third is "Ignored" with Ignore.
    case ValuesRole: {
        QVariantList values;
        for (Pxl::Mom::AreaType type : areaTypeValues())
            values << QVariant::fromValue(type);
        return values;
    }
    default:
        return QVariant();
    }
}

bool BeamsteeringAreaModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != beamAreaRoleColumn || role != Qt::EditRole)
        return false;
    Pxl::Mom::AreaType type = Pxl::Mom::Sound;
    if (value.userType() == Pxl::Mom::areaTypeMetaTypeId()) {
        type = value.value<Pxl::Mom::AreaType>();
    } else {
        // Other variants are read as a number: "1" gives Silence, while text that is no number
        // falls back to Sound.
        bool ok = false;
        const int number = value.toInt(&ok);
        type = ok ? Pxl::Mom::AreaType(number) : Pxl::Mom::Sound;
    }
    // Stored under the area's id, not its row, so sorting or filtering the source cannot move a
    // role to another area.
    m_types[areaIdAt(index.row())] = type;
    emit dataChanged(index, index);
    return true;
}

QVariant BeamsteeringAreaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // The role column has no header text; column 0 borrows that of the name column.
        if (section != 0 || !sourceModel())
            return QVariant();
        return sourceModel()->headerData(beamAreaSourceColumn, orientation, role);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

int BeamsteeringAreaModel::areaIdAt(int row) const
{
    // The id is the Qt::UserRole value of the source's column 0, a column this table does not
    // show; hence the source is asked directly, without mapToSource.
    return sourceModel() ? sourceModel()->index(row, 0).data(Qt::UserRole).toInt() : -1;
}

Pxl::Mom::AreaType BeamsteeringAreaModel::areaType(int id) const
{
    // A lookup does not store the default, so an area that was never given a role stays absent
    // from m_types.
    return m_types.value(id, Pxl::Mom::Sound);
}

Pxl::Mom::AreaType BeamsteeringAreaModel::areaTypeOf(Pxl::AbstractPersistentObject *area) const
{
    return areaType(area ? area->id() : -1);
}

QMap<int, Pxl::Mom::AreaType> BeamsteeringAreaModel::areaTypes() const
{
    QMap<int, Pxl::Mom::AreaType> types;
    for (int row = 0; row < rowCount(); ++row) {
        const int id = areaIdAt(row);
        types.insert(id, areaType(id));
    }
    return types;
}

void BeamsteeringAreaModel::setAreaTypes(const QMap<int, Pxl::Mom::AreaType> &types)
{
    m_types = types;
    for (int row = 0; row < rowCount(); ++row) {
        const int id = areaIdAt(row);
        // With rows 7 and 9 and a map holding only 7 as Silence, 9 becomes Ignore. An area that
        // comes into sight later is not entered here and counts as Sound.
        if (!m_types.contains(id))
            m_types.insert(id, Pxl::Mom::Ignore);
    }
    // Without rows there is no valid index to report. Only the role column is named because the
    // names have not changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, beamAreaRoleColumn), index(rowCount() - 1, beamAreaRoleColumn));
}

QList<Pxl::AbstractPersistentObject *> BeamsteeringAreaModel::allAreas() const
{
    QList<Pxl::AbstractPersistentObject *> areas;
    // Each row gives an id, and the listeners model turns that id into its object.
    for (int row = 0; row < rowCount(); ++row)
        areas << m_listeners->objectAt(m_listeners->rowOfId(areaIdAt(row)));
    return areas;
}

QList<Pxl::AbstractPersistentObject *> BeamsteeringAreaModel::silenceAreas() const
{
    QList<Pxl::AbstractPersistentObject *> areas;
    for (Pxl::AbstractPersistentObject *area : allAreas()) {
        // Silence has to be stored explicitly, as the default is Sound.
        if (areaTypeOf(area) == Pxl::Mom::Silence)
            areas << area;
    }
    return areas;
}

QList<Pxl::AbstractPersistentObject *> BeamsteeringAreaModel::soundAreas() const
{
    QList<Pxl::AbstractPersistentObject *> areas;
    for (Pxl::AbstractPersistentObject *area : allAreas()) {
        if (areaTypeOf(area) == Pxl::Mom::Sound)
            areas << area;
    }
    return areas;
}

QString BeamsteeringAreaModel::areaTypeName(int type)
{
    // A new role needs a case here as well as an entry in areaTypeValues, or it would show as "?"
    // or be missing from the value list.
    switch (type) {
    case Pxl::Mom::Sound:
        return tr("Sound");
    case Pxl::Mom::Silence:
        return tr("Silence");
    case Pxl::Mom::Ignore:
        return tr("Ignored");
    default:
        return QStringLiteral("?");
    }
}

QList<Pxl::Mom::AreaType> BeamsteeringAreaModel::areaTypeValues()
{
    return {Pxl::Mom::Sound, Pxl::Mom::Silence, Pxl::Mom::Ignore};
}

/*
 * Tabulates one setting across the members of a speaker group, for choosing a source member. Only
 * the member list is stored, and it is refilled when the group's member key changes; values and
 * texts are asked from the group at each query. hasValue is the single test of whether a row may
 * be chosen, and flags applies it to the view.
 */
#include "scenario/editors/speakergroupsyncparammodel.h"

#include "common/utils/guiutils.h"

SpeakerGroupSyncParamModel::SpeakerGroupSyncParamModel(Pxl::SpeakerGroupObject *group, const QString &parameter,
                                                       QObject *parent)
    : QAbstractTableModel(parent)
    , m_parameter(parameter)
    , m_group(group)
{
    if (m_group)
        connect(m_group.data(), &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("m2m.members"))
                reset();
        });
    // Fills the first rows; without a group the table stays empty.
    reset();
}

// Rebuilds the rows between the begin and end calls, so that attached views drop their old
// indexes. The weak pointers turn null if a member is destroyed before the next reset.
void SpeakerGroupSyncParamModel::reset()
{
    beginResetModel();
    m_members.clear();
    if (m_group) {
        for (Pxl::LoudspeakerSystemObject *member : m_group->members())
            m_members.append(member);
    }
    endResetModel();
}

// Goes by the ending of the key: "in.eq" counts as text, "in.gain" does not. The result sets both
// the alignment and the width of column 1.
bool SpeakerGroupSyncParamModel::isTextParameter() const
{
    return m_parameter.endsWith(QLatin1String("eq")) || m_parameter.endsWith(QLatin1String("rigging")) ||
           m_parameter.endsWith(QLatin1String("beam"));
}

// Accepts any row number, including -1 for no selection, and is false for a destroyed group or
// member.
bool SpeakerGroupSyncParamModel::hasValue(int row) const
{
    if (!m_group || row < 0 || row >= m_members.size() || !m_members[row])
        return false;
    const QVariant value = m_group->memberValue(m_members[row], m_parameter);
    if (!value.isValid() || value.isNull())
        return false;
    // A preset that a member does not have is a null object.
    if (value.userType() == QMetaType::QObjectStar && !value.value<QObject *>())
        return false;
    return true;
}

int SpeakerGroupSyncParamModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_members.size();
}

int SpeakerGroupSyncParamModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Without flags a row cannot be selected, which keeps members lacking a value from becoming the
// source.
Qt::ItemFlags SpeakerGroupSyncParamModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !hasValue(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant SpeakerGroupSyncParamModel::data(const QModelIndex &index, int role) const
{
    // Checking the group once here lets the roles below use it directly.
    if (!m_group || !index.isValid() || index.row() >= m_members.size())
        return QVariant();
    Pxl::LoudspeakerSystemObject *member = m_members[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return member ? member->name() : QStringLiteral("?");
        return m_group->memberAspectText(member, m_parameter);
    case Qt::TextAlignmentRole:
        if (index.column() != 1)
            return QVariant();
        // Numbers are right-aligned so that their digits line up; the flags are returned as a
        // plain int.
        return int((isTextParameter() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::UserRole:
        // Both columns answer this role alike, so a caller may use any index of the row.
        return member ? m_group->memberValue(member, m_parameter) : QVariant();
    default:
        return QVariant();
    }
}

QVariant SpeakerGroupSyncParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || !m_group)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Device");
        if (section == 1)
            return Pxl::SpeakerGroupObject::syncAspectName(m_parameter);
        return QVariant();
    }
    // Widths are given in characters: column 0 gets 32, and column 1 gets 9 for "in.gain" or 35
    // for "in.eq". For any other key no hint is returned and the header falls back on its own
    // sizing.
    if (role == Qt::SizeHintRole) {
        if (section == 0)
            return PxaGui::itemSizeHintForChars(32);
        if (section == 1) {
            if (m_parameter.endsWith(QLatin1String("gain")) || m_parameter.endsWith(QLatin1String("pos_z")))
                return PxaGui::itemSizeHintForChars(9);
            if (isTextParameter())
                return PxaGui::itemSizeHintForChars(35);
        }
    }
    return QVariant();
}

/*
 * Presents the members of a speaker group as rows of a list. Setting a group subscribes to its
 * changes and fills the list, and a change under the group's member key refills it through a full
 * model reset. The rows are a snapshot of weak pointers, while name and sync state are looked up
 * at each data call.
 */
#include "scenario/editors/speakergroupmemberlistmodel.h"

#include "common/styleparams/globalstyleparams.h"
#include "pxl/mapping/devicemapper.h"

SpeakerGroupMemberListModel::SpeakerGroupMemberListModel(Pxl::DeviceMapper *mapper, QObject *parent)
    : QAbstractListModel(parent)
    , m_mapper(mapper)
{
}

void SpeakerGroupMemberListModel::setSpeakerGroup(Pxl::SpeakerGroupObject *group)
{
    // Null never returns early: a destroyed group already reads as null here, and passing null
    // must still reach reset so that its rows disappear.
    if (group == m_group && group)
        return;
    // Otherwise a group shown earlier would keep resetting the model.
    disconnect(m_groupConnection);
    m_group = group;
    if (m_group)
        m_groupConnection = connect(m_group.data(), &Pxl::AbstractPersistentObject::somethingChanged, this,
                                    [this](const QString &key) {
                                        if (key == QLatin1String("m2m.members"))
                                            reset();
                                    });
    reset();
}

void SpeakerGroupMemberListModel::reset()
{
    beginResetModel();
    m_members.clear();
    if (m_group) {
        for (Pxl::LoudspeakerSystemObject *member : m_group->members())
            m_members.append(member);
    }
    endResetModel();
}

int SpeakerGroupMemberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_members.size();
}

QVariant SpeakerGroupMemberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_members.size())
        return QVariant();
    // A member destroyed since the last reset keeps its row but reads as null, hence the "?"
    // below.
    Pxl::LoudspeakerSystemObject *member = m_members[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return member ? member->name() : QStringLiteral("?");
    case Qt::BackgroundRole: {
        GlobalStyleParams *style = GlobalStyleParams::instance();
        return style ? QVariant(style->property("blockItemBackgroundBrush")) : QVariant();
    }
    case SyncStateRole:
        if (!member || !m_mapper || !m_mapper->mappedDeviceFor(member))
            return QVariant();
        return QVariant::fromValue(m_mapper->syncStateFor(member));
    default:
        return QVariant();
    }
}

#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"

namespace Pxl {
class DeviceMapper;
}

// The members of a speaker group, in the group's order, with the sync state
// of the device each member is mapped to (role Qt::UserRole + 2; invalid for
// a member without one).
class SpeakerGroupMemberListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum { SyncStateRole = Qt::UserRole + 2 };

    explicit SpeakerGroupMemberListModel(Pxl::DeviceMapper *mapper, QObject *parent = nullptr);

    void setSpeakerGroup(Pxl::SpeakerGroupObject *group);
    void reset();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QPointer<Pxl::DeviceMapper> m_mapper;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    QMetaObject::Connection m_groupConnection;
    QVector<QPointer<Pxl::LoudspeakerSystemObject>> m_members;
};

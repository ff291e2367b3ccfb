#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"

// The members of a speaker group with their value of one synchronisable
// setting ("in.gain", "in.eq", "beam", "rigging", "mbrs.ls.pos_z"): column 0
// the member, column 1 its value as text; the value itself under
// Qt::UserRole. A member without a value of the setting ("-") cannot be
// chosen: its row is neither selectable nor enabled.
class SpeakerGroupSyncParamModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    SpeakerGroupSyncParamModel(Pxl::SpeakerGroupObject *group, const QString &parameter, QObject *parent = nullptr);

    QString parameter() const { return m_parameter; }
    bool hasValue(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();
    bool isTextParameter() const;

    QString m_parameter;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    QVector<QPointer<Pxl::LoudspeakerSystemObject>> m_members;
};

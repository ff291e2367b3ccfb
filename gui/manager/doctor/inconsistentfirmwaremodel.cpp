#include "manager/doctor/inconsistentfirmwaremodel.h"

#include "common/utils/guiutils.h"

InconsistentFirmwareModel::InconsistentFirmwareModel(const Pxa::DeviceData &data, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (int i = 0; i < data.count(); ++i)
        m_versions.append(data.componentData(i).firmwareVersion());
}

int InconsistentFirmwareModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_versions.size();
}

int InconsistentFirmwareModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant InconsistentFirmwareModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return tr("#%1").arg(index.row() + 1);
        return m_versions.at(index.row()).toDisplayString();
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant InconsistentFirmwareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section == 0 ? tr("DSP") : tr("Firmware");
    if (role == Qt::SizeHintRole)
        return PxaGui::itemSizeHintForChars(section == 0 ? 3 : 15);
    return QVariant();
}

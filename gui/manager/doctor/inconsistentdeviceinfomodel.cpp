#include "manager/doctor/inconsistentdeviceinfomodel.h"

#include <algorithm>

#include "common/utils/guiutils.h"

InconsistentDeviceInfoModel::InconsistentDeviceInfoModel(const Pxa::DeviceData &data, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (int i = 0; i < data.count(); ++i) {
        const QString name = data.componentData(i).name();
        auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                  [&name](const Group &g) { return g.name == name; });
        if (group != m_groups.end())
            group->components.append(i);
        else
            m_groups.append(Group{name, {i}});
    }
}

int InconsistentDeviceInfoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_groups.size();
}

int InconsistentDeviceInfoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant InconsistentDeviceInfoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const Group &group = m_groups.at(index.row());
    if (index.column() == 0)
        return group.name;
    return componentLabels(group.components).join(QStringLiteral(", "));
}

QVariant InconsistentDeviceInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section == 0 ? tr("Name") : tr("Components");
    if (role == Qt::SizeHintRole && section == 1)
        return PxaGui::itemSizeHintForChars(13);
    return QVariant();
}

QStringList InconsistentDeviceInfoModel::componentLabels(const QVector<int> &components)
{
    QStringList labels;
    for (int c : components)
        labels.append(tr("#%1").arg(c + 1));
    return labels;
}

#include "manager/doctor/inconsistentpresetlistmodel.h"

#include <algorithm>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"

InconsistentPresetListModel::InconsistentPresetListModel(const ComponentEntries &components, QObject *parent)
    : QAbstractTableModel(parent), m_componentCount(components.size())
{
    buildRows(components);
}

InconsistentPresetListModel::ComponentEntries InconsistentPresetListModel::componentEntriesOf(
    const Pxa::PresetInfoList &list)
{
    ComponentEntries components;
    for (int c = 0; c < list.componentCount(); ++c)
        components.append(list.componentEntries(c));
    return components;
}

void InconsistentPresetListModel::buildRows(const ComponentEntries &components)
{
    for (int j = 0; j < components.size(); ++j) {
        const QVector<Pxa::PresetInfoList::Entry> &entries = components.at(j);
        for (int i = 0; i < entries.size(); ++i) {
            const Pxa::PresetInfoList::Entry &entry = entries.at(i);
            auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) {
                return r.position == i && r.entry.name == entry.name && r.entry.index == entry.index;
            });
            if (row == m_rows.end()) {
                m_rows.append(Row{entry, {j}, i});
                continue;
            }
            row->components.append(j);
            const int a = row->entry.state;
            const int b = entry.state;
            row->entry.state = (a == 2 || b == 2) ? 2 : (a != 0 && b != 0) ? 1 : 0;
        }
    }
}

bool InconsistentPresetListModel::isOnAllComponents(const QVector<int> &components) const
{
    if (components.size() != m_componentCount)
        return false;
    for (int c = 0; c < components.size(); ++c) {
        if (components.at(c) != c)
            return false;
    }
    return true;
}

InconsistentPresetListModel::ExtPresetState InconsistentPresetListModel::extStateAt(int row) const
{
    const Row &r = m_rows.at(row);
    if (!isOnAllComponents(r.components))
        return Incomplete;
    return r.entry.state == 2 ? Incompatible : Okay;
}

int InconsistentPresetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int InconsistentPresetListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant InconsistentPresetListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return row.entry.name;
        return stateText(row, role == Qt::ToolTipRole);
    case Qt::ForegroundRole: {
        const GlobalStyleParams *style = GlobalStyleParams::instance();
        if (!style)
            return QVariant();
        if (!isOnAllComponents(row.components))
            return style->alertFontColor();
        if (row.entry.state == 2)
            return style->tableFontColourWeak();
        return QVariant();
    }
    case IndexRole:
        return QVariant::fromValue(row.entry.index);
    case ComponentsRole:
        return QVariant::fromValue(row.components);
    default:
        return QVariant();
    }
}

QVariant InconsistentPresetListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section == 0 ? tr("Name") : tr("State");
    if (role == Qt::SizeHintRole && section == 1)
        return PxaGui::itemSizeHintForChars(12);
    return QVariant();
}

Qt::ItemFlags InconsistentPresetListModel::flags(const QModelIndex &index) const
{
    // Rows show, but cannot be selected.
    return index.isValid() ? Qt::ItemFlags(Qt::ItemIsEnabled) : Qt::ItemFlags();
}

QString InconsistentPresetListModel::stateText(const Row &row, bool toolTip) const
{
    if (isOnAllComponents(row.components))
        return row.entry.state == 2 ? tr("incompatible") : tr("usable");
    if (toolTip)
        return tr("only on DSPs %1").arg(componentLabels(row.components).join(QStringLiteral(", ")));
    return tr("incomplete");
}

QStringList InconsistentPresetListModel::componentLabels(const QVector<int> &components)
{
    QStringList labels;
    for (int c : components)
        labels.append(tr("#%1").arg(c + 1));
    return labels;
}

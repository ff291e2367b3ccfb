#include "pxl/measurement/stringtablemodel.h"

namespace Pxl {

StringTableModel::StringTableModel(QObject *parent) : QAbstractTableModel(parent)
{
}

int StringTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int StringTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_rows.isEmpty() ? 0 : m_rows.first().size();
}

QVariant StringTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (!index.isValid() || index.row() >= m_rows.size())
        return QString();
    return m_rows.at(index.row()).value(index.column());
}

QVariant StringTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_columnMode >= 0 && m_columnMode <= 2) {
        static const char *const headers[3][3] = {
            {QT_TR_NOOP("Frequency"), QT_TR_NOOP("Real [Pa]"), QT_TR_NOOP("Imag [Pa]")},
            {QT_TR_NOOP("Frequency"), QT_TR_NOOP("Magnitude [Pa]"), QT_TR_NOOP("Phase [°]")},
            {QT_TR_NOOP("Frequency"), QT_TR_NOOP("Magnitude [dB]"), QT_TR_NOOP("Phase [°]")},
        };
        if (section < 0 || section > 2)
            return QString();
        return tr(headers[m_columnMode][section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void StringTableModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void StringTableModel::setColumnMode(int mode)
{
    m_columnMode = mode;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

} // namespace Pxl

/*
 * Serves a table from one of two sources: its own string lists or a range of shared split lines.
 * Setting one source drops the other within a model reset, and m_split being set tells which one
 * is in use.
 */
#include "pxl/measurement/stringtablemodel.h"

namespace Pxl {

StringTableModel::StringTableModel(QObject *parent) : QAbstractTableModel(parent)
{
}

int StringTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_split ? m_splitCount : m_rows.size();
}

int StringTableModel::partCountOf(int row) const
{
    return m_split ? m_split->partCount(m_splitFirst + row) : m_rows.at(row).size();
}

int StringTableModel::columnCount(const QModelIndex &parent) const
{
    // The row check comes first because partCountOf() does no range check of its own.
    return parent.isValid() || rowCount() == 0 ? 0 : partCountOf(0);
}

QVariant StringTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows may differ in length; cells beyond a shorter row's end read as an empty string.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= partCountOf(index.row()))
        return QString();
    if (m_split)
        return m_split->part(m_splitFirst + index.row(), index.column()).toString();
    return m_rows.at(index.row()).at(index.column());
}

QVariant StringTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_columnMode >= 0 && m_columnMode <= 2) {
        // The texts are only marked for translation here; tr() looks them up at each call, in the
        // current language.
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
    m_split.reset();
    m_rows = std::move(rows);
    endResetModel();
}

void StringTableModel::setSplitRows(std::shared_ptr<const SplitLines> split, int first, int count)
{
    beginResetModel();
    m_rows.clear();
    m_split = std::move(split);
    m_splitFirst = first;
    // The range is cut to the lines there are: first 3 and count 20 of 10 lines show 7 rows.
    m_splitCount = m_split ? qBound(0, count, m_split->lineCount() - first) : 0;
    endResetModel();
}

void StringTableModel::setColumnMode(int mode)
{
    m_columnMode = mode;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

} // namespace Pxl

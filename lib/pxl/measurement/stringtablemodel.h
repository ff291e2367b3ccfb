#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace Pxl {

// A read-only table over rows of strings, with the column headers of the text
// curve importer's column modes.
class StringTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit StringTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The number of strings in the first row.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(QList<QStringList> rows);
    void setColumnMode(int mode);
    int columnMode() const { return m_columnMode; }

private:
    QList<QStringList> m_rows;
    int m_columnMode = 0;
};

} // namespace Pxl

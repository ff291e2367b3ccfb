#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QStringRef>

#include <memory>
#include <vector>

namespace Pxl {

// Lines split into parts without copying them: the parts of line i are
// parts[firstPart[i]] to parts[firstPart[i + 1] - 1], each a piece of lines[i].
struct SplitLines
{
    QStringList lines;
    std::vector<QStringRef> parts;
    std::vector<int> firstPart;

    int lineCount() const { return int(firstPart.size()) - 1; }
    int partCount(int line) const { return firstPart[size_t(line) + 1] - firstPart[size_t(line)]; }
    const QStringRef &part(int line, int index) const { return parts[size_t(firstPart[size_t(line)] + index)]; }
};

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
    // Shows count lines of split, from line first on.
    void setSplitRows(std::shared_ptr<const SplitLines> split, int first, int count);
    void setColumnMode(int mode);
    int columnMode() const { return m_columnMode; }

private:
    int partCountOf(int row) const;

    QList<QStringList> m_rows;
    std::shared_ptr<const SplitLines> m_split;
    int m_splitFirst = 0;
    int m_splitCount = 0;
    int m_columnMode = 0;
};

} // namespace Pxl

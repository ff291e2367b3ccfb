#pragma once

#include <QString>
#include <QVector>

class QIODevice;

namespace Pxa {

// Curves over one column of x values, written as tab-separated text: a header
// line "f [Hz]" followed by the column names, then one line per x value, every
// number in fixed notation with two decimals and "." as decimal point, no
// trailing TAB, UTF-8. TAB, CR and LF inside a name become spaces, so that a
// name can neither add a column nor a line.
class CurveTable
{
public:
    struct Column
    {
        QString name;
        QVector<double> values;
    };

    explicit CurveTable(QVector<double> x = {});

    const QVector<double> &x() const { return m_x; }
    const QVector<Column> &columns() const { return m_columns; }

    // Appends a column; false (and nothing added) when it has not as many
    // values as the x column.
    bool addColumn(const QString &name, const QVector<double> &values);

    // The table as text, each line ended by a line feed.
    QByteArray toText() const;
    // Writes toText() to an open device; false when the device took less.
    bool write(QIODevice &device) const;

private:
    QVector<double> m_x;
    QVector<Column> m_columns;
};

} // namespace Pxa

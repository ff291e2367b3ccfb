#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class QIODevice;

namespace Pxa {

// Spectra over a common frequency axis, written as a tab-separated table.
class SpectraTable
{
public:
    explicit SpectraTable(const QVector<double> &frequencies);

    // values run parallel to the frequencies.
    void addColumn(const QString &name, const QVector<double> &values);
    // "f [Hz]" and the column names, then one line per frequency; fixed
    // notation with two decimals.
    void write(QIODevice *device) const;

private:
    QVector<double> m_frequencies;
    QList<QPair<QString, QVector<double>>> m_columns;
};

} // namespace Pxa

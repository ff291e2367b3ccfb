#include "pxa/converter/spectratable.h"

#include <QIODevice>
#include <QTextStream>

namespace Pxa {

SpectraTable::SpectraTable(const QVector<double> &frequencies) : m_frequencies(frequencies)
{
}

void SpectraTable::addColumn(const QString &name, const QVector<double> &values)
{
    m_columns.append(qMakePair(name, values));
}

void SpectraTable::write(QIODevice *device) const
{
    QTextStream out(device);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "f [Hz]";
    for (const auto &c : m_columns)
        out << '\t' << c.first;
    out << '\n';
    for (int i = 0; i < m_frequencies.size(); ++i) {
        out << m_frequencies.at(i);
        for (const auto &c : m_columns)
            out << '\t' << c.second.value(i);
        out << '\n';
    }
}

} // namespace Pxa

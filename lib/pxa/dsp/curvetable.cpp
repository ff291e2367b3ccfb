#include "pxa/dsp/curvetable.h"

#include <QIODevice>

#include <utility>

namespace Pxa {

namespace {

QByteArray curveTableNumber(double value)
{
    // QByteArray::number formats in the C locale: "." and no grouping.
    return QByteArray::number(value, 'f', 2);
}

QString curveTableName(QString name)
{
    name.replace(QLatin1Char('\t'), QLatin1Char(' '));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

} // namespace

CurveTable::CurveTable(QVector<double> x) : m_x(std::move(x)) {}

bool CurveTable::addColumn(const QString &name, const QVector<double> &values)
{
    if (values.size() != m_x.size())
        return false;
    m_columns.append({name, values});
    return true;
}

QByteArray CurveTable::toText() const
{
    QByteArray text("f [Hz]");
    for (const Column &column : m_columns)
        text += '\t' + curveTableName(column.name).toUtf8();
    text += '\n';
    for (int i = 0; i < m_x.size(); ++i) {
        text += curveTableNumber(m_x.at(i));
        for (const Column &column : m_columns)
            text += '\t' + curveTableNumber(column.values.at(i));
        text += '\n';
    }
    return text;
}

bool CurveTable::write(QIODevice &device) const
{
    const QByteArray text = toText();
    return device.write(text) == text.size();
}

} // namespace Pxa

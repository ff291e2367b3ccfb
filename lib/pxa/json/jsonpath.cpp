#include "pxa/json/jsonpath.h"

namespace Pxa {

JsonPath JsonPath::child(const QString &key) const
{
    JsonPath p(*this);
    Part part;
    part.key = key.isNull() ? QStringLiteral("") : key;
    p.m_parts.append(part);
    return p;
}

JsonPath JsonPath::child(int index) const
{
    JsonPath p(*this);
    Part part;
    part.index = index;
    p.m_parts.append(part);
    return p;
}

QString JsonPath::toString() const
{
    QString text = m_fileName + QStringLiteral("::$");
    for (const Part &part : m_parts) {
        if (part.key.isNull())
            text += QLatin1Char('[') + QString::number(part.index) + QLatin1Char(']');
        else
            text += QLatin1Char('.') + part.key;
    }
    return text;
}

} // namespace Pxa

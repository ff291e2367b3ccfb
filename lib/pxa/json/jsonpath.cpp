/*
 * Builds JSON positions as linked nodes that point from a value up towards the top object, and
 * turns them into text on demand.
 */
#include "pxa/json/jsonpath.h"

namespace Pxa {

QVector<JsonPath::Part> JsonPath::parts() const
{
    QVector<Part> parts;
    // The walk runs from the last part upwards, so prepending puts the top part first.
    for (const Node *node = m_last.get(); node; node = node->parent.get())
        parts.prepend(node->part);
    return parts;
}

JsonPath JsonPath::child(const QString &key) const
{
    JsonPath p;
    p.m_fileName = m_fileName;
    // A null key marks an array index, so a null key passed in becomes an empty one and still
    // prints as a key.
    p.m_last = std::make_shared<const Node>(Node{m_last, Part{key.isNull() ? QStringLiteral("") : key, -1}});
    return p;
}

JsonPath JsonPath::child(int index) const
{
    JsonPath p;
    p.m_fileName = m_fileName;
    p.m_last = std::make_shared<const Node>(Node{m_last, Part{QString(), index}});
    return p;
}

QString JsonPath::toString() const
{
    QString text = m_fileName + QStringLiteral("::$");
    for (const Part &part : parts()) {
        if (part.key.isNull())
            text += QLatin1Char('[') + QString::number(part.index) + QLatin1Char(']');
        else
            text += QLatin1Char('.') + part.key;
    }
    return text;
}

} // namespace Pxa

/*
 * Converts a JSON array to typed vectors. Apart from requireVector3, the conversions throw at the
 * first element of the wrong type, naming the array rather than the element, and give an empty
 * vector for an empty array. Nested objects and arrays receive a child path with their index, so
 * later errors can name their place.
 */
#include "pxa/json/jsonpatharray.h"

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpathobject.h"
#include "pxa/json/jsonvalues_p.h"

namespace Pxa {

QVector<JsonPathObject> JsonPathArray::requireObjects() const
{
    QVector<JsonPathObject> result;
    result.reserve(m_array.size());
    int i = 0;
    for (const QJsonValue &v : m_array) {
        if (!v.isObject())
            throw ConfigurationErrorJP(m_path.toString(), QStringLiteral("Expected an array of objects."));
        // i advances once per accepted element and so equals its index: the second object of
        // $.amps gets the path $.amps[1].
        result.append(JsonPathObject(v.toObject(), m_path.child(i++)));
    }
    return result;
}

QVector<JsonPathArray> JsonPathArray::requireArrays() const
{
    QVector<JsonPathArray> result;
    result.reserve(m_array.size());
    int i = 0;
    for (const QJsonValue &v : m_array) {
        if (!v.isArray())
            throw ConfigurationErrorJP(m_path.toString(), QStringLiteral("Expected an array of arrays."));
        result.append(JsonPathArray(v.toArray(), m_path.child(i++)));
    }
    return result;
}

QVector<double> JsonPathArray::toDoubleVector() const
{
    QVector<double> result;
    result.reserve(m_array.size());
    for (const QJsonValue &v : m_array) {
        if (!v.isDouble())
            throw ConfigurationErrorJP(m_path.toString(), QStringLiteral("Expected an array of numbers."));
        result.append(v.toDouble());
    }
    return result;
}

std::array<double, 3> JsonPathArray::requireVector3() const
{
    if (m_array.size() != 3)
        throw ConfigurationErrorJP(m_path.toString(), QStringLiteral("Expecting an array with 3 coordinates."));
    return JsonValues::toVector3(m_array);
}

} // namespace Pxa

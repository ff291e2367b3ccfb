/*
 * Takes values out of a JSON object by key: look up, test the JSON type, convert. A missing key
 * gives an undefined value, which fails the type tests, so absence and a wrong type end the same
 * way. The strict getters then throw, while the others return nothing, an empty array or the
 * default. Objects and arrays taken out carry a child path, so errors deeper down still name their
 * full position.
 */
#include "pxa/json/jsonpathobject.h"

#include <QJsonArray>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonvalues_p.h"

namespace Pxa {

// Builds the position text only when a getter fails. Because it does not return, the getters can
// convert the value right after the call without another test.
void JsonPathObject::fail(const QString &key, const QString &detail) const
{
    throw ConfigurationErrorJP(m_path.child(key).toString(), detail);
}

QString JsonPathObject::requireString(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isString())
        fail(key, QStringLiteral("Expected a string."));
    return v.toString();
}

double JsonPathObject::requireDouble(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isDouble())
        fail(key, QStringLiteral("Expected a number."));
    return v.toDouble();
}

int JsonPathObject::requireInt(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isDouble())
        fail(key, QStringLiteral("Expected an integer."));
    // Only the JSON type is enforced above; the fallback of 0 covers numbers such as 2.5 or
    // 3000000000.
    return JsonValues::toInt(v, 0);
}

bool JsonPathObject::requireBool(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isBool())
        fail(key, QStringLiteral("Expected a boolean."));
    return v.toBool();
}

VendorId JsonPathObject::requireVendorId(const QString &key) const
{
    const int v = requireInt(key);
    // The range test must come before the narrowing to quint8, which would turn 256 into 0.
    if (v < 0 || v > 255)
        fail(key, QStringLiteral("Expected VendorId"));
    return VendorId(quint8(v));
}

DeviceTypeId JsonPathObject::requireDeviceTypeId(const QString &key) const
{
    const int v = requireInt(key);
    if (v < 0 || v > 65535)
        fail(key, QStringLiteral("Expected DeviceTypeId"));
    return DeviceTypeId(v);
}

quint16 JsonPathObject::requireUInt16(const QString &key) const
{
    const int v = requireInt(key);
    // The bounds are inclusive: 65535 passes, and 65536 fails with the number in the message.
    if (v < 0 || v > 65535)
        fail(key, QStringLiteral("Value %1 outside allowed range.").arg(v));
    return quint16(v);
}

JsonPathArray JsonPathObject::requireArray(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isArray())
        fail(key, QStringLiteral("Expected an array."));
    return JsonPathArray(v.toArray(), m_path.child(key));
}

JsonPathObject JsonPathObject::requireObject(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isObject())
        fail(key, QStringLiteral("Expected an object."));
    return JsonPathObject(v.toObject(), m_path.child(key));
}

// A wrong element is reported at the same position as a value that is no array, because the
// array's path is that of the key.
QVector<double> JsonPathObject::requireDoubleVector(const QString &key) const
{
    return requireArray(key).toDoubleVector();
}

QStringList JsonPathObject::requireStringList(const QString &key) const
{
    const JsonPathArray a = requireArray(key);
    QStringList result;
    result.reserve(a.size());
    for (const QJsonValue &v : a.array()) {
        // The error names the array rather than the element, as in JsonPathArray's own
        // conversions.
        if (!v.isString())
            throw ConfigurationErrorJP(a.path().toString(), QStringLiteral("Expected an array of strings."));
        result.append(v.toString());
    }
    return result;
}

std::array<double, 3> JsonPathObject::requireVector3(const QString &key) const
{
    return requireArray(key).requireVector3();
}

// A value of another type, such as a string or null, gives no value just as a missing key does.
std::optional<JsonPathArray> JsonPathObject::optionalArray(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isArray())
        return std::nullopt;
    return JsonPathArray(v.toArray(), m_path.child(key));
}

std::optional<JsonPathObject> JsonPathObject::optionalObject(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isObject())
        return std::nullopt;
    return JsonPathObject(v.toObject(), m_path.child(key));
}

JsonPathArray JsonPathObject::arrayOrEmpty(const QString &key) const
{
    if (auto a = optionalArray(key))
        return *a;
    return JsonPathArray();
}

bool JsonPathObject::boolOr(const QString &key, bool defaultValue) const
{
    const QJsonValue v = m_object.value(key);
    return v.isBool() ? v.toBool() : defaultValue;
}

// The default is also the fallback for a number without an exact integer value: 2.5 with a default
// of 7 gives 7.
int JsonPathObject::intOr(const QString &key, int defaultValue) const
{
    return JsonValues::toInt(m_object.value(key), defaultValue);
}

double JsonPathObject::doubleOr(const QString &key, double defaultValue) const
{
    const QJsonValue v = m_object.value(key);
    return v.isDouble() ? v.toDouble() : defaultValue;
}

QString JsonPathObject::stringOr(const QString &key, const QString &defaultValue) const
{
    const QJsonValue v = m_object.value(key);
    return v.isString() ? v.toString() : defaultValue;
}

std::array<double, 3> JsonPathObject::vector3Or(const QString &key, const std::array<double, 3> &defaultValue) const
{
    const QJsonValue v = m_object.value(key);
    // An array of two or four numbers gives the whole default, never a mix of both; within three
    // elements, one that is not a number counts as 0.
    if (!v.isArray() || v.toArray().size() != 3)
        return defaultValue;
    return JsonValues::toVector3(v.toArray());
}

} // namespace Pxa

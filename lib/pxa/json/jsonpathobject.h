#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "pxa/identity/devicetypeid.h"
#include "pxa/identity/vendorid.h"
#include "pxa/json/jsonpath.h"
#include "pxa/json/jsonpatharray.h"

namespace Pxa {

// A JSON object together with its position in the file. Every value taken out
// by key carries the position path().child(key); the strict getters throw
// ConfigurationErrorJP naming that position (a missing key fails every one of
// them), the lenient ones never throw.
class JsonPathObject
{
public:
    JsonPathObject() = default;
    JsonPathObject(const QJsonObject &object, const JsonPath &path) : m_object(object), m_path(path) {}

    const QJsonObject &object() const { return m_object; }
    const JsonPath &path() const { return m_path; }
    bool contains(const QString &key) const { return m_object.contains(key); }

    QString requireString(const QString &key) const;
    double requireDouble(const QString &key) const;
    // A number without an exact 32-bit integer value reads as 0.
    int requireInt(const QString &key) const;
    bool requireBool(const QString &key) const;
    VendorId requireVendorId(const QString &key) const;
    DeviceTypeId requireDeviceTypeId(const QString &key) const;
    quint16 requireUInt16(const QString &key) const;
    JsonPathArray requireArray(const QString &key) const;
    JsonPathObject requireObject(const QString &key) const;
    QVector<double> requireDoubleVector(const QString &key) const;
    QStringList requireStringList(const QString &key) const;
    // Exactly three elements; an element that is not a number counts as 0.
    std::array<double, 3> requireVector3(const QString &key) const;

    std::optional<JsonPathArray> optionalArray(const QString &key) const;
    std::optional<JsonPathObject> optionalObject(const QString &key) const;
    // The array at the key, or an empty array with an empty path.
    JsonPathArray arrayOrEmpty(const QString &key) const;
    bool boolOr(const QString &key, bool defaultValue) const;
    int intOr(const QString &key, int defaultValue) const;
    double doubleOr(const QString &key, double defaultValue) const;
    QString stringOr(const QString &key, const QString &defaultValue) const;
    std::array<double, 3> vector3Or(const QString &key, const std::array<double, 3> &defaultValue) const;

private:
    [[noreturn]] void fail(const QString &key, const QString &detail) const;

    QJsonObject m_object;
    JsonPath m_path;
};

} // namespace Pxa

#pragma once

#include <QJsonArray>
#include <QVector>
#include <array>

#include "pxa/json/jsonpath.h"

namespace Pxa {

class JsonPathObject;

// A JSON array together with its position in the file. Getters throw
// ConfigurationErrorJP naming the array's position.
class JsonPathArray
{
public:
    JsonPathArray() = default;
    JsonPathArray(const QJsonArray &array, const JsonPath &path) : m_array(array), m_path(path) {}

    const QJsonArray &array() const { return m_array; }
    const JsonPath &path() const { return m_path; }
    int size() const { return m_array.size(); }

    QVector<JsonPathObject> requireObjects() const;
    QVector<JsonPathArray> requireArrays() const;
    QVector<double> toDoubleVector() const;
    std::array<double, 3> requireVector3() const;

private:
    QJsonArray m_array;
    JsonPath m_path;
};

} // namespace Pxa

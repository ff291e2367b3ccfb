#pragma once

#include <QString>
#include <QVector>

namespace Pxa {

// A position inside a JSON file: the file name and the keys and array indexes
// that lead from the top object to the value. Its text form is built only when
// an error names it.
class JsonPath
{
public:
    struct Part
    {
        QString key;
        int index = -1; // an array index when key is null
    };

    JsonPath() = default;
    explicit JsonPath(const QString &fileName) : m_fileName(fileName) {}

    const QString &fileName() const { return m_fileName; }
    const QVector<Part> &parts() const { return m_parts; }

    JsonPath child(const QString &key) const;
    JsonPath child(int index) const;

    // "<file>::$" then ".key" or "[index]" per part, e.g. f.json::$.amps[0].extgain_db
    QString toString() const;

private:
    QString m_fileName;
    QVector<Part> m_parts;
};

} // namespace Pxa

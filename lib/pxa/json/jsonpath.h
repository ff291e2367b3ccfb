#pragma once

#include <QString>
#include <QVector>

#include <memory>

namespace Pxa {

// A position inside a JSON file: the file name and the keys and array indexes
// that lead from the top object to the value. Its text form is built only when
// an error names it. Positions are made for every value a reader takes out of
// a file, so a child shares its parent's parts instead of copying them.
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
    // From the top object down.
    QVector<Part> parts() const;

    JsonPath child(const QString &key) const;
    JsonPath child(int index) const;

    // "<file>::$" then ".key" or "[index]" per part, e.g. f.json::$.amps[0].extgain_db
    QString toString() const;

private:
    struct Node
    {
        std::shared_ptr<const Node> parent;
        Part part;
    };

    QString m_fileName;
    // The last part; null at the top object.
    std::shared_ptr<const Node> m_last;
};

} // namespace Pxa

#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

// A named map from filter aliases (written without "$") to filter ids, one
// entry of a definition's "filtersets".
class FiltersetDescription
{
public:
    FiltersetDescription() = default;
    // Reads "filterset_id" (form checked), "name" and "filtermap".
    FiltersetDescription(const Pxa::JsonPathObject &object, const QString &dsdId);

    // Adds the members of the object's "filtermap" (required object); a
    // member that is not a string maps to an empty filter id.
    void readFiltermap(const Pxa::JsonPathObject &object);

    // Whether every alias of the set ("$" + name) has its name in the map.
    bool definesAliases(const QSet<QString> &aliases) const;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QMap<QString, QString> &aliases() const { return m_aliases; }

private:
    QString m_id;
    QString m_name;
    QMap<QString, QString> m_aliases;
};

// Which filter set a speaker system uses for a mix of components: the rule
// holds when, for every component id of ifContains, at least that many
// components carry the id (always, without "if_contains").
class FiltersetRule
{
public:
    FiltersetRule() = default;
    explicit FiltersetRule(const Pxa::JsonPathObject &object);

    const QHash<QString, qint32> &ifContains() const { return m_ifContains; }
    const QString &useFilterset() const { return m_useFilterset; }

private:
    QHash<QString, qint32> m_ifContains;
    QString m_useFilterset;
};

} // namespace Pxl

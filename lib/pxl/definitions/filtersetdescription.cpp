/*
 * Reads two parts of a speaker definition from JSON into lookup tables: aliases mapped to filter
 * ids, and component ids mapped to counts. The constructors do all the reading and let errors pass
 * through, so a missing required member leaves no half-filled object. The alias check then works
 * on the finished map alone.
 */
#include "pxl/definitions/filtersetdescription.h"

#include <QJsonObject>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/definitions/definitionid.h"

namespace Pxl {

FiltersetDescription::FiltersetDescription(const Pxa::JsonPathObject &object, const QString &dsdId)
    : m_id(readDefinitionId(object, QStringLiteral("filterset_id"), dsdId, DefinitionIdForm))
    , m_name(object.requireString(QStringLiteral("name")))
{
    readFiltermap(object);
}

void FiltersetDescription::readFiltermap(const Pxa::JsonPathObject &object)
{
    const QJsonObject map = object.requireObject(QStringLiteral("filtermap")).object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        m_aliases.insert(it.key(), it.value().toString());
}

bool FiltersetDescription::definesAliases(const QSet<QString> &aliases) const
{
    for (const QString &alias : aliases) {
        // The set writes "$low" where the map's key is "low", so mid(1) drops the first character
        // before the lookup. An empty set passes.
        if (!m_aliases.contains(alias.mid(1)))
            return false;
    }
    return true;
}

FiltersetRule::FiltersetRule(const Pxa::JsonPathObject &object)
    : m_useFilterset(object.requireString(QStringLiteral("use_filterset")))
{
    // The early return leaves the map empty, which is how a rule without conditions is
    // represented.
    if (!object.contains(QStringLiteral("if_contains")))
        return;
    const Pxa::JsonPathObject counts = object.requireObject(QStringLiteral("if_contains"));
    for (auto it = counts.object().constBegin(); it != counts.object().constEnd(); ++it) {
        if (!it.value().isDouble())
            throw Pxa::ConfigurationErrorJP(counts.path().toString(),
                                            QStringLiteral("Expected an integer value on the RHS"));
        m_ifContains.insert(it.key(), it.value().toInt());
    }
}

} // namespace Pxl

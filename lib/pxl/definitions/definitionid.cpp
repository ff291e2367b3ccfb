/*
 * Reads ids from a definition's JSON: the string is fetched, its local form is expanded with the
 * definition's id, and the check runs on the result, so an error message quotes the expanded id.
 */
#include "pxl/definitions/definitionid.h"

#include "pxa/image/idcheck.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/geometry/localid.h"

namespace Pxl {

QString definitionIdMessage(int code, const QString &id)
{
    switch (code) {
    case 1:
        return QStringLiteral("Id \"%1\" too long (max 31 chars)").arg(id);
    case 2:
        return QStringLiteral("Id must not be empty");
    case 3:
        return QStringLiteral("Id \"%1\" contains illegal characters (allowed are [a-zA-Z0-9_.+-])").arg(id);
    case 4:
        return QStringLiteral("Id \"%1\" contains overly long section(s) (max 15 chars)").arg(id);
    case 5:
        return QStringLiteral("Id \"%1\" contains empty section(s)").arg(id);
    case 6:
        return QStringLiteral("Brand id (first section of global id) in \"%1\" is too long (max 9 chars)").arg(id);
    case 7:
        return QStringLiteral("Global id must start with dsd_id or ~");
    default:
        return QString();
    }
}

QString readDefinitionId(const Pxa::JsonPathObject &object, const QString &key, const QString &dsdId, int mode)
{
    const QString id = expandLocalId(object.requireString(key), dsdId);
    if (mode == DefinitionIdUnchecked)
        return id;
    const int code = Pxa::idCheck(id, dsdId);
    // Code 7 only says that the id lacks the definition's prefix. DefinitionIdForm therefore
    // returns such an id, while DefinitionIdGlobal throws for it; the other nonzero codes throw in
    // both modes.
    if (code == 0 || (code == 7 && mode != DefinitionIdGlobal))
        return id;
    throw Pxa::ConfigurationErrorJP(object.path().child(key).toString(), definitionIdMessage(code, id));
}

QStringList readDefinitionIdList(const Pxa::JsonPathObject &object, const QString &key, const QString &dsdId)
{
    QStringList ids = object.requireStringList(key);
    // Entries are expanded in place and get no id check, unlike a single id read in a checking
    // mode.
    for (QString &id : ids)
        id = expandLocalId(id, dsdId);
    return ids;
}

} // namespace Pxl

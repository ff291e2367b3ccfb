/*
 * Reads a child's value as a bool: a null item or missing child gives the default, an
 * unconvertible value false, whatever the default is.
 */
#include "pxa/tree/propertyasbool.h"

#include <QVariant>

#include "pxa/tree/treeitem.h"

namespace Pxa {

bool propertyAsBool(const TreeItem *item, const QString &tag, bool defaultValue)
{
    const TreeItem *child = item ? item->findChild(tag) : nullptr;
    if (!child)
        return defaultValue;
    const QVariant &value = child->value();
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (!value.canConvert(QMetaType::Bool))
        return false;
    return value.toBool();
}

} // namespace Pxa

#pragma once

#include <QString>

namespace Pxa {

class TreeItem;

// The value of the item's first child with the tag, as bool: a bool as it is,
// any other value converted the way QVariant converts it (a text is false only
// when empty, "0" or "false" in any letter case), false when no conversion
// exists. The default when the item has no such child.
bool propertyAsBool(const TreeItem *item, const QString &tag, bool defaultValue);

} // namespace Pxa

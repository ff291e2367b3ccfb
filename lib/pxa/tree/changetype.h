#pragma once

#include <QMetaType>

namespace Pxa {

// Kind of a structural change of a tree: a child appended, a child removed, or
// anything else (a count change, an insertion, a replacement, a reordering).
enum ChangeType { Add = 0, Remove = 1, Other = 2 };

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::ChangeType)

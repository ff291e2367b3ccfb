#pragma once

#include <QString>

namespace Pxl {

// Ids inside a speaker definition may be local: "~." followed by the rest of
// the id. A local id becomes global when its tilde is replaced by the
// definition's own id ("~.sub1" in "abc.box" is "abc.box.sub1"); every other
// text is already global and comes back unchanged.
QString expandLocalId(QString text, const QString &definitionId);

} // namespace Pxl

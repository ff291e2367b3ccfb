#pragma once

#include <QString>

namespace Pxa {

// The fixed 8-bit ids of the common parameter tags used in binary parameter paths.
// An unknown tag gives 0, an unknown id an empty text.
int tagIdOfTag(const QString &tag);
QString tagOfTagId(int id);

} // namespace Pxa

#pragma once

#include <QMetaType>
#include <QVector>

// A vector of 32-bit floats, carried in QVariants under the type name "FloatVector".
using FloatVector = QVector<float>;

namespace Pxa {

// Registers "FloatVector" with Qt's type registry (with equality and ordering
// comparators) on the first call and returns its meta-type id.
int floatVectorTypeId();

} // namespace Pxa

#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVector>

// A vector of 32-bit floats, carried in QVariants under the type name "FloatVector".
using FloatVector = QVector<float>;

namespace Pxa {

// Registers "FloatVector" with Qt's type registry (with equality and ordering
// comparators) on the first call and returns its meta-type id.
int floatVectorTypeId();

// The value as a FloatVector; empty when it neither is one nor converts to one.
FloatVector floatVectorOf(const QVariant &value);

} // namespace Pxa

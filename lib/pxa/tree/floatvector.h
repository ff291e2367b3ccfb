#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVector>

// A vector of 32-bit floats, carried in QVariants under the type name "FloatVector".
using FloatVector = QVector<float>;

namespace Pxa {

// The meta-type id of "FloatVector"; registers the library's meta types (with
// the comparators of this one) on the first call.
int floatVectorTypeId();

// The value as a FloatVector; empty when it neither is one nor converts to one.
FloatVector floatVectorOf(const QVariant &value);

} // namespace Pxa

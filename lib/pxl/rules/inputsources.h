#pragma once

#include <QList>
#include <QSet>
#include <QVector>

namespace Pxl {

// The input sources that an input type (the value of an "inputtype" item)
// draws from: a sum type its two single sources, "Off" (16) none, every other
// value itself.
QVector<int> inputSourcesOfInputType(int inputType);

// The union of the groups (the empty set for no groups).
QSet<int> unionOfGroups(const QList<QSet<int>> &groups);

} // namespace Pxl

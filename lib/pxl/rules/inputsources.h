#pragma once

#include <QList>
#include <QSet>
#include <QVector>

namespace Pxa {
class TreeItem;
}

namespace Pxl {

// The input sources that an input type (the value of an "inputtype" item)
// draws from: a sum type its two single sources, "Off" (16) none, every other
// value itself.
QVector<int> inputSourcesOfInputType(int inputType);

// The union of the groups (the empty set for no groups).
QSet<int> unionOfGroups(const QList<QSet<int>> &groups);

// start plus the biquads that the "filter" items take: (max-order + 1) / 2 for
// a filter whose "is-special" is true (absent counts false), else (order + 1)
// / 2 for an active one, else none.
int filterBiquads(const QList<Pxa::TreeItem *> &filters, int start);

} // namespace Pxl

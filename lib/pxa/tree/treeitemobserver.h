#pragma once

#include <QList>
#include <QString>

#include "pxa/tree/changetype.h"

namespace Pxa {

class TreeItem;

// Receives the changes of one parameter tree. Only the tree's root reports,
// and only to the observer set on it (TreeItem::setObserver); quiet builds and
// blocked reports reach no observer. Calls come synchronously, in the thread
// that changes the tree, while the change's nodes are still alive.
class TreeItemObserver
{
public:
    virtual ~TreeItemObserver() = default;

    // A value changed; chain runs from the changed node up to the root.
    virtual void treeItemChanged(const QList<TreeItem *> &chain) = 0;
    // The children of node changed: the child's tag, and its index among the
    // children of that tag (-1 when the change has no one index).
    virtual void treeStructureChanged(TreeItem *node, ChangeType type, const QString &tag, int index) = 0;

protected:
    TreeItemObserver() = default;
    TreeItemObserver(const TreeItemObserver &) = default;
    TreeItemObserver &operator=(const TreeItemObserver &) = default;
};

} // namespace Pxa

#pragma once

#include <QObject>

#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemobserver.h"

// Observes a tree's root and passes each report on as a signal, so that tests
// watch a tree with QSignalSpy or a connected lambda. Set on a node that is no
// root, it shows that such a node reports nothing. It leaves the node's
// observer set when it goes: the tree must not change after that.
class TreeReportRelay : public QObject, public Pxa::TreeItemObserver
{
    Q_OBJECT
public:
    explicit TreeReportRelay(Pxa::TreeItem *node) { node->setObserver(this); }

    void treeItemChanged(const QList<Pxa::TreeItem *> &chain) override { emit itemChanged(chain); }
    void treeStructureChanged(Pxa::TreeItem *node, Pxa::ChangeType type, const QString &tag, int index) override
    {
        emit structureChanged(node, type, tag, index);
    }

signals:
    void itemChanged(const QList<Pxa::TreeItem *> &chain);
    void structureChanged(Pxa::TreeItem *node, Pxa::ChangeType type, const QString &tag, int index);
};

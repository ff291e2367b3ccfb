#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "pxa/tree/changetype.h"

namespace Pxa {

class TreeItemDescription;
class TreeItemObserver;

// One node of a parameter tree: an xml-tag (from its description), a typed value
// and an ordered list of owned children. A plain object, so that trees of
// thousands of nodes are cheap to build and tear down.
//
// Only the root reports changes, to the observer set on it. Removed children
// are deleted later, from the event loop of the thread that removed them, so
// that whoever handles the change may still look at them. A tree is used by
// one thread at a time.
class TreeItem
{
public:
    // While a QuietBuild of a root lives, the tree below that root is built
    // quietly: it reports no changes, and children removed from it are
    // deleted at once. For trees that nothing watches yet, such as a preset
    // that is being read from an image. Scopes may nest.
    class QuietBuild
    {
    public:
        explicit QuietBuild(TreeItem *root) : m_root(root), m_outer(root->m_quietScope)
        {
            root->m_quietScope = this;
        }
        ~QuietBuild();
        QuietBuild(const QuietBuild &) = delete;
        QuietBuild &operator=(const QuietBuild &) = delete;

    private:
        friend class TreeItem;
        // The root, or null once the root has died within the scope.
        TreeItem *m_root;
        // The scope opened on the same root before this one.
        QuietBuild *m_outer;
    };

    TreeItem(const TreeItemDescription *description, bool createDefaults, TreeItem *parent = nullptr);
    // The default tree below description, except that nodes of tag parentTag
    // get no default children of the tags in skipped: for a reader that
    // replaces all of those children anyway. Owned by the caller.
    static TreeItem *defaultTreeWithout(const TreeItemDescription *description, const QString &parentTag,
                                        const QStringList &skipped);
    // Deletes the subtree at once and leaves the parent.
    ~TreeItem();
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    // The observer that this node reports to while it is a root; not owned.
    TreeItemObserver *observer() const { return m_observer; }
    void setObserver(TreeItemObserver *observer) { m_observer = observer; }
    // While blocked, a root reports nothing (removed children are still
    // deleted later). Returns whether reports were blocked before.
    bool blockReports(bool block)
    {
        const bool was = m_reportsBlocked;
        m_reportsBlocked = block;
        return was;
    }
    bool reportsBlocked() const { return m_reportsBlocked; }

    const TreeItemDescription *description() const { return m_description; }
    TreeItem *parentItem() const { return m_parent; }
    const QList<TreeItem *> &children() const { return m_children; }

    QString xmlTag() const;
    QString name() const;

    TreeItem *child(const QString &tag, int n = 0) const;
    TreeItem *findChild(const QString &tag, int n = 0) const;
    int childCount(const QString &tag) const;
    int childCountFor(const TreeItemDescription *description) const;
    QList<TreeItem *> children(const QString &tag) const;
    bool hasChild(const QString &tag) const;
    QVariant childValue(const QString &tag, int n = 0) const;

    bool canAddChild(const QString &tag) const;
    bool canAddChildFor(const TreeItemDescription *description) const;
    bool canRemoveChild(const QString &tag) const;
    bool canRemoveChildFor(const TreeItemDescription *description) const;

    TreeItem *createChild(const TreeItemDescription *description);
    TreeItem *addChild(const QString &tag);
    TreeItem *addChild(const TreeItemDescription *description);
    void appendChild(TreeItem *node);
    void adoptChild(TreeItem *node);
    void insertChild(TreeItem *node, TreeItem *before);
    void removeChild(TreeItem *node);
    void removeChildren(const QString &tag);
    void setChildCount(const QString &tag, int n);
    void resetChild(const QString &tag, int n);
    void replaceChildren(const QString &tag, const QList<TreeItem *> &nodes);
    void reorderChildren(const QString &tag, const QVector<int> &order);
    void fixChildCounts();
    TreeItem *clone() const;

    const QVariant &value() const { return m_value; }
    bool setValue(const QVariant &value);
    bool setBinaryValue(int binary);
    bool setChildValue(const QString &tag, const QVariant &value);
    bool setChildBinaryValue(const QString &tag, int binary);
    bool valueEquals(const QVariant &value) const;
    bool hasBinaryForm() const;
    bool hasValidValue() const;
    QString valueToString() const;

    int indexAmongSiblings() const;
    void detachFromParent();

private:
    // Default children that a default tree leaves out.
    struct DefaultsSkip
    {
        const QString &parentTag;
        const QStringList &tags;
    };

    TreeItem(const TreeItemDescription *description, const DefaultsSkip *skip, TreeItem *parent);
    void createDefaultChildren(const DefaultsSkip *skip);
    TreeItem *createChild(const TreeItemDescription *description, const DefaultsSkip *skip);
    TreeItem *rootItem();
    // Whether changes of this tree go unreported: built quietly, no observer or reports blocked.
    static bool isQuiet(const TreeItem *root)
    {
        return root->m_quietScope || !root->m_observer || root->m_reportsBlocked;
    }
    void dispose(TreeItem *node);
    void dispose(const QList<TreeItem *> &nodes);
    void reportStructureChange(ChangeType type, const QString &tag, int index);
    // Reports node's index among its siblings (worked out only when reported).
    void reportStructureChange(ChangeType type, const QString &tag, const TreeItem *node);
    void reportValueChange();
    // Takes node out of the children, without deleting it.
    void takeChild(TreeItem *node);

    const TreeItemDescription *m_description;
    TreeItem *m_parent;
    QList<TreeItem *> m_children;
    QVariant m_value;
    TreeItemObserver *m_observer = nullptr;
    // The innermost QuietBuild open on this node.
    QuietBuild *m_quietScope = nullptr;
    bool m_reportsBlocked = false;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::TreeItem *)

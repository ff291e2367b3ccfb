#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Pxa {

class TreeItemDescription;

// Kind of a structural change of a tree: a child appended, a child removed, or
// anything else (a count change, an insertion, a replacement, a reordering).
enum ChangeType { Add = 0, Remove = 1, Other = 2 };

// One node of a parameter tree: an xml-tag (from its description), a typed value
// and an ordered list of owned children. Only the root emits the signals.
// Removed children are deleted later, from the event loop, so that whoever
// handles the change may still look at them.
class TreeItem : public QObject
{
    Q_OBJECT
public:
    // While a QuietBuild of a root lives, the tree below that root is built
    // quietly: it reports no changes, and children removed from it are
    // deleted at once. For trees that nothing watches yet, such as a preset
    // that is being read from an image. Scopes may nest.
    class QuietBuild
    {
    public:
        explicit QuietBuild(TreeItem *root) : m_root(root) { ++root->m_quietBuilds; }
        ~QuietBuild()
        {
            if (m_root)
                --m_root->m_quietBuilds;
        }
        QuietBuild(const QuietBuild &) = delete;
        QuietBuild &operator=(const QuietBuild &) = delete;

    private:
        QPointer<TreeItem> m_root;
    };

    TreeItem(const TreeItemDescription *description, bool createDefaults, TreeItem *parent = nullptr);
    ~TreeItem() override;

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

signals:
    void itemChanged(const QList<Pxa::TreeItem *> &chain);
    void structureChanged(Pxa::TreeItem *node, Pxa::ChangeType type, const QString &tag, int index);

private:
    void createDefaultChildren();
    TreeItem *rootItem();
    // Whether changes of this tree go unreported: built quietly or the root's signals blocked.
    static bool isQuiet(const TreeItem *root) { return root->m_quietBuilds > 0 || root->signalsBlocked(); }
    void dispose(TreeItem *node);
    void reportStructureChange(ChangeType type, const QString &tag, int index);
    // Reports node's index among its siblings (worked out only when reported).
    void reportStructureChange(ChangeType type, const QString &tag, const TreeItem *node);
    void reportValueChange();
    void takeForDeletion(TreeItem *node);

    const TreeItemDescription *m_description;
    TreeItem *m_parent;
    QList<TreeItem *> m_children;
    QVariant m_value;
    int m_quietBuilds = 0;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::ChangeType)

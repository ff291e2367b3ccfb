#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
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
class TreeItem : public QObject
{
    Q_OBJECT
public:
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
    void reportStructureChange(ChangeType type, const QString &tag, int index);
    // Reports node's index among its siblings (worked out only when reported).
    void reportStructureChange(ChangeType type, const QString &tag, const TreeItem *node);
    void reportValueChange();
    void takeForDeletion(TreeItem *node);

    const TreeItemDescription *m_description;
    TreeItem *m_parent;
    QList<TreeItem *> m_children;
    QVariant m_value;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::ChangeType)

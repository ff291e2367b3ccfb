/*
 * Keeps a tree of described nodes: it builds default children, enforces the child counts of the
 * descriptions, stores values and reports changes. A parent owns the nodes in its child list, and
 * deleting a node deletes its subtree. Public changes first alter the list or value and then climb
 * to the root, whose observer is told unless the tree is quiet. Silent helpers do the list work,
 * so that a bulk change leads to one report. Nodes taken out are deleted at once in a quiet tree
 * and later from the event loop otherwise.
 */
#include "pxa/tree/treeitem.h"
#include "pxa/core/metatypes.h"

#include <QDebug>
#include <QObject>
#include <vector>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeitemobserver.h"

namespace Pxa {

namespace {

// Holds nodes taken out of a tree until the event loop of the thread that
// created the holder (the one that changed the tree) deletes it: one object
// per change, not per node.
class DeferredDisposal : public QObject
{
public:
    explicit DeferredDisposal(std::vector<TreeItem *> nodes) : m_nodes(std::move(nodes)) {}
    ~DeferredDisposal() override
    {
        // The nodes were detached before they came here, so their destructors leave the tree they
        // came from alone.
        for (TreeItem *node : m_nodes)
            delete node;
    }

private:
    std::vector<TreeItem *> m_nodes;
};

// Children are looked up by tag all the time: tags of another length are
// told apart without a call into the string comparison.
inline bool hasTag(const TreeItem *node, const QString &tag)
{
    const QString &own = node->description()->xmlTag();
    return own.size() == tag.size() && own == tag;
}

} // namespace

// Sets the parent pointer but does not enter the node in the parent's child list; the caller does
// that. Without defaults the node starts childless, as clone() needs it.
TreeItem::TreeItem(const TreeItemDescription *description, bool createDefaults, TreeItem *parent)
    : m_description(description)
    , m_parent(parent)
    , m_value(description->defaultValue())
{
    registerMetaTypes();
    if (createDefaults)
        createDefaultChildren(nullptr);
}

// Hands the skip rule down while the subtree is built. The pointer is not stored, so the rule has
// to live just as long as the construction.
TreeItem::TreeItem(const TreeItemDescription *description, const DefaultsSkip *skip, TreeItem *parent)
    : m_description(description)
    , m_parent(parent)
    , m_value(description->defaultValue())
{
    registerMetaTypes();
    createDefaultChildren(skip);
}

// The rule applies at each node tagged parentTag, at whatever depth, and not just at the root.
// Such nodes may then hold fewer children than their minimum. The caller owns the returned root.
TreeItem *TreeItem::defaultTreeWithout(const TreeItemDescription *description, const QString &parentTag,
                                       const QStringList &skipped)
{
    const DefaultsSkip skip{parentTag, skipped};
    return new TreeItem(description, &skip, nullptr);
}

// Each child rule's description minCount times, rules in order (as
// TreeItemDescription::defaultChildDescriptions() lists them).
void TreeItem::createDefaultChildren(const DefaultsSkip *skip)
{
    const std::vector<ChildSpec> &specs = m_description->childSpecs();
    const bool skipping = skip && hasTag(this, skip->parentTag);
    auto skipped = [&](const ChildSpec &spec) {
        return skipping && skip->tags.contains(spec.description->xmlTag());
    };
    // Skipped rules are counted too, so this is an upper estimate for the reservation. A negative
    // minimum adds nothing.
    int total = 0;
    for (const ChildSpec &spec : specs)
        total += qMax(0, spec.minCount);
    if (total == 0)
        return;
    m_children.reserve(total);
    // When rules share a description, children made for an earlier rule count towards the limit of
    // a later one, so each child goes through the counting createChild().
    if (!m_description->childRulesUnique()) {
        for (const ChildSpec &spec : specs) {
            if (skipped(spec))
                continue;
            for (int i = 0; i < spec.minCount; ++i)
                createChild(spec.description, skip);
        }
        return;
    }
    // With one rule per description, the count of each kind starts at zero:
    // up to its most allowed, no count is needed; beyond it, createChild
    // refuses as it would for any child.
    for (const ChildSpec &spec : specs) {
        if (skipped(spec))
            continue;
        // With a minimum of 3 and a maximum of 2, two children are appended here and the call
        // below then throws for the third.
        const int allowed = qMin(spec.minCount, spec.maxCount);
        for (int i = 0; i < allowed; ++i)
            m_children.append(new TreeItem(spec.description, skip, this));
        if (spec.minCount > allowed)
            createChild(spec.description, skip);
    }
}

TreeItem::QuietBuild::~QuietBuild()
{
    // The root is null once the node the scope belonged to has been destroyed, and then there is
    // no chain left to unlink from.
    if (!m_root)
        return;
    // Scopes normally end innermost first; unlink this one wherever it is.
    QuietBuild **link = &m_root->m_quietScope;
    // The link points at the pointer that leads to a scope, so the head and a middle entry are
    // removed alike. In the chain C, B, A, ending B makes C point to A.
    while (*link && *link != this)
        link = &(*link)->m_outer;
    if (*link)
        *link = m_outer;
}

TreeItem::~TreeItem()
{
    // Scopes still open on this node end without touching it.
    for (QuietBuild *scope = m_quietScope; scope; scope = scope->m_outer)
        scope->m_root = nullptr;
    // Leaves the parent's list first, so that the parent keeps no pointer to a dying node. No
    // report is made.
    detachFromParent();
    // The list is emptied and each child's parent pointer cleared before the delete, so a child's
    // own detach step finds nothing to do and does not search this list again.
    const QList<TreeItem *> children = std::move(m_children);
    m_children.clear();
    for (TreeItem *child : children) {
        child->m_parent = nullptr;
        delete child;
    }
}

QString TreeItem::xmlTag() const
{
    return m_description->xmlTag();
}

QString TreeItem::name() const
{
    return m_description->name();
}

TreeItem *TreeItem::child(const QString &tag, int n) const
{
    TreeItem *found = findChild(tag, n);
    if (!found)
        throw ChildNotFoundError(name(), tag);
    return found;
}

// Counts n among the children with this tag, not among all children: for tags a, b, a the call
// with n = 1 returns the third child. A negative n or too few matches gives null, where child()
// throws.
TreeItem *TreeItem::findChild(const QString &tag, int n) const
{
    if (n < 0)
        return nullptr;
    for (TreeItem *c : m_children) {
        if (hasTag(c, tag)) {
            if (n == 0)
                return c;
            --n;
        }
    }
    return nullptr;
}

int TreeItem::childCount(const QString &tag) const
{
    int count = 0;
    for (const TreeItem *c : m_children) {
        if (hasTag(c, tag))
            ++count;
    }
    return count;
}

// Compares description pointers, so a child with the same tag but another description is not
// counted. The limits in createChild() and removeChild() rest on this count.
int TreeItem::childCountFor(const TreeItemDescription *description) const
{
    int count = 0;
    for (const TreeItem *c : m_children) {
        if (c->m_description == description)
            ++count;
    }
    return count;
}

// The result is a separate list, so callers can take nodes out of m_children while they walk it.
QList<TreeItem *> TreeItem::children(const QString &tag) const
{
    QList<TreeItem *> result;
    for (TreeItem *c : m_children) {
        if (hasTag(c, tag))
            result.append(c);
    }
    return result;
}

bool TreeItem::hasChild(const QString &tag) const
{
    return findChild(tag, 0) != nullptr;
}

QVariant TreeItem::childValue(const QString &tag, int n) const
{
    return child(tag, n)->value();
}

bool TreeItem::canAddChild(const QString &tag) const
{
    const ChildSpec spec = m_description->childSpec(tag);
    // The maximum is exclusive for the present count: with a maximum of 4, a fourth child may be
    // added but not a fifth. A tag without a rule gives false.
    return spec.description && childCount(tag) < spec.maxCount;
}

bool TreeItem::canAddChildFor(const TreeItemDescription *description) const
{
    const ChildSpec spec = m_description->childSpecFor(description);
    return spec.description && childCountFor(description) < spec.maxCount;
}

bool TreeItem::canRemoveChild(const QString &tag) const
{
    const ChildSpec spec = m_description->childSpec(tag);
    return spec.description && childCount(tag) > spec.minCount;
}

bool TreeItem::canRemoveChildFor(const TreeItemDescription *description) const
{
    const ChildSpec spec = m_description->childSpecFor(description);
    return spec.description && childCountFor(description) > spec.minCount;
}

TreeItem *TreeItem::createChild(const TreeItemDescription *description)
{
    return createChild(description, nullptr);
}

// Checks the maximum and appends without a report, so setChildCount() and fixChildCounts() can
// call it repeatedly. At the limit it logs and throws, with the child list unchanged.
TreeItem *TreeItem::createChild(const TreeItemDescription *description, const DefaultsSkip *skip)
{
    const ChildSpec spec = m_description->childSpecFor(description);
    const int count = childCountFor(description);
    if (count < spec.maxCount) {
        auto *node = new TreeItem(description, skip, this);
        m_children.append(node);
        return node;
    }
    qCWarning(lcTree).noquote() << "Item xmlTag:" << xmlTag() << ", failed to add child:" << description->xmlTag();
    throw FailedChildCreationError(name(), description->xmlTag(), QStringLiteral("Add not allowed."));
}

TreeItem *TreeItem::addChild(const QString &tag)
{
    const TreeItemDescription *description = m_description->childDescription(tag);
    if (!description)
        throw FailedChildCreationError(name(), tag, QStringLiteral("Child xml-tag not known."));
    return addChild(description);
}

TreeItem *TreeItem::addChild(const TreeItemDescription *description)
{
    TreeItem *node = createChild(description);
    // Reported after the append, because the index is worked out from the node's place in the
    // list.
    reportStructureChange(Add, node->m_description->xmlTag(), node);
    return node;
}

void TreeItem::appendChild(TreeItem *node)
{
    adoptChild(node);
    reportStructureChange(Add, node->m_description->xmlTag(), node);
}

// Takes ownership without a count check or a report. The node must not belong to another parent,
// as it is not removed from an old list.
void TreeItem::adoptChild(TreeItem *node)
{
    node->m_parent = this;
    m_children.append(node);
}

void TreeItem::insertChild(TreeItem *node, TreeItem *before)
{
    node->m_parent = this;
    if (!before) {
        m_children.append(node);
    } else {
        // A node that is not a child here gives position -1, and the new node then goes to the
        // front; a null one means the end.
        const int position = m_children.indexOf(before);
        m_children.insert(position < 0 ? 0 : position, node);
    }
    reportStructureChange(Other, node->m_description->xmlTag(), node);
}

// Afterwards no parent owns the node, so the caller has to dispose of it or place it elsewhere.
void TreeItem::takeChild(TreeItem *node)
{
    m_children.removeOne(node);
    node->m_parent = nullptr;
}

// Outside a quiet scope the node outlives the current call, so pointers to it stay usable while
// the change is reported. The scope is looked up from this node's root, since the taken node no
// longer has a parent.
void TreeItem::dispose(TreeItem *node)
{
    if (rootItem()->m_quietScope)
        delete node;
    else
        (new DeferredDisposal({node}))->deleteLater();
}

void TreeItem::dispose(const QList<TreeItem *> &nodes)
{
    if (nodes.isEmpty())
        return;
    if (rootItem()->m_quietScope)
        qDeleteAll(nodes);
    else
        (new DeferredDisposal(std::vector<TreeItem *>(nodes.cbegin(), nodes.cend())))->deleteLater();
}

void TreeItem::removeChild(TreeItem *node)
{
    if (!node || node->m_parent != this)
        return;
    const ChildSpec spec = m_description->childSpecFor(node->m_description);
    const int count = childCountFor(node->m_description);
    // The error carries the count that would have resulted: removing one of 2 children where the
    // minimum is 2 reports size 1.
    if (spec.minCount >= count)
        throw IllegalChildArraySizeError(count - 1, xmlTag(), node->xmlTag(), spec.minCount, spec.maxCount);
    // Index and tag must be read before the node is taken: the index needs the parent, and in a
    // quiet tree dispose() deletes the node at once.
    const int index = node->indexAmongSiblings();
    const QString tag = node->xmlTag();
    takeChild(node);
    dispose(node);
    reportStructureChange(Remove, tag, index);
}

// Checks no minimum and reports nothing; replaceChildren() puts the new nodes in and reports once
// for both steps.
void TreeItem::removeChildren(const QString &tag)
{
    const auto doomed = children(tag);
    for (TreeItem *node : doomed)
        takeChild(node);
    dispose(doomed);
}

void TreeItem::setChildCount(const QString &tag, int n)
{
    const ChildSpec spec = m_description->childSpec(tag);
    if (n > spec.maxCount || n < spec.minCount)
        throw IllegalChildArraySizeError(n, xmlTag(), tag, spec.minCount, spec.maxCount);
    const int count = childCount(tag);
    if (count == n)
        return;
    if (count < n) {
        for (int i = count; i < n; ++i)
            createChild(spec.description);
    } else {
        // The first n children stay: with 3 present and n = 1, the second and third are removed.
        const auto doomed = children(tag).mid(n);
        for (TreeItem *node : doomed)
            takeChild(node);
        dispose(doomed);
    }
    reportStructureChange(Other, tag, -1);
}

void TreeItem::resetChild(const QString &tag, int n)
{
    TreeItem *old = child(tag, n);
    auto *fresh = new TreeItem(old->m_description, true, this);
    const int position = m_children.indexOf(old);
    // The new node takes over the old one's slot, so the order of siblings is kept. The old node's
    // parent pointer is cleared next, so that its destructor does not search this list.
    m_children[position] = fresh;
    old->m_parent = nullptr;
    dispose(old);
    reportStructureChange(Other, tag, n);
}

void TreeItem::replaceChildren(const QString &tag, const QList<TreeItem *> &nodes)
{
    QList<TreeItem *> copies;
    copies.reserve(nodes.size());
    // Copies are made before the removal because the given nodes may be the very children that are
    // removed. The caller's nodes are not adopted, and the counts are not checked.
    for (const TreeItem *node : nodes)
        copies.append(node->clone());
    removeChildren(tag);
    for (TreeItem *copy : copies)
        adoptChild(copy);
    reportStructureChange(Other, tag, -1);
}

void TreeItem::reorderChildren(const QString &tag, const QVector<int> &order)
{
    const QList<TreeItem *> existing = children(tag);
    for (TreeItem *node : existing)
        m_children.removeOne(node);
    QVector<bool> placed(existing.size(), false);
    for (int index : order) {
        // Indexes out of range or already used are ignored: for children a, b, c, d the order 2,
        // 0, 2, 7 gives c, a, b, d. The whole group ends up behind children with other tags.
        if (index < 0 || index >= existing.size() || placed.at(index))
            continue;
        placed[index] = true;
        m_children.append(existing.at(index));
    }
    // Children the order leaves out keep their relative order at the end.
    for (int i = 0; i < existing.size(); ++i) {
        if (!placed.at(i))
            m_children.append(existing.at(i));
    }
    reportStructureChange(Other, tag, -1);
}

void TreeItem::fixChildCounts()
{
    // Existing children are corrected before this node adds its own, since new ones already arrive
    // with their defaults. Surplus children are logged and kept, and nothing is reported.
    const QList<TreeItem *> current = m_children;
    for (TreeItem *c : current)
        c->fixChildCounts();
    for (const ChildSpec &spec : m_description->childSpecs()) {
        const QString tag = spec.description->xmlTag();
        int count = childCount(tag);
        if (count > spec.maxCount) {
            qCWarning(lcTree).noquote() << "Too many children of type " << tag << ", found:" << count
                                 << ", allowed:" << spec.maxCount << "Ignoring.";
        } else if (count < spec.minCount) {
            qCDebug(lcTree).noquote() << "Not enough children of type " << tag << ", found: " << count
                               << ", required:" << spec.minCount << "Correcting.";
            while (count < spec.minCount) {
                createChild(spec.description);
                ++count;
            }
        }
    }
}

TreeItem *TreeItem::clone() const
{
    // Built without defaults, because the children are copied from this node and defaults would
    // add to them. The copy has no parent and belongs to the caller.
    auto *copy = new TreeItem(m_description, false, nullptr);
    for (const TreeItem *c : m_children)
        copy->adoptChild(c->clone());
    // An invalid value is not copied; the clone then keeps the default its constructor set.
    if (m_value.isValid())
        copy->m_value = m_value;
    return copy;
}

// Returns whether the value changed. Types with a binary form are compared as binary values, so
// two variants that map to the same number count as equal and cause no report.
bool TreeItem::setValue(const QVariant &value)
{
    if (hasBinaryForm())
        return setBinaryValue(m_description->binaryValueFromVariant(value));
    const QVariant normalized = m_description->normalizedValue(value);
    if (normalized == m_value)
        return false;
    m_value = normalized;
    reportValueChange();
    return true;
}

bool TreeItem::setBinaryValue(int binary)
{
    if (binary == m_description->binaryValueFromVariant(m_value))
        return false;
    // With three entries in the value list, 0 to 2 are accepted and 3 throws, before the stored
    // value is touched.
    if (m_description->isEnum() && (binary < 0 || binary >= m_description->valueList().size()))
        throw IllegalItemData(QVariant(binary), xmlTag());
    m_value = m_description->variantFromBinaryValue(binary);
    reportValueChange();
    return true;
}

bool TreeItem::setChildValue(const QString &tag, const QVariant &value)
{
    // Acts on the first child with the tag and throws ChildNotFoundError if there is none. The
    // report starts at that child.
    return child(tag, 0)->setValue(value);
}

bool TreeItem::setChildBinaryValue(const QString &tag, int binary)
{
    return child(tag, 0)->setBinaryValue(binary);
}

// Uses the same binary comparison as the setters where there is one. Other types are compared
// directly, without normalizing the argument first.
bool TreeItem::valueEquals(const QVariant &value) const
{
    if (hasBinaryForm())
        return m_description->binaryValueFromVariant(m_value) == m_description->binaryValueFromVariant(value);
    return m_value == value;
}

bool TreeItem::hasBinaryForm() const
{
    if (!m_description->valueList().isEmpty())
        return true;
    switch (m_description->valueType()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::QColor:
        return true;
    default:
        return false;
    }
}

bool TreeItem::hasValidValue() const
{
    return m_description->isValidValue(m_value);
}

QString TreeItem::valueToString() const
{
    const int type = m_description->valueType();
    if (type == QMetaType::Bool)
        return m_value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (type == floatVectorTypeId()) {
        const FloatVector vector = floatVectorOf(m_value);
        QString text;
        for (float f : qAsConst(vector)) {
            // Nine decimals in exponent form give ten significant digits, enough to restore a
            // float exactly. Each number is followed by a space, the last one too: 1.5 becomes
            // "1.500000000e+00 ".
            text += QString::number(double(f), 'e', 9);
            text += QLatin1Char(' ');
        }
        return text;
    }
    if (m_description->isEnum()) {
        const int index = m_value.toInt();
        const QStringList &list = m_description->valueList();
        if (index >= 0 && index < list.size())
            return list.at(index);
        // An index outside the list is written as a plain number instead of an entry.
        return QString::number(index);
    }
    return m_value.toString();
}

// Counts earlier siblings with the same description, so the result is not the position in the
// child list. A node without a parent gives -1.
int TreeItem::indexAmongSiblings() const
{
    if (!m_parent)
        return -1;
    int count = 0;
    for (const TreeItem *sibling : m_parent->m_children) {
        if (sibling == this)
            return count;
        if (sibling->m_description == m_description)
            ++count;
    }
    return count;
}

void TreeItem::detachFromParent()
{
    if (m_parent) {
        m_parent->m_children.removeOne(this);
        m_parent = nullptr;
    }
}

TreeItem *TreeItem::rootItem()
{
    TreeItem *root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root;
}

// A quiet tree reports nothing: then neither are the report's arguments worked out.
void TreeItem::reportStructureChange(ChangeType type, const QString &tag, int index)
{
    // The observer is taken from the root, so a change deep in the tree reaches it with this node
    // as the parent concerned. Bulk changes pass index -1 because no single child is meant.
    TreeItem *root = rootItem();
    if (!isQuiet(root))
        root->m_observer->treeStructureChanged(this, type, tag, index);
}

void TreeItem::reportStructureChange(ChangeType type, const QString &tag, const TreeItem *node)
{
    TreeItem *root = rootItem();
    if (!isQuiet(root))
        root->m_observer->treeStructureChanged(this, type, tag, node->indexAmongSiblings());
}

void TreeItem::reportValueChange()
{
    TreeItem *root = rootItem();
    // Returns before the chain is built, which spares a quiet tree the walk and the list.
    if (isQuiet(root))
        return;
    // The chain runs from this node up to the root.
    QList<TreeItem *> chain;
    for (TreeItem *node = this; node; node = node->m_parent)
        chain.append(node);
    root->m_observer->treeItemChanged(chain);
}

} // namespace Pxa

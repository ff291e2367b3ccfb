/*
 * Reads, sets, compares and copies parts of preset trees, chosen by one address or by a list of
 * address patterns. The pattern functions first collect the matches as a list and then walk it, in
 * the order the preset returns them. Copies work at different depths: some write values at the
 * same addresses in the destination, others delete subtrees there and append clones from the
 * source.
 */
#include "pxa/repo/presetfunctions.h"

#include <QSet>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeutils.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

// Deletes every child with the tag at once, without a report.
void deleteChildrenNow(TreeItem *item, const QString &xmlTag)
{
    // The local list keeps its own contents while each destructor changes the child list of the
    // parent, so the loop does not run over a list that shrinks beneath it.
    const QList<TreeItem *> doomed = item->children(xmlTag);
    for (TreeItem *child : doomed)
        delete child; // the destructor detaches it from its parent
}

} // namespace

TIBA inputOutputPatterns()
{
    TIBA patterns = makeAddressPatternList({QStringLiteral("device"), QStringLiteral("input"), AnyIndex});
    patterns += makeAddressPatternList({QStringLiteral("device"), QStringLiteral("output"), AnyIndex});
    return patterns;
}

TIAddr inputAddress(int index)
{
    return TIAddr{QStringLiteral("device"), QStringLiteral("input"), index};
}

TreeItem *findPresetItem(const DPreset *preset, const TIAddr &address)
{
    if (!preset || address.isEmpty())
        return nullptr;
    return preset->findItem(address);
}

bool trySetValue(DPreset *preset, const TIAddr &address, const QVariant &value)
{
    // Tested first so that a missing address gives false and never reaches setValue().
    if (!preset->exists(address))
        return false;
    preset->setValue(address, value, false);
    return true;
}

void setValueAtPatterns(DPreset *preset, const TIBA &patterns, const QVariant &value)
{
    const QList<TIAddr> addresses = preset->addressesMatching(patterns);
    for (const TIAddr &address : addresses)
        preset->setValue(address, value, false);
}

QVariantList valuesMatching(const DPreset *preset, const TIBA &patterns)
{
    QVariantList values;
    const QList<TreeItem *> items = preset->itemsMatching(patterns);
    values.reserve(items.size());
    for (const TreeItem *item : items)
        values.append(item->value());
    return values;
}

// Stops at the first value that satisfies the predicate. With no matching item the predicate is
// not called and the result is false.
bool testValuesMatching(const DPreset *preset, const TIBA &patterns,
                        const std::function<bool(const QVariant &)> &predicate)
{
    const QList<TreeItem *> items = preset->itemsMatching(patterns);
    for (const TreeItem *item : items) {
        if (predicate(item->value()))
            return true;
    }
    return false;
}

bool presetsEqualAt(const DPreset *a, const DPreset *b, const TIBA &patterns)
{
    const QList<TreeItem *> itemsA = a->itemsMatching(patterns);
    const QList<TreeItem *> itemsB = b->itemsMatching(patterns);
    // Equal sizes let the loop use one index for both lists. Two presets without a match count as
    // equal.
    if (itemsA.size() != itemsB.size())
        return false;
    for (int i = 0; i < itemsA.size(); ++i) {
        // Items are paired by position, so the addresses must agree too: the same content at
        // input[1] in one preset and input[2] in the other is a difference.
        if (!(TIAddr::fromTreeItem(itemsA.at(i)) == TIAddr::fromTreeItem(itemsB.at(i))))
            return false;
        if (!subtreesEqual(itemsA.at(i), itemsB.at(i)))
            return false;
    }
    return true;
}

quint8 presetSampleRateIndex(const DPreset *preset)
{
    // A null preset ends here as well, since findPresetItem() returns null for it, and reads as 0.
    const TreeItem *item = findPresetItem(preset, TIAddr::fromString(QStringLiteral("/device/samplerate")));
    if (!item)
        return 0;
    return static_cast<quint8>(item->description()->binaryValueFromVariant(item->value()));
}

// The patterns are matched against the source only, so a destination item whose address does not
// match there keeps its value.
void copyValuesByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns)
{
    const QList<TreeItem *> items = source->itemsMatching(patterns);
    for (const TreeItem *item : items)
        destination->setValue(TIAddr::fromTreeItem(item), item->value(), false);
}

void copyItemsByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns)
{
    // Delete each matching item once; an item below another matching item goes
    // with that one.
    const QList<TreeItem *> matching = destination->itemsMatching(patterns);
    const QSet<TreeItem *> doomed(matching.cbegin(), matching.cend());
    QList<TreeItem *> tops;
    // Looks at all ancestors, since unmatched items may lie between two matches. If /device and
    // /device/input[1] both match, only /device enters the list; deleting it takes the input
    // along, and a second delete would hit freed memory. The contains() test on the list does the
    // same for an item that matches twice.
    for (TreeItem *item : matching) {
        bool below = false;
        for (TreeItem *p = item->parentItem(); p && !below; p = p->parentItem())
            below = doomed.contains(p);
        if (!below && !tops.contains(item))
            tops.append(item);
    }
    // The empty pattern matches the root, which belongs to the preset and stays:
    // the whole tree below it is replaced instead.
    TreeItem *destinationRoot = destination->root();
    for (TreeItem *item : tops) {
        if (item == destinationRoot) {
            const QList<TreeItem *> children = destinationRoot->children();
            qDeleteAll(children); // the destructor detaches each from the root
        } else {
            delete item;
        }
    }

    const QList<TreeItem *> items = source->itemsMatching(patterns);
    for (const TreeItem *item : items) {
        // An item without a parent is the root. Its children are cloned one by one, because the
        // destination keeps its own root.
        if (!item->parentItem()) {
            for (const TreeItem *child : item->children())
                destinationRoot->appendChild(child->clone());
            continue;
        }
        // The clone goes below the item with the same parent address, which must exist in the
        // destination: a match at /device/input[2] is appended to /device.
        const TIAddr parentAddress = TIAddr::fromTreeItem(item).parent();
        destination->item(parentAddress)->appendChild(item->clone());
    }
}

// Both addresses must name existing items, as the results are used without a null test.
void copyChildItems(const DPreset *source, const TIAddr &sourceAddress, DPreset *destination,
                    const TIAddr &destinationAddress, const QString &xmlTag)
{
    const QList<TreeItem *> children = source->item(sourceAddress)->children(xmlTag);
    destination->item(destinationAddress)->replaceChildren(xmlTag, children);
}

// Pairs the matches by position, not by address, and leaves the surplus of the longer list alone.
// With 3 source and 5 destination items, the first 3 destinations receive children, the last 2
// keep theirs, and the result is 1.
int copyChildrenByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns,
                           const QString &xmlTag)
{
    const QList<TreeItem *> sourceItems = source->itemsMatching(patterns);
    const QList<TreeItem *> destinationItems = destination->itemsMatching(patterns);
    const int pairs = qMin(sourceItems.size(), destinationItems.size());
    for (int i = 0; i < pairs; ++i) {
        TreeItem *target = destinationItems.at(i);
        // Only children with the tag are replaced; the others stay, and the clones are appended
        // behind them.
        deleteChildrenNow(target, xmlTag);
        const QList<TreeItem *> children = sourceItems.at(i)->children(xmlTag);
        for (const TreeItem *child : children)
            target->appendChild(child->clone());
    }
    if (sourceItems.size() == destinationItems.size())
        return 0;
    return sourceItems.size() < destinationItems.size() ? 1 : 2;
}

void removePresetItem(DPreset *preset, const TIAddr &address)
{
    TreeItem *item = preset->item(address);
    // The root has no parent, so a call with its address changes nothing.
    if (TreeItem *parent = item->parentItem())
        parent->removeChild(item);
}

} // namespace Pxa

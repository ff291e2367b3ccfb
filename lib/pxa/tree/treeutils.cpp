/*
 * Reads, writes, compares and repairs parameter subtrees, finding nodes by tag and taking the
 * shape of a tree from its descriptions. The EQ helpers share one set of five tags, so that
 * reading, writing and comparing a band cover the same values. The comparisons and the repair walk
 * the tree recursively, and changes go through the setters of TreeItem, so a watched tree can
 * report them.
 */
#include "pxa/tree/treeutils.h"

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

const QString tagEq = QStringLiteral("eq");
const QString tagEqType = QStringLiteral("eqtype");
const QString tagFrequency = QStringLiteral("frequency");
const QString tagGain = QStringLiteral("gain");
const QString tagQuality = QStringLiteral("quality");
const QString tagActive = QStringLiteral("active");

} // namespace

int eqTypeOf(const TreeItem *band)
{
    // Checking the range here means that the switches in isEqParameterRelevant meet no type
    // outside 0 to 10.
    const int type = band->childValue(tagEqType).toInt();
    if (type < 0 || type > 10)
        throw TreeItemDataOutOfRange(type, tagEqType);
    return type;
}

EqBand readEqBand(const TreeItem *band)
{
    EqBand result;
    result.frequency = band->childValue(tagFrequency).toDouble();
    result.eqType = eqTypeOf(band);
    result.quality = band->childValue(tagQuality).toDouble();
    result.gain = band->childValue(tagGain).toDouble();
    result.active = band->childValue(tagActive).toBool();
    return result;
}

// Bands keep the order of the child nodes. One band with a type out of range throws, and no
// partial list is returned.
QList<EqBand> readEqBands(const TreeItem *node)
{
    QList<EqBand> bands;
    const QList<TreeItem *> children = node->children(tagEq);
    for (const TreeItem *band : children)
        bands.append(readEqBand(band));
    return bands;
}

// These are five separate writes, so an observer of the tree can be called while the band is half
// old and half new.
void writeEqToItem(const EqBand &band, TreeItem *bandNode)
{
    bandNode->setChildValue(tagEqType, band.eqType);
    bandNode->setChildValue(tagFrequency, band.frequency);
    bandNode->setChildValue(tagGain, band.gain);
    bandNode->setChildValue(tagQuality, band.quality);
    bandNode->setChildValue(tagActive, band.active);
}

const QStringList &eqBandValueTags()
{
    static const QStringList t{tagEqType, tagFrequency, tagGain, tagQuality, tagActive};
    return t;
}

bool eqBandsEqual(const TreeItem *a, const TreeItem *b)
{
    // The active flag counts like the rest, and two inactive bands with different gains are
    // unequal.
    for (const QString &tag : eqBandValueTags()) {
        if (!a->child(tag)->valueEquals(b->childValue(tag)))
            return false;
    }
    return true;
}

// The rules of a drive the walk, so both nodes should share a description: children of b under a
// tag that a has no rule for go unnoticed.
bool subtreesEqual(const TreeItem *a, const TreeItem *b)
{
    const auto &rules = a->description()->childSpecs();
    // A node without child rules is a leaf. The value of a container itself is not compared.
    if (rules.empty())
        return a->valueEquals(b->value());
    for (const ChildSpec &rule : rules) {
        const QString tag = rule.description->xmlTag();
        const QList<TreeItem *> left = a->children(tag);
        const QList<TreeItem *> right = b->children(tag);
        // Equal counts are needed before the loop, which indexes both lists with one counter.
        if (left.size() != right.size())
            return false;
        for (int i = 0; i < left.size(); ++i) {
            if (!subtreesEqual(left.at(i), right.at(i)))
                return false;
        }
    }
    return true;
}

namespace {

// A value as a difference line shows it: long texts (FIR taps) are left out.
QString differenceValueText(const TreeItem *item)
{
    // The limit applies after trimming: 40 characters are still shown, 41 are not.
    constexpr int longestShown = 40;
    const QString text = item->valueToString().trimmed();
    return text.size() <= longestShown ? text : QStringLiteral("(changed)");
}

void collectDifferences(const TreeItem *before, const TreeItem *after, QStringList &lines)
{
    const auto &rules = after->description()->childSpecs();
    if (rules.empty()) {
        if (!after->valueEquals(before->value()))
            lines.append(QStringLiteral("%1: %2 -> %3")
                             .arg(TIAddr::fromTreeItem(after).toString(), differenceValueText(before),
                                  differenceValueText(after)));
        return;
    }
    for (const ChildSpec &rule : rules) {
        const QString tag = rule.description->xmlTag();
        const QList<TreeItem *> left = before->children(tag);
        const QList<TreeItem *> right = after->children(tag);
        // Children are paired by position. If before has three and after has two, the first two
        // pairs are compared and the third is reported as removed. Taking out the first of three
        // therefore shows as changes in the remaining positions, with the last one removed.
        for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
            if (i >= left.size())
                lines.append(QStringLiteral("%1: added").arg(TIAddr::fromTreeItem(right.at(i)).toString()));
            else if (i >= right.size())
                lines.append(QStringLiteral("%1: removed").arg(TIAddr::fromTreeItem(left.at(i)).toString()));
            else
                collectDifferences(left.at(i), right.at(i), lines);
        }
    }
}

} // namespace

QStringList subtreeDifferences(const TreeItem *before, const TreeItem *after)
{
    QStringList lines;
    collectDifferences(before, after, lines);
    return lines;
}

void copyChildValue(const TreeItem *source, TreeItem *destination, const QString &tag)
{
    destination->setChildValue(tag, source->childValue(tag, 0));
}

bool allInactive(const QList<TreeItem *> &nodes)
{
    for (const TreeItem *node : nodes) {
        if (node->childValue(tagActive).toBool())
            return false;
    }
    return true;
}

QList<TreeItem *> collectItems(TreeItem *node, const std::function<bool(const TreeItem *)> &predicate)
{
    QList<TreeItem *> result;
    // A std::function, because the lambda has to call itself by name. It loops over the live child
    // list, so the predicate must not add or remove nodes.
    std::function<void(TreeItem *)> visit = [&](TreeItem *n) {
        if (predicate(n))
            result.append(n);
        for (TreeItem *child : n->children())
            visit(child);
    };
    visit(node);
    return result;
}

int sumOfGroupMaxima(const QList<TreeItem *> &nodes, const QList<QSet<int>> &groups,
                     const std::function<int(const TreeItem *)> &f)
{
    int sum = 0;
    for (const QSet<int> &group : groups) {
        // Starting at 0 is what makes empty groups and negative results count nothing. With f
        // giving 3, 5 and 2 for three nodes, the groups {0, 1} and {2, 7} add up to 5 + 2 = 7;
        // index 7 is skipped. A node in two groups is considered in both.
        int maximum = 0;
        for (int index : group) {
            if (index >= 0 && index < nodes.size())
                maximum = qMax(maximum, f(nodes.at(index)));
        }
        sum += maximum;
    }
    return sum;
}

int activeFirTaps(const TreeItem *output)
{
    int taps = 0;
    const QList<TreeItem *> firs = output->children(QStringLiteral("crossover-fir"));
    for (const TreeItem *fir : firs) {
        if (fir->childValue(tagActive).toBool())
            taps += fir->childValue(QStringLiteral("taps")).toInt();
    }
    return taps;
}

bool isEqParameterRelevant(const TreeItem *node)
{
    const TreeItem *parent = node->parentItem();
    // A node with no parent, or with a parent other than an EQ band, has no band type to ask for.
    if (!parent || parent->xmlTag() != tagEq)
        return true;
    const QString tag = node->xmlTag();
    if (tag == tagQuality) {
        // This set differs from the one for gain: type 5 uses gain but not quality, type 1 quality
        // but not gain, and types 0, 2 and 9 neither. A band type out of range throws from
        // eqTypeOf.
        switch (eqTypeOf(parent)) {
        case 0: case 2: case 5: case 7: case 9:
            return false;
        default:
            return true;
        }
    }
    if (tag == tagGain) {
        switch (eqTypeOf(parent)) {
        case 0: case 1: case 2: case 3: case 9: case 10:
            return false;
        default:
            return true;
        }
    }
    return true;
}

void repairInvalidValues(TreeItem *node)
{
    // Valid values are not written again, so they cause no change.
    if (!node->hasValidValue())
        node->setValue(node->description()->normalizedValue(node->value()));
    // Iterates over a copy of the list, so that a change to the children during a write does not
    // disturb the loop.
    const QList<TreeItem *> children = node->children();
    for (TreeItem *child : children)
        repairInvalidValues(child);
}

double quantize(double number, const TreeItemDescription *description)
{
    // With factor 2 and offset 0, 1.3 becomes 2.6, rounds to 3 and returns as 1.5. A type without
    // a binary form throws.
    return description->variantFromBinaryValue(description->binaryValueFromVariant(number)).toDouble();
}

void setActiveChildCount(TreeItem *node, const QString &tag, int n)
{
    const ChildSpec rule = node->description()->childSpec(tag);
    // Asking for no children of a kind that may have none leaves nothing to do.
    if (n == 0 && rule.maxCount == 0)
        return;
    const bool hasActiveFlag = rule.description && rule.description->allowsChild(tagActive);
    if (n < rule.minCount) {
        // Without an active flag the surplus could not be switched off, so the count is refused
        // before anything changes.
        if (!hasActiveFlag)
            throw IllegalChildArraySizeError(n, node->xmlTag(), tag, rule.minCount, rule.maxCount);
        // The count is set before the children are fetched, because it can create or remove nodes.
        // With a minimum of 4 and n = 2, four children remain, the first two active and the last
        // two inactive.
        node->setChildCount(tag, rule.minCount);
        const QList<TreeItem *> children = node->children(tag);
        for (int i = 0; i < children.size(); ++i)
            children.at(i)->setChildValue(tagActive, i < n);
        return;
    }
    node->setChildCount(tag, n);
    if (hasActiveFlag) {
        const QList<TreeItem *> children = node->children(tag);
        // Children kept from an earlier, smaller count may still be switched off, so all of them
        // are set active again.
        for (TreeItem *child : children)
            child->setChildValue(tagActive, true);
    }
}

} // namespace Pxa

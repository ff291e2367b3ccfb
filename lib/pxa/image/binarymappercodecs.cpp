// The record codecs of BinaryMapperBase that convert between tree items and
// the shared records (EQ biquads, filters, limiters, band limiters).
#include "pxa/core/logcategories.h"
#include "pxa/image/binarymapperbase.h"

#include <QDebug>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/bandlimiterblock.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/filterblock.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/imageview.h"
#include "pxa/image/limiterblock.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

// The list readers use one constant both to remove the old children and to append the new ones, so
// the two steps cannot act on different tags.
const QString codecsTagEq = QStringLiteral("eq");
const QString codecsTagFilter = QStringLiteral("filter");

// The EQ's children are found in one pass (the first of each tag) and then
// set in the order below; a child that the EQ lacks fails as a lookup by tag
// does.
void fillEq(TreeItem *eq, const BiquadBlock &b)
{
    TreeItem *special = nullptr;
    TreeItem *type = nullptr;
    TreeItem *gain = nullptr;
    TreeItem *frequency = nullptr;
    TreeItem *quality = nullptr;
    TreeItem *active = nullptr;
    // Keeps the first child of a tag; later duplicates are passed over and keep their values.
    auto first = [](TreeItem *&slot, TreeItem *c) {
        if (!slot)
            slot = c;
    };
    for (TreeItem *c : eq->children()) {
        const QString &tag = c->description()->xmlTag();
        // The length of the tag settles most cases before any text is compared; only "eqtype" and
        // "active" share a length. A new child tag has to go under the case of its own length, or
        // it is never matched.
        switch (tag.size()) {
        case 4:
            if (tag == QLatin1String("gain"))
                first(gain, c);
            break;
        case 6:
            if (tag == QLatin1String("eqtype"))
                first(type, c);
            else if (tag == QLatin1String("active"))
                first(active, c);
            break;
        case 7:
            if (tag == QLatin1String("quality"))
                first(quality, c);
            break;
        case 9:
            if (tag == QLatin1String("frequency"))
                first(frequency, c);
            break;
        case 10:
            if (tag == QLatin1String("is-special"))
                first(special, c);
            break;
        default:
            break;
        }
    }
    // The second lookup runs only for a child that the pass did not find, so that its absence is
    // reported by child() itself.
    auto require = [eq](TreeItem *found, const QString &tag) { return found ? found : eq->child(tag); };
    // Not every EQ description knows "is-special". The flag is skipped where the child is neither
    // present nor allowed, while an EQ that allows it but lacks it goes through the failing
    // lookup.
    if (special || eq->description()->allowsChild(QStringLiteral("is-special")))
        require(special, QStringLiteral("is-special"))->setValue(b.isSpecial());
    require(type, QStringLiteral("eqtype"))->setBinaryValue(b.eqType());
    require(gain, QStringLiteral("gain"))->setBinaryValue(b.gain());
    require(frequency, QStringLiteral("frequency"))->setBinaryValue(b.frequency());
    require(quality, QStringLiteral("quality"))->setBinaryValue(int(b.quality()));
    require(active, QStringLiteral("active"))->setValue(b.isActive());
}

} // namespace

// The item's description does the conversion, so the same value can be stored differently under
// different descriptions.
qint64 BinaryMapperBase::binaryOf(const TreeItem *item)
{
    return item->description()->binaryValueFromVariant(item->value());
}

qint64 BinaryMapperBase::childBinary(const TreeItem *item, const QString &tag)
{
    return binaryOf(item->child(tag));
}

// Takes the value itself as a boolean and, unlike childBinary, does not pass it through the
// description's binary conversion.
bool BinaryMapperBase::childFlag(const TreeItem *item, const QString &tag)
{
    return item->childValue(tag).toBool();
}

// Both marks are tested before the item is touched, so a refused record leaves the EQ unchanged.
// This is the strict reader for a single EQ; readEqList skips such records instead of throwing.
void BinaryMapperBase::readEq(TreeItem *eq, const BiquadBlock &b)
{
    if (!b.isValid())
        throw TreeImportFailure(QStringLiteral("EQ is not marked valid"));
    if (!b.isEq())
        throw TreeImportFailure(QStringLiteral("EQ is not marked as an EQ"));
    fillEq(eq, b);
}

// Expects a block whose first four bytes hold the address of its biquads, as a band limiter record
// does. For a block laid out otherwise, use the overload that takes the address.
void BinaryMapperBase::readEqList(int count, const ImageView &block, TreeItem *parent)
{
    readEqList(count, block, block.u32(0), parent);
}

// Children are appended only for accepted records, so a child's index need not be its biquad's
// index: with count 4 and valid EQs in slots 0 and 2, the parent gets two children and the second
// comes from slot 2. With no valid EQ the parent ends up with no "eq" children.
void BinaryMapperBase::readEqList(int count, const ImageView &view, quint32 address, TreeItem *parent)
{
    parent->removeChildren(codecsTagEq);
    ImageChildAppender eqs(parent, codecsTagEq);
    for (int i = 0; i < count; ++i) {
        const BiquadBlock b = view.biquadAt(address, i);
        if (!b.isValidEq())
            continue;
        fillEq(eqs.append(), b);
    }
}

// Driven by the children that exist: a field whose child is absent keeps what the record already
// held, and no error is raised. In the switch, "continue" means the child was stored, while
// "break" leads to the warning below.
void BinaryMapperBase::writeEq(const TreeItem *eq, BiquadBlock b)
{
    // Tags told apart by their length first: at most one comparison a child.
    for (const TreeItem *c : eq->children()) {
        const QString &tag = c->description()->xmlTag();
        switch (tag.size()) {
        case 4:
            if (tag == QLatin1String("gain")) {
                b.setGain(binaryOf(c));
                continue;
            }
            break;
        case 6:
            if (tag == QLatin1String("eqtype")) {
                // The type is ORed in, so its bits must be clear beforehand: writing type 2 over a
                // stored 1 would leave 3.
                b.orEqType(binaryOf(c) & 0xFu);
                continue;
            }
            if (tag == QLatin1String("active")) {
                b.setActive(c->value().toBool());
                continue;
            }
            break;
        case 7:
            if (tag == QLatin1String("quality")) {
                b.setQuality(binaryOf(c));
                continue;
            }
            break;
        case 9:
            if (tag == QLatin1String("frequency")) {
                b.setFrequency(binaryOf(c));
                continue;
            }
            break;
        case 10:
            if (tag == QLatin1String("is-special")) {
                b.setSpecial(c->value().toBool());
                continue;
            }
            break;
        default:
            break;
        }
        // Reached only by tags that no case took; an unknown child is logged and the rest of the
        // EQ is still written.
        qCWarning(lcImage) << "Ignoring item of tag" << tag << "in EQ.";
    }
    // Without these marks readEqList would skip the record and readEq would refuse it.
    b.markValidEq();
}

// Does not test the valid mark itself; readFilterList does so before it calls here, and any other
// caller has to decide for itself.
void BinaryMapperBase::readFilter(TreeItem *filter, const FilterBlock &f)
{
    const TreeItemDescription *d = filter->description();
    // "is-special" and "max-order" exist only in some filter descriptions, so they are set only
    // where allowed. The children after them are required.
    if (d->allowsChild(QStringLiteral("is-special")))
        filter->setChildValue(QStringLiteral("is-special"), f.isSpecial());
    if (d->allowsChild(QStringLiteral("max-order")))
        filter->setChildBinaryValue(QStringLiteral("max-order"), f.maxOrder());
    filter->setChildBinaryValue(QStringLiteral("filtertype"), f.filterType());
    filter->setChildBinaryValue(QStringLiteral("characteristic"), f.characteristic());
    filter->setChildBinaryValue(QStringLiteral("order"), f.order());
    filter->setChildBinaryValue(QStringLiteral("frequency"), f.frequency());
    filter->setChildValue(QStringLiteral("active"), f.isActive());
}

// Needs no test for the optional children, because it walks those the filter really has. Fields
// without a child stay as they were in the record.
void BinaryMapperBase::writeFilter(const TreeItem *filter, FilterBlock f)
{
    for (const TreeItem *c : filter->children()) {
        const QString &tag = c->description()->xmlTag();
        if (tag == QLatin1String("filtertype"))
            f.setFilterType(binaryOf(c));
        else if (tag == QLatin1String("characteristic"))
            f.setCharacteristic(binaryOf(c));
        else if (tag == QLatin1String("order"))
            f.setOrder(binaryOf(c));
        else if (tag == QLatin1String("frequency"))
            f.setFrequency(binaryOf(c));
        else if (tag == QLatin1String("max-order"))
            f.setMaxOrder(binaryOf(c));
        else if (tag == QLatin1String("active"))
            f.setActive(c->value().toBool());
        else if (tag == QLatin1String("is-special"))
            f.setSpecial(c->value().toBool());
        else
            qCWarning(lcImage) << "Ignoring item of tag" << tag << "in filter.";
    }
    // readFilterList takes only records with this mark, so it is set even for a filter that is not
    // active.
    f.markValid();
}

// The callback turns an index into a record, which leaves the placement of the records to the
// family. Unused slots add no child, so the children close up over gaps.
void BinaryMapperBase::readFilterList(int count, const std::function<FilterBlock(int)> &filter, TreeItem *parent)
{
    parent->removeChildren(codecsTagFilter);
    ImageChildAppender filters(parent, codecsTagFilter);
    for (int k = 0; k < count; ++k) {
        const FilterBlock record = filter(k);
        if (record.isValid())
            readFilter(filters.append(), record);
    }
}

// An unused record leaves the limiter item with the values it already has. One stored field serves
// as attack rate or time constant, and the kind decides which child receives it; each kind other
// than peak is read as a time constant.
void BinaryMapperBase::readLimiter(TreeItem *limiter, const LimiterBlock &l)
{
    if (!l.isValid())
        return;
    if (l.kind() == LimiterBlock::PeakLimiter) {
        limiter->setChildBinaryValue(QStringLiteral("attack-rate"), l.attackOrTimeConstant());
        limiter->setChildBinaryValue(QStringLiteral("release-rate"), l.releaseRate());
        limiter->setChildValue(QStringLiteral("active"), l.isActive());
        limiter->setChildValue(QStringLiteral("lookahead"), l.lookahead());
        limiter->setChildBinaryValue(QStringLiteral("powerthreshold"), l.powerThreshold());
    } else {
        limiter->setChildBinaryValue(QStringLiteral("timeconstant"), l.attackOrTimeConstant());
        limiter->setChildBinaryValue(QStringLiteral("release-rate"), l.releaseRate());
        limiter->setChildValue(QStringLiteral("active"), l.isActive());
        limiter->setChildBinaryValue(QStringLiteral("powerthreshold"), l.powerThreshold());
    }
}

// The item's tag chooses the kind, and readLimiter later chooses the children by that kind, so the
// two must stay in step. Look-ahead is written for a peak limiter only; for the others the
// record's bit is left alone.
void BinaryMapperBase::writeLimiter(const TreeItem *limiter, LimiterBlock l)
{
    const QString &tag = limiter->description()->xmlTag();
    if (tag == QLatin1String("peaklimiter")) {
        l.setAttackOrTimeConstant(childBinary(limiter, QStringLiteral("attack-rate")));
        l.setPowerThreshold(childBinary(limiter, QStringLiteral("powerthreshold")));
        l.setLookahead(childFlag(limiter, QStringLiteral("lookahead")));
        l.setKind(LimiterBlock::PeakLimiter);
    } else {
        l.setAttackOrTimeConstant(childBinary(limiter, QStringLiteral("timeconstant")));
        l.setPowerThreshold(childBinary(limiter, QStringLiteral("powerthreshold")));
        // A tag that is neither "peaklimiter" nor "rmslimiter" still needs a "timeconstant" child
        // and is stored as the other kind.
        l.setKind(tag == QLatin1String("rmslimiter") ? LimiterBlock::RmsLimiter : LimiterBlock::OtherLimiter);
    }
    l.setReleaseRate(childBinary(limiter, QStringLiteral("release-rate")));
    l.setActive(childFlag(limiter, QStringLiteral("active")));
    l.markValid();
}

// An invalid record changes nothing, not even the existing "eq" children. A valid one of neither
// known kind still gives its release rate, threshold, active flag and EQs; only the kind's own
// children are left out.
void BinaryMapperBase::readBandLimiter(int count, const BandLimiterBlock &block, TreeItem *limiter)
{
    if (!block.isValid())
        return;
    if (block.kind() == BandLimiterBlock::BandPeakLimiter) {
        limiter->setChildBinaryValue(QStringLiteral("attack-rate"), block.attackOrTimeConstant());
        limiter->setChildValue(QStringLiteral("lookahead"), block.lookahead());
    } else if (block.kind() == BandLimiterBlock::BandRmsLimiter) {
        limiter->setChildBinaryValue(QStringLiteral("timeconstant"), block.attackOrTimeConstant());
    }
    limiter->setChildBinaryValue(QStringLiteral("release-rate"), block.releaseRate());
    limiter->setChildBinaryValue(QStringLiteral("powerthreshold"), block.powerThreshold());
    limiter->setChildValue(QStringLiteral("active"), block.isActive());
    // The block starts with its biquad address, which is what this overload reads. The count comes
    // from the caller, since the record does not store it.
    readEqList(count, block, limiter);
}

// Does not store the biquad address: readBandLimiter finds the EQs through it, so it has to be put
// in the record separately. Each tag other than "band-peaklimiter" is written as an RMS limiter.
void BinaryMapperBase::writeBandLimiter(const TreeItem *limiter, BandLimiterBlock block)
{
    if (limiter->xmlTag() == QLatin1String("band-peaklimiter")) {
        block.setAttackOrTimeConstant(childBinary(limiter, QStringLiteral("attack-rate")));
        block.setKind(BandLimiterBlock::BandPeakLimiter);
        block.setLookahead(childFlag(limiter, QStringLiteral("lookahead")));
    } else {
        block.setAttackOrTimeConstant(childBinary(limiter, QStringLiteral("timeconstant")));
        block.setKind(BandLimiterBlock::BandRmsLimiter);
    }
    // EQs fill the biquads from 0 in child order, without gaps. The limiter must have at least as
    // many biquads set aside as it has "eq" children, because no count is checked here.
    int i = 0;
    for (const TreeItem *eq : limiter->children(codecsTagEq))
        writeEq(eq, block.biquad(i++));
    block.setPowerThreshold(childBinary(limiter, QStringLiteral("powerthreshold")));
    block.setReleaseRate(childBinary(limiter, QStringLiteral("release-rate")));
    block.setActive(childFlag(limiter, QStringLiteral("active")));
    block.markValid();
}

// Adding 1 before the integer division rounds odd orders up: filters of order 4 and 3 need 2 + 2 =
// 4 biquads, and order 0 needs none. Inactive filters count too.
int BinaryMapperBase::filterBiquadCount(const TreeItem *item)
{
    int n = 0;
    for (const TreeItem *f : item->children(QStringLiteral("filter")))
        n += (f->childValue(QStringLiteral("order")).toInt() + 1) / 2;
    return n;
}

quint16 BinaryMapperBase::routingCellWord(const RoutingItem &cell, quint16 word)
{
    return routingCellWord(cell.active, cell.exclude, cell.gain, cell.delay, word);
}

} // namespace Pxa

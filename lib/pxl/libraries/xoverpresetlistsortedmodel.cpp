#include "pxl/libraries/xoverpresetlistsortedmodel.h"

#include <limits>

#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

namespace {

using Slot = Pxa::PresetInfoList::Index;

// A preset that is not on the device sorts after every slot.
Slot slotOrLast(const std::optional<Slot> &slot)
{
    return slot ? *slot : Slot(255, true, 255);
}

int ordinalOrLast(const std::optional<int> &ordinal)
{
    return ordinal ? *ordinal : std::numeric_limits<int>::max();
}

} // namespace

XoverPresetListSortedModel::XoverPresetListSortedModel(XoverPresetListModel *source,
                                                       const QSharedPointer<XoverPresetIndex> &index, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source), m_index(index)
{
    setSourceModel(source);
    sort(0, Qt::AscendingOrder);
}

XoverPresetListSortedModel::~XoverPresetListSortedModel() = default;

void XoverPresetListSortedModel::setSampleRateFilter(quint8 code)
{
    m_sampleRateFilter = code;
    invalidateFilter();
}

QModelIndex XoverPresetListSortedModel::indexForKey(const Pxa::XoverPresetInfoList::Key &key) const
{
    if (!m_source)
        return {};
    return mapFromSource(m_source->indexForKey(key));
}

QVector<Pxa::XoverPresetInfoList::Info> XoverPresetListSortedModel::infosOf(const QModelIndexList &indexes) const
{
    if (!m_source)
        return {};
    QModelIndexList sourceIndexes;
    sourceIndexes.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        sourceIndexes << mapToSource(index);
    const QVector<Pxa::XoverPresetInfoList::Info> infos = m_source->infosOf(sourceIndexes);
    return m_sampleRateFilter == 0 ? infos : filterInfosBySampleRate(infos, m_sampleRateFilter);
}

QVector<Pxa::XoverPresetInfoList::Info> XoverPresetListSortedModel::filterInfosBySampleRate(
    const QVector<Pxa::XoverPresetInfoList::Info> &infos, quint8 code)
{
    QVector<Pxa::XoverPresetInfoList::Info> result;
    for (const auto &info : infos) {
        if (quint8(info.sampleRate & 0xFF) == code)
            result << info;
    }
    return result;
}

bool XoverPresetListSortedModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_sampleRateFilter == 0 || !m_source)
        return true;
    const QModelIndex index = m_source->index(sourceRow, 0, sourceParent);
    const QVector<Pxa::XoverPresetInfoList::Info> infos = m_source->infosOf({index});
    for (const auto &info : infos) {
        if (quint8(info.sampleRate & 0xFF) == m_sampleRateFilter)
            return true;
    }
    return false;
}

bool XoverPresetListSortedModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftDepth = xoverPresetNodeDepth(left);
    const int rightDepth = xoverPresetNodeDepth(right);
    if (leftDepth != rightDepth)
        return leftDepth < rightDepth;
    if (leftDepth == 3 || !m_source)
        return false;

    std::optional<Slot> leftSlot;
    std::optional<Slot> rightSlot;
    std::optional<int> leftOrdinal;
    std::optional<int> rightOrdinal;
    QString leftText;
    QString rightText;
    Pxa::XoverPresetInfoList::Key leftKey;
    Pxa::XoverPresetInfoList::Key rightKey;
    switch (leftDepth) {
    case 0:
        leftText = xoverPresetProductLineIdOf(left);
        rightText = xoverPresetProductLineIdOf(right);
        leftSlot = m_source->productLineSlotOf(leftText);
        rightSlot = m_source->productLineSlotOf(rightText);
        if (m_index) {
            leftOrdinal = m_index->productLineOrdinal(leftText);
            rightOrdinal = m_index->productLineOrdinal(rightText);
        }
        break;
    case 1:
        leftText = xoverPresetSpeakerKey(left);
        rightText = xoverPresetSpeakerKey(right);
        leftSlot = m_source->speakerSlotOf(leftText);
        rightSlot = m_source->speakerSlotOf(rightText);
        if (m_index) {
            leftOrdinal = m_index->speakerOrdinal(leftText);
            rightOrdinal = m_index->speakerOrdinal(rightText);
        }
        break;
    default:
        leftKey = xoverPresetSortKey(left);
        rightKey = xoverPresetSortKey(right);
        leftSlot = m_source->presetSlotOf(leftKey);
        rightSlot = m_source->presetSlotOf(rightKey);
        if (m_index) {
            leftOrdinal = m_index->presetOrdinal(leftKey);
            rightOrdinal = m_index->presetOrdinal(rightKey);
        }
        break;
    }

    if (leftSlot || rightSlot)
        return slotOrLast(leftSlot) < slotOrLast(rightSlot);
    if (leftOrdinal || rightOrdinal)
        return ordinalOrLast(leftOrdinal) < ordinalOrLast(rightOrdinal);
    if (leftDepth == 2)
        return xoverPresetKeyLess(leftKey, rightKey);
    return leftText < rightText;
}

} // namespace Pxl

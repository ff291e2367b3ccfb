/*
 * Lists the siblings of a preset element and decides which of them can take its "eq" children. The
 * constructor counts the elements to copy and collects the sibling addresses once, so a later
 * change of the preset's structure calls for a new model. canReceive, in contrast, looks at the
 * target in the preset on each call, and both the tool tip and the item flags rest on it.
 */
#include "designer/editors/siblinglistmodel.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/outputlayout.h"

namespace {

const QString siblingEqTag = QStringLiteral("eq");

// A missing flag counts as false.
bool siblingElementIsSpecial(const Pxa::TreeItem *element)
{
    const Pxa::TreeItem *flag = element->findChild(QStringLiteral("is-special"));
    return flag && flag->value().toBool();
}

} // namespace

// The two partial modes split the elements without overlap, by the flag alone. An unknown mode
// copies nothing.
bool SiblingListModel::isCopied(const Pxa::TreeItem *element, int mode)
{
    switch (mode) {
    case AllEqs:
        return true;
    case SpecialEqs:
        return siblingElementIsSpecial(element);
    case NonSpecialEqs:
        return !siblingElementIsSpecial(element);
    default:
        return false;
    }
}

SiblingListModel::SiblingListModel(Pxa::DPreset *preset, const Pxa::TIAddr &baseAddress, int mode, QObject *parent)
    : QAbstractListModel(parent), m_preset(preset), m_baseAddress(baseAddress), m_mode(mode)
{
    const Pxa::TreeItem *source = preset ? preset->findItem(baseAddress) : nullptr;
    // A missing source leaves an empty list and a count of 0. The test for an empty address also
    // protects the access to its last element below.
    if (!source || baseAddress.isEmpty())
        return;
    for (const Pxa::TreeItem *element : source->children(siblingEqTag)) {
        if (isCopied(element, mode))
            ++m_elementsToCopy;
    }
    const Pxa::TreeItem *parentItem = source->parentItem();
    if (!parentItem)
        return;
    // The element itself is skipped: index 1 of four gives the siblings 0, 2 and 3.
    const int own = baseAddress.at(baseAddress.size() - 1).index;
    const int count = parentItem->childCount(baseAddress.lastTag());
    for (int i = 0; i < count; ++i) {
        if (i != own)
            m_siblings.append(baseAddress.withLastIndex(i));
    }
}

int SiblingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_siblings.size();
}

bool SiblingListModel::canReceive(const Pxa::TIAddr &sibling) const
{
    const Pxa::TreeItem *target = m_preset ? m_preset->findItem(sibling) : nullptr;
    if (!target || !target->description())
        return false;
    // With 3 special elements to copy, a target holding 2 special and 6 others keeps 6 and ends
    // with 9, which fits a maximum of 10. With 8 others it would reach 11 and be refused.
    const Pxa::ChildSpec spec = target->description()->childSpec(siblingEqTag);
    // The elements the target keeps: none in mode 0, those of the other kind else.
    int kept = 0;
    if (m_mode == SpecialEqs || m_mode == NonSpecialEqs) {
        for (const Pxa::TreeItem *element : target->children(siblingEqTag)) {
            if (!isCopied(element, m_mode))
                ++kept;
        }
    } else if (m_mode != AllEqs) {
        return false;
    }
    const int after = kept + m_elementsToCopy;
    // A description that demands more elements than the copy leaves refuses
    // the copy as well as one without room.
    return after <= spec.maxCount && after >= spec.minCount;
}

QVariant SiblingListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const Pxa::TIAddr &sibling = m_siblings.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A valid index implies a preset, because a null one leaves the list without rows. The
        // preset must outlive the model.
        return Pxl::channelLabel(*m_preset, sibling);
    case Qt::ToolTipRole:
        return canReceive(sibling) ? QString() : tr("Channel doesn't have enough free EQs");
    case SiblingIndexRole:
        return sibling.at(sibling.size() - 1).index;
    default:
        return QVariant();
    }
}

Qt::ItemFlags SiblingListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // Clearing both flags makes the view grey the row and refuse its selection.
    if (index.isValid() && index.row() < m_siblings.size() && !canReceive(m_siblings.at(index.row())))
        flags &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return flags;
}

/*
 * Stores item descriptions under their xml-tags, links them as parent and child, and answers
 * questions on ranges, child counts and addresses from those links. Inheritance has to come first,
 * then the items, then the connections between them. A lookup of an unknown tag gives null, which
 * the queries turn into a full range or a count of zero.
 */
#include "pxa/tree/presetdescription.h"

#include <functional>

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

PresetDescription::PresetDescription(const ModelLimits *modelLimits)
    : m_modelLimits(modelLimits)
{
}

PresetDescription::~PresetDescription() = default;

TreeItemDescription *PresetDescription::itemDescription(const QString &tag) const
{
    // The raw pointer outlives this temporary smart pointer because the map still holds the item.
    return m_items.value(tag).data();
}

TreeItemDescription *PresetDescription::addItemDescription(const QString &name, const QString &xmlTag,
                                                           int valueType)
{
    if (m_items.contains(xmlTag))
        throw PresetDescriptionError(m_name, QStringLiteral("Duplicate definition of %1").arg(xmlTag));
    auto description = TreeItemDescriptionPtr::create(name, xmlTag, valueType);
    m_items.insert(xmlTag, description);
    return description.data();
}

void PresetDescription::connectChild(const QString &parentTag, const QString &childTag, int minCount,
                                     int maxCount)
{
    if (parentTag == childTag)
        throw PresetDescriptionError(m_name, QStringLiteral("Can't connect %1 to itself").arg(parentTag));
    TreeItemDescription *parent = itemDescription(parentTag);
    TreeItemDescription *child = itemDescription(childTag);
    if (!parent || !child)
        throw PresetDescriptionError(m_name,
                                     QStringLiteral("Can't add <child> %1 to <parent> %2.").arg(childTag, parentTag));
    parent->addChildSpec(child, minCount, maxCount);
}

void PresetDescription::inheritFrom(const PresetDescription *base)
{
    // The assignment below replaces the whole map, so items added earlier would be lost.
    if (!m_items.isEmpty())
        throw PresetDescriptionError(m_name, QStringLiteral("inheritFrom can't be called after descriptions are assigned"));
    if (base && base != this)
        m_items = base->m_items;
    if (base) {
        // The name is not taken over; the inheriting description keeps its own.
        m_rootTag = base->m_rootTag;
        m_hasRoutingMatrix = base->m_hasRoutingMatrix;
    }
}

QPair<double, double> PresetDescription::valueRange(const QString &tag) const
{
    const TreeItemDescription *description = itemDescription(tag);
    if (!description)
        return {-1.7976931348623157e308, 1.7976931348623157e308};
    return {description->minimum, description->maximum};
}

int PresetDescription::maxChildCount(const QString &parentTag, const QString &childTag) const
{
    const TreeItemDescription *parent = itemDescription(parentTag);
    if (!parent)
        return 0;
    return parent->childSpec(childTag).maxCount;
}

bool PresetDescription::isAddressAllowed(const TIAddr &address) const
{
    const TreeItemDescription *current = itemDescription(m_rootTag);
    // Checks each part against the rule between the previous tag and this one, starting below the
    // root item. With a maxCount of 2, index 1 passes and 2 fails; a missing rule has maxCount 0,
    // so even index 0 fails. An empty address passes.
    for (const TIAddr::Part &part : address.parts()) {
        const TreeItemDescription *child = itemDescription(part.tag);
        const ChildSpec spec = current && child ? current->childSpecFor(child) : ChildSpec();
        if (part.index >= spec.maxCount)
            return false;
        current = child;
    }
    return true;
}

TIBA PresetDescription::rangeDependents(const TIAddr &) const
{
    return TIBA();
}

} // namespace Pxa

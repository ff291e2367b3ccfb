// The operations of a preset description that act on a whole preset. They live
// with the presets, one level above the tree that the description itself needs.
#include "pxa/tree/presetdescription.h"

#include <QVector>

#include <functional>

#include "pxa/tree/treeerrors.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

bool PresetDescription::setValue(DPreset &preset, const TIAddr &address, const QVariant &value)
{
    TreeItem *node = preset.item(address);
    if (!node->description()->acceptsWrite(value))
        throw IllegalItemData(value, address.lastTag());
    return node->setValue(value);
}

void PresetDescription::setChildCount(DPreset &preset, const TIAddr &parentAddress, const QString &tag, int n)
{
    preset.item(parentAddress)->setChildCount(tag, n);
    if (m_hasRoutingMatrix && parentAddress == TIAddr{"device"}
        && (tag == QLatin1String("output") || tag == QLatin1String("input")))
        preset.routingMatrix()->resizeToDevice(preset.deviceItem());
}

QList<ItemGroup> PresetDescription::itemGroups(const DPreset &preset) const
{
    QList<ItemGroup> groups;
    std::function<void(const TreeItem *)> visit = [&](const TreeItem *node) {
        if (!node->hasValidValue())
            groups.append(ItemGroup{0, TIBA{TIAddr::fromTreeItem(node)}});
        for (const TreeItem *child : node->children())
            visit(child);
    };
    visit(preset.root());
    return groups;
}

QList<PresetError> PresetDescription::presetErrors(const DPreset &preset) const
{
    // Pre-order walk, so that the records come in tree order; the address is
    // only built for the rare item that fails.
    QList<PresetError> errors;
    QVector<const TreeItem *> pending{preset.root()};
    while (!pending.isEmpty()) {
        const TreeItem *node = pending.takeLast();
        if (!node->hasValidValue())
            errors.append(PresetError(PresetError::RefusedValue, {TIAddr::fromTreeItem(node)}));
        const QList<TreeItem *> &children = node->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(*it);
    }
    return errors;
}

QPair<double, double> PresetDescription::recommendedRange(const DPreset &, const TIAddr &address) const
{
    return valueRange(address.lastTag());
}

} // namespace Pxa

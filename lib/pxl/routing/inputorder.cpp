/*
 * Renumbers a preset's inputs by first use in the outputs and keeps the outputs' references
 * pointing at the same inputs.
 */
#include "pxl/routing/inputorder.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"

namespace Pxl {

QVector<int> orderInputsByOutputs(Pxa::DPreset &preset)
{
    const int count = inputCount(preset);
    const QList<Pxa::TreeItem *> refItems = preset.itemsMatching(outputInputRefPatterns());

    QVector<int> order;
    order.reserve(count);
    for (const Pxa::TreeItem *item : refItems) {
        const int input = item->value().toInt();
        if (input >= 0 && input < count && !order.contains(input))
            order.append(input);
    }
    for (int input = 0; input < count; ++input) {
        if (!order.contains(input))
            order.append(input);
    }

    preset.deviceItem()->reorderChildren(QStringLiteral("input"), order);
    // The references still hold former indexes here: with four inputs, references 2, 0, 2 give the
    // order 2, 0, 1, 3 and become 0, 1, 0.
    for (Pxa::TreeItem *item : refItems) {
        const int input = item->value().toInt();
        if (input >= 0 && input < count)
            item->setValue(order.indexOf(input));
    }
    return order;
}

} // namespace Pxl

/*
 * Keeps a filter's order in line with its characteristic and its maximum order, and tests two
 * related consistency rules. The two adapting functions write to the preset and leave it unchanged
 * when an item they need is absent. The two checks only read; filterOrderWithinMax counts a filter
 * without the needed items as consistent.
 */
#include "pxl/rules/filterrules.h"

#include <QDebug>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {

enum Characteristic { Critical = 0, Bessel = 1, Butterworth = 2, LinkwitzRiley = 3 };

const int besselMaxOrder = 10;

// A missing flag counts as not special, so callers need no separate existence test.
bool isSpecial(const Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress)
{
    const Pxa::TIAddr special = filterAddress.child(QStringLiteral("is-special"));
    return preset.exists(special) && preset.value(special).toBool();
}

} // namespace

// Bessel caps the order at 10, so 12 becomes 10; Linkwitz-Riley needs an even order, so 5 becomes
// 6. Other characteristics leave the order alone.
void adaptOrderToCharacteristic(Pxa::DPreset &preset, const Pxa::TIAddr &characteristicAddress,
                                int characteristic)
{
    if (characteristicAddress.isEmpty())
        return;
    // The order is the sibling of the characteristic and carries the same index.
    const Pxa::TIAddr order =
        characteristicAddress.parent().child(QStringLiteral("order"), characteristicAddress.at(characteristicAddress.size() - 1).index);
    if (!preset.exists(order))
        return;
    const int current = preset.value(order).toInt();
    if (characteristic == Bessel && current > besselMaxOrder)
        preset.setValue(order, besselMaxOrder);
    else if (characteristic == LinkwitzRiley && current % 2 != 0)
        preset.setValue(order, current + 1);
}

void raiseMaxOrder(Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress, int order)
{
    if (!isSpecial(preset, filterAddress))
        return;
    const Pxa::TIAddr maxOrder = filterAddress.child(QStringLiteral("max-order"));
    if (!preset.exists(maxOrder) || preset.value(maxOrder).toInt() >= order)
        return;
    // The maximum is raised to an even number: an order of 7 asks for 8.
    const int raised = order % 2 != 0 ? order + 1 : order;
    // The maximum order has a short list of values; an order beyond the largest
    // stays reported as above its maximum instead of breaking the maximum.
    if (!preset.item(maxOrder)->description()->isValidValue(raised)) {
        qCWarning(lcRules) << "No maximum order" << raised << "for" << maxOrder.toString();
        return;
    }
    preset.setValue(maxOrder, raised);
}

bool filterOrderWithinMax(const Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress)
{
    const Pxa::TIAddr maxOrder = filterAddress.child(QStringLiteral("max-order"));
    // A preset type whose schema has no maximum order cannot break this rule, so the schema is
    // asked before the values.
    if (!preset.description()->isAddressAllowed(maxOrder))
        return true;
    if (!isSpecial(preset, filterAddress))
        return true;
    const Pxa::TIAddr order = filterAddress.child(QStringLiteral("order"));
    if (!preset.exists(maxOrder) || !preset.exists(order))
        return true;
    return preset.value(order).toInt() <= preset.value(maxOrder).toInt();
}

bool specialFlagsMatchIirsConfigurable(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    const Pxa::TIAddr iirs = outputAddress.child(QStringLiteral("iirs-configurable"));
    const bool configurable = preset.exists(iirs) && preset.value(iirs).toBool();
    // The index -1 makes each pattern cover all eq or filter items of the output; a single flag
    // that differs from iirs-configurable fails the check.
    const Pxa::TIBA flags{outputAddress.child(QStringLiteral("eq"), -1).child(QStringLiteral("is-special")),
                          outputAddress.child(QStringLiteral("filter"), -1).child(QStringLiteral("is-special"))};
    return !Pxa::testValuesMatching(&preset, flags,
                                    [configurable](const QVariant &v) { return v.toBool() != configurable; });
}

} // namespace Pxl

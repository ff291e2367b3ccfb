/*
 * Works out which EQ slots of a base output a user filter occupies, by walking the base's special
 * filters and adding up the slots taken before it.
 */
#include "pxl/userpresets/pup.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeitem.h"

namespace Pxl {
namespace Pup {

QVector<int> baseBiquadIndexes(const Pxa::DPreset &user, const Pxa::TIAddr &filterAddr)
{
    QVector<int> result;
    if (filterAddr.isEmpty())
        return result;
    int s = user.childCount(filterAddr.parent(), QStringLiteral("eq"));
    const int k = filterAddr.at(filterAddr.size() - 1).index;

    const auto *base = user.value(Pxa::TIAddr{"context", "base-preset"}).value<Pxa::DPreset *>();
    if (!base)
        return result;

    const Pxa::TIBA pattern{QVector<Pxa::TIAddr>{filterAddr.withLastIndex(-1)}};
    int special = 0;
    for (const Pxa::TreeItem *item : base->itemsMatching(pattern)) {
        if (!Pxa::propertyAsBool(item, QStringLiteral("is-special"), false))
            continue;
        // Rounds up to whole biquads, so max-order 3 and 4 both take two. With two user EQs and
        // special filters of max-order 4 and 3, filter 1 starts at 2 + 2 = 4 and gets 4 and 5.
        const int n = (item->childValue(QStringLiteral("max-order"), 0).toInt() + 1) / 2;
        if (special == k) {
            for (int i = 0; i < n; ++i)
                result.append(s + i);
            return result;
        }
        s += n;
        ++special;
    }
    return result;
}

} // namespace Pup
} // namespace Pxl

/*
 * Resolves input types into the single sources behind them, and supplies two small helpers for
 * merging sets and adding up biquads. The functions keep no state and change nothing they are
 * given.
 */
#include "pxl/rules/inputsources.h"

#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/inputtype.h"

namespace Pxl {

QVector<int> inputSourcesOfInputType(int inputType)
{
    switch (inputType) {
    case Pxa::UserSum:
        return {Pxa::User1, Pxa::User2};
    case Pxa::AnalogSum:
        return {Pxa::Analog1, Pxa::Analog2};
    case Pxa::AesSum:
        return {Pxa::Aes1, Pxa::Aes2};
    case Pxa::UltimoSum12:
        return {Pxa::Ultimo1, Pxa::Ultimo2};
    case Pxa::UltimoSum34:
        return {Pxa::Ultimo3, Pxa::Ultimo4};
    case Pxa::Off:
        return {};
    case Pxa::UserSum34:
        return {Pxa::User3, Pxa::User4};
    case Pxa::AnalogSum34:
        return {Pxa::Analog3, Pxa::Analog4};
    case Pxa::AesSum34:
        return {Pxa::Aes3, Pxa::Aes4};
    // There is no range check: a number outside the listed sums comes back as its own only source.
    default:
        return {inputType};
    }
}

QSet<int> unionOfGroups(const QList<QSet<int>> &groups)
{
    QSet<int> result;
    for (const QSet<int> &group : groups)
        result.unite(group);
    return result;
}

int filterBiquads(const QList<Pxa::TreeItem *> &filters, int start)
{
    int biquads = start;
    for (const Pxa::TreeItem *filter : filters) {
        // The special flag is tested first, so a special filter counts by its maximum order even
        // when inactive: max-order 8 takes 4. An active plain filter of order 5 takes (5 + 1) / 2
        // = 3.
        if (Pxa::propertyAsBool(filter, QStringLiteral("is-special"), false))
            biquads += (filter->childValue(QStringLiteral("max-order")).toInt() + 1) / 2;
        else if (Pxa::propertyAsBool(filter, QStringLiteral("active"), false))
            biquads += (filter->childValue(QStringLiteral("order")).toInt() + 1) / 2;
    }
    return biquads;
}

} // namespace Pxl

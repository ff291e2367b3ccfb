#include "pxa/image/imagelimits.h"

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

void refuseImageLimit(const char *what, qint64 value, qint64 limit)
{
    throw TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 is %2, at most %3 possible")
                                .arg(QLatin1String(what))
                                .arg(value)
                                .arg(limit));
}

qint64 requireImageLimit(const char *what, qint64 value, qint64 limit)
{
    if (value < 0 || value > limit)
        refuseImageLimit(what, value, limit);
    return value;
}

TreeItem *addChildOrFail(TreeItem *parent, const QString &tag)
{
    TreeItem *child = parent->addChild(tag);
    if (!child)
        throw TreeImportFailure(QStringLiteral("Failed to build tree."));
    return child;
}

} // namespace Pxa

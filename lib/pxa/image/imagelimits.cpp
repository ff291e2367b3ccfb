#include "pxa/image/imagelimits.h"

#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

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

void requireDeviceChildCount(const PresetDescription &description, const QString &tag, int count)
{
    const ChildSpec spec = description.itemDescription(QStringLiteral("device"))->childSpec(tag);
    if (count < spec.minCount || count > spec.maxCount)
        throw TreeImportFailure(QStringLiteral("Image holds %1 %2 items, the preset type allows %3 to %4")
                                    .arg(count)
                                    .arg(tag)
                                    .arg(spec.minCount)
                                    .arg(spec.maxCount));
}

TreeItem *addChildOrFail(TreeItem *parent, const QString &tag)
{
    TreeItem *child = parent->addChild(tag);
    if (!child)
        throw TreeImportFailure(QStringLiteral("Failed to build tree."));
    return child;
}

ImageChildAppender::ImageChildAppender(TreeItem *parent, const QString &tag, const QStringList &replaced)
    : m_parent(parent)
    , m_tag(tag)
    , m_replaced(replaced)
    , m_description(parent->description()->childDescription(tag))
{
    if (m_description)
        m_room = parent->description()->childSpecFor(m_description).maxCount - parent->childCountFor(m_description);
}

TreeItem *ImageChildAppender::append()
{
    // An unknown tag or a full parent fails just as any other add does.
    if (!m_description || m_room <= 0)
        return addChildOrFail(m_parent, m_tag);
    TreeItem *node = m_replaced.isEmpty() ? new TreeItem(m_description, true)
                                          : TreeItem::defaultTreeWithout(m_description, m_tag, m_replaced);
    m_parent->appendChild(node);
    --m_room;
    return node;
}

} // namespace Pxa

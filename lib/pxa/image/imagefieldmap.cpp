/*
 * Maps an item's children to field numbers, which are positions in the tag list. The constructor
 * resolves the tags of all described children once; fieldOf then compares description pointers and
 * falls back to the tag only for a description it has not met.
 */
#include "pxa/image/imagefieldmap.h"

#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

ImageFieldMap::ImageFieldMap(const TreeItemDescription *parent, std::initializer_list<const char *> tags)
    : ImageFieldMap(parent, tags.begin(), tags.size())
{
}

ImageFieldMap::ImageFieldMap(const TreeItemDescription *parent, const char *const *tags, std::size_t count)
{
    m_tags.reserve(count);
    m_texts.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // QLatin1String keeps only a pointer, so the tag characters must outlive the map; string
        // literals do.
        m_tags.emplace_back(tags[k]);
        m_texts.push_back(QLatin1String(tags[k]));
    }
    // Without a parent m_known stays empty and each lookup goes by tag.
    if (!parent)
        return;
    m_known.reserve(parent->childSpecs().size());
    for (const ChildSpec &spec : parent->childSpecs()) {
        // The tags must already be filled in here. A child without a field is stored with -1, so
        // fieldOf answers for it without comparing strings.
        if (spec.description)
            m_known.emplace_back(spec.description, fieldOfTag(spec.description->xmlTag()));
    }
}

int ImageFieldMap::fieldOf(const TreeItem *child) const
{
    const TreeItemDescription *d = child->description();
    for (const auto &known : m_known) {
        if (known.first == d)
            return known.second;
    }
    // A child that the parent's rules do not describe is matched by its tag.
    return fieldOfTag(d->xmlTag());
}

int ImageFieldMap::fieldOfTag(const QString &tag) const
{
    // The first match wins if a tag is listed twice.
    for (std::size_t k = 0; k < m_tags.size(); ++k) {
        if (tag == m_tags[k])
            return int(k);
    }
    return -1;
}

} // namespace Pxa

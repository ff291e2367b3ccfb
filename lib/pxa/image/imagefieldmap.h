#pragma once

#include <QLatin1String>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Pxa {

class TreeItem;
class TreeItemDescription;

// Which of a record's fields each child of one kind of item is written to,
// worked out once from the item's description: a writer then matches a child
// by its description instead of comparing its tag with every field's tag,
// and a reader finds the tag of a field.
class ImageFieldMap
{
public:
    // Field k is the child of tag tags[k]; parent is the description of the
    // items whose children are matched (may be null).
    ImageFieldMap(const TreeItemDescription *parent, std::initializer_list<const char *> tags);
    template<std::size_t N>
    ImageFieldMap(const TreeItemDescription *parent, const char *const (&tags)[N]) : ImageFieldMap(parent, tags, N)
    {
    }
    ImageFieldMap(const TreeItemDescription *parent, const char *const *tags, std::size_t count);

    // The field of child, or -1 when its tag is none of the fields' tags.
    int fieldOf(const TreeItem *child) const;
    // The tag of field k.
    const QString &tag(int field) const { return m_texts[std::size_t(field)]; }

private:
    int fieldOfTag(const QString &tag) const;

    std::vector<QLatin1String> m_tags;
    std::vector<QString> m_texts;
    std::vector<std::pair<const TreeItemDescription *, int>> m_known;
};

} // namespace Pxa

/*
 * Builds, edits, compares, prints and parses tree addresses, kept as a list of tag and index parts
 * from the top down, without the tree's root node. The methods that derive an address work on a
 * copy, while append and appendPart change the object itself. An index left out counts as 0, so
 * "/device/input" and "/device[0]/input[0]" parse to the same parts.
 */
#include "pxa/tree/tiaddr.h"

#include <QRegularExpression>

#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

TIAddr::TIAddr(std::initializer_list<Element> elements)
{
    for (const Element &e : elements) {
        switch (e.m_kind) {
        case Element::Address:
            m_parts += e.m_address;
            break;
        case Element::Tag:
            m_parts.append(Part{e.m_tag, 0});
            break;
        case Element::Index:
            // An index applies to the part before it: the tag "input" followed by 3 gives
            // input[3]. With no part yet it is ignored.
            if (!m_parts.isEmpty())
                m_parts.last().index = e.m_index;
            break;
        }
    }
}

TIAddr TIAddr::child(const QString &tag, int index) const
{
    TIAddr copy(*this);
    copy.m_parts.append(Part{tag, index});
    return copy;
}

void TIAddr::append(const TIAddr &other)
{
    m_parts += other.m_parts;
}

void TIAddr::appendPart(const Part &part)
{
    m_parts.append(part);
}

TIAddr TIAddr::operator+(const TIAddr &other) const
{
    TIAddr copy(*this);
    copy.append(other);
    return copy;
}

TIAddr TIAddr::parent() const
{
    TIAddr copy(*this);
    if (!copy.m_parts.isEmpty())
        copy.m_parts.removeLast();
    return copy;
}

QString TIAddr::lastTag() const
{
    return m_parts.isEmpty() ? QString() : m_parts.last().tag;
}

TIAddr TIAddr::withLastIndex(int index) const
{
    TIAddr copy(*this);
    if (!copy.m_parts.isEmpty())
        copy.m_parts.last().index = index;
    return copy;
}

// Changes only the first part with the tag; without a match the copy equals the original.
TIAddr TIAddr::withTagIndex(const QString &tag, int index) const
{
    TIAddr copy(*this);
    for (Part &part : copy.m_parts) {
        if (part.tag == tag) {
            part.index = index;
            break;
        }
    }
    return copy;
}

TIAddr TIAddr::withoutFirstParts(int n) const
{
    TIAddr copy;
    // The clamp makes a negative n drop nothing and an n beyond the length give an empty address.
    copy.m_parts = m_parts.mid(qBound(0, n, m_parts.size()));
    return copy;
}

bool TIAddr::containsTag(const QString &tag) const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [&](const Part &p) { return p.tag == tag; });
}

int TIAddr::indexOfTag(const QString &tag) const
{
    for (const Part &part : m_parts) {
        if (part.tag == tag)
            return part.index;
    }
    return -1;
}

bool TIAddr::startsWith(const TIAddr &other) const
{
    if (other.m_parts.size() > m_parts.size())
        return false;
    for (int i = 0; i < other.m_parts.size(); ++i) {
        if (m_parts.at(i) != other.m_parts.at(i))
            return false;
    }
    return true;
}

// Orders part by part, with indexes compared as numbers, so input[2] comes before input[10]. When
// one address begins with the other, the shorter comes first, which puts a parent ahead of its
// descendants.
bool TIAddr::operator<(const TIAddr &other) const
{
    const int n = qMin(m_parts.size(), other.m_parts.size());
    for (int i = 0; i < n; ++i) {
        const Part &a = m_parts.at(i);
        const Part &b = other.m_parts.at(i);
        if (a.tag != b.tag)
            return a.tag < b.tag;
        if (a.index != b.index)
            return a.index < b.index;
    }
    return m_parts.size() < other.m_parts.size();
}

QString TIAddr::toString() const
{
    QString text;
    for (const Part &part : m_parts) {
        text += QLatin1Char('/');
        text += part.tag;
        text += QLatin1Char('[');
        text += QString::number(part.index);
        text += QLatin1Char(']');
    }
    return text;
}

// Writes (tag id, index) byte pairs from the last part backwards, starting at byte 2 of 16. The
// first part is left out, and beyond five parts only the deepest five are kept. For
// /device[0]/input[3]/gain[0], bytes 2 to 5 are 4, 0, 1, 3; the rest stay zero.
QByteArray TIAddr::toTagIdPath() const
{
    constexpr int pathAt = 2;
    constexpr int maxParts = 5;
    QByteArray path(16, '\0');
    int slot = 0;
    for (int i = m_parts.size() - 1; i >= 1 && slot < maxParts; --i, ++slot) {
        const Part &part = m_parts.at(i);
        path[pathAt + 2 * slot] = char(tagIdOfTag(part.tag) & 0xFF);
        path[pathAt + 2 * slot + 1] = char(part.index & 0xFF);
    }
    return path;
}

TIAddr TIAddr::deviceRoot()
{
    return TIAddr{"device"};
}

TIAddr TIAddr::fromString(const QString &text)
{
    if (!text.startsWith(QLatin1Char('/')))
        throw TreeItemAddressError(text, QStringLiteral("must begin with '/'"));
    static const QRegularExpression partPattern(QStringLiteral("\\A([\\w-]+)(?:\\[(\\d+)\\])?\\z"));
    const QString rest = text.mid(1);
    TIAddr address;
    // Empty pieces are kept so that "//" or a trailing slash fails the pattern and throws.
    const QStringList pieces = rest.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        const QRegularExpressionMatch match = partPattern.match(piece);
        bool ok = true;
        // A number too large for int clears ok, which is reported as a parse error.
        const int index = match.hasMatch() && match.capturedLength(2) > 0 ? match.captured(2).toInt(&ok) : 0;
        if (!match.hasMatch() || !ok)
            throw TreeItemAddressError(rest, QStringLiteral("TIA parse error"));
        address.m_parts.append(Part{match.captured(1), index});
    }
    return address;
}

TIAddr TIAddr::fromTreeItem(const TreeItem *node)
{
    QVector<const TreeItem *> chain;
    // Stops at the node without a parent, so the root gets no part; a null node gives an empty
    // address.
    for (const TreeItem *n = node; n && n->parentItem(); n = n->parentItem())
        chain.append(n);
    TIAddr address;
    address.m_parts.reserve(chain.size());
    // The chain was collected upwards, so it is walked backwards.
    for (int i = chain.size() - 1; i >= 0; --i)
        address.m_parts.append(Part{chain.at(i)->xmlTag(), chain.at(i)->indexAmongSiblings()});
    return address;
}

TIAddr TIAddr::fromItemChain(const QList<TreeItem *> &chain)
{
    TIAddr address;
    // The chain runs from the node up to the root. Its last entry is the root and is skipped, so a
    // chain of one or none gives an empty address.
    for (int i = chain.size() - 2; i >= 0; --i)
        address.m_parts.append(Part{chain.at(i)->xmlTag(), chain.at(i)->indexAmongSiblings()});
    return address;
}

} // namespace Pxa

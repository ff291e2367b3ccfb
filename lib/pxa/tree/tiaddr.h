#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <initializer_list>

namespace Pxa {

class TreeItem;

// Marker for the wildcard index of address patterns.
enum AnyIndexMarker { AnyIndex };

// The address of a node of a parameter tree: the (xml-tag, index) parts below the
// root. Index -1 is the wildcard of patterns. The empty address names the root.
class TIAddr
{
public:
    struct Part
    {
        QString tag;
        int index = 0;
        bool operator==(const Part &other) const { return index == other.index && tag == other.tag; }
        bool operator!=(const Part &other) const { return !(*this == other); }
    };

    // One element of the list constructor: an address appends its parts, a tag
    // appends (tag, 0), an int sets the index of the last part so far.
    class Element
    {
    public:
        Element(const TIAddr &address) : m_kind(Address), m_address(address.m_parts) {}
        Element(const QString &tag) : m_kind(Tag), m_tag(tag) {}
        Element(const char *tag) : m_kind(Tag), m_tag(QString::fromUtf8(tag)) {}
        Element(int index) : m_kind(Index), m_index(index) {}
        Element(AnyIndexMarker) : m_kind(Index), m_index(-1) {}

    private:
        friend class TIAddr;
        enum Kind { Address, Tag, Index } m_kind;
        QVector<Part> m_address;
        QString m_tag;
        int m_index = 0;
    };

    TIAddr() = default;
    TIAddr(std::initializer_list<Element> elements);

    const QVector<Part> &parts() const { return m_parts; }
    int size() const { return m_parts.size(); }
    bool isEmpty() const { return m_parts.isEmpty(); }
    const Part &at(int i) const { return m_parts.at(i); }

    TIAddr child(const QString &tag, int index = 0) const;
    void append(const TIAddr &other);
    void appendPart(const Part &part);
    TIAddr operator+(const TIAddr &other) const;
    TIAddr parent() const;
    QString lastTag() const;
    TIAddr withLastIndex(int index) const;
    TIAddr withTagIndex(const QString &tag, int index) const;
    TIAddr withoutFirstParts(int n) const;
    bool containsTag(const QString &tag) const;
    int indexOfTag(const QString &tag) const;
    bool startsWith(const TIAddr &other) const;

    bool operator==(const TIAddr &other) const { return m_parts == other.m_parts; }
    bool operator!=(const TIAddr &other) const { return !(*this == other); }
    bool operator<(const TIAddr &other) const;

    QString toString() const;
    static TIAddr fromString(const QString &text);
    // The 16-byte binary path of live commands: bytes 0 and 1 zero, then the
    // parts below the first one (the root "device" or "matrix"), the last part
    // first, each as its tag id (unknown tags 0) and its index cut to 8 bits;
    // unused bytes are zero. Five parts fit; further parts towards the root
    // are left out.
    QByteArray toTagIdPath() const;
    // The address of the root item: "device".
    static TIAddr deviceRoot();
    static TIAddr fromTreeItem(const TreeItem *node);
    static TIAddr fromItemChain(const QList<TreeItem *> &chain);

private:
    QVector<Part> m_parts;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::TIAddr)

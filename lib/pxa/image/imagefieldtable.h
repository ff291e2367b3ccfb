#pragma once

#include <QLatin1String>
#include <QString>
#include <cstddef>
#include <type_traits>

#include "pxa/image/binarymapperbase.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

// The type of a record's status bits: its StatusBit, or int for a record
// without status bits.
template<typename View, typename = void>
struct ImageStatusBitOf
{
    using type = int;
};
template<typename View>
struct ImageStatusBitOf<View, std::void_t<typename View::StatusBit>>
{
    using type = typename View::StatusBit;
};

// The fields of a record that hold one tree value each, by the tag of the
// item that they hold, one list for both directions: a plain field holds the
// item's binary value (read through its getter, written through its
// setter), a status bit the item's value as a flag (the record's status and
// setStatus, or the accessors given for bits of type Bit).
//
// A writer hands each child to the table first and deals with the children
// the table has no field for; a reader sets every item of the table from the
// record and then reads the rest itself. A field whose item the parent does
// not have (the preset type has none, or an optional one is absent) is left
// out in both directions: the writer meets no such child, and the reader
// skips it.
template<typename View, typename Bit = typename ImageStatusBitOf<View>::type>
struct ImageFieldTable
{
    // A field's getter as a function that gives every width as qint64, so
    // that fields of all widths fit one table: Fields::get<&View::delay>.
    using Get = qint64 (*)(const View &);
    template<auto getter>
    static qint64 get(const View &view)
    {
        return qint64((view.*getter)());
    }

    struct Value
    {
        const char *tag;
        void (View::*write)(qint64);
        Get read;
    };
    struct Status
    {
        const char *tag;
        Bit bit;
    };

    // The same by the number that an ImageFieldMap gives an item.
    struct ValueAt
    {
        int field;
        void (View::*write)(qint64);
        Get read;
    };
    struct StatusAt
    {
        int field;
        Bit bit;
    };

    // Stores the item's value in the field of its tag; false when the tables
    // have no field for that tag.
    template<std::size_t NValues>
    static bool write(const Value (&values)[NValues], const TreeItem *item, View &view)
    {
        const QString &tag = item->description()->xmlTag();
        for (const Value &field : values) {
            if (tag == QLatin1String(field.tag)) {
                (view.*field.write)(BinaryMapperBase::binaryOf(item));
                return true;
            }
        }
        return false;
    }
    template<std::size_t NValues, std::size_t NStatus>
    static bool write(const Value (&values)[NValues], const Status (&status)[NStatus], const TreeItem *item,
                      View &view, void (View::*setStatus)(Bit, bool) = &View::setStatus)
    {
        if (write(values, item, view))
            return true;
        const QString &tag = item->description()->xmlTag();
        for (const Status &field : status) {
            if (tag == QLatin1String(field.tag)) {
                (view.*setStatus)(field.bit, item->value().toBool());
                return true;
            }
        }
        return false;
    }
    // Stores the item's value in the field of its number (field); false when
    // the tables have no field of that number.
    template<std::size_t NValues, std::size_t NStatus>
    static bool write(const ValueAt (&values)[NValues], const StatusAt (&status)[NStatus], int field,
                      const TreeItem *item, View &view, void (View::*setStatus)(Bit, bool) = &View::setStatus)
    {
        for (const ValueAt &value : values) {
            if (value.field == field) {
                (view.*value.write)(BinaryMapperBase::binaryOf(item));
                return true;
            }
        }
        for (const StatusAt &bit : status) {
            if (bit.field == field) {
                (view.*setStatus)(bit.bit, item->value().toBool());
                return true;
            }
        }
        return false;
    }

    // Sets the children of item that the tables name, as far as item has
    // them, from the record.
    template<std::size_t NValues>
    static void read(const Value (&values)[NValues], const View &view, TreeItem *item)
    {
        for (const Value &field : values) {
            if (TreeItem *child = item->findChild(QLatin1String(field.tag)))
                child->setBinaryValue(int(field.read(view)));
        }
    }
    template<std::size_t NValues, std::size_t NStatus>
    static void read(const Value (&values)[NValues], const Status (&status)[NStatus], const View &view,
                     TreeItem *item, bool (View::*statusOf)(Bit) const = &View::status)
    {
        read(values, view, item);
        for (const Status &field : status) {
            if (TreeItem *child = item->findChild(QLatin1String(field.tag)))
                child->setValue((view.*statusOf)(field.bit));
        }
    }
    // The same for tables by number: fields gives each number's tag.
    template<std::size_t NValues, std::size_t NStatus>
    static void read(const ValueAt (&values)[NValues], const StatusAt (&status)[NStatus], const ImageFieldMap &fields,
                     const View &view, TreeItem *item, bool (View::*statusOf)(Bit) const = &View::status)
    {
        for (const ValueAt &value : values) {
            if (TreeItem *child = item->findChild(fields.tag(value.field)))
                child->setBinaryValue(int(value.read(view)));
        }
        for (const StatusAt &bit : status) {
            if (TreeItem *child = item->findChild(fields.tag(bit.field)))
                child->setValue((view.*statusOf)(bit.bit));
        }
    }
};

} // namespace Pxa

#pragma once

#include <QLatin1String>
#include <QString>
#include <cstddef>

#include "pxa/image/binarymapperbase.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

// The fields of a record that hold one tree value each, by the tag of the
// item that they hold: a plain field takes the item's binary value through
// its setter, a status bit the item's value as a flag (the record's
// setStatus, or the setter given for bits of type Bit). A writer hands each
// child to the table first and deals with the children the table has no
// field for.
template<typename View, typename Bit = typename View::StatusBit>
struct ImageFieldTable
{
    struct Value
    {
        const char *tag;
        void (View::*write)(qint64);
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
    };
    struct StatusAt
    {
        int field;
        Bit bit;
    };

    // Stores the item's value in the field of its tag; false when the tables
    // have no field for that tag.
    template<std::size_t NValues, std::size_t NStatus>
    static bool write(const Value (&values)[NValues], const Status (&status)[NStatus], const TreeItem *item,
                      View &view)
    {
        const QString &tag = item->description()->xmlTag();
        for (const Value &field : values) {
            if (tag == QLatin1String(field.tag)) {
                (view.*field.write)(BinaryMapperBase::binaryOf(item));
                return true;
            }
        }
        for (const Status &field : status) {
            if (tag == QLatin1String(field.tag)) {
                view.setStatus(field.bit, item->value().toBool());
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
};

} // namespace Pxa

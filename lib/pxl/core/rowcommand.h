#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

namespace Pxl {

// One entry of a row's menu as a model offers it: the views make their
// actions from it and hand the id back (RunRowCommandRole) when the user
// chooses the entry. A separator has no id.
struct RowCommand
{
    static constexpr int Separator = -1;

    int id = Separator;
    QString text;
    // The name of the entry's icon in the application style; empty for none.
    QString iconName;
    bool enabled = true;
    bool visible = true;

    bool isSeparator() const { return id == Separator; }
    bool operator==(const RowCommand &other) const
    {
        return id == other.id && text == other.text && iconName == other.iconName && enabled == other.enabled
            && visible == other.visible;
    }
};

using RowCommands = QVector<RowCommand>;

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::RowCommand)
Q_DECLARE_METATYPE(Pxl::RowCommands)

#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

#include "pxl/core/itemroles.h"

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
    // A checkable entry shows its state; running it toggles the state first.
    bool checkable = false;
    bool checked = false;

    bool isSeparator() const { return id == Separator; }
    bool operator==(const RowCommand &other) const
    {
        return id == other.id && text == other.text && iconName == other.iconName && enabled == other.enabled
            && visible == other.visible && checkable == other.checkable && checked == other.checked;
    }
};

using RowCommands = QVector<RowCommand>;

// The id of the row command a view hands back to a model's setData (the
// value under RunRowCommandRole); -1 (no command) for any other write.
inline int handedBackCommand(const QVariant &value, int role)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    return role == RunRowCommandRole && ok ? id : RowCommand::Separator;
}

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::RowCommand)
Q_DECLARE_METATYPE(Pxl::RowCommands)

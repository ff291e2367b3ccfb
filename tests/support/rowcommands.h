#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QVariant>

#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"

// Hands the row command that a "button" cell offers back to the cell's model,
// as the views do when the button is clicked; whether the model ran it (false
// when the cell offers no command).
inline bool runButtonCommand(const QModelIndex &cell)
{
    const QVariant offered = cell.data(Pxl::ButtonActionRole);
    if (!cell.isValid() || offered.userType() != qMetaTypeId<Pxl::RowCommand>())
        return false;
    auto *model = const_cast<QAbstractItemModel *>(cell.model());
    return model->setData(cell, offered.value<Pxl::RowCommand>().id, Pxl::RunRowCommandRole);
}

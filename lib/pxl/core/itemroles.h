#pragma once

namespace Pxl {

// Item data roles through which the models tell the shared views and
// delegates how to edit, paint and offer a cell, and through which a view
// hands back the row command the user chose.
enum ItemRole {
    // The manager's overview tables (devices and custom controllers) and
    // their delegate. The cell kind: "valuelist", "connection", "warning",
    // "pseudobutton", "button" or "menu"; empty for an ordinary cell.
    OverviewCellKindRole = 257,
    // "valuelist": the labels (QStringList); "button": the QAction or the row
    // command (Pxl::RowCommand) it runs; "menu": the menu's entries (QAction
    // pointers or Pxl::RowCommands).
    OverviewChoicesRole = 258,
    // bool: the row's device or controller is busy (a busy animation beside
    // the "connection" cell).
    OverviewBusyRole = 260,

    // The cell kind: "valuelist", "listmodel", "scalar", "button", "menu",
    // "validated" (a name edited in place); empty for an ordinary cell.
    EditorTypeRole = 512,
    // "valuelist": the labels (QStringList); "listmodel": the offered item model
    // (QObject pointer); "menu": the menu's entries (Pxl::RowCommands, or the
    // QAction pointers of a model above the libraries).
    EditorItemsRole = 513,
    // "valuelist": one value per label.
    EditorValuesRole = 514,
    // "button": the QAction to trigger, the row command (Pxl::RowCommand) to
    // hand back, or nothing.
    ButtonActionRole = 515,
    // Progress as a fraction 0 to 1; negative for no progress bar.
    ProgressRole = 516,
    // The entries of a row's context menu (Pxl::RowCommands).
    RowCommandsRole = 517,
    // "scalar": minimum, maximum, smallest step (doubles) and unit suffix.
    MinimumRole = 518,
    MaximumRole = 519,
    ResolutionRole = 520,
    SuffixRole = 521,
    // bool: a selected cell shows its text in the alert colour.
    AlertWhenSelectedRole = 522,
    // Written by a view (setData) with a row command's id, on the cell that
    // offers the command: the model runs that command of the row.
    RunRowCommandRole = 523,
};

} // namespace Pxl

#pragma once

namespace Pxl {

// Item data roles through which the models tell the shared views and
// delegates how to edit, paint and offer a cell, and through which a view
// hands back the row command the user chose.
enum ItemRole {
    // The cell kind: "valuelist", "listmodel", "scalar", "button", "menu",
    // "validated" (a name edited in place); empty for an ordinary cell.
    EditorTypeRole = 512,
    // "valuelist": the labels (QStringList); "listmodel": the offered item model
    // (QObject pointer); "menu": the menu's entries (Pxl::RowCommands, or the
    // QAction pointers of a model above the libraries).
    EditorItemsRole = 513,
    // "valuelist": one value per label.
    EditorValuesRole = 514,
    // "button": the QAction to trigger, or nothing.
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
    // Written by a view (setData) with a row command's id: the model runs
    // that command of the row.
    RunRowCommandRole = 523,
};

} // namespace Pxl

#pragma once

namespace PxaGui {

// Item data roles through which models tell the shared delegates how to edit
// and paint a cell.
enum DelegateRole {
    // The cell kind: "valuelist", "listmodel", "scalar", "button", "menu"; empty
    // for an ordinary cell.
    EditorTypeRole = 512,
    // "valuelist": the labels (QStringList); "listmodel": the offered item model
    // (QObject pointer); "menu": the menu's actions (QAction pointers).
    EditorItemsRole = 513,
    // "valuelist": one value per label.
    EditorValuesRole = 514,
    // "button": the QAction to trigger, or nothing.
    ButtonActionRole = 515,
    // Progress as a fraction 0 to 1; negative for no progress bar.
    ProgressRole = 516,
    // "scalar": minimum, maximum, smallest step (doubles) and unit suffix.
    MinimumRole = 518,
    MaximumRole = 519,
    ResolutionRole = 520,
    SuffixRole = 521,
    // bool: a selected cell shows its text in the alert colour.
    AlertWhenSelectedRole = 522,
};

} // namespace PxaGui

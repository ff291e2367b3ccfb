#pragma once

#include <QModelIndex>

namespace Pxa {
class DPreset;
}

namespace Pxl {

// The rows of a preset list as the resource accounting walks them: the row
// count and the parsed preset of each row. The preset-list model of a project
// database implements it.
class PresetListRows
{
public:
    virtual ~PresetListRows() = default;

    virtual int rowCount(const QModelIndex &parent = QModelIndex()) const = 0;
    // The preset of the row, owned by the list; null when the row's preset
    // does not parse; a row past the list throws.
    virtual Pxa::DPreset *presetAt(int row) = 0;
};

} // namespace Pxl

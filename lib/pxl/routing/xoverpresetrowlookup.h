#pragma once

#include <QPair>
#include <QString>

#include <optional>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {

// Finds the library row of a crossover preset: implemented by the crossover
// preset list model, which keeps its own list and its named libraries.
class XoverPresetRowLookup
{
public:
    virtual ~XoverPresetRowLookup() = default;

    // Looks the key up in the own list (librariesFirst false) or in the named
    // libraries (librariesFirst true) first and in the other when the first
    // search finds nothing. The (library name, row) is present only when the
    // preset was found in a named library at a database row.
    virtual std::optional<QPair<QString, int>> libraryRowOf(const Pxa::XoverPresetInfoList::Key &key,
                                                            bool librariesFirst) const = 0;
};

} // namespace Pxl

#pragma once

#include <QMap>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class SpeakerLibrary;

// Finds the preset of a crossover-preset key among the embedded preset
// libraries of a speaker library, as they were when the source was made. The
// library is not owned and must outlive the source.
class LibraryPresetSource
{
public:
    using Key = Pxa::XoverPresetInfoList::Key;

    explicit LibraryPresetSource(const SpeakerLibrary &library);

    // Whether every key has an entry in some definition's list.
    bool containsAll(const QVector<Key> &keys) const;
    // A copy of the key's preset, named after its row, from the first
    // definition (in id order) that lists the key; null when none does.
    // Throws std::logic_error for an entry without a preset row, and the
    // preset list's std::out_of_range for a row past it.
    std::unique_ptr<Pxa::DPreset> presetFor(const Key &key) const;
    // presetFor of every key in order, unknown keys left out.
    std::vector<std::unique_ptr<Pxa::DPreset>> presetsFor(const QVector<Key> &keys) const;

private:
    const SpeakerLibrary *m_library;
    QMap<QString, Pxa::XoverPresetInfoList> m_lists;
};

} // namespace Pxl

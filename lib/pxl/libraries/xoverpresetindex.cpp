/*
 * Turns ids from a tree of manufacturers, product lines, components and presets into running
 * numbers. Each lookup walks the tree in stored order, counting the entries of its own level from
 * zero across all parents. Reordering or inserting entries therefore shifts the numbers.
 */
#include "pxl/libraries/xoverpresetindex.h"

namespace Pxl {

QString joinWithDot(const QStringList &parts)
{
    return parts.join(QLatin1Char('.'));
}

std::optional<int> XoverPresetIndex::productLineOrdinal(const QString &productLineId) const
{
    int n = 0;
    for (const Manufacturer &m : m_manufacturers) {
        for (const ProductLine &line : m.productLines) {
            if (joinWithDot({m.id, line.id}) == productLineId)
                return n;
            ++n;
        }
    }
    return std::nullopt;
}

std::optional<int> XoverPresetIndex::speakerOrdinal(const QString &speakerKey) const
{
    int n = 0;
    for (const Manufacturer &m : m_manufacturers) {
        for (const ProductLine &line : m.productLines) {
            for (const Component &c : line.components) {
                if (joinWithDot({m.id, line.id, c.id}) == speakerKey)
                    return n;
                // The count runs on across lines: after a first line with two components, the next
                // line's first component gets 2.
                ++n;
            }
        }
    }
    return std::nullopt;
}

std::optional<int> XoverPresetIndex::presetOrdinal(const Pxa::XoverPresetInfoList::Key &key) const
{
    int n = 0;
    for (const Manufacturer &m : m_manufacturers) {
        for (const ProductLine &line : m.productLines) {
            const bool lineMatches = joinWithDot({m.id, line.id}) == key.productLineId;
            for (const Component &c : line.components) {
                // The key holds the line id already joined with the manufacturer's, but the
                // component id alone, hence two comparisons.
                const bool componentMatches = lineMatches && c.id == key.speakerComponentId;
                for (const QString &presetId : c.presetIds) {
                    if (componentMatches && presetId == key.presetId)
                        return n;
                    // Presets of other components count too; otherwise the number would be
                    // relative to the component.
                    ++n;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace Pxl

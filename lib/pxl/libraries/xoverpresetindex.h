#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {

// The texts joined with ".", as product-line and speaker keys are written.
QString joinWithDot(const QStringList &parts);

// The crossover-preset index of a speaker definition: manufacturers, their
// product lines, their components and the components' preset ids, each level
// in the order the definition gives. The product-line id the list models use
// is the manufacturer id, ".", the product-line id.
class XoverPresetIndex
{
public:
    struct Component
    {
        QString id;
        QStringList presetIds;
    };
    struct ProductLine
    {
        QString id;
        QVector<Component> components;
    };
    struct Manufacturer
    {
        QString id;
        QVector<ProductLine> productLines;
    };

    XoverPresetIndex() = default;
    explicit XoverPresetIndex(const QVector<Manufacturer> &manufacturers) : m_manufacturers(manufacturers) {}

    const QVector<Manufacturer> &manufacturers() const { return m_manufacturers; }

    // Running numbers through the whole index, counting product lines,
    // components or preset ids; nothing when the id is not listed.
    std::optional<int> productLineOrdinal(const QString &productLineId) const;
    // speakerKey: manufacturer id, ".", product-line id, ".", component id.
    std::optional<int> speakerOrdinal(const QString &speakerKey) const;
    std::optional<int> presetOrdinal(const Pxa::XoverPresetInfoList::Key &key) const;

private:
    QVector<Manufacturer> m_manufacturers;
};

} // namespace Pxl

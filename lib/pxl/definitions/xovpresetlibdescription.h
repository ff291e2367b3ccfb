#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <vector>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

// A preset library for second-generation amplifiers described by reference
// (the "xov_preset_lib" object): the crossover presets by manufacturer,
// product line and component, and the signatures of the device-definition
// databases that must hold them.
class XovPresetLibDescription
{
public:
    struct Component
    {
        QString id;
        QVector<QString> presetIds;
    };
    struct ProductLine
    {
        QString id;
        std::vector<Component> components;
    };
    struct Manufacturer
    {
        QString id;
        QString name;
        std::vector<ProductLine> productLines;
    };

    XovPresetLibDescription() = default;
    // Every key is required; throws the JSON reader's errors.
    explicit XovPresetLibDescription(const Pxa::JsonPathObject &object);

    std::vector<QByteArray> dddSignatures() const { return m_dddSignatures; }
    const std::vector<Manufacturer> &manufacturers() const { return m_manufacturers; }
    QVector<QPair<QString, QString>> manufacturerNames() const;
    // (preset id, component id, manufacturer id + "." + product-line id) of
    // every preset, manufacturer by manufacturer in file order.
    QVector<Pxa::XoverPresetInfoList::Key> presetKeys() const;

private:
    std::vector<QByteArray> m_dddSignatures;
    std::vector<Manufacturer> m_manufacturers;
};

// The "xov_preset_lib" object of the crossover preset lists of several
// definitions, taken in ascending definition id: one manufacturer per first
// section of a product line, its product lines, components and preset ids
// each once, and the definitions' signatures (as Base64, not merged).
QJsonObject xovPresetLibJson(const QMap<QString, Pxa::XoverPresetInfoList> &listsByDefinition,
                             const QMap<QString, QByteArray> &signaturesByDefinition);

} // namespace Pxl

namespace Pxl {

class SpeakerLibrary;

// The object of every definition of the library that carries an embedded
// preset library: their crossover preset lists and database signatures.
QJsonObject xovPresetLibJson(const SpeakerLibrary &library);

} // namespace Pxl

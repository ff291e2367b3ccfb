#pragma once

// Speaker definition archives (.hysd) for tests, made from the readable
// sources in tests/support/dsdsources: "<name>.json" is the document and the
// folder "<name>" holds the other files of the archive. The measurement data
// of the demo definition is written here from its description; the folder's
// own "hf.dat" (a louder box, for building the definition by hand with the
// program's script mode) is replaced by it.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <cmath>

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/ziparchive.h"
#include "support/measurementfiles.h"

namespace HalcyraTest {

inline QString definitionSourceFolder()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/support/dsdsources");
}

inline QByteArray definitionSourceDocument(const QString &name)
{
    QFile file(definitionSourceFolder() + QLatin1Char('/') + name + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject definitionSourceObject(const QString &name)
{
    return QJsonDocument::fromJson(definitionSourceDocument(name)).object();
}

// The files of the source folder by their path inside it.
inline QMap<QString, QByteArray> definitionSourceFiles(const QString &name)
{
    QMap<QString, QByteArray> files;
    const QDir root(definitionSourceFolder() + QLatin1Char('/') + name);
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(root.relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

// The DAT file of the demo definition's measurement "hf" (quarter, 30 and
// 90 degree steps, four bands): a level falling off the axis.
inline QByteArray demoDatBytes()
{
    const std::string bytes = datFileBytes(
        Pxa::AzimuthRange::of(Pxa::MeasurementSymmetry::Quarter), 30, 90, 4,
        [](int, int polar, int band) { return float(1.0 / (1.0 + polar / 45.0) + 0.01 * band); },
        [](int, int polar, int) { return float(polar) * 0.01f; });
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Writes the archive: the document enciphered as "speaker_library", then the
// files in name order.
inline bool writeHysd(const QString &target, const QByteArray &document, const QMap<QString, QByteArray> &files,
                      QString *error = nullptr)
{
    QVector<QPair<QString, QByteArray>> entries{{QStringLiteral("speaker_library"),
                                                 Pxl::SpeakerLibrary::encipherDocument(document)}};
    for (auto it = files.begin(); it != files.end(); ++it)
        entries.append({it.key(), it.value()});
    return Pxl::writeZipArchive(target, entries, error);
}

// The demo sources' embedded crossover preset library: presets of the
// product line "kv.demo" (tests/support/demopresets.h writes it).
inline QString demoPresetsEntry()
{
    return QStringLiteral("presets.ddd");
}

// Which definitions made from the demo's document carry its crossover presets.
enum class DemoPresets {
    // The demo definition itself: the presets belong to its product line, and
    // another definition carrying them too would duplicate its presets.
    UnderItsOwnId,
    // None: a definition without crossover presets.
    None,
};

// The demo definition with its files, the document given as an object (so
// that tests can change it); extraFiles add or replace files.
inline bool writeDemoHysd(const QString &target, const QJsonObject &document,
                          const QMap<QString, QByteArray> &extraFiles = {},
                          DemoPresets presets = DemoPresets::UnderItsOwnId)
{
    QMap<QString, QByteArray> files = definitionSourceFiles(QStringLiteral("kv.demo"));
    files.insert(QStringLiteral("hf.dat"), demoDatBytes());
    if (presets == DemoPresets::None || document.value(QStringLiteral("dsd_id")).toString() != QLatin1String("kv.demo"))
        files.remove(demoPresetsEntry());
    for (auto it = extraFiles.begin(); it != extraFiles.end(); ++it)
        files.insert(it.key(), it.value());
    return writeHysd(target, QJsonDocument(document).toJson(QJsonDocument::Compact), files);
}

// The value at a position of a JSON document replaced: the position as keys
// and array indexes from the top object down ("speaker_components", 0,
// "move").
inline QJsonValue withValueAt(const QJsonValue &at, const QVariantList &position, const QJsonValue &value)
{
    if (position.isEmpty())
        return value;
    const QVariantList rest = position.mid(1);
    if (position.first().type() == QVariant::Int) {
        QJsonArray array = at.toArray();
        const int index = position.first().toInt();
        array.replace(index, withValueAt(array.at(index), rest, value));
        return array;
    }
    QJsonObject object = at.toObject();
    const QString key = position.first().toString();
    object.insert(key, withValueAt(object.value(key), rest, value));
    return object;
}

// The demo definition with one piece of geometry out of reach: the position
// of the value in the document, the value put there, its position in the
// document's path notation (".speaker_components[0].move") and what the
// refusal says of it. A radiator's elements are read when the radiator is
// built (the definition check builds every one), the rest when the
// definition is loaded.
struct GeometryFault
{
    const char *name;
    QVariantList position;
    QJsonValue value;
    QString path;
    QString refusal;
    bool whenBuilt = false;
};

inline QVector<GeometryFault> absurdGeometryFaults()
{
    const QJsonArray farX{1e308, 0, 0};
    const QString far = QStringLiteral("Expecting coordinates within 1000 m, found 1e+308.");
    return {
        {"next pivot", {"speaker_components", 0, "next_pivot"}, QJsonArray{0, 0, 1e308},
         ".speaker_components[0].next_pivot", far},
        {"gravity centre", {"speaker_components", 0, "gravity_centre"}, farX, ".speaker_components[0].gravity_centre",
         far},
        {"move", {"speaker_components", 0, "move"}, farX, ".speaker_components[0].move", far},
        {"cluster element",
         {"speaker_systems", 1, "setups", 0, "elements", 1, "position"},
         farX,
         ".speaker_systems[1].setups[0].elements[1].position",
         far},
        {"frame pin point", {"frames", 0, "pin_points", 1}, QJsonArray{0.2, 0, -1000.5}, ".frames[0].pin_points[1]",
         QStringLiteral("Expecting coordinates within 1000 m, found -1000.5.")},
        {"link shift",
         {"speaker_components", 0, "connections", 0, "shift"},
         QJsonArray{0, -2e3, 0},
         ".speaker_components[0].connections[0].shift",
         QStringLiteral("Expecting coordinates within 1000 m, found -2000.")},
        {"component weight", {"speaker_components", 0, "weight"}, 1e308, ".speaker_components[0].weight",
         QStringLiteral("Expecting a weight from 0 to 100000, found 1e+308.")},
        {"frame weight", {"frames", 0, "weight"}, -5, ".frames[0].weight",
         QStringLiteral("Expecting a weight from 0 to 100000, found -5.")},
        {"rotation", {"speaker_components", 0, "rotate"}, QJsonArray{0, 1e308, 0}, ".speaker_components[0].rotate",
         QStringLiteral("Expecting angles within 360 degrees, found 1e+308.")},
        {"cluster element direction",
         {"speaker_systems", 1, "setups", 0, "elements", 1, "direction"},
         QJsonArray{0, 361, 0},
         ".speaker_systems[1].setups[0].elements[1].direction",
         QStringLiteral("Expecting angles within 360 degrees, found 361.")},
        {"radiator element position",
         {"speaker_components", 0, "elements", 0, "position"},
         farX,
         ".speaker_components[0].elements[0].position",
         far,
         true},
        {"radiator element direction",
         {"speaker_components", 0, "elements", 0, "direction"},
         QJsonArray{0, 0, -720},
         ".speaker_components[0].elements[0].direction",
         QStringLiteral("Expecting angles within 360 degrees, found -720."),
         true},
    };
}

inline QJsonObject demoDefinitionWith(const GeometryFault &fault)
{
    return withValueAt(definitionSourceObject(QStringLiteral("kv.demo")), fault.position, fault.value).toObject();
}

} // namespace HalcyraTest

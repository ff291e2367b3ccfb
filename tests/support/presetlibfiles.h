#pragma once

// Preset libraries for uploads to second-generation amplifiers, written as
// the files the program reads:
// - an installed speaker definition (the demo definition under another id)
//   whose embedded "presets.ddd" holds crossover presets of the product line
//   "kv.line.a" and the speaker "top";
// - a preset-library file (.plib, read like a speaker definition) with one
//   extra preset library of XML presets and, optionally, a crossover
//   preset-library description naming presets of installed definitions.

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"
#include "support/hysdfiles.h"

namespace HalcyraTest {

// The demo definition's document under another id and version.
inline QJsonObject demoDefinitionAs(const QString &id, int version, const QString &name = QString())
{
    QJsonObject document = definitionSourceObject(QStringLiteral("kv.demo"));
    document.insert(QStringLiteral("dsd_id"), id);
    document.insert(QStringLiteral("version"), version);
    if (!name.isEmpty())
        document.insert(QStringLiteral("name"), name);
    return document;
}

// folder/<id>.hysd with an embedded signed preset database of the presets;
// empty on a failure.
inline QString writeInstalledDefinition(Pxl::DCRUniversal &registry, const QString &folder, const QString &id,
                                        const QStringList &presetIds, const QString &rowNamePrefix = QString(),
                                        const QString &speaker = QStringLiteral("top"))
{
    const QString ddd = writeCrossoverDdd(registry, folder, id + QStringLiteral("-presets"), 176, 4, presetIds,
                                          rowNamePrefix, QStringLiteral("kv.line.a"), speaker);
    QFile file(ddd);
    if (ddd.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QString path = QDir(folder).filePath(id + QStringLiteral(".hysd"));
    return writeDemoHysd(path, demoDefinitionAs(id, 3), {{QStringLiteral("presets.ddd"), file.readAll()}})
        ? path
        : QString();
}

struct PresetLibSpec
{
    QString id = QStringLiteral("kv.plib");
    QString name = QStringLiteral("Demo preset library");
    // The definition's version and the last version of the change log; the
    // log runs from version 1 (which adds every preset) up to it.
    int version = 5;
    int presetCount = 3;
    int dspTypeId = 176;
    QVector<int> modelIds{9};
    // The description lines of each version of the change log.
    QMap<int, QStringList> descriptions;
    // The "xov_preset_lib" object; none when empty.
    QJsonObject xovPresetLib;
    // The definition's own version when it differs from the library's.
    std::optional<int> documentVersion;
};

// Writes the preset-library file; false on a failure.
inline bool writePresetLibFile(const QString &path, const PresetLibSpec &spec)
{
    QFile xml(QStringLiteral(":/resources/presets/default-xover.xml"));
    if (!xml.open(QIODevice::ReadOnly))
        return false;
    const QByteArray preset = xml.readAll();
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(preset, QCryptographicHash::Md5).toHex());
    QMap<QString, QByteArray> files;
    QJsonArray added;
    for (int i = 0; i < spec.presetCount; ++i) {
        const QString fnam = QStringLiteral("x%1.xml").arg(i);
        files.insert(QStringLiteral("lib/") + fnam, preset);
        added.append(QJsonObject{{QStringLiteral("fnam"), fnam},
                                 {QStringLiteral("change"), QStringLiteral("add")},
                                 {QStringLiteral("checksum"), md5},
                                 {QStringLiteral("id"), QStringLiteral("x%1").arg(i)}});
    }
    QJsonArray changelog;
    for (int v = 1; v <= spec.version; ++v) {
        QJsonObject entry{{QStringLiteral("lib_version"), v},
                          {QStringLiteral("presets"), v == 1 ? added : QJsonArray()}};
        if (spec.descriptions.contains(v))
            entry.insert(QStringLiteral("description"), QJsonArray::fromStringList(spec.descriptions.value(v)));
        changelog.append(entry);
    }
    files.insert(QStringLiteral("lib/index.json"),
                 QJsonDocument(QJsonObject{{QStringLiteral("changelog"), changelog}}).toJson());
    QJsonArray modelIds;
    for (int id : spec.modelIds)
        modelIds.append(id);
    QJsonObject document = demoDefinitionAs(spec.id, spec.documentVersion.value_or(spec.version), spec.name);
    document.insert(QStringLiteral("extra_preset_libs"),
                    QJsonArray{QJsonObject{{QStringLiteral("dsp_type_id"), spec.dspTypeId},
                                           {QStringLiteral("model_ids"), modelIds},
                                           {QStringLiteral("index_file"), QStringLiteral("lib/index.json")}}});
    if (!spec.xovPresetLib.isEmpty())
        document.insert(QStringLiteral("xov_preset_lib"), spec.xovPresetLib);
    return writeDemoHysd(path, document, files);
}

// The installed speaker definitions of an amplifier's preset library: the
// demo definition "kv.demo" with the crossover presets and the program's
// preset library (*libraryPath) made from the given library settings, both
// written to the folder and loaded; null on a failure.
inline std::unique_ptr<Pxl::SpeakerLibrary> installedPresetLibraries(Pxl::DCRUniversal &registry, const QString &folder,
                                                                     const QStringList &crossoverPresetIds,
                                                                     const PresetLibSpec &spec,
                                                                     QString *libraryPath = nullptr)
{
    const QString presets = writeInstalledDefinition(registry, folder, QStringLiteral("kv.demo"), crossoverPresetIds);
    const QString library = QDir(folder).filePath(spec.id + QStringLiteral(".plib"));
    if (presets.isEmpty() || !writePresetLibFile(library, spec))
        return nullptr;
    auto installed = std::make_unique<Pxl::SpeakerLibrary>(&registry, nullptr);
    installed->loadDsd(presets);
    installed->loadDsd(library);
    if (libraryPath)
        *libraryPath = library;
    return installed;
}

} // namespace HalcyraTest

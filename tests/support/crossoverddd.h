#pragma once

// A signed device-definition file (.ddd) holding crossover presets of the
// product line "kv.line.a" and the speaker "top", made from the version-8
// project script: the embedded preset library of a speaker definition.

#include <QDir>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "pxl/registry/dcruniversal.h"
#include "support/projectfiles.h"
#include "support/xoverpresetfixture.h"

namespace HalcyraTest {

// The nominal band (lowest and highest frequency in Hz) that a preset's
// speaker meta gives; an empty one leaves the preset's default.
struct NominalBand
{
    int lowest = 0;
    int highest = 0;
};

// Writes folder/<name>.ddd; empty on a failure. The rows are named by the
// preset ids behind rowNamePrefix; the presets belong to the speaker of the
// product line, have one output per channel category and the nominal band;
// editXml, when given, changes each preset's XML before it is stored (the
// file is signed all the same, as the program's own export signs it).
inline QString writeCrossoverDdd(Pxl::DCRUniversal &registry, const QString &folder, const QString &name,
                                 int deviceType, int vendor, const QStringList &presetIds,
                                 const QString &rowNamePrefix = QString(),
                                 const QString &productLine = QStringLiteral("kv.line.a"),
                                 const QString &speaker = QStringLiteral("top"),
                                 const QVector<int> &categories = {1, 2}, const NominalBand &band = {},
                                 const std::function<QByteArray(const QByteArray &)> &editXml = {})
{
    const QDir dir(folder);
    const QString fixture = dir.filePath(name + QStringLiteral(".zorp"));
    if (!ProjectFiles::makeProjectFile(fixture, 8))
        return QString();
    auto project = Pxl::DbManager::createWorkingProject(&registry, nullptr,
                                                        dir.filePath(name + QStringLiteral("-work/project")));
    if (!project->loadProject(fixture))
        return QString();
    QSqlQuery query(project->database());
    query.exec(QStringLiteral("DELETE FROM presets"));
    query.prepare(QStringLiteral("UPDATE project_settings SET device_type_id = ?, vendor_id = ?"));
    query.addBindValue(deviceType);
    query.addBindValue(vendor);
    if (!query.exec())
        return QString();
    for (int i = 0; i < presetIds.size(); ++i) {
        const auto preset = crossoverPreset(registry, productLine, speaker, presetIds.at(i), categories);
        if (band.lowest > 0 && band.highest > 0) {
            const Pxa::TIAddr meta{"device", "speaker-meta"};
            preset->setValue(meta.child(QStringLiteral("nominal-band"), 0), band.lowest);
            preset->setValue(meta.child(QStringLiteral("nominal-band"), 1), band.highest);
        }
        query.prepare(QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES (?, ?, ?)"));
        query.addBindValue(rowNamePrefix + presetIds.at(i));
        const QByteArray xml = Pxa::presetToXmlBytes(preset.get());
        query.addBindValue(QString::fromUtf8(editXml ? editXml(xml) : xml));
        query.addBindValue(i);
        if (!query.exec())
            return QString();
    }
    project->reloadModels();
    const QString path = dir.filePath(name + QStringLiteral(".ddd"));
    return project->exportDdd(path, false, true) == 0 ? path : QString();
}

// A speaker-library definition "id" whose crossover presets are those of the
// DDD file at path (opened read-only and kept open by the definition); an
// empty id when the file does not open.
inline Pxl::SpeakerLibrary::Definition definitionFromDdd(Pxl::DCRUniversal &registry, const QString &path,
                                                         const QString &id)
{
    Pxl::SpeakerLibrary::Definition definition;
    std::shared_ptr<Pxl::DbManager> database(Pxl::DbManager::openReadOnly(&registry, path));
    if (!database || !database->presetModel())
        return definition;
    definition.id = id;
    definition.xoverPresetInfoList = Pxl::xoverPresetInfoListFromModel(*database->presetModel());
    definition.xoverPresetIndex = QSharedPointer<Pxl::XoverPresetIndex>::create();
    definition.presetStore =
        QSharedPointer<Pxl::AbstractPresetDb>(database.get(), [database](Pxl::AbstractPresetDb *) {});
    return definition;
}

} // namespace HalcyraTest

#pragma once

// Device definition files (.ddd) for tests of the installed definitions, made
// from the version-8 project script: the project is loaded into a working
// project, its settings and presets are changed as asked, and it is exported
// (and so signed) by the program's own export.

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "pxl/db/dbmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/projectfiles.h"

namespace HalcyraTest {

struct DspDefinitionSpec
{
    int vendor = 4;
    int deviceType = 141;
    int modelId = 7;
    int revision = 3;
    bool standalone = true;
    QString modelName = QStringLiteral("Fixture Model");
    // "required_hw_features"; below 0 keeps the script's value.
    qint64 requiredHwFeatures = -1;
    // The stored signature is overwritten after the export.
    bool breakSignature = false;
    // The input of the first preset ("First") muted.
    bool changeFirstPreset = false;
    // A third preset after the two of the script.
    bool appendPreset = false;
    // The first preset ("First") renamed, when not empty.
    QString firstPresetName;
};

// Runs statements on a file through a connection of its own; false with the
// driver's text in *error on a failure.
inline bool runOnFile(const QString &path, const QStringList &statements, QString *error = nullptr)
{
    const QString connection = QStringLiteral("dsp_definition_fixture_%1").arg(qHash(path));
    bool ok = true;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        ok = database.open();
        QSqlQuery query(database);
        for (const QString &statement : statements) {
            if (!ok)
                break;
            ok = query.exec(statement);
            if (!ok && error)
                *error = statement + QStringLiteral(" -> ") + query.lastError().text();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Writes the definition to the path (any name); false on a failure.
inline bool writeDspDefinition(Pxl::DCRUniversal &registry, const QString &path, const DspDefinitionSpec &spec,
                               QString *error = nullptr)
{
    const QFileInfo target(path);
    const QString work = target.absolutePath() + QStringLiteral("/.fixture-work-") + target.fileName();
    QDir(work).removeRecursively();
    const QString project = work + QStringLiteral("/source.zorp");
    if (!QDir().mkpath(work) || !ProjectFiles::makeProjectFile(project, 8, error))
        return false;
    QStringList statements{
        QStringLiteral("UPDATE project_settings SET vendor_id = %1, device_type_id = %2, model_id = %3, revision = %4, "
                       "is_standalone = %5, model_name = '%6'")
            .arg(spec.vendor)
            .arg(spec.deviceType)
            .arg(spec.modelId)
            .arg(spec.revision)
            .arg(spec.standalone ? 1 : 0)
            .arg(QString(spec.modelName).replace(QLatin1Char('\''), QStringLiteral("''")))};
    if (spec.requiredHwFeatures >= 0)
        statements << QStringLiteral("UPDATE project_settings SET required_hw_features = %1").arg(spec.requiredHwFeatures);
    if (spec.changeFirstPreset)
        statements << QStringLiteral("UPDATE presets SET xml = replace(xml, '<mute>' || char(10) || '                "
                                     "false', '<mute>' || char(10) || '                true') WHERE name = 'First'");
    if (spec.appendPreset)
        statements << QStringLiteral("INSERT INTO presets (name, xml, pos) SELECT 'Third', xml, 3 FROM presets "
                                     "WHERE name = 'First'");
    if (!spec.firstPresetName.isEmpty())
        statements << QStringLiteral("UPDATE presets SET name = '%1' WHERE name = 'First'")
                          .arg(QString(spec.firstPresetName).replace(QLatin1Char('\''), QStringLiteral("''")));
    if (!runOnFile(project, statements, error))
        return false;
    int exported = 2;
    {
        auto working = Pxl::DbManager::createWorkingProject(&registry, nullptr, work + QStringLiteral("/project"));
        if (!working->loadProject(project)) {
            if (error)
                *error = QStringLiteral("the fixture project does not load");
            return false;
        }
        working->reloadModels();
        exported = working->exportDdd(path, false, true);
    }
    QDir(work).removeRecursively();
    if (exported != 0) {
        if (error)
            *error = QStringLiteral("export gave %1").arg(exported);
        return false;
    }
    if (spec.breakSignature)
        return runOnFile(path, {QStringLiteral("UPDATE project_settings SET ddd_signature = zeroblob(28)")}, error);
    return true;
}

} // namespace HalcyraTest

#pragma once

// What the program gives a scenario it opens, for the scenario fuzz target
// and the test of its seeds: the device configuration registry, the scenario
// objects' models, and the definition libraries over a data folder of their
// own, with the demo definitions installed (archives given by their paths,
// each named "<definition id>.hysd") so that a file whose systems come from
// them can be judged Ok.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "pxl/definitions/definitionlibraries.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariomodelregistry.h"

namespace HalcyraTest {

// The demo definitions a scenario gets: the archive seeds of the speaker
// archive target (its seed folder given) built from tests/support/dsdsources.
inline QStringList demoDefinitionArchives(const QString &archiveSeedFolder)
{
    const QDir folder(archiveSeedFolder);
    return {folder.filePath(QStringLiteral("kv.demo.hysd")), folder.filePath(QStringLiteral("kv.full.hysd"))};
}

struct ScenarioServices
{
    explicit ScenarioServices(const QStringList &definitions)
        : registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")))
        , configuration(&registry, folder.filePath(QStringLiteral("data")), folder.path())
    {
        QDir(folder.path()).mkpath(QStringLiteral("data"));
        Pxl::ScenarioModelRegistry::useScenarioObjects();
        Pxl::createDefinitionLibraries(configuration);
        for (const QString &path : definitions) {
            if (!configuration.speakerDefinitions()->importDsd(path, DsdId::Dsd(QFileInfo(path).completeBaseName())))
                installed = false;
        }
    }
    QTemporaryDir folder;
    Pxl::DCRUniversal registry;
    Pxl::ScenarioConfiguration configuration;
    // Every definition was installed.
    bool installed = true;
};

} // namespace HalcyraTest

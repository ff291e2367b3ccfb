// Judges and loads arbitrary bytes as a scenario file, the way the program
// treats files it did not write: a read-only open with the full check and
// the summary, then loading it into a working scenario database. As in the
// program, the scenario objects' models are registered and the scenario sees
// the device configuration registry and the installed definition libraries,
// which hold the demo definitions (archive seeds of the speaker archive
// target), so that every opened file makes its models, persistent objects
// and checks, and a file with the demo's systems is judged Ok and loads.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "pxl/scenario/scenariodbmanager.h"
#include "support/fuzz/fuzzapp.h"
#include "support/scenarioservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    // Reachable for the whole run: the services and the working database
    // outlive every input.
    static auto *services =
        new HalcyraTest::ScenarioServices(HalcyraTest::demoDefinitionArchives(QStringLiteral(HALCYRA_ARCHIVE_SEED_DIR)));
    static auto *working = new Pxl::ScenarioDbManager::Handle(Pxl::ScenarioDbManager::openStateDatabase(
        services->configuration, services->folder.filePath(QStringLiteral("scenario"))));
    const QString path = services->folder.filePath(QStringLiteral("input.scenario"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Nothing is caught: the program reports an exception that leaves an
    // open as a failure of the whole program.
    {
        const Pxl::ScenarioDbManager::Handle judged = (*working)->openReadOnly(path);
        (void)judged->checkScenario();
        (void)judged->summaryHtml();
    }
    (void)(*working)->loadFromFile(path);
    (void)(*working)->checkScenario();
    (void)(*working)->summaryHtml();
    // Every input ends on an empty scenario, as "New" leaves it: what the
    // input's objects took is given back, so that an input whose allocations
    // and frees differ is a leak worth libFuzzer's full leak check, not the
    // previous input's scenario still loaded.
    (*working)->clearProject();
    QCoreApplication::processEvents();
    // The objects the models gave up were handed to deleteLater, which the
    // program's event loop carries out and processEvents() does not.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

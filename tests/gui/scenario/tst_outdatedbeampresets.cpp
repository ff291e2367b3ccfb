// A scenario saved while the beam systems' presets held their definition's
// IIR filters and equalisers beside the folded FIR (the crossover processed
// twice): opening it names those systems and why, and rebuilds them all from
// their definitions when the user agrees; until then their warnings say so.
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "support/beamscenariorig.h"
#include "support/recordingprompter.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace OutdatedBeamPresetsTest {

Pxl::BeamLoudspeakerSystemObject *outdatedBeam(HalcyraTest::BeamScenarioRig &rig)
{
    return qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(rig.device(5));
}

// Output items that carry a filter of their own beside the FIR.
int activeOutputFilters(const Pxa::DPreset &preset)
{
    int count = 0;
    const Pxa::TreeItem *device = preset.deviceItem();
    for (int i = 0; i < device->childCount(QStringLiteral("output")); ++i) {
        const Pxa::TreeItem *output = device->child(QStringLiteral("output"), i);
        for (const QString &tag : {QStringLiteral("eq"), QStringLiteral("filter")}) {
            for (int k = 0; k < output->childCount(tag); ++k) {
                const Pxa::TreeItem *active = output->child(tag, k)->child(QStringLiteral("active"));
                count += active && active->value().toBool() ? 1 : 0;
            }
        }
    }
    return count;
}

bool warnsOfItsDefinition(Pxl::BeamLoudspeakerSystemObject *beam)
{
    const QList<Pxl::DeviceObject::Warning> warnings = beam->warnings();
    return std::any_of(warnings.cbegin(), warnings.cend(), [](const Pxl::DeviceObject::Warning &w) {
        return w.second.startsWith(QStringLiteral("The DSP settings of this Speaker System do not fit its speaker "
                                                  "definition: "));
    });
}

class TestOutdatedBeamPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useEmptyTestSettings(QStringLiteral("TestOutdatedBeamPresets")); }
    void openingTellsAndRebuildsOnRequest_data();
    void openingTellsAndRebuildsOnRequest();
};

void TestOutdatedBeamPresets::openingTellsAndRebuildsOnRequest_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("rebuild") << int(QMessageBox::Yes) << true;
    QTest::newRow("not now") << int(QMessageBox::No) << false;
}

void TestOutdatedBeamPresets::openingTellsAndRebuildsOnRequest()
{
    QFETCH(int, answer);
    QFETCH(bool, rebuilt);
    // No project of an earlier row, nothing unsaved to ask about.
    QSettings().clear();
    // Without audience areas and stored presets: the file holds the beam
    // system alone.
    HalcyraTest::BeamScenarioRig rig(1, {QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
                                         QStringLiteral("DELETE FROM preset_device_spec_component;"),
                                         QStringLiteral("DELETE FROM preset_device_spec;"),
                                         QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                                         QStringLiteral("DELETE FROM listener_object_average;"),
                                         QStringLiteral("DELETE FROM listener_object_geometry;"),
                                         QStringLiteral("DELETE FROM listener_object;")});
    Pxl::BeamLoudspeakerSystemObject *beam = outdatedBeam(rig);
    QVERIFY(beam && beam->beamPreset());
    // As "Reset DSP Parameters" writes it now.
    beam->reselectFilterset(false);
    QVERIFY(beam->isPresetDsdCompatible());
    QVERIFY(!warnsOfItsDefinition(beam));
    QCOMPARE(activeOutputFilters(*beam->beamPreset()), 0);

    // As the program wrote it before: each channel's chain in the output's own
    // filter items, beside the FIR that holds the same chain folded.
    const std::vector<Pxl::BeamLoudspeakerSystemObject::ChannelStack> stacks = beam->channelFilterStacks();
    Pxa::TreeItem *device = beam->beamPreset()->deviceItem();
    QCOMPARE(device->childCount(QStringLiteral("output")), int(stacks.size()));
    for (int i = 0; i < int(stacks.size()); ++i) {
        Pxa::TreeItem *output = device->child(QStringLiteral("output"), i);
        const QVariant folded = output->child(QStringLiteral("fir"))->value();
        Pxl::writeChannel(*stacks[size_t(i)].stack, output);
        output->child(QStringLiteral("fir"))->setValue(folded);
    }
    QVERIFY(activeOutputFilters(*beam->beamPreset()) > 0);
    // Every input of the system fed by the virtual matrix: a complete file.
    auto *routing = qobject_cast<Pxl::RoutingModel *>(rig.manager()->routingModel());
    Pxl::DeviceObject *matrix = rig.device(1);
    QVERIFY(routing && matrix && !matrix->outputPorts().isEmpty());
    for (const QString &port : beam->inputPorts())
        routing->connectPorts(matrix, matrix->outputPorts().first(), beam, port);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("before.hyp"));
    QVERIFY(rig.manager()->saveTo(path));

    rig.library().installsSystem = true;
    QWidget window;
    SystemProjectManagementUI projects(rig.manager(), &window);
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::StandardButton(answer);
    projects.openProjectFile(path, false);
    QVERIFY2(prompter->boxes.size() == 1, qPrintable(prompter->describeBoxes()));
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QVERIFY2(box.title == QStringLiteral("Speaker Systems Out of Date"), qPrintable(prompter->describeBoxes()));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text,
             QStringLiteral("The DSP settings of these speaker systems do not fit their installed speaker definitions:"
                            "\n\nBeam: its preset's output filters, levels or limiters differ from those its speaker "
                            "definition writes (IIR filters or equalisers beside the folded FIR process the crossover "
                            "twice)\n\nUntil they are rebuilt, their device warnings say so. Rebuild them from their "
                            "definitions now?"));
    QCOMPARE(box.parent.data(), &window);

    Pxl::BeamLoudspeakerSystemObject *opened = outdatedBeam(rig);
    QVERIFY(opened && opened->beamPreset());
    QCOMPARE(opened->isPresetDsdCompatible(), rebuilt);
    QCOMPARE(warnsOfItsDefinition(opened), !rebuilt);
    QCOMPARE(activeOutputFilters(*opened->beamPreset()) == 0, rebuilt);
}

} // namespace OutdatedBeamPresetsTest

using OutdatedBeamPresetsTest::TestOutdatedBeamPresets;
HALCYRA_WIDGET_TEST_MAIN(TestOutdatedBeamPresets)
#include "tst_outdatedbeampresets.moc"

// The beam-steering dialog over a working scenario with the beam system
// "Beam" (two modules of the fake beam library, eight channels) and two
// audience areas on its aiming line, the real optimiser and arrays of a
// line rig: opening, roles and settings, a run on preset Quick, applying into
// the DSP preset and restoring from it, runs that are cancelled or overtaken
// by a move, the refusal to apply without array or preset, the priority
// slider, and the dialog opened from the scenario tool's device editor.

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

#include "common/containers/progressanimation.h"
#include "common/indicators/ledindicator.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/beam/beamblob.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringalgomom.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerrig.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "scenario/beamsteering/beamsteeringdialog.h"
#include "common/style/applicationstyle.h"
#include "scenario/beamsteering/mom2analyser.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/window/scenariowindowparts.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/labelfit.h"
#include "support/screenfitrow.h"
#include "support/screenroom.h"
#include "support/beamarrayrig.h"
#include "support/beamfakelibrary.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

const Pxa::TIAddr algorithmIdAddress{"device", "algorithm-id"};
const Pxa::TIAddr algorithmVersionAddress{"device", "algorithm-version"};

// The fake beam library, also describing the system type as the device
// editor asks for it.
class EditorBeamLibrary : public HalcyraTest::BeamFakeLibrary
{
public:
    SystemInfo systemInfo(const QString &type) const override
    {
        SystemInfo info;
        if (type != QLatin1String("BS"))
            return info;
        info.systemId = type;
        info.name = QStringLiteral("Beam steering line");
        info.category = 3;
        info.dspTypeId = dspTypeId;
        info.vendorId = 1;
        info.maxComponents = 4;
        info.availableComponentIds = QStringList{QStringLiteral("BS.mod")};
        info.availableFrameIds = QStringList{QStringLiteral("BS.top")};
        return info;
    }
};

// The working scenario: "Beam" (device 5) 20 m before the centre of area
// "near", with area "far" 30 m beyond it
// on its aiming line; its preset has eight outputs.
class BeamDialogRig
{
public:
    explicit BeamDialogRig(const std::function<void(Pxa::DPreset &)> &presetEdit = {})
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &m_library;
        m_configuration->setLibraries(libraries);

        std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
        preset->deviceItem()->setChildCount(QStringLiteral("output"), 8);
        if (presetEdit)
            presetEdit(*preset);
        const QString hex = QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex());
        QStringList rows = ListenerRig::listenersClearedEdits();
        rows << QStringLiteral("DELETE FROM routing;") << QStringLiteral("DELETE FROM line_array_component;")
             << QStringLiteral("DELETE FROM device_loudspeaker_system;")
             << QStringLiteral("DELETE FROM device_group_devices;")
             << QStringLiteral("DELETE FROM device WHERE id <> 1;") << QStringLiteral("DELETE FROM dsp;")
             << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                               "VALUES (9, 273, 1, 66, X'%1', 0);")
                    .arg(hex)
             << QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);")
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                               "VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);")
             << QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'BS.top', 0, 0, 0);")
             << QStringLiteral("INSERT INTO line_array_component VALUES (11, 5, 'BS.mod', 0, 0, 0);")
             << QStringLiteral("INSERT INTO line_array_component VALUES (12, 5, 'BS.mod', 2, 0, 0);");
        const QString path = m_folder.filePath(QStringLiteral("beam.db"));
        if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error))
            return;
        manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        if (!manager || manager->loadState() != Pxl::ScenarioDbManager::Ready) {
            error = QStringLiteral("the scenario did not open");
            return;
        }
        Pxl::DevicesModel *devices = manager->devicesModel();
        system = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
        if (!system || !listeners) {
            error = QStringLiteral("no beam system or listener model");
            return;
        }
        nearId = listeners->addListenerObject(1);
        farId = listeners->addListenerObject(1);
        near = qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(listeners->rowOfId(nearId)));
        auto *far = qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(listeners->rowOfId(farId)));
        if (!near || !far) {
            error = QStringLiteral("no areas");
            return;
        }
        far->setValue(QStringLiteral("pos_x"), far->value(QStringLiteral("pos_x")).toDouble() + 30.0);
        const QPointF centre = near->outline().boundingRect().center();
        system->setValue(QStringLiteral("ls.pos_x"), centre.x() - 20.0);
        system->setValue(QStringLiteral("ls.pos_y"), centre.y());
        ok = true;
    }
    ~BeamDialogRig()
    {
        manager.reset();
        m_configuration.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    BeamDialogRig(const BeamDialogRig &) = delete;
    BeamDialogRig &operator=(const BeamDialogRig &) = delete;

    Pxa::DPreset *preset() const { return system->beamPreset(); }
    Pxl::ScenarioConfiguration *configuration() const { return m_configuration.get(); }
    QByteArray presetBytes() const { return Pxl::encodeStoredPresetXml(*preset()); }
    int presetInt(const Pxa::TIAddr &address) const { return preset()->value(address).toInt(); }

    bool ok = false;
    QString error;
    Pxl::ScenarioDbManager::Handle manager;
    QPointer<Pxl::BeamLoudspeakerSystemObject> system;
    int nearId = 0;
    int farId = 0;
    Pxl::ListenerAreaObject *near = nullptr;

private:
    EditorBeamLibrary m_library;
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
};

// Arrays of the line rig, one channel per output, built on the pool; with
// beam filters (as an array built from a preset that holds them) unless told.
BeamsteeringDialog::ArrayBuilder lineArrays(bool withBeamFilters = true, bool none = false)
{
    return [withBeamFilters, none](Pxl::BeamLoudspeakerSystemObject *) {
        return QtConcurrent::run([withBeamFilters, none]() -> Pxl::BeamsteeringArrayPtr {
            if (none)
                return nullptr;
            Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(8);
            if (withBeamFilters)
                array->resetBeamFilters();
            return array;
        });
    };
}

// Shows the dialog for the system over arrays of the line rig; false when
// its array was not ready in time.
bool showOnLineArrays(BeamsteeringDialog &dialog, Pxl::BeamLoudspeakerSystemObject *system)
{
    dialog.setArrayBuilder(lineArrays());
    dialog.showFor(system);
    return QTest::qWaitFor([&dialog] { return dialog.isArrayReady(); }, 5000);
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

QPushButton *progressCancelButton(QWidget *dialog)
{
    auto *progress = child<ProgressAnimation>(dialog, "progressAnimation");
    for (QPushButton *button : progress->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Cancel"))
            return button;
    }
    return nullptr;
}

void setRole(BeamsteeringDialog &dialog, int areaId, Pxl::Mom::AreaType role)
{
    BeamsteeringAreaModel *model = dialog.areaModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->areaIdAt(row) == areaId)
            model->setData(model->index(row, 1), int(role), Qt::EditRole);
    }
}

// Clicks the button of that text under the parent (tool box pages, tabs).
void clickButton(QWidget *parent, const QString &text)
{
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// Each channel's filter response at a few frequencies across the band.
std::vector<std::complex<double>> channelResponses(const Pxl::BeamsteeringArray &array)
{
    std::vector<std::complex<double>> out;
    for (const Pxl::ChannelFilterStackPtr &stack : array.channelStacks())
        for (double f : {250.0, 1000.0, 3000.0, 8000.0})
            out.push_back(stack ? stack->response(2.0 * M_PI * f) : std::complex<double>());
    return out;
}

// The largest difference of two response lists relative to the largest
// magnitude of the second.
double relativeDistance(const std::vector<std::complex<double>> &a, const std::vector<std::complex<double>> &b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double diff = 0.0, scale = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff = std::max(diff, std::abs(a[i] - b[i]));
        scale = std::max(scale, std::abs(b[i]));
    }
    return scale > 0.0 ? diff / scale : diff;
}

void chooseEntry(QComboBox *box, const QString &text)
{
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    box->setFocus();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

Q_DECLARE_METATYPE(Pxl::Mom::OptimizerParams)

class TestBeamsteeringDialog : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase()
    {
        Pxl::registerMetaTypes();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }

    // The main road: opening without stored settings, roles and settings, a
    // run on Quick, applying, reopening from what was written, then a custom
    // parameter and "Reset Beam" applied as the unsteered design.
    void designRunApplyAndReopen()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        RecordingPrompterGuard prompter;
        BeamsteeringDialog dialog(rig.manager.get());
        dialog.setArrayBuilder(lineArrays());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        dialog.showFor(rig.system);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Beamsteering: Beam"));

        auto *led = child<LedIndicator>(&dialog, "stateIndicator");
        auto *apply = child<QPushButton>(&dialog, "applyButton");
        auto *ok = child<QPushButton>(&dialog, "okButton");
        auto *run = child<QPushButton>(&dialog, "runOptimizerButton");
        // No stored settings: not reproducible, blinking, nothing to apply.
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::NotReproducible));
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::OutOfSync);
        QVERIFY(led->isAnimating());
        QCOMPARE(led->toolTip(), QStringLiteral("Run MOM to sync beam filters to settings"));
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY(dialog.isArrayReady());
        QVERIFY(dialog.isEnabled());
        QVERIFY(!apply->isEnabled() && !ok->isEnabled());
        QCOMPARE(dialog.areaModel()->rowCount(), 2);

        // Roles, a mute switch and the level over distance.
        setRole(dialog, rig.farId, Pxl::Mom::Silence);
        QTest::mouseClick(child<QCheckBox>(&dialog, "muteWall"), Qt::LeftButton);
        chooseEntry(child<QComboBox>(&dialog, "splDistributionBox"), QStringLiteral("-3dB per distance doubling"));
        QCOMPARE(dialog.optimizer()->input().areas.soundAreas.size(), std::size_t(1));
        // The far area's piece, then the wall line.
        QCOMPARE(dialog.optimizer()->input().areas.silenceAreas.size(), std::size_t(2));
        QCOMPARE(dialog.virtualAreaLines().size(), 1);
        auto *slider = child<QSlider>(&dialog, "contrastSlider");
        QCOMPARE(slider->value(), 1);
        QVERIFY(!slider->isEnabled());
        QCOMPARE(dialog.optimizer()->params(), Pxl::Mom::OptimizerParams::forPreset(Pxl::Mom::Quick, 1));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("beamsteering_dialog_opened"));

        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Computing);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.resultState(), BeamsteeringDialog::InSync, 120000);
        QVERIFY(!led->isAnimating());
        QVERIFY(apply->isEnabled() && ok->isEnabled());
        // The FIR result is installed in the views' array.
        QCOMPARE(dialog.array()->channelStacks().front(), dialog.optimizer()->firResult().stacks.front());

        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        const QStringList shots{"beamsteering_tab_mapping", "beamsteering_tab_spl_distribution",
                                "beamsteering_tab_directivity"};
        for (int i = 0; i < tabs->count(); ++i) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
            SAVE_SCREENSHOT(&dialog, shots[i]);
        }
        QTest::mouseClick(child<QPushButton>(&dialog, "advancedButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&dialog, "analyserButton"), Qt::LeftButton);
        QVERIFY(dialog.analyser()->isVisible());
        QCOMPARE(dialog.analyser()->updateCount(), 1);
        SAVE_SCREENSHOT(dialog.analyser(), QStringLiteral("beamsteering_analyser"));
        dialog.analyser()->close();

        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(rig.presetInt(algorithmIdAddress), 2);
        QCOMPARE(rig.presetInt(algorithmVersionAddress), 5);
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::UpToDate));
        QCOMPARE(rig.system->filterState(), int(Pxl::DeviceObject::UpToDate));
        const std::optional<Pxl::Mom::BeamBlob> blob = Pxl::readBeamBlob(*rig.preset());
        QVERIFY(blob);
        const QMap<qint32, Pxl::Mom::AreaType> roles{{rig.nearId, Pxl::Mom::Sound}, {rig.farId, Pxl::Mom::Silence}};
        QCOMPARE(blob->areaTypes, roles);
        QCOMPARE(blob->virtualAreas, (Pxl::Mom::VirtualAreas{false, false, true}));
        QCOMPARE(blob->preset, qint32(Pxl::Mom::Quick));
        QCOMPARE(blob->contrast, 1);
        QCOMPARE(blob->splDistribution, 0);
        QCOMPARE(blob->params.deParF, 0.8);
        QCOMPARE(blob->configurationId, rig.system->configurationId(roles));
        // The optimised FIRs are in the outputs.
        QVERIFY(rig.presetBytes() != QByteArray());

        // Closing unbinds; the next opening restores everything and is in sync.
        QTest::mouseClick(child<QPushButton>(&dialog, "cancelButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.beamSystem());
        child<QCheckBox>(&dialog, "muteWall")->setChecked(false);
        setRole(dialog, rig.farId, Pxl::Mom::Sound);
        dialog.showFor(rig.system);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::InSync);
        QTRY_VERIFY(dialog.isArrayReady());
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::InSync);
        QCOMPARE(dialog.areaModel()->areaTypes(), roles);
        QVERIFY(child<QCheckBox>(&dialog, "muteWall")->isChecked());
        QCOMPARE(child<QComboBox>(&dialog, "qualityBox")->currentData().toInt(), int(Pxl::Mom::Quick));
        QCOMPARE(slider->value(), 1);
        QCOMPARE(child<QComboBox>(&dialog, "splDistributionBox")->currentText(),
                 QStringLiteral("-3dB per distance doubling"));
        QVERIFY(apply->isEnabled());

        // "DE Par F" is a parameter like any other: Custom, out of sync, and
        // its value reaches the optimiser and the stored settings.
        auto *deParF = child<QDoubleSpinBox>(&dialog, "dEParFBox");
        clickButton(child<QWidget>(&dialog, "toolBox"), QStringLiteral("Global Optimizer"));
        QVERIFY(deParF->isVisible());
        deParF->setFocus();
        deParF->selectAll();
        QTest::keyClicks(deParF, QStringLiteral("0.35"));
        QCOMPARE(child<QComboBox>(&dialog, "qualityBox")->currentText(), QStringLiteral("Custom..."));
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::OutOfSync);
        QVERIFY(!slider->isEnabled());
        QCOMPARE(dialog.optimizer()->params().deParF, 0.35);
        QVERIFY(!apply->isEnabled());

        QTest::mouseClick(child<QPushButton>(&dialog, "resetBeamButton"), Qt::LeftButton);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        QCOMPARE(led->toolTip(), QStringLiteral("Beam filters turned off"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(rig.presetInt(algorithmIdAddress), 3);
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::Off));
        const std::optional<Pxl::Mom::BeamBlob> custom = Pxl::readBeamBlob(*rig.preset());
        QVERIFY(custom);
        QCOMPARE(custom->preset, qint32(Pxl::Mom::Custom));
        QCOMPARE(custom->params.deParF, 0.35);
    }

    // A move while the optimiser runs rebuilds the array and throws the
    // result away; a cancelled run says so and ends out of sync.
    void runsOvertakenOrCancelled_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("system moved") << true;
        QTest::newRow("cancelled") << false;
    }
    void runsOvertakenOrCancelled()
    {
        QFETCH(bool, move);
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        const auto before = dialog.array()->channelStacks();
        QSignalSpy cancelled(dialog.optimizer(), &Pxl::BeamsteeringAlgoMom::computationCancelled);
        // The slowest quality, so that a run cannot end on its own before
        // the move or the cancel button overtakes it (a quick run can, on a
        // loaded machine).
        chooseEntry(child<QComboBox>(&dialog, "qualityBox"), QStringLiteral("Standard: Best (slow)"));
        QTest::mouseClick(child<QPushButton>(&dialog, "runOptimizerButton"), Qt::LeftButton);
        QCOMPARE(dialog.optimizer()->state(), Pxl::BeamsteeringAlgoMom::Optimizing);
        if (move) {
            rig.system->setValue(QStringLiteral("ls.pos_x"), rig.system->value(QStringLiteral("ls.pos_x")).toDouble() + 1.0);
            QCOMPARE(dialog.resultState(), BeamsteeringDialog::Computing);
            QVERIFY(!dialog.isEnabled());
            QVERIFY(!dialog.isArrayReady());
        } else {
            auto *progress = child<ProgressAnimation>(&dialog, "progressAnimation");
            QTRY_VERIFY(progress->isVisible());
            QPushButton *cancel = progressCancelButton(&dialog);
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QCOMPARE(progress->explanation(), QStringLiteral("STOPPING"));
        }
        QVERIFY(cancelled.wait(60000));
        QTRY_VERIFY(dialog.isArrayReady());
        QTRY_VERIFY(dialog.optimizer()->state() == Pxl::BeamsteeringAlgoMom::Ready);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::OutOfSync);
        QVERIFY(dialog.optimizer()->firResult().stacks.empty());
        if (!move)
            QCOMPARE(dialog.array()->channelStacks(), before);
        QVERIFY(!child<QPushButton>(&dialog, "applyButton")->isEnabled());
    }

    // With the program's own array build the array runs what the beam
    // preset holds. A fresh system (the definition's filters folded into
    // FIRs, no stored settings) therefore opens not reproducible, blinking,
    // with nothing to apply until a run or a reset. Over a preset that holds
    // other FIRs (a steered design) "Reset Beam" goes back to the
    // definition's filters, never to what the preset held.
    void programArrayBuild()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        rig.system->rebuildFilters();
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::Off));
        RecordingPrompterGuard prompter;
        BeamsteeringDialog dialog(rig.manager.get());
        auto *led = child<LedIndicator>(&dialog, "stateIndicator");
        auto *apply = child<QPushButton>(&dialog, "applyButton");
        auto *cancel = child<QPushButton>(&dialog, "cancelButton");
        dialog.showFor(rig.system);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isArrayReady(), 30000);
        QCOMPARE(dialog.array()->channelCount(), 8);
        QVERIFY(dialog.array()->hasBeamFilters());
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::NotReproducible));
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::OutOfSync);
        QVERIFY(led->isAnimating());
        QVERIFY(!apply->isEnabled());
        const std::vector<std::complex<double>> unsteered = channelResponses(*dialog.array());

        // Other FIRs in the outputs: each channel's level changed before folding.
        std::vector<Pxl::ChannelFilterStackPtr> levelled;
        for (const Pxl::BeamLoudspeakerSystemObject::ChannelStack &entry : rig.system->channelFilterStacks()) {
            auto copy = std::make_shared<Pxl::ChannelFilterStack>(*entry.stack);
            copy->setGainDb(-1.5 * double(levelled.size()));
            levelled.push_back(copy);
        }
        const Pxl::BeamsteeringArrayPtr steeredArray = dialog.array()->clone();
        steeredArray->setBeamFilters(Pxl::firizeChannelStacks(levelled));
        const std::vector<std::complex<double>> steered = channelResponses(*steeredArray);
        QVERIFY(relativeDistance(steered, unsteered) > 0.05);
        QTest::mouseClick(cancel, Qt::LeftButton);
        Pxl::transferFirs(*steeredArray, rig.preset());

        dialog.showFor(rig.system);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isArrayReady(), 30000);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::OutOfSync);
        QVERIFY(relativeDistance(channelResponses(*dialog.array()), steered) < 1e-3);

        // Reset: the definition's filters again, applied as switched off.
        QTest::mouseClick(child<QPushButton>(&dialog, "resetBeamButton"), Qt::LeftButton);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        QVERIFY(!led->isAnimating());
        QVERIFY(relativeDistance(channelResponses(*dialog.array()), unsteered) < 1e-3);
        QVERIFY(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QCOMPARE(rig.presetInt(algorithmIdAddress), 3);
        QCOMPARE(rig.presetInt(algorithmVersionAddress), 5);
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::Off));
        QVERIFY(Pxl::readBeamBlob(*rig.preset()));

        // Reopened: off, over the unsteered filters the preset now holds.
        QTest::mouseClick(cancel, Qt::LeftButton);
        dialog.showFor(rig.system);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isArrayReady(), 30000);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        QVERIFY(apply->isEnabled());
        QVERIFY(relativeDistance(channelResponses(*dialog.array()), unsteered) < 1e-3);
    }

    // Each mute switch adds its own line to spare: above the whole range, on
    // the floor before the audience, upright beyond it. Sound areas aim at a
    // level that falls with the chosen slope from the nearer end.
    void optimiserLinesFromTheScenario_data()
    {
        QTest::addColumn<QString>("mute");
        QTest::addColumn<QString>("line");
        QTest::newRow("ceiling") << "muteCeiling" << "horizontal above";
        QTest::newRow("floor") << "muteFloor" << "on the floor";
        QTest::newRow("wall") << "muteWall" << "upright";
    }
    void optimiserLinesFromTheScenario()
    {
        QFETCH(QString, mute);
        QFETCH(QString, line);
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        // Both areas Sound, "-6dB per distance doubling".
        chooseEntry(child<QComboBox>(&dialog, "splDistributionBox"), QStringLiteral("-6dB per distance doubling"));
        const Pxl::Mom::OptimizerAreas &areas = dialog.optimizer()->input().areas;
        QCOMPARE(areas.soundAreas.size(), std::size_t(2));
        QVERIFY(areas.silenceAreas.empty());
        for (const Pxl::Mom::SoundArea &area : areas.soundAreas) {
            // Farther ends fall: 6 dB per doubling of the distance.
            QVERIFY(area.levelDrop > 0.0);
            QVERIFY(area.end.x > area.start.x);
        }
        QVERIFY(areas.soundAreas[0].startLevel > areas.soundAreas[1].startLevel);

        QTest::mouseClick(child<QCheckBox>(&dialog, qPrintable(mute)), Qt::LeftButton);
        QCOMPARE(dialog.virtualAreaLines().size(), 1);
        QCOMPARE(areas.silenceAreas.size(), std::size_t(1));
        const Pxl::BeamEvaluationSegment segment = dialog.virtualAreaLines().front();
        QCOMPARE(areas.silenceAreas[0].start.x, segment.p1.x);
        QCOMPARE(areas.silenceAreas[0].end.z, segment.p2.z);
        if (line == QLatin1String("horizontal above")) {
            QCOMPARE(segment.p1.z, segment.p2.z);
            QVERIFY(segment.p1.z > 2.0);
        } else if (line == QLatin1String("on the floor")) {
            QCOMPARE(segment.p1.z, 0.0);
            QCOMPARE(segment.p2.z, 0.0);
        } else {
            QCOMPARE(segment.p1.x, segment.p2.x);
            QCOMPARE(segment.p1.y, segment.p2.y);
            QVERIFY(segment.p2.z > segment.p1.z);
        }
        QTest::mouseClick(child<QCheckBox>(&dialog, qPrintable(mute)), Qt::LeftButton);
        QVERIFY(dialog.virtualAreaLines().isEmpty());
        QVERIFY(areas.silenceAreas.empty());
    }

    // Cancel closes without touching the preset or the stored state.
    void cancelWritesNothing()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        dialog.setArrayBuilder(lineArrays(false));
        dialog.showFor(rig.system);
        QTRY_VERIFY(dialog.isArrayReady());
        // An array without beam filters starts the design from unsteered ones.
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        QVERIFY(dialog.array()->hasBeamFilters());
        const QByteArray bytes = rig.presetBytes();
        const int state = rig.system->storedFilterState();
        QTest::mouseClick(child<QCheckBox>(&dialog, "muteCeiling"), Qt::LeftButton);
        setRole(dialog, rig.nearId, Pxl::Mom::Ignore);
        QTest::mouseClick(child<QPushButton>(&dialog, "cancelButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(rig.presetBytes(), bytes);
        QCOMPARE(rig.system->storedFilterState(), state);
        // Unbound: the system's changes no longer reach the dialog.
        rig.system->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Beamsteering: Beam"));
    }

    // Applying needs a built array: without one the buttons stay off and
    // neither a direct call, "Use in Scenario and Finish" nor Enter writes.
    void applyingNeedsAnArray()
    {
        // Stored settings of the unsteered design: the dialog starts Off.
        BeamDialogRig rig([](Pxa::DPreset &preset) {
            preset.setValue(algorithmIdAddress, 3);
            preset.setValue(algorithmVersionAddress, 5);
            preset.setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(Pxl::Mom::BeamBlob()));
        });
        QVERIFY2(rig.ok, qPrintable(rig.error));
        RecordingPrompterGuard prompter;
        BeamsteeringDialog dialog(rig.manager.get());
        dialog.setArrayBuilder(lineArrays(true, true));
        dialog.showFor(rig.system);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(dialog.isEnabled());
        QVERIFY(!dialog.array());
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        // Without an array there is nothing to run or reset either.
        QVERIFY(!child<QPushButton>(&dialog, "resetBeamButton")->isEnabled());
        QVERIFY(!child<QPushButton>(&dialog, "runOptimizerButton")->isEnabled());
        const QByteArray bytes = rig.presetBytes();
        QVERIFY(!child<QPushButton>(&dialog, "applyButton")->isEnabled());
        QVERIFY(!dialog.applyToScenario());
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(rig.presetBytes(), bytes);
        QCOMPARE(rig.system->storedFilterState(), int(Pxl::DeviceObject::Off));
    }

    // A preset with fewer outputs than the array has channels refuses the
    // write and names the system as it is called, "%2" in its name included.
    void tooFewOutputsNamesTheSystem()
    {
        BeamDialogRig rig([](Pxa::DPreset &preset) {
            preset.deviceItem()->setChildCount(QStringLiteral("output"), 4);
            preset.setValue(algorithmIdAddress, 3);
            preset.setValue(algorithmVersionAddress, 5);
            preset.setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(Pxl::Mom::BeamBlob()));
        });
        QVERIFY2(rig.ok, qPrintable(rig.error));
        rig.system->setValue(QStringLiteral("name"), QStringLiteral("Beam %2 %3"));
        RecordingPrompterGuard prompter;
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        setRole(dialog, rig.nearId, Pxl::Mom::Sound);
        QCOMPARE(dialog.resultState(), BeamsteeringDialog::Off);
        QVERIFY(child<QPushButton>(&dialog, "applyButton")->isEnabled());
        const QByteArray bytes = rig.presetBytes();
        QVERIFY(!dialog.applyToScenario());
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().text,
                 QStringLiteral("The preset of Beam %2 %3 has 4 outputs for 8 channels; nothing was written."));
        QCOMPARE(rig.presetBytes(), bytes);
    }

    // "Run MOM" and "Reset Beam" disabled: the dialog says why, under them
    // and in their tool tips, and the line goes once the input is complete.
    void disabledRunSaysWhatIsMissing()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        auto *run = child<QPushButton>(&dialog, "runOptimizerButton");
        auto *reset = child<QPushButton>(&dialog, "resetBeamButton");
        auto *hint = child<QLabel>(&dialog, "runHintLabel");
        QVERIFY(run->isEnabled() && !hint->isVisible());
        QVERIFY(run->toolTip().isEmpty());

        setRole(dialog, rig.nearId, Pxl::Mom::Ignore);
        setRole(dialog, rig.farId, Pxl::Mom::Silence);
        const QString noSound = QStringLiteral("No area is set to Sound: set at least one area in sight to Sound to run MOM.");
        QVERIFY(!run->isEnabled() && !reset->isEnabled());
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), noSound);
        QCOMPARE(run->toolTip(), noSound);
        QCOMPARE(reset->toolTip(), noSound);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("beamsteering_dialog_no_sound_area"));

        setRole(dialog, rig.nearId, Pxl::Mom::Sound);
        QVERIFY(run->isEnabled() && !hint->isVisible());
        QVERIFY(run->toolTip().isEmpty());

        // Facing away from every area: none in sight.
        rig.system->setValue(QStringLiteral("ls.dir_phi"), 180.0);
        QTRY_VERIFY(dialog.isArrayReady());
        QVERIFY(!run->isEnabled());
        QCOMPARE(hint->text(),
                 QStringLiteral("No audience area is in sight of the system: turn it towards an area to run MOM."));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("beamsteering_dialog_no_area_in_sight"));
    }

    void progressTexts_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("bar");
        QTest::newRow("0.29") << 0.29 << 0 << "Meditating about beams..." << 0.29;
        QTest::newRow("0.3") << 0.3 << 0 << "Turning some knobs..." << 0.3;
        QTest::newRow("0.5") << 0.5 << 0 << "Fine-tuning treble..." << 0.5;
        QTest::newRow("0.7") << 0.7 << 0 << "Makin' beam beautiful..." << 0.7;
        QTest::newRow("swarm 0.29") << 0.29 << 1 << "Devising filter strategy...\n(may take a few minutes)" << -1.0;
        QTest::newRow("swarm 0.3") << 0.3 << 1 << "Turning some knobs..." << 0.3;
    }
    void progressTexts()
    {
        QFETCH(double, progress);
        QFETCH(int, strategy);
        QFETCH(QString, text);
        QFETCH(double, bar);
        const QPair<QString, double> shown = BeamsteeringDialog::progressText(progress, strategy);
        QCOMPARE(shown.first, text);
        QCOMPARE(shown.second, bar);
    }

    // The priority slider by preset and silence constraint, and a stored
    // level that survives the next update.
    void prioritySlider_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("silenceArea");
        QTest::addColumn<bool>("muteCeiling");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Quick, no silence") << "Standard: Quick" << false << false << 0 << false;
        QTest::newRow("Quick, silence area") << "Standard: Quick" << true << false << 1 << false;
        QTest::newRow("Medium, no silence") << "Standard: Medium (very robust)" << false << false << 0 << false;
        QTest::newRow("Medium, Mute Ceiling") << "Standard: Medium (very robust)" << false << true << 4 << true;
        QTest::newRow("Best, silence area") << "Standard: Best (slow)" << true << false << 4 << true;
        // Passing Medium and Best on the way: their level is kept.
        QTest::newRow("Custom") << "Custom..." << true << false << 4 << false;
    }
    void prioritySlider()
    {
        QFETCH(QString, preset);
        QFETCH(bool, silenceArea);
        QFETCH(bool, muteCeiling);
        QFETCH(int, value);
        QFETCH(bool, enabled);
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        setRole(dialog, rig.farId, silenceArea ? Pxl::Mom::Silence : Pxl::Mom::Ignore);
        chooseEntry(child<QComboBox>(&dialog, "qualityBox"), preset);
        if (muteCeiling)
            QTest::mouseClick(child<QCheckBox>(&dialog, "muteCeiling"), Qt::LeftButton);
        auto *slider = child<QSlider>(&dialog, "contrastSlider");
        QCOMPARE(slider->value(), value);
        QCOMPARE(slider->isEnabled(), enabled);
        if (preset == QLatin1String("Custom..."))
            QVERIFY(child<QWidget>(&dialog, "advancedGroup")->isVisible());
        if (value == 4) {
            QCOMPARE(dialog.optimizer()->params().silenceWeighting, 0.4);
            QVERIFY(dialog.optimizer()->params().allowGauss);
        }
    }

    void restoredLevelSurvives()
    {
        BeamDialogRig plain;
        QVERIFY2(plain.ok, qPrintable(plain.error));
        Pxl::Mom::BeamBlob stored;
        stored.preset = Pxl::Mom::Medium;
        stored.contrast = 2;
        stored.splDistribution = Pxl::Mom::Minus6dBPerDoubling;
        stored.areaTypes = {{plain.nearId, Pxl::Mom::Sound}, {plain.farId, Pxl::Mom::Silence}};
        plain.preset()->setValue(algorithmIdAddress, 2);
        plain.preset()->setValue(algorithmVersionAddress, 5);
        plain.preset()->setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(stored));
        BeamsteeringDialog dialog(plain.manager.get());
        QVERIFY(showOnLineArrays(dialog, plain.system));
        auto *slider = child<QSlider>(&dialog, "contrastSlider");
        QCOMPARE(slider->value(), 2);
        QVERIFY(slider->isEnabled());
        QCOMPARE(dialog.optimizer()->params(), Pxl::Mom::OptimizerParams::forPreset(Pxl::Mom::Medium, 2));
        // Another sample-point update keeps the level.
        QTest::mouseClick(child<QCheckBox>(&dialog, "muteFloor"), Qt::LeftButton);
        QCOMPARE(slider->value(), 2);
        QCOMPARE(child<QComboBox>(&dialog, "splDistributionBox")->currentText(),
                 QStringLiteral("-6dB per distance doubling"));
    }

    // Stored Custom settings go to the optimiser and into the fields, with
    // their own "DE Par F"; the advanced group opens, the slider is off.
    // Stored values beyond the fields' ranges reach the optimiser bounded, and
    // a preset the list does not offer counts as Custom.
    void restoredCustomSettings_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<Pxl::Mom::OptimizerParams>("stored");
        QTest::addColumn<Pxl::Mom::OptimizerParams>("used");
        Pxl::Mom::OptimizerParams custom;
        custom.nBeams = 2;
        custom.deParF = 0.6;
        custom.population = 40;
        QTest::newRow("custom") << int(Pxl::Mom::Custom) << custom << custom;
        QTest::newRow("unknown preset") << 9 << custom << custom;
        Pxl::Mom::OptimizerParams wild = custom;
        wild.nBeams = 1000;
        wild.order = -3;
        wild.population = 50000000;
        wild.goStrategy = 7;
        wild.freqInterpolation = -2;
        wild.deParF = 4.0;
        Pxl::Mom::OptimizerParams bounded = custom;
        bounded.nBeams = 10;
        bounded.order = 1;
        bounded.population = 1000000;
        bounded.goStrategy = 1;
        bounded.freqInterpolation = 0;
        bounded.deParF = 1.0;
        QTest::newRow("beyond the ranges") << int(Pxl::Mom::Custom) << wild << bounded;
    }
    void restoredCustomSettings()
    {
        QFETCH(int, preset);
        QFETCH(Pxl::Mom::OptimizerParams, stored);
        QFETCH(Pxl::Mom::OptimizerParams, used);
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        Pxl::Mom::BeamBlob blob;
        blob.preset = preset;
        blob.contrast = 3;
        blob.params = stored;
        blob.areaTypes = {{rig.nearId, Pxl::Mom::Sound}, {rig.farId, Pxl::Mom::Silence}};
        rig.preset()->setValue(algorithmIdAddress, 2);
        rig.preset()->setValue(algorithmVersionAddress, 5);
        rig.preset()->setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(blob));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        QCOMPARE(child<QComboBox>(&dialog, "qualityBox")->currentText(), QStringLiteral("Custom..."));
        QVERIFY(child<QWidget>(&dialog, "advancedGroup")->isVisible());
        auto *slider = child<QSlider>(&dialog, "contrastSlider");
        QVERIFY(!slider->isEnabled());
        QCOMPARE(slider->value(), 3);
        QCOMPARE(dialog.optimizer()->params(), used);
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "dEParFBox")->value(), used.deParF);
        QCOMPARE(child<QSpinBox>(&dialog, "nBeamsSpinBox")->value(), used.nBeams);
        // Read back from the fields: as used, with the switches the dialog
        // always sets.
        Pxl::Mom::OptimizerParams read = used;
        read.use1kHzAsTarget = true;
        QCOMPARE(dialog.parametersFromFields(), read);
        // The simplex search's fields show their fixed values.
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "fTolBox")->value(), 0.001);
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "deltaAbsBox")->value(), 0.01);
    }

    // A device that is no beam system unbinds the dialog, which stays shown
    // as it is.
    void showForNoBeamSystemUnbinds()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        QVERIFY(showOnLineArrays(dialog, rig.system));
        dialog.showFor(nullptr);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.beamSystem());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Beamsteering: Beam"));
        rig.system->setValue(QStringLiteral("ls.pos_x"), 3.0);
        QVERIFY(dialog.isEnabled());
        QVERIFY(dialog.isArrayReady());
        // Renaming a bound system changes the title only.
        dialog.showFor(rig.system);
        QTRY_VERIFY(dialog.isArrayReady());
        rig.system->setValue(QStringLiteral("name"), QStringLiteral("Left"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Beamsteering: Left"));
        QVERIFY(dialog.isArrayReady());
    }

    // The dialog opens whole on a full HD and a laptop screen of 768 pixels
    // (728 without the task bar), at 100 % and 125 %.
    void fitsTheScreen_data() { HalcyraTest::addScreenFitRows(); }
    void fitsTheScreen()
    {
        const HalcyraTest::ScreenFitRow row;
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        BeamsteeringDialog dialog(rig.manager.get());
        dialog.setStyleSheet(loadApplicationStyle(&dialog));
        QVERIFY(showOnLineArrays(dialog, rig.system));
        row.verifyFits(&dialog, QStringLiteral("beamsteeringdialog"));
        // With the window system's frame too, its buttons on the screen.
        row.verifyOnScreen(&dialog, QStringLiteral("beamsteeringdialog"), HalcyraTest::Texts::LabelsAndTableTitles);
        // Its buttons on the screen, and the keyboard in the dialog: Escape
        // closes it without a click inside first.
        for (const char *name : {"applyButton", "okButton", "cancelButton"}) {
            auto *button = child<QPushButton>(&dialog, name);
            QVERIFY(button && button->isVisible());
            QVERIFY2(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size())), name);
        }
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    }

    // The scenario tool's device editor opens the dialog for its beam system.
    void openedFromTheDeviceEditor()
    {
        BeamDialogRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        RecordingPrompterGuard prompter;
        ScenarioWindowServices services;
        services.scenario = rig.manager.get();
        services.configuration = rig.configuration();
        ZorSystemWindow window(services, ScenarioWindowParts::standard());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *editor = window.findChild<DeviceEditor *>();
        QVERIFY(editor);
        editor->showObject(rig.system);
        for (QTabWidget *tabs : window.findChildren<QTabWidget *>()) {
            const int index = tabs->indexOf(editor);
            if (index >= 0)
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        }
        QVERIFY(editor->isVisible());
        clickButton(editor, QStringLiteral("Audio Control"));
        auto *dialog = window.findChild<BeamsteeringDialog *>(QStringLiteral("beamsteeringDialog"));
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        auto *steer = window.findChild<QPushButton *>(QStringLiteral("beamButtonSteer"));
        QVERIFY(steer);
        QTRY_VERIFY(steer->isVisible());
        QTest::mouseClick(steer, Qt::LeftButton);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->beamSystem(), rig.system.data());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Beamsteering: Beam"));
        SAVE_SCREENSHOT(dialog, QStringLiteral("beamsteering_from_device_editor"));
        dialog->reject();
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestBeamsteeringDialog)
#include "tst_beamsteeringdialog.moc"

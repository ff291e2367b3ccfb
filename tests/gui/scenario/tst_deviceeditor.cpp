#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBox>
#include <QtTest>

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/indicators/ledindicator.h"
#include "common/models/eqtablemodel.h"
#include "common/plots/eqgui.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/dsp/filter.h"
#include "pxa/identity/modelrecords.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/devices/mockcommunicator.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/devicecommand.h"
#include "pxa/link/devicecommunicator.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxl/core/metatypes.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/synctexts.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/device/deviceaudiocontrols.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/device/dsppreseteditor.h"
#include "scenario/editors/objecteditorheader.h"
#include "common/modules/abstractconwindowfactory.h"
#include "pxl/sync/presetprovider.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "controller/finder/xoverpresetfinderlib.h"
#include "controller/window/klconwindowfactory.h"
#include "controller/wizard/addchannelwizardorv.h"
#include "controller/wizard/wizardpagerouting.h"
#include "scenario/sync/orvdevicepresetlibrarywidget.h"
#include "support/finderclicks.h"
#include "support/xoverpresetfixture.h"
#include "support/autosplayrig.h"
#include "support/hysdfiles.h"
#include "support/recordingprompter.h"
#include "support/beamscenariorig.h"
#include "support/blankband.h"
#include "support/screenshots.h"
#include "support/selectiongroup.h"
#include "support/labelfit.h"
#include "support/linktimingguard.h"
#include "common/style/applicationstyle.h"
#include "support/widgettestmain.h"
#include "pxl/mapping/mappingrig.h"

namespace {

// A loudspeaker system of the rigging library: its device, system and
// component rows.
QStringList editorSystemRows(int id, const QString &name, const QString &type, const QStringList &components)
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(id).arg(name),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (%1, '%2', 0, 0, 8, 0, 0, 1, 0, NULL);")
                         .arg(id)
                         .arg(type)};
    for (int i = 0; i < components.size(); ++i)
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', 0, 0, 0);")
                    .arg(id * 10 + i)
                    .arg(id)
                    .arg(components[i]);
    return rows;
}

// Every kind the editor shows: a second-generation amplifier (4), a line
// array over its limit (5), a cluster (6), a single speaker (7), a system
// whose definition is not installed (8) and a line array with its own
// processor but no DSP row (9).
QStringList editorScenarioRows()
{
    MappingRig amplifiers;
    QStringList rows{QStringLiteral("DELETE FROM dsp;")};
    rows << amplifiers.amp2Rows(4, QStringLiteral("Amp"), 0);
    rows << editorSystemRows(5, "Left", "RG", {"RG.frame", "RG.mid", "RG.mid", "RG.mid", "RG.mid"});
    rows << editorSystemRows(6, "Cluster", "CL", {"CL.box", "CL.box"});
    rows << editorSystemRows(7, "Single", "SG", {"SG.box"});
    rows << editorSystemRows(8, "Unknown", "XX", {"XX.box"});
    return rows;
}

// Adds a first-generation amplifier "Old amp" (no DSP definition installed,
// so its base preset cannot be set, which the log says) and returns its id.
int editorAddOldAmplifier(HalcyraTest::AutoSplayRig &rig)
{
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^setActiveBasePreset failed")));
    return rig.manager()->devicesModel()->addAmplifier(0x0104, 0, 0x0001, 0x21, QStringLiteral("Old amp"),
                                                       Pxa::PresetInfoList::Index(1, true, 0));
}

Pxl::DeviceObject *editorDevice(HalcyraTest::AutoSplayRig &rig, int id)
{
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    return devices->deviceObjectAt(devices->rowOfId(id));
}

QStringList editorPages(const DeviceEditor &editor)
{
    QStringList pages;
    for (int i = 0; i < editor.toolBox()->count(); ++i)
        pages << editor.toolBox()->itemText(i);
    return pages;
}

bool editorShows(const DeviceEditor &editor, const char *name)
{
    auto *widget = editor.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && !widget->isHidden();
}

const Pxa::TIAddr editorSampleRateAddress = Pxa::TIAddr::deviceRoot().child(QStringLiteral("samplerate"));

// Chooses an item of a combo box with the keyboard, as a user does.
void editorChoose(QComboBox *box, const QString &text)
{
    const int target = box->findText(text);
    QVERIFY(target >= 0);
    box->setFocus();
    if (box->currentIndex() < 0)
        QTest::keyClick(box, Qt::Key_Home);
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentIndex(), target);
}

// The controller factory's dialogs over a preset provider, shown without
// blocking; the providers are kept as the factory owns them.
class EditorDialogFactory : public AbstractConWindowFactory
{
public:
    QWidget *createControllerWindow(QObject *, QAction *) override { return nullptr; }
    QString windowTitle(const Pxa::Device *) const override { return QString(); }
    bool needsFirmwareUpdate(const Pxa::Device *) const override { return false; }
    bool handlesDeviceType(const Pxa::DeviceData &, const Pxa::FirmwareVersionNumber &) const override { return true; }
    void setStyleSheet(const QString &) override {}
    QWidget *createInputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider, QWidget *parent) override
    {
        return open(std::move(provider), parent, QStringLiteral("inputs"));
    }
    QWidget *createAddChannelWizard(std::unique_ptr<Pxl::PresetProvider> provider, const Pxa::TIAddr &channel,
                                    QSharedPointer<Pxl::DsdDddFacade>, QWidget *parent) override
    {
        channels << channel;
        return open(std::move(provider), parent, QStringLiteral("addChannel"));
    }
    QWidget *open(std::unique_ptr<Pxl::PresetProvider> provider, QWidget *parent, const QString &name)
    {
        auto *dialog = new QDialog(parent);
        dialog->setObjectName(name);
        dialog->show();
        presets << provider->preset();
        providers.push_back(std::move(provider));
        dialogs << dialog;
        return dialog;
    }

    std::vector<std::unique_ptr<Pxl::PresetProvider>> providers;
    QList<Pxa::DPreset *> presets;
    QList<QPointer<QDialog>> dialogs;
    QList<Pxa::TIAddr> channels;
};

bool editorWaitState(Pxl::DeviceMapper &mapper, Pxl::DeviceObject *object, Pxl::Orv::SyncState state)
{
    return QTest::qWaitFor([&] { return mapper.syncStateFor(object) == state; }, 10000);
}

// The "Delete" button of the DSP preset editor's page of a channel; null
// when the editor has no page of it.
QPushButton *channelDeleteButton(DeviceEditor &editor, const Pxa::TIAddr &channel)
{
    QToolBox *pages = editor.dspPresetEditor()->toolBox();
    for (int i = 0; i < pages->count(); ++i)
        if (DspPresetEditor::channelOfPage(pages->widget(i)) == channel)
            return pages->widget(i)->findChild<QPushButton *>(QStringLiteral("deleteChannelButton"));
    return nullptr;
}

// The second-generation amplifier "Left" (device 4) of the scenario, tied to
// the demo device and holding the preset as its stored state.
QStringList leftAmplifierRows(Pxa::MockDevice *device, const Pxa::DPreset &preset)
{
    return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, user_preset) "
                           "VALUES (104, 176, 4, 1, %1, X'%2');")
                .arg(device->uniqueId())
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (4, 4, 'Left', 104);")};
}

} // namespace

class TestDeviceEditor : public QObject
{
    Q_OBJECT

private slots:
    // The pages and controls of each kind of device.
    void pagesPerKind_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("stackPage");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("clone");
        QTest::addColumn<bool>("missing");
        QTest::newRow("amplifier 2") << 4 << QStringList{"Audio Control", "Preset Library"} << "" << false << true
                                     << false;
        QTest::newRow("line array") << 5 << QStringList{"Speaker", "Simulation", "Input Routing"}
                                    << "riggingSubEditor" << true << true << false;
        QTest::newRow("cluster") << 6 << QStringList{"Speaker", "Simulation", "Input Routing"} << "clusterSubEditor"
                                 << true << true << false;
        QTest::newRow("single speaker") << 7 << QStringList{"Speaker", "Simulation", "Input Routing"}
                                        << "singleSpeakerEditor" << false << true << false;
        QTest::newRow("definition missing") << 8 << QStringList() << "" << false << false << true;
    }
    void pagesPerKind()
    {
        QFETCH(int, device);
        QFETCH(QStringList, pages);
        QFETCH(QString, stackPage);
        QFETCH(bool, setup);
        QFETCH(bool, clone);
        QFETCH(bool, missing);
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *object = editorDevice(rig, device);
        QVERIFY(object);
        editor.selectObject(object);
        QCOMPARE(editor.currentObject(), object);
        QCOMPARE(editorPages(editor), pages);
        QCOMPARE(editor.cloneAction()->isEnabled(), clone);
        QCOMPARE(editorShows(editor, "missingDsdLabel"), missing);
        if (!stackPage.isEmpty()) {
            auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"));
            QCOMPARE(stack->currentWidget()->objectName(), stackPage);
            QCOMPARE(editor.findChild<QWidget *>(QStringLiteral("setupBox"))->isHidden(), !setup);
            // The simulation page's gain (the rigging rows have gain boxes of their own).
            QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("pageSubsystem"))
                         ->findChild<QWidget *>(QStringLiteral("gainBox"))
                         ->isHidden());
        }
        if (device == 4) {
            QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("amp2Widget"))->isHidden());
            QVERIFY(editor.findChild<QWidget *>(QStringLiteral("beamGroup"))->isHidden());
            QVERIFY(editor.dspPresetEditor()->preset());
            QVERIFY(editor.currentEqTitle().startsWith(QStringLiteral("Amp: ")));
        }
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-") + QString::fromLatin1(QTest::currentDataTag())
                                     .replace(QLatin1Char(' '), QLatin1Char('-')));
        // The speaker's page is as tall as its own fields: a short one is
        // not stretched to the rigging page's height, which left bands of
        // 50 px between its rows.
        if (!stackPage.isEmpty()) {
            QWidget *page = editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"))->currentWidget();
            const int band = HalcyraTest::tallestBlankBand(page);
            QVERIFY2(band <= 24, qPrintable(QStringLiteral("a blank band of %1 px").arg(band)));
        }
    }

    // The page with the same tag stays current across switches; the first
    // device is shown at once, a reload shows the last one.
    void switching()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        QVERIFY(editor.currentObject());
        QCOMPARE(editor.currentObject(), editor.header()->currentObject());

        editor.selectObject(editorDevice(rig, 5));
        editor.toolBox()->setCurrentIndex(editorPages(editor).indexOf(QStringLiteral("Simulation")));
        editor.selectObject(editorDevice(rig, 6));
        QCOMPARE(editor.toolBox()->currentWidget()->property("tag").toString(), QStringLiteral("sim"));
        editor.selectObject(editorDevice(rig, 4));
        editor.selectObject(editorDevice(rig, 7));
        // The amplifier had no "sim" page: its current page stays, and back
        // on a loudspeaker system the first page is shown.
        QVERIFY(editor.toolBox()->currentWidget());

        QSignalSpy shown(&editor, &DeviceEditor::showingObject);
        emit rig.manager()->modelsReloaded();
        QCOMPARE(editor.header()->objectSelector()->currentIndex(), editor.header()->objectSelector()->count() - 1);
        QCOMPARE(editor.currentObject(), editor.header()->currentObject());
    }

    // Cloning shows the new device; the warning list shows exactly while
    // there are warnings.
    void cloneAndWarnings()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *left = editorDevice(rig, 5);
        editor.selectObject(left);
        auto *warnings = editor.findChild<QListView *>(QStringLiteral("warningList"));
        QVERIFY(warnings->isVisible());
        QVERIFY(warnings->model()->rowCount() > 0);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-warnings"));
        editor.selectObject(editorDevice(rig, 7));
        QVERIFY(!warnings->isVisible());

        editor.selectObject(editorDevice(rig, 6));
        const int before = rig.manager()->devicesModel()->rowCount();
        editor.cloneAction()->trigger();
        QCOMPARE(rig.manager()->devicesModel()->rowCount(), before + 1);
        QVERIFY(editor.currentObject());
        QVERIFY(editor.currentObject() != editorDevice(rig, 6));
        QCOMPARE(editor.currentObject()->value(QStringLiteral("ls.system_type")).toString(), QStringLiteral("CL"));
    }

    // The second-generation amplifier's strip: the sampling rates offered,
    // a choice written into the preset (and not written back when the editor
    // selects it itself), disabled while the preset has inputs; "Add
    // Channel..." enabled exactly while an output has no input.
    void amplifier2Controls()
    {
        Pxl::registerMetaTypes();
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *amp = editorDevice(rig, 4);
        editor.selectObject(amp);
        Pxa::DPreset *preset = amp->activePreset();
        QVERIFY(preset);
        auto *rates = editor.findChild<QComboBox *>(QStringLiteral("srSelector"));
        QVERIFY(rates && rates->isVisible());
        QStringList texts;
        for (int i = 0; i < rates->count(); ++i)
            texts << rates->itemText(i);
        QCOMPARE(texts, (QStringList{"48 kHz", "96 kHz"}));
        QCOMPARE(rates->itemData(1).toDouble(), 96000.0);
        const bool hasInputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")) > 0;
        QCOMPARE(rates->isEnabled(), !hasInputs);
        // The editor shows the preset's rate without writing it back.
        QCOMPARE(rates->currentData().toDouble(), Pxa::sampleRateOf(preset));

        auto *add = editor.findChild<QPushButton *>(QStringLiteral("addChannelButton"));
        QVERIFY(add);
        QCOMPARE(add->isEnabled(), Pxl::unassignedOutputCount(*preset) > 0);

        // A rate written elsewhere is followed; one that is not offered
        // leaves no item chosen.
        QVERIFY(preset->setValue(editorSampleRateAddress, 96000.0));
        QCOMPARE(rates->currentText(), QStringLiteral("96 kHz"));
        QVERIFY(preset->setValue(editorSampleRateAddress, 48000.0));
        QCOMPARE(rates->currentText(), QStringLiteral("48 kHz"));
        // Without inputs the rate can be chosen; an input disables it again.
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 0);
        QVERIFY(rates->isEnabled());
        QVERIFY(add->isEnabled());
        editorChoose(rates, QStringLiteral("96 kHz"));
        QTRY_COMPARE(amp->activePreset()->value(editorSampleRateAddress).toDouble(), 96000.0);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-amplifier2-controls"));
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 1);
        QVERIFY(!rates->isEnabled());
    }

    // A beam system (category 3 or 4) is steered on "Audio Control": the beam
    // group with the LED of its effective filter state and "Steer Beams...",
    // no gain row and no input routing. A speaker group of it shows the
    // group's pages; the clone action is off for the group.
    void beamSystemAndGroup_data()
    {
        QTest::addColumn<int>("storedState");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("stackPage");
        QTest::newRow("line array, up to date") << 1 << 3 << "riggingSubEditor";
        QTest::newRow("line array, needs a recomputation") << 2 << 3 << "riggingSubEditor";
        QTest::newRow("cluster, up to date") << 1 << 4 << "clusterSubEditor";
    }
    void beamSystemAndGroup()
    {
        QFETCH(int, storedState);
        QFETCH(int, category);
        QFETCH(QString, stackPage);
        HalcyraTest::BeamScenarioRig rig(storedState,
                                         {QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);"),
                                          QStringLiteral("INSERT INTO device_group_devices VALUES (7, 5);")},
                                         category);
        Pxl::DeviceObject *beam = rig.device(5);
        const QPointer<Pxl::DeviceObject> stored = rig.device(7);
        QVERIFY(beam && stored);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(beam);
        QCOMPARE(editor.currentObject(), beam);
        const QStringList pages = editorPages(editor);
        QVERIFY2(pages.startsWith(QStringLiteral("Audio Control")), qPrintable(pages.join(QLatin1Char(','))));
        QVERIFY(pages.contains(QStringLiteral("Speaker")) && pages.contains(QStringLiteral("Simulation")));
        QVERIFY(!pages.contains(QStringLiteral("Input Routing")));
        QVERIFY(editorShows(editor, "beamGroup"));
        QVERIFY(!editorShows(editor, "gainBox"));
        QVERIFY(!editorShows(editor, "ampWidget"));
        QVERIFY(!editorShows(editor, "amp2Widget"));
        auto *led = editor.findChild<LedIndicator *>(QStringLiteral("filterStateLed"));
        QVERIFY(led);
        const int effective = beam->value(QStringLiteral("calc.filter_state_eff")).toInt();
        QCOMPARE(led->toolTip(), Pxl::beamFilterStateText(effective));
        QCOMPARE(led->isAnimating(), effective == 2);
        QCOMPARE(editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"))->currentWidget()->objectName(),
                 stackPage);
        QVERIFY(editorShows(editor, "setupBox"));
        QSignalSpy steer(&editor, &DeviceEditor::beamSteeringRequested);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("beamButtonSteer")), Qt::LeftButton);
        QCOMPARE(steer.count(), 1);
        SAVE_SCREENSHOT(&editor,
                        QStringLiteral("deviceeditor-beam-system-category-%1-state-%2").arg(category).arg(storedState));

        // The system can be renamed and removed; the group, the top view's
        // selection, can be neither. Showing the system dropped the stored
        // group; the selection is made again.
        auto *rename = editor.header()->findChild<QPushButton *>(QStringLiteral("editButton"));
        auto *remove = editor.header()->findChild<QPushButton *>(QStringLiteral("removeButton"));
        QVERIFY(rename && remove);
        QVERIFY(rename->isEnabled() && remove->isEnabled());
        Pxl::DeviceObject *group = HalcyraTest::selectAgain(
            rig.manager()->devicesModel(), stored, {qobject_cast<Pxl::LoudspeakerSystemObject *>(beam)});
        QVERIFY(group);
        editor.selectObject(group);
        QCOMPARE(editor.currentObject(), group);
        QVERIFY(!editor.cloneAction()->isEnabled());
        QVERIFY(!rename->isEnabled());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(editorPages(editor), (QStringList{"Audio Control", "Speaker", "Simulation"}));
        // The group's own "Audio Control" took the place of the system's.
        QCOMPARE(editor.toolBox()->currentWidget()->property("tag").toString(), QStringLiteral("audio"));
        QVERIFY(!editor.toolBox()->currentWidget()->findChild<QWidget *>(QStringLiteral("dspPresetEditor")));
        SAVE_SCREENSHOT(&editor,
                        QStringLiteral("deviceeditor-speaker-group-category-%1-state-%2").arg(category).arg(storedState));
    }

    // A first-generation amplifier shows its own controls: device type,
    // master gain (bound to the object), base preset and no channel strip;
    // without an installed DSP definition the base preset list stays empty
    // and says so in the log. The "Audio Control" page stays current when
    // switching to a second-generation amplifier.
    void amplifierControls()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        const int id = editorAddOldAmplifier(rig);
        QVERIFY(id > 1);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *amp = editorDevice(rig, id);
        QVERIFY(amp);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot access DDD for.*Old amp")));
        editor.selectObject(amp);
        QCOMPARE(editorPages(editor), (QStringList{"Audio Control", "Preset Library"}));
        QVERIFY(editorShows(editor, "ampWidget"));
        QVERIFY(!editorShows(editor, "amp2Widget"));
        QVERIFY(!editorShows(editor, "beamGroup"));
        QVERIFY(editor.cloneAction()->isEnabled());
        auto *base = editor.findChild<QComboBox *>(QStringLiteral("basePresetSelector"));
        QVERIFY(base);
        QCOMPARE(base->count(), 0);
        auto *type = editor.findChild<QLineEdit *>(QStringLiteral("typeDisplay"));
        QVERIFY(type && type->isReadOnly());
        QCOMPARE(type->text(), amp->value(QStringLiteral("calc.device_type")).toString());

        auto *gain = editor.findChild<QDoubleSpinBox *>(QStringLiteral("dspGainBox"));
        QVERIFY(gain);
        QCOMPARE(gain->minimum(), -80.0);
        QCOMPARE(gain->maximum(), 20.0);
        QCOMPARE(gain->suffix(), QStringLiteral(" dB"));
        gain->setFocus();
        gain->selectAll();
        QTest::keyClicks(gain, QStringLiteral("-6.5"));
        QTest::keyClick(gain, Qt::Key_Return);
        QCOMPARE(amp->value(QStringLiteral("dsp.master_gain")).toDouble(), -6.5);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-amplifier"));

        editor.toolBox()->setCurrentIndex(0);
        editor.selectObject(editorDevice(rig, 4));
        QCOMPARE(editor.toolBox()->currentWidget()->objectName(), QStringLiteral("pageDsp"));
        QVERIFY(!editorShows(editor, "ampWidget"));
        QVERIFY(editorShows(editor, "amp2Widget"));
    }

    // "Inputs..." and "Add Channel..." open their dialogs over a provider
    // of the shown amplifier's preset (the wizard with no channel); both
    // close when the amplifier is removed.
    void dialogsCloseWithTheirDevice()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        EditorDialogFactory factory;
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, &factory, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *amp = editorDevice(rig, 4);
        editor.selectObject(amp);
        auto *add = editor.findChild<QPushButton *>(QStringLiteral("addChannelButton"));
        auto *inputs = editor.findChild<QPushButton *>(QStringLiteral("configInputButton"));
        QVERIFY(add && inputs);
        QCOMPARE(inputs->toolTip(), QStringLiteral("Configure Inputs..."));
        // Room for a channel: an output without an input.
        amp->activePreset()->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 0);
        QVERIFY(add->isEnabled());
        QTest::mouseClick(inputs, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(factory.dialogs.size(), 2);
        QCOMPARE(factory.presets, (QList<Pxa::DPreset *>{amp->activePreset(), amp->activePreset()}));
        QCOMPARE(factory.channels.size(), 1);
        QVERIFY(factory.channels.first().isEmpty());
        for (const QPointer<QDialog> &dialog : qAsConst(factory.dialogs))
            QVERIFY(dialog && dialog->isVisible());

        const QPointer<Pxl::DeviceObject> guarded(amp);
        // The amplifier's rows go and the model lets go of it.
        QSqlQuery remove(rig.manager()->database());
        // Whatever still refers to it is not the point here.
        QVERIFY(remove.exec(QStringLiteral("PRAGMA foreign_keys = OFF;")));
        QVERIFY2(remove.exec(QStringLiteral("DELETE FROM device WHERE id = 4;")), qPrintable(remove.lastError().text()));
        rig.manager()->devicesModel()->reload();
        QTRY_VERIFY(!guarded);
        for (const QPointer<QDialog> &dialog : qAsConst(factory.dialogs))
            QVERIFY(!dialog || !dialog->isVisible());
        // A press with nothing shown opens nothing.
        QCOMPARE(factory.dialogs.size(), 2);
    }

    // The filter-state LED: colour and tooltip per state, a pulse while the
    // state asks for a recomputation, out of sync for anything unknown.
    void filterStateLed_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("tipState");
        QTest::newRow("off") << QVariant(0) << "meterBackground" << 0;
        QTest::newRow("up to date") << QVariant(1) << "linkIndicatorInSync" << 1;
        QTest::newRow("not reproducible") << QVariant(3) << "linkIndicatorSyncing" << 3;
        QTest::newRow("old algorithm") << QVariant(100) << "linkIndicatorSyncing" << 100;
        QTest::newRow("new algorithm") << QVariant(101) << "linkIndicatorSyncing" << 101;
        QTest::newRow("uninitialized") << QVariant(-1) << "linkIndicatorOutOfSync" << -1;
        QTest::newRow("unknown value") << QVariant(7) << "linkIndicatorOutOfSync" << 7;
        QTest::newRow("no number") << QVariant(QStringLiteral("x")) << "linkIndicatorOutOfSync" << -1;
    }
    void filterStateLed()
    {
        QFETCH(QVariant, state);
        QFETCH(QString, colour);
        QFETCH(int, tipState);
        LedIndicator led;
        DeviceAudioControls::showFilterState(&led, state);
        QCOMPARE(led.toolTip(), Pxl::beamFilterStateText(tipState));
        const QColor expected = GlobalStyleParams::instance()->property(colour.toLatin1().constData()).value<QColor>();
        QCOMPARE(led.color(), expected);
    }
    void filterStateLedPulses()
    {
        LedIndicator led;
        DeviceAudioControls::showFilterState(&led, 2);
        QCOMPARE(led.toolTip(), Pxl::beamFilterStateText(2));
        QVERIFY(led.isAnimating());
        DeviceAudioControls::showFilterState(&led, 1);
        QVERIFY(!led.isAnimating());
    }

    // The FIR of the amplifier's first input is the spectrum's FIR source:
    // present while the preset has it, announced on every change, gone with
    // the object.
    void firCurveSource()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        QSignalSpy changed(&editor, &DeviceEditor::currentFirChanged);
        Pxl::DeviceObject *amp = editorDevice(rig, 4);
        editor.selectObject(amp);
        const bool hasFir = amp->activePreset()->exists(DeviceAudioControls::firAddress());
        QCOMPARE(editor.currentFir() != nullptr, hasFir);
        if (hasFir) {
            // 8193 points from 0 Hz to half the sampling rate.
            QCOMPARE(editor.currentFir()->grid().pointCount, 8193u);
            const int before = changed.count();
            emit amp->activePreset()->valueChanged(DeviceAudioControls::firAddress());
            QCOMPARE(changed.count(), before + 1);
        }
        const int before = changed.count();
        editor.selectObject(editorDevice(rig, 7));
        QVERIFY(!editor.currentFir());
        QCOMPARE(changed.count(), before + (hasFir ? 1 : 0));
    }

    // Headroom reads "Not Calculated" without a result; the developer's DSP
    // list shows the device identities only in developer mode.
    void headroomAndDspList_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::newRow("user") << false;
        QTest::newRow("developer") << true;
    }
    void headroomAndDspList()
    {
        QFETCH(bool, developer);
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, developer);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Pxl::DeviceObject *system = editorDevice(rig, 5);
        editor.selectObject(system);
        auto *headroom = editor.findChild<QAbstractSpinBox *>(QStringLiteral("headroomBox"));
        QVERIFY(headroom);
        QCOMPARE(headroom->text(), QStringLiteral("Not Calculated"));
        auto *dsps = editor.findChild<QLineEdit *>(QStringLiteral("dspsView"));
        QVERIFY(dsps);
        QCOMPARE(!dsps->isHidden(), developer && system->dspId() >= 0);
        if (developer)
            QCOMPARE(dsps->text(), Pxa::deviceIdentityStrings(system->deviceSpec()).join(QStringLiteral(", ")));
    }

    // Hovering an EQ element of the spectrum highlights that row of the
    // current EQ table; with no EQ nothing happens.
    void eqHover()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        Pxl::DeviceObject *amp = editorDevice(rig, 4);
        // An input that feeds two outputs: its page has an EQ.
        Pxl::assignOutputsToInput(*amp->activePreset(), 0, {0, 1}, false);
        DeviceEditor editor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false);
        EqGui spectrum;
        editor.setSpectrum(&spectrum);
        editor.selectObject(amp);
        EqTableModel *eq = editor.currentEqModel();
        QVERIFY(eq);
        emit spectrum.eqHovered(1);
        QCOMPARE(eq->highlightedRow(), 1);
        emit spectrum.eqHovered(-1);
        QCOMPARE(eq->highlightedRow(), -1);
        editor.selectObject(editorDevice(rig, 7));
        QVERIFY(!editor.currentEqModel());
        emit spectrum.eqHovered(2);
    }

    // With a demo second-generation amplifier mapped and in sync, a new
    // sampling rate goes to the device's link; offline the device keeps its
    // rate.
    void sampleRateReachesTheMappedDevice()
    {
        Pxl::registerMetaTypes();
        MappingRig rig;
        Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Left"));
        auto *demoDevice = static_cast<Pxl::Amp2MockDevice *>(device);
        // An amplifier without channels on both sides: its rate can be chosen.
        std::unique_ptr<Pxa::DPreset> bare = rig.runningPreset();
        bare->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 0);
        demoDevice->setLivePreset(*bare);
        QVERIFY(rig.open(leftAmplifierRows(device, *bare)));
        Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
        Pxl::Amplifier2Object *amp = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        QVERIFY(amp);
        DeviceEditor editor(rig.scenario.get(), &mapper, rig.configuration.get(), nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(amp);
        auto *rates = editor.findChild<QComboBox *>(QStringLiteral("srSelector"));
        QVERIFY(rates);
        QVERIFY(rates->isEnabled());

        // Offline: the scenario's preset changes, the device's does not.
        editorChoose(rates, QStringLiteral("96 kHz"));
        QTRY_COMPARE(amp->activePreset()->value(editorSampleRateAddress).toDouble(), 96000.0);
        QCOMPARE(Pxa::sampleRateOf(demoDevice->livePreset()), 48000.0);

        editorChoose(rates, QStringLiteral("48 kHz"));
        rig.find(device);
        QVERIFY(editorWaitState(mapper, amp, Pxl::Orv::InSync));
        editorChoose(rates, QStringLiteral("96 kHz"));
        // In sync: the change is handed to the device's link at once.
        auto *link = qobject_cast<Pxl::SyncManagerAmp2 *>(mapper.syncManagerFor(amp));
        QVERIFY(link && link->livePreset());
        QCOMPARE(Pxa::sampleRateOf(link->livePreset()), 96000.0);
    }

    // The scenario's add-channel wizard as the program opens it, through the
    // controller module's factory over the built-in speaker library: "Add
    // Channel..." sets up a new channel, the channel's "Speaker Preset"
    // button gives it another preset. Both write the amplifier's preset.
    void addChannelWizardFromBothButtons()
    {
        Pxl::registerMetaTypes();
        MappingRig rig;
        Pxl::SpeakerLibrary library;
        std::vector<std::unique_ptr<Pxa::DPreset>> presets;
        presets.push_back(crossoverPreset(*rig.registry, QStringLiteral("kv"), QStringLiteral("Top"),
                                          QStringLiteral("Wide")));
        presets.push_back(crossoverPreset(*rig.registry, QStringLiteral("kv"), QStringLiteral("Top"),
                                          QStringLiteral("Narrow")));
        library.installDefinition(crossoverDefinition(QStringLiteral("kv.top"), std::move(presets)));
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.builtInLibFacade = Pxl::makeBuiltInLibFacade(&library);
        rig.configuration->setLibraries(libraries);
        QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), 0)));
        Pxl::Amplifier2Object *amp = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        QVERIFY(amp);
        // No channel yet: every output is free.
        amp->activePreset()->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 0);
        KlConWindowFactory factory(rig.registry.get(), nullptr, nullptr, nullptr, rig.manager.get(), nullptr, nullptr);
        DeviceEditor editor(rig.scenario.get(), nullptr, rig.configuration.get(), nullptr, &factory, {}, false);
        editor.resize(420, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(amp);

        auto *add = editor.findChild<QPushButton *>(QStringLiteral("addChannelButton"));
        QVERIFY(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QPointer<TarnixCon::AddChannelWizardOrv> wizard = editor.findChild<TarnixCon::AddChannelWizardOrv *>();
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Add Channel..."));
        QCOMPARE(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Create Channel"));
        QCOMPARE(wizard->windowModality(), Qt::WindowModal);
        QVERIFY(wizard->testAttribute(Qt::WA_DeleteOnClose));
        TarnixCon::XoverPresetFinder *finder = wizard->finder();
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listProdLine, QStringLiteral("Line kv")));
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listSpeaker, QStringLiteral("Speaker Top")));
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listPreset, QStringLiteral("Preset Wide")));
        SAVE_SCREENSHOT(wizard.data(), QStringLiteral("deviceeditor-addchannelwizard"));
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        QCOMPARE(wizard->currentPage(), wizard->routingPage());
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        QTRY_VERIFY(wizard.isNull());

        const Pxa::DPreset *preset = amp->activePreset();
        const Pxa::TIAddr channel = Pxa::inputAddress(0);
        QCOMPARE(Pxl::inputCount(*preset), 1);
        const Pxa::XoverPresetInfoList::Key wide{QStringLiteral("Wide"), QStringLiteral("Top"), QStringLiteral("kv")};
        QCOMPARE(Pxl::speakerPresetKey(preset->item(channel.child(QStringLiteral("speaker-preset-ref")))), wide);
        const QString name = preset->value(channel.child(QStringLiteral("name"))).toString();

        // The channel's page names its speaker preset; its button opens the
        // wizard for that channel.
        QPushButton *speakerPreset = nullptr;
        QTRY_VERIFY((speakerPreset = editor.dspPresetEditor()->findChild<QPushButton *>(
                         QStringLiteral("speakerPresetButton"))) != nullptr);
        QTest::mouseClick(speakerPreset, Qt::LeftButton);
        wizard = editor.findChild<TarnixCon::AddChannelWizardOrv *>();
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Set Speaker on \"%1\"...").arg(name));
        QCOMPARE(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Finish"));
        finder = wizard->finder();
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listProdLine, QStringLiteral("Line kv")));
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listSpeaker, QStringLiteral("Speaker Top")));
        QVERIFY(HalcyraTest::clickFinderEntry(finder->ui().listPreset, QStringLiteral("Preset Narrow")));
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        SAVE_SCREENSHOT(wizard.data(), QStringLiteral("deviceeditor-setspeakerwizard"));
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        QTRY_VERIFY(wizard.isNull());
        preset = amp->activePreset();
        QCOMPARE(Pxl::inputCount(*preset), 1);
        const Pxa::XoverPresetInfoList::Key narrow{QStringLiteral("Narrow"), QStringLiteral("Top"),
                                                   QStringLiteral("kv")};
        QCOMPARE(Pxl::speakerPresetKey(preset->item(channel.child(QStringLiteral("speaker-preset-ref")))), narrow);
    }

    // The "Preset Library" page holds the device preset library: without a
    // mapped device only the local library, with its new-preset button.
    void presetLibraryPage()
    {
        Pxl::registerMetaTypes();
        MappingRig rig;
        QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), 0)));
        Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
        Pxl::Amplifier2Object *amp = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        QVERIFY(amp);
        DeviceEditor editor(rig.scenario.get(), &mapper, rig.configuration.get(), nullptr, nullptr, {}, false);
        editor.resize(420, 800);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(amp);
        QCOMPARE(editorPages(editor), (QStringList{"Audio Control", "Preset Library"}));
        editor.toolBox()->setCurrentIndex(1);
        auto *library = editor.findChild<OrvDevicePresetLibraryWidget *>(QStringLiteral("presetLibWidget"));
        QVERIFY(library);
        QCOMPARE(library->parentWidget()->objectName(), QStringLiteral("pagePreset"));
        QTRY_VERIFY(library->isVisible());
        QCOMPARE(library->mode(), 3);
        QVERIFY(!library->findChild<QWidget *>(QStringLiteral("groupDevice"))->isVisible());
        auto *save = library->findChild<QPushButton *>(QStringLiteral("newPresetButton"));
        QVERIFY(save && save->isVisible());
        QCOMPARE(save->text(), QStringLiteral("Save UI State to Local Preset"));
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-presetlibrary"));
    }

    // With the demo amplifier mapped and in sync, deleting a channel
    // answered "Delete" uploads the preset: the device's outputs lose their
    // input.
    void channelDeletionReachesTheMappedDevice()
    {
        Pxl::registerMetaTypes();
        MappingRig rig;
        Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Left"));
        auto *demoDevice = static_cast<Pxl::Amp2MockDevice *>(device);
        // Input 1 feeds outputs 1 and 2 on both sides.
        std::unique_ptr<Pxa::DPreset> routed = rig.runningPreset();
        Pxl::assignOutputsToInput(*routed, 0, {0, 1}, false);
        demoDevice->setLivePreset(*routed);
        QVERIFY(rig.open(leftAmplifierRows(device, *routed)));
        Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
        Pxl::Amplifier2Object *amp = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        QVERIFY(amp);
        rig.find(device);
        QVERIFY(editorWaitState(mapper, amp, Pxl::Orv::InSync));
        const Pxa::TIAddr output0 = Pxa::TIAddr{"device", "output", 0}.child(QStringLiteral("input-ref"));
        QCOMPARE(demoDevice->livePreset()->value(output0).toInt(), 0);

        DeviceEditor editor(rig.scenario.get(), &mapper, rig.configuration.get(), nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(amp);
        QPushButton *remove = channelDeleteButton(editor, Pxa::TIAddr{"device", "input", 0});
        QVERIFY(remove);
        RecordingPrompterGuard guard;
        guard->answer = QMessageBox::Ok;
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(guard->boxes.size(), 1);
        QCOMPARE(amp->activePreset()->value(output0).toInt(), 255);
        QTRY_COMPARE_WITH_TIMEOUT(demoDevice->livePreset()->value(output0).toInt(), 255, 10000);
    }

    // With the demo amplifier mapped but out of sync (its running
    // preset differs from the scenario's and nobody synced), a new sampling
    // rate and a deleted channel change the scenario's preset only: neither
    // the device's link nor the device gets anything.
    void outOfSyncDeviceGetsNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("sampling rate") << "rate";
        QTest::newRow("channel deletion") << "delete";
    }
    void outOfSyncDeviceGetsNothing()
    {
        QFETCH(QString, edit);
        Pxl::registerMetaTypes();
        MappingRig rig;
        // The connection's keep-alive pulses go on while the editor works,
        // every few milliseconds here, so that the check below meets them.
        Pxa::LinkTiming fastPulses = Pxa::LinkTiming::current();
        fastPulses.pulsePeriodMs = 5;
        const LinkTimingGuard pulses(fastPulses);
        Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Left"));
        auto *demoDevice = static_cast<Pxl::Amp2MockDevice *>(device);
        const Pxa::TIAddr root = Pxa::TIAddr::deviceRoot();
        // The rate can be chosen on an amplifier without inputs; a channel
        // can be deleted on one whose input 1 feeds outputs 1 and 2. The
        // device runs the other of the two.
        std::unique_ptr<Pxa::DPreset> bare = rig.runningPreset();
        bare->setChildCount(root, QStringLiteral("input"), 0);
        std::unique_ptr<Pxa::DPreset> routed = rig.runningPreset();
        Pxl::assignOutputsToInput(*routed, 0, {0, 1}, false);
        const bool rate = edit == QLatin1String("rate");
        Pxa::DPreset &stored = rate ? *bare : *routed;
        demoDevice->setLivePreset(rate ? *routed : *bare);
        QVERIFY(rig.open(leftAmplifierRows(device, stored)));
        Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
        Pxl::Amplifier2Object *amp = rig.scenario->devicesModel()->amplifier2Objects().value(0);
        QVERIFY(amp);
        rig.find(device);
        QVERIFY(editorWaitState(mapper, amp, Pxl::Orv::ReadyToSync));
        auto *link = qobject_cast<Pxl::SyncManagerAmp2 *>(mapper.syncManagerFor(amp));
        QVERIFY(link && link->livePreset());
        auto *wire = qobject_cast<Pxa::MockCommunicator *>(device->communicator());
        QVERIFY(wire);
        QTRY_COMPARE(wire->queuedCount(), 0);
        // Every command the link sends from here on, but the connection's
        // keep-alive: the pulser sends it at its own period, whatever the
        // editor does, and it changes nothing on the device. Its command type
        // comes from a factory of the link's protocol of the test's own (one
        // of the device's would count the probe in its sequence).
        Pxa::V2DeviceCommandFactory probe{Pxa::ConnectionInfo()};
        const Pxa::DeviceCommand pulse = probe.connectionPulse(0, 0, false);
        QVERIFY(pulse.header);
        const int pulseType = pulse.header->type();
        QStringList sent;
        const auto record = [&sent, pulseType](const Pxa::DeviceCommand &command) {
            if (!command.header || command.header->type() != pulseType)
                sent << command.toString();
        };
        // Declared after the list: the recording ends before the list goes.
        QObject recorder;
        connect(wire, &Pxa::DeviceCommunicator::receivedResponse, &recorder,
                [record](const Pxa::DeviceCommand &command) { record(command); });
        connect(wire, &Pxa::DeviceCommunicator::cmdTimedOut, &recorder, record);
        const Pxa::BinaryConverter *converter = rig.registry->binaryConverter();
        const QByteArray deviceBefore = converter->binaryFromPreset(*demoDevice->livePreset());
        const QByteArray linkBefore = converter->binaryFromPreset(*link->livePreset());

        DeviceEditor editor(rig.scenario.get(), &mapper, rig.configuration.get(), nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(amp);
        if (rate) {
            auto *rates = editor.findChild<QComboBox *>(QStringLiteral("srSelector"));
            QVERIFY(rates && rates->isEnabled());
            editorChoose(rates, QStringLiteral("96 kHz"));
            QTRY_COMPARE(amp->activePreset()->value(editorSampleRateAddress).toDouble(), 96000.0);
        } else {
            QPushButton *remove = channelDeleteButton(editor, Pxa::TIAddr{"device", "input", 0});
            QVERIFY(remove);
            RecordingPrompterGuard guard;
            guard->answer = QMessageBox::Ok;
            QTest::mouseClick(remove, Qt::LeftButton);
            QCOMPARE(guard->boxes.size(), 1);
            const Pxa::TIAddr output0 = Pxa::TIAddr{"device", "output", 0}.child(QStringLiteral("input-ref"));
            QCOMPARE(amp->activePreset()->value(output0).toInt(), 255);
        }
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-out-of-sync-") + edit);
        // What the edit queued is answered (and so recorded) before the check.
        QCoreApplication::processEvents();
        QTRY_COMPARE(wire->queuedCount(), 0);
        QCOMPARE(sent, QStringList());
        QCOMPARE(converter->binaryFromPreset(*link->livePreset()), linkBefore);
        QCOMPARE(converter->binaryFromPreset(*demoDevice->livePreset()), deviceBefore);
        QVERIFY(mapper.syncStateFor(amp) != Pxl::Orv::InSync);
    }

    // Loudspeaker systems of each category, made from an installed speaker
    // definition archive as the definition builder writes it: the pages, the
    // speaker stack and the beam controls follow the category; systems with
    // their own processor (3, 4) get the DSP pages.
    void speakerSystemsOfEachCategory_data()
    {
        QTest::addColumn<QString>("systemType");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("stackPage");
        QTest::addColumn<bool>("beam");
        const QStringList passive{"Speaker", "Simulation", "Input Routing"};
        const QStringList processed{"Audio Control", "Preset Library", "Speaker", "Simulation"};
        QTest::newRow("0 line array") << "~.line0" << passive << "riggingSubEditor" << false;
        QTest::newRow("1 cluster") << "~.cluster1" << passive << "clusterSubEditor" << false;
        QTest::newRow("2 single speaker") << "~.single" << passive << "singleSpeakerEditor" << false;
        QTest::newRow("3 line array with processor") << "~.line" << processed << "riggingSubEditor" << true;
        QTest::newRow("4 cluster with processor") << "~.cluster" << processed << "clusterSubEditor" << true;
    }
    void speakerSystemsOfEachCategory()
    {
        QFETCH(QString, systemType);
        QFETCH(QStringList, pages);
        QFETCH(QString, stackPage);
        QFETCH(bool, beam);
        Pxl::registerMetaTypes();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString base = folder.filePath(QStringLiteral("data"));
        const QString vendor = folder.filePath(QStringLiteral("vendor"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/speaker_library")));
        QVERIFY(QDir().mkpath(vendor + QStringLiteral("/speaker_library")));
        // The demo definition has a line array (3) and a cluster (4) with
        // their own processor; the systems of categories 0 to 2 are made of
        // them without the processor.
        QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
        QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
        QCOMPARE(systems.size(), 2);
        const auto without = [](QJsonObject system, const QString &id, int category, const QStringList &keys) {
            system.insert(QStringLiteral("speaker_system_id"), id);
            system.insert(QStringLiteral("name"), id.mid(2));
            system.insert(QStringLiteral("system_category"), category);
            for (const QString &key : keys)
                system.remove(key);
            return system;
        };
        const QJsonObject line = systems.at(0).toObject();
        const QJsonObject cluster = systems.at(1).toObject();
        systems.append(without(line, QStringLiteral("~.line0"), 0, {"dsp_type_id", "filterset_ids"}));
        systems.append(without(cluster, QStringLiteral("~.cluster1"), 1, {"dsp_type_id"}));
        systems.append(without(line, QStringLiteral("~.single"), 2, {"dsp_type_id", "filterset_ids", "frame_ids"}));
        document.insert(QStringLiteral("speaker_systems"), systems);
        // Line arrays hang boxes below the frame and below each other.
        const auto hangingBoxes = [&](const QString &key) {
            QJsonArray parts = document.value(key).toArray();
            QJsonObject part = parts.at(0).toObject();
            part.insert(QStringLiteral("connections"),
                        QJsonArray{QJsonObject{{QStringLiteral("to"), QStringLiteral("~.box")},
                                               {QStringLiteral("allowed_angles"), QJsonArray{0, 2, 4}}}});
            parts.replace(0, part);
            document.insert(key, parts);
        };
        hangingBoxes(QStringLiteral("frames"));
        hangingBoxes(QStringLiteral("speaker_components"));
        QVERIFY(HalcyraTest::writeDemoHysd(base + QStringLiteral("/speaker_library/")
                                               + document.value(QStringLiteral("dsd_id")).toString(),
                                           document));

        MappingRig rig;
        Pxl::SpeakerLibraryModel library(QDir(base), rig.registry.get(), nullptr, vendor);
        QCOMPARE(library.rowCount(), 5);
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &library;
        libraries.speakerDefinitions = &library;
        rig.configuration->setLibraries(libraries);
        QVERIFY(rig.open({}));
        Pxl::DevicesModel *devices = rig.scenario->devicesModel();
        // "~" in an id stands for the definition's own id.
        QString installedType;
        for (int row = 0; row < library.rowCount(); ++row)
            if (library.systemAt(row).systemId.endsWith(systemType.mid(1)))
                installedType = library.systemAt(row).systemId;
        QVERIFY(!installedType.isEmpty());
        const int id = devices->addLoudspeakerSystem(installedType, QStringLiteral("System"));
        QVERIFY(id > 0);
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
        QVERIFY(system);
        QCOMPARE(system->systemCategory(), QString::fromLatin1(QTest::currentDataTag()).left(1).toInt());
        QCOMPARE(system->dspId() >= 0, beam);

        DeviceEditor editor(rig.scenario.get(), nullptr, rig.configuration.get(), nullptr, nullptr, {}, false);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.selectObject(system);
        QCOMPARE(editor.currentObject(), system);
        QCOMPARE(editorPages(editor), pages);
        QVERIFY(!editorShows(editor, "missingDsdLabel"));
        QVERIFY(editor.cloneAction()->isEnabled());
        auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("speakerStack"));
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget()->objectName(), stackPage);
        QCOMPARE(editor.findChild<QWidget *>(QStringLiteral("setupBox"))->isHidden(), system->systemCategory() == 2);
        QCOMPARE(editorShows(editor, "beamGroup"), beam);
        SAVE_SCREENSHOT(&editor, QStringLiteral("deviceeditor-category-")
                                     + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // In the scenario tool's left column at its default width, at 100 % and
    // 125 % scale, the amplifiers' "Audio Control" pages show their texts
    // whole.
    void audioPagesFitTheLeftColumn_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("125%") << 1.25;
    }
    void audioPagesFitTheLeftColumn()
    {
        QFETCH(double, scale);
        LabelFit::ScaleGuard scaled(scale);
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(editorScenarioRows()));
        const int id = editorAddOldAmplifier(rig);
        QVERIFY(id > 1);
        QWidget column;
        column.setStyleSheet(loadApplicationStyle(&column));
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *editor = new DeviceEditor(rig.manager(), nullptr, nullptr, nullptr, nullptr, {}, false, &column);
        layout->addWidget(editor);
        column.resize(PxaGui::px(400), PxaGui::px(700));
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('%'));
        QStringList faults;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot access DDD for.*Old amp")));
        for (const int device : {4, id}) {
            editor->selectObject(editorDevice(rig, device));
            editor->toolBox()->setCurrentIndex(0);
            LabelFit::collect(&column, 200, &faults);
            SAVE_SCREENSHOT(&column, QStringLiteral("deviceeditor-audio-%1-device%2").arg(tag).arg(device));
        }
        VERIFY_NOTHING_CUT(faults);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceEditor)
#include "tst_deviceeditor.moc"

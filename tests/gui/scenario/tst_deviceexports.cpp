// The device exports of the scenario tool, driven through its menus with the
// prompter answering the file dialogs: the current preset as a binary preset
// image and as an XML preset, a beam-steering system as an .xglc file; when
// the entries are enabled, what the files hold, and that every failure shows
// its box while an existing file stays as it was.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetequality.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/gllconfigfile.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/screenroom.h"
#include "support/beamfakelibrary.h"
#include "support/filesystemfaults.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "systemwindowrig.h"

namespace {

// The beam-steering line array "BS" of the fake library with a name, a
// manufacturer and the GLL names of its cluster setup "S1".
class XglcBeamLibrary : public HalcyraTest::BeamFakeLibrary
{
public:
    // A type other than "BS" gets the default-constructed info. The rig's scenario places only
    // "BS" systems, so the filled branch is the one the exports use.
    SystemInfo systemInfo(const QString &systemType) const override
    {
        SystemInfo info;
        if (systemType != QLatin1String("BS"))
            return info;
        info.systemId = systemType;
        // The quotes are part of the name on purpose: the export test expects them unchanged
        // inside the quoted field of the "Used System" line.
        info.name = QStringLiteral("Beam Line \"8\"");
        info.manufacturer = QStringLiteral("Kelvorn");
        info.category = 3;
        // The same number stands as device_type_id in the dsp rows that ExportsRig::open() writes
        // for the beam systems.
        info.dspTypeId = 273;
        return info;
    }
    // Only the pair "BS" and "S1" has GLL names. "Other" stands on "S2" and gets an empty
    // description, which is what keeps its speaker export disabled.
    SetupFilterInfo setupFilterInfo(const QString &systemType, const QString &setupId) const override
    {
        if (systemType != QLatin1String("BS") || setupId != QLatin1String("S1"))
            return {};
        // The last three fields come back in the .xglc text as the box type, the internal filter
        // and the frame, in that order.
        return {setupId, QString(), QStringLiteral("BOX-8"), QStringLiteral("IF std"), QStringLiteral("FR top")};
    }
};

// The digits go between X' and ' in the SQL rows, so a preset's bytes reach the blob column
// without any quoting.
QString exportsHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// A file that cannot be opened reads as empty, just as an empty file does. A caller comparing two
// files must therefore check that one of them has content.
QByteArray exportsRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and write() took the whole array. The file is closed on return, so
// the caller can hand the path to an export at once.
bool exportsWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The working scenario: the virtual matrix with a preset of type 6502, the
// second-generation amplifier "Amp" (device 4), the
// beam-steering systems "Beam" (device 5: frame and two modules, its filters
// written into its preset) and "Hollow" (device 6: a frame alone, so no DSP
// description), both on the cluster setup "S1", and "Other" (device 7) on a
// setup without GLL names; and the window over it.
class ExportsRig
{
public:
    // The registry is borrowed and must outlive the rig. The constructor prepares only the global
    // state and the configuration; the scenario and the window come with open().
    explicit ExportsRig(Pxl::DCRUniversal *registry) : m_registry(registry)
    {
        // Tests share one settings store. A folder remembered by an earlier export would change
        // the proposed file name and break the checks that nothing was remembered.
        QSettings().clear();
        // setMakers() hands back the makers that were set until now. They are kept so that the
        // destructor can put them back for the next rig.
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry, QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        // The configuration gets the address of a member, so m_library is declared before
        // m_configuration and is destroyed after it.
        libraries.speakerLibraryModel = &m_library;
        m_configuration->setLibraries(libraries);
    }
    // The order matters: the window holds plain pointers to the manager and the configuration, and
    // the manager was opened on the configuration. Left to the members' own destruction, the
    // manager would go before the window, because it is declared after it.
    ~ExportsRig()
    {
        window.reset();
        m_manager.reset();
        m_configuration.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    // A copy would put the global makers back a second time, and its configuration would point at
    // the library of the other rig.
    ExportsRig(const ExportsRig &) = delete;
    ExportsRig &operator=(const ExportsRig &) = delete;

    // Writes the scenario file, opens it and puts the window over it. False means some step failed
    // and the rig cannot be used, so each test checks the result before anything else. The
    // developer flag goes on to the window, which then has the developer menu or not.
    bool open(bool developer)
    {
        const Pxa::BinaryConverter *converter = m_registry->binaryConverter();
        const std::unique_ptr<Pxa::DPreset> amp = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        // The default preset is sent through its binary image and back before it is stored. The
        // database so holds what the image can carry, and the export test can ask for an equal
        // preset after its own round trip.
        const std::unique_ptr<Pxa::DPreset> running(converter->presetFromBinary(converter->binaryFromPreset(*amp)));
        std::unique_ptr<Pxa::DPreset> beam(m_registry->createPreset(252));
        // Set before the encoding below, since that one XML text is stored for all three
        // beam-steering systems.
        beam->deviceItem()->setChildCount(QStringLiteral("output"), 1);
        const QString beamXml = exportsHex(Pxl::encodeStoredPresetXml(*beam));
        // Rows that refer to a device are deleted before the devices, and the dsp rows after the
        // devices that name them. Device 1, the virtual matrix, stays. The inserts go the other
        // way round: dsp 104 first, then device 4 that names it.
        QStringList rows{
            QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"), QStringLiteral("DELETE FROM device_group_devices;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                           "VALUES (104, 176, 4, 1, X'%1');")
                .arg(exportsHex(Pxl::encodeStoredPresetXml(*running))),
            QStringLiteral("INSERT INTO device VALUES (4, 4, 'Amp', 104);")};
        // Ids follow from the device id: the dsp is id + 100 and the components count up from id *
        // 10. "Beam" (5) gets dsp 105 and components 50, 51 and 52; "Hollow" (6) gets dsp 106 and
        // component 60 alone.
        const struct
        {
            int id;
            const char *name;
            const char *setup;
            QStringList components;
        } systems[] = {{5, "Beam", "S1", {"BS.top", "BS.mod", "BS.mod"}},
                       {6, "Hollow", "S1", {"BS.top"}},
                       {7, "Other", "S2", {"BS.top", "BS.mod"}}};
        // Each system is written from the inside out: its dsp, the device naming that dsp, the
        // loudspeaker row naming the device, then its components.
        for (const auto &system : systems) {
            rows << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, "
                                   "filter_state) VALUES (%1, 273, 1, 66, X'%2', 0);")
                        .arg(system.id + 100)
                        .arg(beamXml)
                 << QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', %3);")
                        .arg(system.id)
                        .arg(QString::fromLatin1(system.name))
                        .arg(system.id + 100)
                 << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                   "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                   "VALUES (%1, 'BS', 1, 2, 6, 0, 0, 0, 0, '%2');")
                        .arg(system.id)
                        .arg(QString::fromLatin1(system.setup));
            // The step of ten between systems keeps the component ids apart as long as a system
            // has at most ten components.
            for (int i = 0; i < system.components.size(); ++i)
                rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', 0, 0, 0);")
                            .arg(system.id * 10 + i)
                            .arg(system.id)
                            .arg(system.components[i]);
        }
        const QString path = dir.filePath(QStringLiteral("exports.db"));
        QString error;
        // The virtual matrix with a preset of its own type, which has no binary image.
        const std::unique_ptr<Pxa::DPreset> matrix(m_registry->createPreset(6502));
        // The last argument carries the preset XML for the virtual matrix, which none of the rows
        // above sets. The error is logged because the calling test sees no more than false.
        if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error,
                                             QString::fromUtf8(Pxa::presetToXmlBytes(matrix.get())))) {
            qWarning().noquote() << error;
            return false;
        }
        m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        // Opening can fail in two ways: no manager at all, or one whose state did not load to
        // Ready.
        if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
            return false;
        // Both must have loaded as beam-steering systems. System 5 is used through the pointer
        // right below, and the failure test needs system 6 to be one without a DSP description.
        if (!beamSystem(5) || !beamSystem(6))
            return false;
        // Only "Beam" gets its filters written. Its export and the reference array of the test are
        // both built from this state.
        beamSystem(5)->reselectFilterset(true);
        ScenarioWindowServices services;
        // The window borrows both pointers; the rig keeps ownership and takes the window down
        // first.
        services.scenario = m_manager.get();
        services.configuration = m_configuration.get();
        // Inside the temporary folder, so whatever is put there goes with the rig.
        services.rescueFolder = dir.filePath(QStringLiteral("rescue"));
        services.developer = developer;
        window = std::make_unique<ZorSystemWindow>(services, ScenarioWindowParts::standard());
        // The editor belongs to the window, so this pointer is good only as long as the window
        // lives.
        editor = window->findChild<DeviceEditor *>();
        return editor != nullptr;
    }

    Pxl::DeviceObject *device(int id) const
    {
        Pxl::DevicesModel *devices = m_manager->devicesModel();
        return devices->deviceObjectAt(devices->rowOfId(id));
    }
    // Null for a device of another kind, such as the amplifier 4, because of the cast.
    Pxl::BeamLoudspeakerSystemObject *beamSystem(int id) const
    {
        return qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(device(id));
    }
    // The device shown in the device tab, as a double click in a view shows it.
    void show(int id)
    {
        // Both steps are needed, since the entries depend on the device in the editor and on the
        // tab in front.
        editor->selectObject(device(id));
        window->editorTabs()->setCurrentWidget(editor);
    }
    // Null when the window has no such action. The test without developer mode relies on that to
    // tell an absent entry from a disabled one.
    QAction *action(const char *name) const { return window->findChild<QAction *>(QString::fromLatin1(name)); }
    // Triggers the entry of the menu, as a click on it does.
    void trigger(const char *name)
    {
        // QAction::trigger() does nothing on a disabled action, so without this check a disabled
        // entry would show up only later, as a missing dialog. A failed check leaves just this
        // helper; the calling test is marked as failed but runs on.
        QAction *entry = action(name);
        QVERIFY2(entry && entry->isEnabled(), name);
        entry->trigger();
    }
    Pxl::ScenarioDbManager *manager() const { return m_manager.get(); }

    // Declared first and so destroyed last: the folder is removed after the window and the manager
    // using the files in it are gone.
    QTemporaryDir dir;
    RecordingPrompterGuard prompter;
    std::unique_ptr<ZorSystemWindow> window;
    DeviceEditor *editor = nullptr;

private:
    Pxl::DCRUniversal *m_registry;
    // Must stay above m_configuration, which points at it.
    XglcBeamLibrary m_library;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

// The array of the system as the export builds it, through the same future.
std::shared_ptr<Pxl::BeamsteeringArray> exportsArray(ExportsRig &rig, int id)
{
    // Lives until the function returns, which is longer than the wait for the future it is passed
    // to.
    QObject context;
    QFutureWatcher<std::shared_ptr<Pxl::BeamsteeringArray>> watcher;
    // The spy is connected before the future is set, so the finished signal cannot slip by.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(Pxl::beamArrayFuture(&context, rig.beamSystem(id), rig.manager()->scenario(), true));
    // The wait runs an event loop for up to 20 seconds and is skipped if the build is done
    // already. A timeout gives null.
    if (!watcher.isFinished() && !finished.wait(20000))
        return nullptr;
    // A future can finish without a result, as a cancelled one does, and result() may be asked
    // only when there is one. The callers get null instead.
    return watcher.future().resultCount() > 0 ? watcher.future().result() : nullptr;
}

} // namespace

// Every test builds a rig of its own, with a fresh database, window and settings, so the tests can
// run in any order. They share just the registry, which is made once.
class TestDeviceExports : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    // Runs once before the tests. The registry made here is lent to each rig; the rigs are local
    // to their tests and so are gone before it.
    void initTestCase()
    {
        m_registry = SystemWindowRig::setUp(QStringLiteral("TestDeviceExports"), false);
    }

    // The preset exports are developer entries, enabled while the device tab
    // shows a device with a database preset; the speaker export needs the
    // GLL names of the system's cluster setup.
    void entriesFollowTheShownDevice_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("deviceTab");
        QTest::addColumn<bool>("presetExports");
        QTest::addColumn<bool>("speakerExport");
        // The amplifier has a database preset but is no beam-steering system, so only the preset
        // exports are on.
        QTest::newRow("amplifier") << 4 << true << true << false;
        QTest::newRow("beam system") << 5 << true << true << true;
        QTest::newRow("beam system on another setup") << 7 << true << true << false;
        // The same device as in the row "beam system". The only difference is the tab in front,
        // and that alone turns all three entries off.
        QTest::newRow("scenario tab") << 5 << false << false << false;
    }
    void entriesFollowTheShownDevice()
    {
        QFETCH(int, device);
        QFETCH(bool, deviceTab);
        QFETCH(bool, presetExports);
        QFETCH(bool, speakerExport);
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        rig.show(device);
        // The editor keeps its device; only the tab changes.
        if (!deviceTab)
            rig.window->editorTabs()->setCurrentIndex(0);
        QCOMPARE(rig.action("exportPresetAsBinaryAction")->isEnabled(), presetExports);
        QCOMPARE(rig.action("exportPresetAsXmlAction")->isEnabled(), presetExports);
        QCOMPARE(rig.action("exportSpeakerToXglcAction")->isEnabled(), speakerExport);

        // The entries in their menus.
        QMenu *file = rig.window->findChild<QMenu *>(QStringLiteral("fileMenu"));
        QMenu *developer = rig.window->findChild<QMenu *>(QStringLiteral("developerMenu"));
        QVERIFY(file->actions().contains(rig.action("generateReportAction")));
        QVERIFY(file->actions().contains(rig.action("exportSpeakerToXglcAction")));
        // The two exports must open the menu in this order. Entries after them are not looked at.
        QCOMPARE(developer->actions().mid(0, 2),
                 (QList<QAction *>{rig.action("exportPresetAsBinaryAction"), rig.action("exportPresetAsXmlAction")}));
        QVERIFY(developer->menuAction()->isVisible());
    }

    // Without developer mode there are no preset exports.
    void presetExportsAreForDevelopers()
    {
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(false));
        rig.show(4);
        // The actions must not exist at all, rather than being disabled.
        QVERIFY(!rig.action("exportPresetAsBinaryAction"));
        QVERIFY(!rig.action("exportPresetAsXmlAction"));
        QVERIFY(!rig.window->findChild<QMenu *>(QStringLiteral("developerMenu")));
        // Only its presence is checked: the device shown is the amplifier, for which the entry is
        // disabled anyway.
        QVERIFY(rig.action("exportSpeakerToXglcAction"));
    }

    // The binary file is the converter's image of the preset and converts
    // back to an equal preset; the XML file reads back equal. A name typed
    // without a suffix gets the filter's.
    void presetExportsWriteThePreset()
    {
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        rig.show(4);
        Pxa::DPreset *preset = rig.device(4)->activePreset();
        QVERIFY(preset);

        // "amp" has no suffix, and the filter "*.bin" supplies it: the image is read from amp.bin
        // below.
        rig.prompter->fileAnswer = rig.dir.filePath(QStringLiteral("amp"));
        rig.trigger("exportPresetAsBinaryAction");
        QCOMPARE(rig.prompter->fileDialogs.size(), 1);
        // A copy, because the next export adds another dialog to the list.
        const RecordingPrompter::FileDialog binaryDialog = rig.prompter->fileDialogs.last();
        QVERIFY(binaryDialog.save);
        QCOMPARE(binaryDialog.parent.data(), static_cast<QWidget *>(rig.editor));
        QCOMPARE(binaryDialog.caption, QStringLiteral("Export Preset as Binary"));
        QCOMPARE(binaryDialog.directory, QStringLiteral("orv-export.bin"));
        QCOMPARE(binaryDialog.filter, QStringLiteral("bin-Presets (*.bin)"));
        // Had the file not been written, this would be empty and the comparison with the
        // converter's image would fail.
        const QByteArray image = exportsRead(rig.dir.filePath(QStringLiteral("amp.bin")));
        const Pxa::BinaryConverter converter(m_registry.get());
        QCOMPARE(image, converter.binaryFromPreset(*preset));
        // Equal bytes show only that the export used the converter; the way back shows that the
        // image still holds the preset.
        const std::unique_ptr<Pxa::DPreset> back(converter.presetFromBinary(image));
        QVERIFY(Pxl::presetsEqual(back.get(), preset));

        // This name has its suffix already, and the file must be found under exactly that name,
        // without a second ".xml".
        rig.prompter->fileAnswer = rig.dir.filePath(QStringLiteral("amp.xml"));
        rig.trigger("exportPresetAsXmlAction");
        const RecordingPrompter::FileDialog xmlDialog = rig.prompter->fileDialogs.last();
        QCOMPARE(xmlDialog.caption, QStringLiteral("Export Preset as XML"));
        QCOMPARE(xmlDialog.directory, QStringLiteral("orv-export.xml"));
        QCOMPARE(xmlDialog.filter, QStringLiteral("xml-files (*.xml)"));
        const std::unique_ptr<Pxa::DPreset> read(
            Pxa::readPresetXmlFile(rig.dir.filePath(QStringLiteral("amp.xml")), m_registry.get()));
        QVERIFY(read);
        QVERIFY(Pxl::presetsEqual(read.get(), preset));
        QVERIFY2(rig.prompter->boxes.isEmpty(), qPrintable(rig.prompter->describeBoxes()));
        // No setting remembers the folder of these two.
        QVERIFY(QSettings().allKeys().filter(QStringLiteral("Path")).isEmpty());
    }

    // The .xglc file is the GLL writer's text of the array the same build
    // gives, under the names of the system's description and cluster setup,
    // one filter block of 513 samples per channel of the beam preset. Its
    // folder is proposed next time with the system's name.
    void speakerExportWritesTheArray()
    {
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        rig.show(5);
        // With no folder remembered, the dialog proposes the documents folder.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

        rig.prompter->fileAnswer = rig.dir.filePath(QStringLiteral("line"));
        rig.trigger("exportSpeakerToXglcAction");
        const RecordingPrompter::FileDialog dialog = rig.prompter->fileDialogs.last();
        QCOMPARE(dialog.caption, QStringLiteral("Export Speaker to XGLC..."));
        QCOMPARE(dialog.directory, QDir(documents).absoluteFilePath(QStringLiteral("Beam.xglc")));
        QCOMPARE(dialog.filter, QStringLiteral("Rododuzuva xglc files (*.xglc)"));
        // The trigger returns while the array is still being built. The wait cursor stands for the
        // running export, and its removal is the sign that the export is over.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        const QString written = rig.dir.filePath(QStringLiteral("line.xglc"));
        // The waiting runs the event loop, which the export needs to finish. The file may be read
        // only after this line.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
        QVERIFY2(rig.prompter->boxes.isEmpty(), qPrintable(rig.prompter->describeBoxes()));
        // The folder alone is stored, not the file name typed.
        QCOMPARE(QSettings().value(QStringLiteral("systemXglcPath")).toString(), rig.dir.path());

        // A second array, built independently of the one the window exported, gives the reference
        // text to compare with.
        const std::shared_ptr<Pxl::BeamsteeringArray> array = exportsArray(rig, 5);
        QVERIFY(array);
        QCOMPARE(array->channelCount(), 8);
        const QString reference = rig.dir.filePath(QStringLiteral("reference.xglc"));
        {
            // The block ends the life of the file object before the reference is read back.
            Pxl::GllConfigFile file(reference);
            QString error;
            QVERIFY2(Pxl::writeGllConfiguration(file, Pxl::gllExportInput(rig.beamSystem(5), *array), 513, &error),
                     qPrintable(error));
        }
        const QByteArray text = exportsRead(written);
        // Needed before the comparison: two unreadable files would both read as empty and so count
        // as equal.
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, exportsRead(reference));
        const QList<QByteArray> lines = text.split('\n');
        QVERIFY(lines.contains("\"Used System\", \"Beam Line \"8\"\", \"Beam Line \"8\"\", \"LA\", 2, \"Kelvorn\""));
        QVERIFY(lines.contains("\"Frame\", \"FR top\""));
        QVERIFY(lines.contains("\"Box Type\", \"BOX-8\""));
        QVERIFY(lines.contains("\"Internal Filter\", \"IF std\""));
        QVERIFY(lines.contains("\"Internal Filters To Override\", 8"));
        // One block for each of the array's eight channels, the same count as in the override line
        // above.
        QCOMPARE(lines.count("\"Frequency Samples\", 513"), 8);
        QVERIFY(lines.contains("\"Override Internal Filter\", \"S7\""));

        // The next dialog opens in that folder.
        rig.prompter->fileAnswer.clear();
        rig.trigger("exportSpeakerToXglcAction");
        // The remembered folder is joined with the name of the system, not with "line", the name
        // typed last time.
        QCOMPARE(rig.prompter->fileDialogs.last().directory, rig.dir.filePath(QStringLiteral("Beam.xglc")));
        QVERIFY(!QApplication::overrideCursor());
    }

    // Every failure shows a critical box with its reason; the program goes
    // on and a file already there stays as it was.
    void failuresAreShown_data()
    {
        // The column "target" names the situation the test prepares. In "reason", %1 stands for
        // the preset's type and %2 for the path; an empty reason asks only that some text follows
        // the lead.
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("binary into a folder") << 4 << "exportPresetAsBinaryAction" << "folder"
                                              << "Export Preset as Binary" << "";
        QTest::newRow("binary onto a full disk") << 4 << "exportPresetAsBinaryAction" << "full disk"
                                                 << "Export Preset as Binary" << "";
        // The matrix has a preset of type 6502, so the box must end in "Unsupported PTI for binary
        // export: 6502".
        QTest::newRow("binary of a type without image") << 1 << "exportPresetAsBinaryAction" << "existing"
                                                        << "Export Preset as Binary"
                                                        << "Unsupported PTI for binary export: %1";
        QTest::newRow("xml into a missing folder") << 4 << "exportPresetAsXmlAction" << "missing folder"
                                                   << "Export Preset as XML" << "Failed to save preset \"%2\".";
        QTest::newRow("xml onto a full disk") << 4 << "exportPresetAsXmlAction" << "full disk"
                                              << "Export Preset as XML" << "Failed to save preset \"%2\".";
        // "Hollow" has a frame and no modules. Its export fails while the array is built, before
        // the existing file may be touched.
        QTest::newRow("xglc of a system without DSP description")
            << 6 << "exportSpeakerToXglcAction" << "existing" << "Export Speaker to XGLC..."
            << "Found inconsistent project data: No DSP description for BSA system Hollow";
        QTest::newRow("xglc into a folder") << 5 << "exportSpeakerToXglcAction" << "folder"
                                            << "Export Speaker to XGLC..." << "";
    }
    void failuresAreShown()
    {
        QFETCH(int, device);
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        // The virtual matrix, as the device editor shows any device it is given.
        if (device == 1) {
            rig.editor->showObject(rig.device(1));
            rig.window->editorTabs()->setCurrentWidget(rig.editor);
        } else
            rig.show(device);
        // The targets "existing" and "full disk" keep this path, so there the export aims at the
        // old file itself. In the other cases the old file lies beside the target.
        QString path = rig.dir.filePath(QStringLiteral("old.out"));
        const QByteArray old("an earlier export");
        QVERIFY(exportsWrite(path, old));
        if (target == QLatin1String("folder")) {
            // A folder takes the name of the target, so no file can be written under it.
            path = rig.dir.filePath(QStringLiteral("taken.out"));
            QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("taken.out")));
        } else if (target == QLatin1String("missing folder")) {
            path = rig.dir.filePath(QStringLiteral("missing/new.out"));
        }
        // The paths end in ".out" and are taken as they are, without the filter's suffix; the box
        // must name this very path.
        rig.prompter->fileAnswer = path;
        // Has to stand before the trigger. An announced message that does not come fails the test
        // too, so this also checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export to .* failed:")));
        {
            // The limit exists for the "full disk" rows alone and ends with the block, so the
            // checks that follow work without it. The wait is inside so that the limit holds until
            // the export is over.
            std::unique_ptr<HalcyraTest::FileSizeLimit> full;
            if (target == QLatin1String("full disk"))
                full = std::make_unique<HalcyraTest::FileSizeLimit>(8);
            // The temporary byte array lives to the end of the statement, so the name stays valid
            // throughout the trigger.
            rig.trigger(entry.toLatin1().constData());
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
        }
        QTRY_COMPARE(rig.prompter->boxes.size(), 1);
        const RecordingPrompter::Box box = rig.prompter->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, title);
        const QString lead = QStringLiteral("The export to %1 failed:\n").arg(path);
        QVERIFY2(box.text.startsWith(lead), qPrintable(box.text));
        // Even where no fixed reason is given, the box must say more than that the export failed.
        QVERIFY2(box.text.size() > lead.size(), qPrintable(box.text));
        if (!reason.isEmpty()) {
            const int type = rig.device(device)->activePreset()->presetTypeId();
            // replace() is used instead of arg(), which fills the lowest marker present: in a
            // reason with only %2 it would put the type number where the path belongs.
            QCOMPARE(box.text.mid(lead.size()),
                     QString(reason).replace(QLatin1String("%1"), QString::number(type)).replace(QLatin1String("%2"), path));
        }
        // As plain text, a path or device name holding markup characters is shown literally.
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(exportsRead(rig.dir.filePath(QStringLiteral("old.out"))), old);
        // The export must not create the folder it was pointed at.
        QVERIFY(!QFile::exists(rig.dir.filePath(QStringLiteral("missing"))));
        // The filter finds ".out" anywhere in a name, so a leftover working file such as
        // "old.out.tmp" would show up here as well.
        QCOMPARE(HalcyraTest::filesBelow(rig.dir.path()).filter(QStringLiteral(".out")),
                 QStringList{QStringLiteral("old.out")});
        // The window goes on.
        QVERIFY(rig.window->isEnabled());
        // After the failure the entries still follow the tab: away from the device tab the export
        // is disabled again.
        rig.window->editorTabs()->setCurrentIndex(0);
        QVERIFY(!rig.action("exportPresetAsBinaryAction")->isEnabled());
    }

    // A cancelled dialog writes nothing and remembers nothing.
    void cancelledDialogsWriteNothing_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("entry");
        QTest::newRow("binary") << 4 << "exportPresetAsBinaryAction";
        QTest::newRow("xml") << 4 << "exportPresetAsXmlAction";
        QTest::newRow("xglc") << 5 << "exportSpeakerToXglcAction";
    }
    void cancelledDialogsWriteNothing()
    {
        QFETCH(int, device);
        QFETCH(QString, entry);
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        rig.show(device);
        // Taken after the window is up, so the database and whatever the window itself wrote are
        // in both lists.
        const QStringList before = HalcyraTest::filesBelow(rig.dir.path());
        rig.prompter->fileAnswer.clear();
        rig.trigger(entry.toLatin1().constData());
        // The dialog did come up, so the checks below are about the cancelling and not about an
        // entry that did nothing.
        QCOMPARE(rig.prompter->fileDialogs.size(), 1);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(HalcyraTest::filesBelow(rig.dir.path()), before);
        QVERIFY(rig.prompter->boxes.isEmpty());
        QVERIFY(!QSettings().contains(QStringLiteral("systemXglcPath")));
    }

    // A system removed while its model is built cancels the export with a
    // warning; the folder has been remembered already.
    void removedSystemCancelsTheExport()
    {
        ExportsRig rig(m_registry.get());
        QVERIFY(rig.open(true));
        rig.show(5);
        const QString path = rig.dir.filePath(QStringLiteral("gone.xglc"));
        rig.prompter->fileAnswer = path;
        rig.trigger("exportSpeakerToXglcAction");
        // Announced before the removal, because the warning may come as soon as the system is
        // gone.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Cancelling export to %1 as BLSO unexpectedly deleted").arg(path)));
        // No event loop runs between the trigger and this line, so the end of the build cannot
        // have been handled yet and the removal falls into the running export.
        rig.device(5)->removeFromDb();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
        QVERIFY(!QFile::exists(path));
        // A cancelled export is no failure: it is logged but shows no box.
        QVERIFY(rig.prompter->boxes.isEmpty());
        QCOMPARE(QSettings().value(QStringLiteral("systemXglcPath")).toString(), rig.dir.path());
    }

private:
    // Owned here for the whole run, because each rig keeps a plain pointer to it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceExports)
#include "tst_deviceexports.moc"

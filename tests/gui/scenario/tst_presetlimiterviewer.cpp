// The preset limiter viewer over a scenario with one beam-steering system of
// the beam test library, changed to modules of three channels: the channel
// count checked against the preset's outputs, the routing cells with names
// from the definition shown as text, the output levels compared with the
// definition, and the dialog driven through its device selector.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/json/jsonpath.h"
#include "pxa/json/jsonpathobject.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/editors/presetlimiterviewer.h"
#include "scenario/editors/presetlimiterviewermodel.h"
#include "support/screenroom.h"
#include "support/beamfakelibrary.h"
#include "support/fakespeakerlibrary.h"
#include "support/logcapture.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The beam library with three channels per module, channel 0 at a level
// whose voltage the preset holds exactly, a module named with markup and
// elements with names.
class ViewerBeamLibrary : public HalcyraTest::BeamFakeLibrary
{
public:
    // The archive name and its one file have to be in m_parts before the module is built, because
    // the geometry's constructor is given both. The module's "cabinet" entry names that file,
    // cab.json, and its name is deliberately markup so the viewer's escaping shows in the routing
    // cells.
    ViewerBeamLibrary()
    {
        m_parts.archive = QStringLiteral("mem");
        m_parts.files = {{QStringLiteral("cab.json"),
                          QByteArrayLiteral(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})")}};
        const QJsonDocument document = QJsonDocument::fromJson(
            R"({"name": "<b>x</b>", "weight": 12, "cabinet": "cab.json", "next_pivot": [0, 0, 0.5]})");
        m_module.emplace(Pxa::JsonPathObject(document.object(), Pxa::JsonPath(QStringLiteral("BS.mod"))),
                         QStringLiteral("lib"), QStringLiteral("BS.mod"), m_parts.archive, m_parts);
    }
    std::vector<Pxl::SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &type) const override
    {
        // Works on a copy of the base library's definitions. Channels added by the resize have no
        // useful route yet, so all three are routed 0, 1, 2 here. Only channel 0 gets a new level;
        // the others keep what they had.
        auto settings = BeamFakeLibrary::componentDspDefinitions(type);
        for (auto &setting : settings) {
            setting.channels.resize(3);
            for (int i = 0; i < 3; ++i)
                setting.channels[size_t(i)].route = i;
            setting.channels[0].dacOutDbu = exactLevel;
        }
        return settings;
    }
    std::optional<Pxl::ComponentGeometry> componentGeometry(const QString &type) const override
    {
        // Only the module has a geometry. Any other type, such as the frame BS.top, gets none.
        if (type == QLatin1String("BS.mod"))
            return m_module;
        return std::nullopt;
    }
    QStringList componentElementNames(const QString &type) const override
    {
        // Two names for three channels: the third element has no name on purpose, so that the
        // numbered fallback "EL 2" can be tested.
        if (type == QLatin1String("BS.mod"))
            return {QStringLiteral("HF & <i>"), QStringLiteral("MF")};
        return {};
    }

    // 7.75 V, a voltage the preset's "maxv" holds without rounding.
    const double exactLevel = 20.0 * std::log10(7.75 / 0.7746);

private:
    // Declared before m_module, so it is destroyed after the geometry that was built from it.
    HalcyraTest::FakeSpeakerLibrary m_parts;
    // Optional because it is built in the constructor body, once m_parts is filled;
    // componentGeometry() returns a copy of it.
    std::optional<Pxl::ComponentGeometry> m_module;
};

// The registry and the model makers are shared by all tests, while init() and cleanup() give each
// test its own folder, library and configuration. A test then calls open() to write and load its
// scenario.
class TestPresetLimiterViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noSystemWithDsp();
    void channelCountMismatchGivesOneRow();
    void rowsCompareWithTheDefinition();
    void dialogShowsTheSelectedSystem();
    void destroyedDeviceEmptiesTheTable();

private:
    // Writes a scenario file, opens it into m_manager and returns device 5. Null means that the
    // file could not be made or loaded, or that the device is not a beam system. The extra rows
    // are SQL statements run after the standard ones.
    Pxl::BeamLoudspeakerSystemObject *open(int outputs, const QStringList &extraRows = {});

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<ViewerBeamLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The makers in place before this test class, handed back in cleanupTestCase().
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

} // namespace

void TestPresetLimiterViewer::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // The makers are process-wide, so the set that was active before is kept to be put back at the
    // end.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestPresetLimiterViewer::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

void TestPresetLimiterViewer::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<ViewerBeamLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // The configuration gets a plain pointer, and m_library keeps the ownership. The library must
    // therefore live as long as the configuration does.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

void TestPresetLimiterViewer::cleanup()
{
    // Users go before what they use: the manager was opened with the configuration and a file in
    // the folder, and the configuration points to the library. Relying on the order of the members
    // would destroy the library before the configuration.
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

// The beam system "Beam" (device 5) with the frame and two modules, its
// preset with the number of outputs.
Pxl::BeamLoudspeakerSystemObject *TestPresetLimiterViewer::open(int outputs, const QStringList &extraRows)
{
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    // The output count is set before the preset is encoded, so the stored XML carries it. With 8
    // outputs it disagrees with the six described channels, which is what the mismatch test needs.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), outputs);
    const QByteArray xml = Pxl::encodeStoredPresetXml(*preset);
    // Rows that refer to devices and dsps are deleted before the devices and dsps themselves, and
    // dsp 9 is inserted before device 5, which names it. The preset is written as a hexadecimal
    // blob literal, so its XML needs no quoting inside the SQL.
    QStringList rows{
        QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
        QStringLiteral("DELETE FROM device_loudspeaker_system;"), QStringLiteral("DELETE FROM device_group_devices;"),
        QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
        QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                       "VALUES (9, 273, 1, 66, X'%1', 1);")
            .arg(QString::fromLatin1(xml.toHex())),
        QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
        QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, dir_phi, "
                       "gain, is_manual_pinpoint, pinpoint, cluster_setup) VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'BS.top', 0, 0, 0);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (11, 5, 'BS.mod', 0, 0, 0);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (12, 5, 'BS.mod', 2, 0, 0);")};
    // Appended last so that they can change the rows just inserted, as the update that clears the
    // dsp_id of device 5 does.
    rows << extraRows;
    const QString path = m_folder->filePath(QStringLiteral("viewer.db"));
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
        // The callers only see a null pointer, so the reason is printed here.
        qWarning().noquote() << error;
        return nullptr;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    const int row = devices->rowOfId(5);
    // A negative row means that device 5 is not in the model. The cast gives null for a device of
    // another class, so callers can't tell the two cases apart.
    return row < 0 ? nullptr : qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(row));
}

void TestPresetLimiterViewer::noSystemWithDsp()
{
    // Without its dsp row the system is a plain loudspeaker system.
    open(1, {QStringLiteral("UPDATE device SET dsp_id=NULL WHERE id=5;")});
    // The result of open() is of no use here, since it is null for a device of another class just
    // as for a failure. The manager is checked instead.
    QVERIFY(m_manager);
    PresetLimiterViewer viewer(m_manager.get());
    auto *selector = viewer.findChild<QComboBox *>(QStringLiteral("deviceSelector"));
    QVERIFY(selector);
    QCOMPARE(selector->count(), 0);
    QCOMPARE(viewer.model()->rowCount(), 0);
    // The selector offers nothing to choose, so the device is also given to a model directly: it
    // must show no rows for it either.
    PresetLimiterViewerModel model;
    model.setDevice(m_manager->devicesModel()->deviceObjectAt(m_manager->devicesModel()->rowOfId(5)));
    QCOMPARE(model.rowCount(), 0);
}

void TestPresetLimiterViewer::channelCountMismatchGivesOneRow()
{
    Pxl::BeamLoudspeakerSystemObject *system = open(8);
    QVERIFY(system);
    // Two modules of three channels each; the frame adds none.
    QCOMPARE(system->channelCount(), 6);
    PresetLimiterViewerModel model;
    // Has to be registered before setDevice(), which logs the warning. The text must match
    // exactly, including the two spaces before the 6, and the test fails if the message does not
    // come.
    QTest::ignoreMessage(QtWarningMsg,
                         "DeviceObject(#5,name=Beam,SpeakerSystem): filter size mismatch 8 in preset,  6 in desc");
    model.setDevice(system);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("??? Channel size mismatch: 8 (Preset), 6 (DSD) ???"));
    // The message stands in the first column alone; the other five cells of the row stay empty.
    for (int column = 1; column < 6; ++column)
        QCOMPARE(model.index(0, column).data().toString(), QString());
}

void TestPresetLimiterViewer::rowsCompareWithTheDefinition()
{
    Pxl::BeamLoudspeakerSystemObject *system = open(1);
    QVERIFY(system);
    // The definition's filters and limiters written into the preset: six
    // outputs, one per described channel.
    system->reselectFilterset(true);
    Pxa::DPreset *preset = system->beamPreset();
    // The preset was stored with one output, so the six can only come from the filter set being
    // selected again.
    QCOMPARE(preset->deviceItem()->childCount(QStringLiteral("output")), 6);
    Pxa::TreeItem *first = preset->deviceItem()->child(QStringLiteral("output"), 0);
    // Written from the definition's level of channel 0.
    QCOMPARE(first->childValue(QStringLiteral("maxv")).toDouble(), 7.75);

    PresetLimiterViewerModel model;
    model.setDevice(system);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Routing"));
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("EQ (Biquad)"));
    // Section 9 lies past the six columns and still gets the first title. It is not a wrap-around,
    // which would lead to section 3.
    QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("Routing"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    // Names from the definition are text, not markup; an element past the
    // named ones is numbered.
    QCOMPARE(model.index(0, 0).data().toString(),
             QStringLiteral("SC #2: &lt;b&gt;x&lt;/b&gt; (HF &amp; &lt;i&gt;)<br/>DSP #1"));
    // Rows 0 to 2 are the channels of the first module, which is component 2 after the frame. Row
    // 2 is its element 2, and only elements 0 and 1 have names. The DSP number is the row plus
    // one.
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("SC #2: &lt;b&gt;x&lt;/b&gt; (EL 2)<br/>DSP #3"));
    // Row 4 is channel 1 of the second module: component 3, second name, DSP 5.
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("SC #3: &lt;b&gt;x&lt;/b&gt; (MF)<br/>DSP #5"));

    // Channel 0 holds the expected voltage, channel 1 (21 dBu) the rounded
    // one the preset can hold: bold with the expected value, printed with
    // six significant digits.
    const QString plain = model.index(0, 1).data().toString();
    QVERIFY2(plain.contains(QStringLiteral("<li>maxv: 7.75 V (RMS)</li>")), qPrintable(plain));
    Pxa::TreeItem *second = preset->deviceItem()->child(QStringLiteral("output"), 1);
    const double stored = second->childValue(QStringLiteral("maxv")).toDouble();
    const double expected = 0.7746 * std::pow(10.0, 21.0 / 20.0);
    // Makes sure that the preset really rounded the value. 21 dBu is about 8.691 V, and if it were
    // held exactly the bold text below would have no difference to show.
    QVERIFY(std::abs(stored - expected) > 1e-9);
    const QString bold = model.index(1, 1).data().toString();
    QVERIFY2(bold.contains(QStringLiteral("<li><b>maxv: %1 (~%2) V (RMS)</b></li>")
                               .arg(QString::number(stored, 'g', 6), QString::number(expected, 'g', 6))),
             qPrintable(bold));
    // The item starts without a bold tag, so a maxv that differs marks only itself and not the
    // other values of the cell.
    QVERIFY2(bold.contains(QStringLiteral("<li>delay: ")), qPrintable(bold));
    // The definition's impedance (8 Ohm) written into the preset.
    QVERIFY2(bold.contains(QStringLiteral("<li>impedance: 8 Ohm</li>")), qPrintable(bold));

    // Filters and EQs are listed, never compared.
    for (int row = 0; row < model.rowCount(); ++row) {
        QVERIFY(!model.index(row, 4).data().toString().contains(QStringLiteral("<b>")));
        QVERIFY(!model.index(row, 5).data().toString().contains(QStringLiteral("<b>")));
    }
}

void TestPresetLimiterViewer::dialogShowsTheSelectedSystem()
{
    Pxl::BeamLoudspeakerSystemObject *system = open(1);
    QVERIFY(system);
    system->reselectFilterset(true);
    // A desktop's screen: the dialog grows to its columns within it.
    const HalcyraTest::ScreenRoomGuard desktop;
    // On the heap because WA_DeleteOnClose makes the dialog delete itself; the guard sees when
    // that happens.
    auto *viewer = new PresetLimiterViewer(m_manager.get());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PresetLimiterViewer> guard(viewer);
    // Unlike exec(), open() returns at once, so the test can go on to drive the dialog.
    viewer->open();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Preset/Limiter Viewer"));
    auto *selector = viewer->findChild<QComboBox *>(QStringLiteral("deviceSelector"));
    auto *table = viewer->findChild<QTableView *>(QStringLiteral("overviewTable"));
    QVERIFY(selector && table);
    QCOMPARE(selector->count(), 1);
    QCOMPARE(selector->currentText(), QStringLiteral("Beam"));
    QCOMPARE(table->model()->rowCount(), 6);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(table->property("hasHeader").toBool());
    // It opens as wide as its columns: none lies behind the table's end.
    const QHeaderView *header = table->horizontalHeader();
    const int last = header->count() - 1;
    QTRY_VERIFY(!table->horizontalScrollBar()->isVisible());
    // The right edge of the last column, its position in the viewport plus its width, must not
    // pass the viewport's width. Both checks are retried because the layout may settle only after
    // the window is exposed.
    QTRY_VERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <= table->viewport()->width(),
                 qPrintable(QStringLiteral("columns end at %1 px, the table shows %2 px")
                                .arg(header->sectionViewportPosition(last) + header->sectionSize(last))
                                .arg(table->viewport()->width())));
    settleForScreenshot(viewer);
    SAVE_SCREENSHOT(viewer, QStringLiteral("presetlimiterviewer_beam_opened"));
    // Resized only after the opening width was checked and its screenshot taken.
    viewer->resize(1100, 700);
    settleForScreenshot(viewer);
    SAVE_SCREENSHOT(viewer, QStringLiteral("presetlimiterviewer_beam"));

    auto *box = viewer->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    // Closing deletes the dialog from the event loop, not within the click, so the check has to
    // wait for it.
    QTRY_VERIFY(guard.isNull());
}

void TestPresetLimiterViewer::destroyedDeviceEmptiesTheTable()
{
    Pxl::BeamLoudspeakerSystemObject *system = open(1);
    QVERIFY(system);
    system->reselectFilterset(true);
    PresetLimiterViewerModel model;
    model.setDevice(system);
    QCOMPARE(model.rowCount(), 6);
    // Closing the scenario destroys its objects.
    m_manager.reset();
    QVERIFY(!model.device());
    // Rebuilding without a device must give an empty table instead of reaching for the destroyed
    // one.
    model.rebuild();
    QCOMPARE(model.rowCount(), 0);
}

HALCYRA_WIDGET_TEST_MAIN(TestPresetLimiterViewer)
#include "tst_presetlimiterviewer.moc"

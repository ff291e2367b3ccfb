// The rigging editor over the line array of the rigging test library: rows
// added and removed at the end when the component count changes, the types
// and angles a row offers, the pin point widgets and their manual mode, the
// component signals past the rows, and the staggered grid after many random
// additions and removals in both directions. Over the demo definition's line:
// how it hangs, the pin point chosen by hand and the delta the editor shows.
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "support/autosplayrig.h"
#include "support/hysdfiles.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The grid row of a widget in the layout; -1 when it is not placed.
int gridRowOf(QGridLayout *layout, QWidget *widget)
{
    const int index = layout->indexOf(widget);
    if (index < 0)
        return -1;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    layout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return row;
}

// In the order the library answers them.
QStringList comboTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QStringList sortedTexts(const QComboBox *box)
{
    QStringList texts = comboTexts(box);
    texts.sort();
    return texts;
}

void enterCount(QSpinBox *box, int count)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(count));
    QTest::keyClick(box, Qt::Key_Return);
}

// The demo definition's line array installed as the program installs it,
// without its processor (category 0, the rigging is the same), with its frame
// of the given category, and a scenario holding one such line "Line".
class DemoLineRig
{
public:
    explicit DemoLineRig(int frameCategory)
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
        document = HalcyraTest::withValueAt(document, {"frames", 0, "frame_category"}, frameCategory).toObject();
        QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
        QJsonObject line = systems.at(0).toObject();
        line.insert(QStringLiteral("system_category"), 0);
        line.remove(QStringLiteral("dsp_type_id"));
        line.remove(QStringLiteral("filterset_ids"));
        document.insert(QStringLiteral("speaker_systems"), QJsonArray{line});
        const QString base = m_folder.filePath(QStringLiteral("data"));
        QDir().mkpath(base + QStringLiteral("/speaker_library"));
        QDir().mkpath(m_folder.filePath(QStringLiteral("vendor/speaker_library")));
        if (!HalcyraTest::writeDemoHysd(base + QStringLiteral("/speaker_library/kv.demo"), document))
            return;
        m_library = std::make_unique<Pxl::SpeakerLibraryModel>(QDir(base), m_registry.get(), nullptr,
                                                               m_folder.filePath(QStringLiteral("vendor")));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = m_library.get();
        libraries.speakerDefinitions = m_library.get();
        m_configuration->setLibraries(libraries);
        const QString path = m_folder.filePath(QStringLiteral("scenario.db"));
        if (!ScenarioFiles::makeScenarioFile(path, 17,
                                            {QStringLiteral("DELETE FROM device_group_devices;"),
                                             QStringLiteral("DELETE FROM routing;"),
                                             QStringLiteral("DELETE FROM line_array_component;"),
                                             QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                                             QStringLiteral("DELETE FROM device WHERE id <> 1;"),
                                             QStringLiteral("DELETE FROM dsp;"),
                                             QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;")}))
            return;
        m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
            return;
        Pxl::DevicesModel *devices = m_manager->devicesModel();
        const int id = devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), QStringLiteral("Line"));
        m_line = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
    }
    ~DemoLineRig()
    {
        m_manager.reset();
        m_configuration.reset();
        m_library.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }

    // Null when the scenario or the line could not be made.
    Pxl::LoudspeakerSystemObject *line() const { return m_line; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    Pxl::ScenarioModelRegistry::Makers m_before;
    std::unique_ptr<Pxl::SpeakerLibraryModel> m_library;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioDbManager::Handle m_manager;
    Pxl::LoudspeakerSystemObject *m_line = nullptr;
};

// The demo's parts by hand: a box of 20 kg hangs 0.4 m below the one above
// it, its centre of gravity 0.15 m in front of its pivot and 0.2 m below it;
// the frame (5 kg, its centre at its origin) has its pin points at x = 0 and
// 0.2, 0.05 m above it. Below a flying frame the boxes hang from the frame's
// origin; on a frame of another category the stack is turned over and stands
// on it. Answers the centre of gravity of the frame and n boxes (x, z).
QPointF demoCentreOfGravity(int boxes, bool flying)
{
    const double side = flying ? 1.0 : -1.0;
    double x = 0.0;
    double z = 0.0;
    for (int i = 0; i < boxes; ++i) {
        x += 20.0 * 0.15;
        z += 20.0 * side * (-0.4 * i - 0.2);
    }
    const double total = 20.0 * boxes + 5.0;
    return QPointF(x / total, z / total);
}

// The angle of the line from the centre of gravity to pin point `pin`,
// counter-clockwise from the vertical, in degrees (-180 to 180).
double demoPinDelta(int boxes, bool flying, int pin)
{
    const QPointF k = demoCentreOfGravity(boxes, flying);
    const double px = pin == 0 ? 0.0 : 0.2;
    const double pz = flying ? 0.05 : -0.05;
    return qRadiansToDegrees(std::atan2(-(px - k.x()), pz - k.y()));
}

} // namespace

class TestRiggingSubEditor : public QObject
{
    Q_OBJECT

private slots:
    void staggeredLayoutKeepsAnglesBetweenComponents_data();
    void staggeredLayoutKeepsAnglesBetweenComponents();
    void countChangesTouchOnlyTheLastRows();
    void rowsOfferTheAllowedTypesAndAngles();
    void pinpointWidgets();
    void componentSignalPastTheRowsChangesNothing();
    void noObjectNoRows();
    void demoLineHangsBelowItsFrame();
    void manualPinpointBringsTheCentreBelowIt_data();
    void manualPinpointBringsTheCentreBelowIt();
    void deltaIsShownWhateverItIs_data();
    void deltaIsShownWhateverItIs();
};

void TestRiggingSubEditor::staggeredLayoutKeepsAnglesBetweenComponents_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("top-down") << int(RiggingSubEditor::StaggeredLayout::TopDown);
    QTest::newRow("bottom-up") << int(RiggingSubEditor::StaggeredLayout::BottomUp);
}

void TestRiggingSubEditor::staggeredLayoutKeepsAnglesBetweenComponents()
{
    QFETCH(int, direction);
    QWidget host;
    auto *layout = new RiggingSubEditor::StaggeredLayout(QStringLiteral("Component Type"), QStringLiteral("Angle"));
    host.setLayout(layout);
    layout->setDirection(RiggingSubEditor::StaggeredLayout::Direction(direction));
    QRandomGenerator random(direction + 17);
    std::vector<std::pair<std::unique_ptr<QWidget>, std::unique_ptr<QWidget>>> rows;
    for (int step = 0; step < 1000; ++step) {
        if (rows.empty() || random.bounded(5) < 3) {
            rows.emplace_back(std::make_unique<QWidget>(&host), std::make_unique<QWidget>(&host));
            layout->addRow(rows.back().first.get(), rows.back().second.get());
        } else {
            layout->removeLastRow();
            rows.pop_back();
        }
        QCOMPARE(layout->rowCounter(), 1 + 2 * int(rows.size()));
        if (step % 50 != 0 && step != 999)
            continue;
        // Every cell in place: angle k strictly between types k - 1 and k,
        // the titles untouched in row 0.
        QCOMPARE(layout->count(), 2 + 2 * int(rows.size()));
        for (size_t k = 0; k < rows.size(); ++k) {
            const int type = gridRowOf(layout, rows[k].first.get());
            const int angle = gridRowOf(layout, rows[k].second.get());
            QVERIFY(type >= 1 && angle >= 1);
            if (k == 0)
                continue;
            const int before = gridRowOf(layout, rows[k - 1].first.get());
            QVERIFY2(std::min(type, before) < angle && angle < std::max(type, before),
                     qPrintable(QStringLiteral("step %1 row %2: %3 %4 %5").arg(step).arg(k).arg(before).arg(angle).arg(type)));
            // Top-down the newest component is lowest, bottom-up highest.
            QCOMPARE(type > before, direction == RiggingSubEditor::StaggeredLayout::TopDown);
        }
    }
    QVERIFY(qobject_cast<QLabel *>(layout->itemAtPosition(0, 0)->widget()));
    QVERIFY(qobject_cast<QLabel *>(layout->itemAtPosition(0, 1)->widget()));
}

void TestRiggingSubEditor::countChangesTouchOnlyTheLastRows()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4}));
    QVERIFY(system);
    RiggingSubEditor editor;
    editor.setObject(system);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.connector()->prefix(), QString());
    QCOMPARE(editor.rowCount(), 3);
    QVector<QWidget *> before;
    for (int i = 0; i < 3; ++i)
        before << editor.row(i)->typeWidget();
    auto *count = editor.findChild<CautiousSpinBox *>(QStringLiteral("componentCountBox"));
    QVERIFY(count);
    // The count leaves out the base frame.
    QCOMPARE(count->value(), 2);
    QCOMPARE(count->maximum(), 8);
    SAVE_SCREENSHOT(&editor, QStringLiteral("riggingsubeditor_three"));

    enterCount(count, 3);
    QCOMPARE(system->componentCount(), 4);
    QCOMPARE(editor.rowCount(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(editor.row(i)->typeWidget(), before[i]);
    QCOMPARE(editor.componentGrid()->rowCounter(), 9);
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("riggingsubeditor_four"));

    enterCount(count, 1);
    QCOMPARE(system->componentCount(), 2);
    QCOMPARE(editor.rowCount(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(editor.row(i)->typeWidget(), before[i]);
    QCOMPARE(editor.componentGrid()->rowCounter(), 5);
}

void TestRiggingSubEditor::rowsOfferTheAllowedTypesAndAngles()
{
    QLocale::setDefault(QLocale::c());
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.mid"}, {0, 2, 5}));
    QVERIFY(system);
    RiggingSubEditor editor;
    editor.setObject(system);
    QCOMPARE(editor.rowCount(), 3);
    // Component 0 cannot be exchanged here; it lists the system's known
    // components and frames. Its angle is free.
    RiggingSubEditor::ComponentRow *first = editor.row(0);
    QVERIFY(!first->typeBox()->isEnabled());
    QCOMPARE(comboTexts(first->typeBox()), (QStringList{"Top", "Mid", "Sub", "Frame"}));
    QCOMPARE(first->typeBox()->currentText(), QStringLiteral("Frame"));
    QVERIFY(first->angleSpinBox());
    QCOMPARE(first->angleSpinBox()->minimum(), -90.0);
    QCOMPARE(first->angleSpinBox()->maximum(), 90.0);
    QCOMPARE(first->angleSpinBox()->decimals(), 1);
    QVERIFY(first->angleSpinBox()->property("dynamic").toBool());
    // A frame has no gain; cabinets of this system do.
    QVERIFY(first->gainBox()->isHidden());
    QVERIFY(!editor.row(1)->gainBox()->isHidden());
    QVERIFY(editor.row(1)->filterSettingBox()->isHidden());

    // Below the top: another top or a mid, with the angles of the link.
    RiggingSubEditor::ComponentRow *third = editor.row(2);
    QCOMPARE(sortedTexts(third->typeBox()), (QStringList{"Mid", "Top"}));
    QCOMPARE(third->typeBox()->currentText(), QStringLiteral("Mid"));
    QCOMPARE(comboTexts(third->angleComboBox()), (QStringList{"0.0°", "5.0°", "10.0°"}));
    QCOMPARE(third->angleComboBox()->currentData().toDouble(), 5.0);

    // The user makes the second component a mid: the third row offers what
    // may hang below a mid and the angles of a mid-to-mid link.
    CautiousComboBox *secondType = editor.row(1)->typeBox();
    secondType->setFocus();
    secondType->setCurrentIndex(secondType->findData(QStringLiteral("RG.mid")));
    QCOMPARE(system->componentAt(1)->componentType(), QStringLiteral("RG.mid"));
    QCOMPARE(sortedTexts(editor.row(2)->typeBox()), (QStringList{"Mid", "Sub"}));
    QCOMPARE(comboTexts(editor.row(2)->angleComboBox()), (QStringList{"0.0°", "5.0°"}));
    QCOMPARE(comboTexts(editor.row(1)->angleComboBox()), (QStringList{"0.0°", "2.0°", "4.0°"}));
}

void TestRiggingSubEditor::pinpointWidgets()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4}));
    QVERIFY(system);
    RiggingSubEditor editor;
    editor.setObject(system);
    auto *pinpoint = editor.findChild<CautiousSpinBox *>(QStringLiteral("pinpointBox"));
    auto *manual = editor.findChild<QPushButton *>(QStringLiteral("manualPinpointButton"));
    QVERIFY(pinpoint && manual);
    QVERIFY(!pinpoint->isHidden());
    QCOMPARE(pinpoint->maximum(), 3);
    QCOMPARE(pinpoint->value(), system->pinpoint() + 1);
    // The rig's array has its pin point chosen by hand.
    QVERIFY(system->isManualPinpoint());
    QVERIFY(manual->isChecked());
    QVERIFY(!pinpoint->isReadOnly());
    QVERIFY(editor.row(0)->angleSpinBox()->isReadOnly());

    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTest::mouseClick(manual, Qt::LeftButton);
    QVERIFY(!system->isManualPinpoint());
    QVERIFY(pinpoint->isReadOnly());
    QCOMPARE(pinpoint->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(!editor.row(0)->angleSpinBox()->isReadOnly());
    QTest::mouseClick(manual, Qt::LeftButton);
    QVERIFY(system->isManualPinpoint());
    QVERIFY(!pinpoint->isReadOnly());

    // Shown from 1, stored from 0.
    pinpoint->setFocus();
    pinpoint->selectAll();
    QTest::keyClicks(pinpoint, QStringLiteral("3"));
    QTest::keyClick(pinpoint, Qt::Key_Return);
    QCOMPARE(system->pinpoint(), 2);
    SAVE_SCREENSHOT(&editor, QStringLiteral("riggingsubeditor_manual_pinpoint"));

    // A single speaker has no frame: the five pin point widgets go.
    Pxl::LoudspeakerSystemObject *single = rig.open(
        {QStringLiteral("INSERT INTO device VALUES (5, 1, 'Single', NULL);"),
         QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, dir_phi, "
                        "gain, is_manual_pinpoint, pinpoint, cluster_setup) VALUES (5, 'SG', 0, 0, 2, 0, 0, 0, 0, NULL);"),
         QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, 'SG.box', 0, 0, 0);")});
    QVERIFY(single);
    editor.setObject(single);
    for (const char *name : {"pinpointBox", "manualPinpointButton", "deltaBox"})
        QVERIFY2(editor.findChild<QWidget *>(QLatin1String(name))->isHidden(), name);
    int hiddenLabels = 0;
    for (QLabel *label : editor.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Delta") || label->text() == QLatin1String("Pinpoint"))
            hiddenLabels += label->isHidden() ? 1 : 0;
    }
    QCOMPARE(hiddenLabels, 2);
    SAVE_SCREENSHOT(&editor, QStringLiteral("riggingsubeditor_no_pinpoints"));
}

void TestRiggingSubEditor::componentSignalPastTheRowsChangesNothing()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.mid"}, {0, 2, 5}));
    QVERIFY(system);
    RiggingSubEditor editor;
    editor.setObject(system);
    const QStringList types = comboTexts(editor.row(2)->typeBox());
    emit system->somethingChangedOnComponent(QStringLiteral("component_type"), 3);
    emit system->somethingChangedOnComponent(QStringLiteral("component_type"), 7);
    emit system->somethingChangedOnComponent(QStringLiteral("component_type"), -1);
    QCOMPARE(editor.rowCount(), 3);
    QCOMPARE(comboTexts(editor.row(2)->typeBox()), types);
}

void TestRiggingSubEditor::noObjectNoRows()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top"}, {0, 2}));
    QVERIFY(system);
    RiggingSubEditor editor;
    QVERIFY(!editor.isEnabled());
    editor.setObject(system);
    QVERIFY(editor.isEnabled());
    QCOMPARE(editor.rowCount(), 2);
    // The auto-splay button belongs to loudspeaker systems.
    QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("autoSplayButton"))->isHidden());
    editor.setObject(nullptr);
    QCOMPARE(editor.rowCount(), 0);
    QCOMPARE(editor.componentGrid()->rowCounter(), 1);
    QVERIFY(!editor.isEnabled());
}

// The demo definition's line hangs as a line array does: each box 0.4 m below
// the one above it, the centre of gravity below the pin points, which the
// automatic choice takes the nearer of.
void TestRiggingSubEditor::demoLineHangsBelowItsFrame()
{
    DemoLineRig rig(0);
    Pxl::LoudspeakerSystemObject *line = rig.line();
    QVERIFY(line);
    const int boxes = line->componentCount() - 1;
    QVERIFY(boxes >= 2);
    const QVector<Pxa::Placement> outlines = Pxl::systemOutlines(line);
    QCOMPARE(outlines.size(), boxes + 1);
    for (int i = 1; i <= boxes; ++i) {
        QVERIFY2(std::abs(outlines[i].position.z - (-0.4 * (i - 1))) < 1e-9, qPrintable(QString::number(i)));
        QVERIFY(std::abs(outlines[i].position.x) < 1e-9);
    }
    const QPointF expected = demoCentreOfGravity(boxes, true);
    const QVector3D centre = line->centreOfGravity(0);
    QVERIFY(std::abs(centre.x() - expected.x()) < 1e-5 && std::abs(centre.z() - expected.y()) < 1e-5);
    line->selectAutomaticPinpoint();
    // The centre lies 0.2 - x from the second pin and x from the first.
    QCOMPARE(line->pinpoint(), expected.x() > 0.1 ? 1 : 0);
    QVERIFY(std::abs(line->value(QStringLiteral("calc.delta")).toDouble()
                     - demoPinDelta(boxes, true, line->pinpoint())) < 1e-3);
    QVERIFY(std::abs(line->value(QStringLiteral("calc.delta")).toDouble()) < 10.0);
}

void TestRiggingSubEditor::manualPinpointBringsTheCentreBelowIt_data()
{
    QTest::addColumn<int>("frameCategory");
    QTest::addColumn<int>("pin");
    QTest::newRow("pin point 1") << 0 << 0;
    QTest::newRow("pin point 2") << 0 << 1;
    // Stood on a frame of another category the centre lies above both pin
    // points (a delta near 170 degrees either way): the turn that brings it
    // below differs from the other sign's by 20 degrees or more.
    QTest::newRow("standing, pin point 1") << 1 << 0;
    QTest::newRow("standing, pin point 2") << 1 << 1;
}

// Chosen by hand, a pin point turns the demo's line below its flying frame
// until the centre of gravity hangs straight below it: the frame takes the
// delta the centre had from the pin (turning the other way round would
// double the delta instead of clearing it).
void TestRiggingSubEditor::manualPinpointBringsTheCentreBelowIt()
{
    QFETCH(int, frameCategory);
    QFETCH(int, pin);
    DemoLineRig rig(frameCategory);
    Pxl::LoudspeakerSystemObject *line = rig.line();
    QVERIFY(line);
    const int boxes = line->componentCount() - 1;
    const bool flying = frameCategory == 0;
    const double delta = demoPinDelta(boxes, flying, pin);
    QVERIFY(std::abs(delta) > 1.0);
    line->setValue(QStringLiteral("ls.pinpoint"), pin);
    line->setValue(QStringLiteral("ls.is_manual_pinpoint"), true);
    if (flying) {
        // Single precision placement: angles to a few thousandths of a degree.
        QVERIFY2(std::abs(line->componentAt(0)->mountAngle() - delta) < 1e-3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(line->componentAt(0)->mountAngle()).arg(delta)));
    }
    QVERIFY2(std::abs(line->value(QStringLiteral("calc.delta")).toDouble()) < 1e-3,
             qPrintable(line->value(QStringLiteral("calc.delta")).toString()));
    const QVector3D pinAt = line->pinpointPosition();
    const QVector3D centre = line->centreOfGravity(0);
    QVERIFY(std::abs(pinAt.x() - centre.x()) < 1e-4f);
    QVERIFY(pinAt.z() > centre.z());
}

void TestRiggingSubEditor::deltaIsShownWhateverItIs_data()
{
    QTest::addColumn<int>("frameCategory");
    QTest::addColumn<int>("pin");
    QTest::newRow("hanging, pin point 1") << 0 << 0;
    QTest::newRow("standing on its frame, pin point 1") << 1 << 0;
    QTest::newRow("standing on its frame, pin point 2") << 1 << 1;
}

// The delta box shows the delta as it is, also a centre of gravity above the
// pin point (the demo's line stood on a frame of another category).
void TestRiggingSubEditor::deltaIsShownWhateverItIs()
{
    QFETCH(int, frameCategory);
    QFETCH(int, pin);
    DemoLineRig rig(frameCategory);
    Pxl::LoudspeakerSystemObject *line = rig.line();
    QVERIFY(line);
    line->setValue(QStringLiteral("ls.pinpoint"), pin);
    const double delta = demoPinDelta(line->componentCount() - 1, frameCategory == 0, pin);
    QVERIFY(std::abs(line->value(QStringLiteral("calc.delta")).toDouble() - delta) < 1e-3);
    RiggingSubEditor editor;
    editor.setObject(line);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *box = editor.findChild<CautiousDoubleSpinBox *>(QStringLiteral("deltaBox"));
    QVERIFY(box && !box->isHidden());
    QCOMPARE(box->text(), QLocale().toString(delta, 'f', 1) + QStringLiteral("°"));
    SAVE_SCREENSHOT(&editor, QStringLiteral("riggingsubeditor_delta_%1_%2").arg(frameCategory).arg(pin));
}

HALCYRA_WIDGET_TEST_MAIN(TestRiggingSubEditor)
#include "tst_riggingsubeditor.moc"

// The page "Scenario" and the dialog "Scenario Properties" over a working
// scenario: both keep their fields in step with the scenario's row both
// ways, the lists group the audience and the devices and leave out the
// virtual matrix, and double clicks ask for the objects' editors.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxl/acoustics/excitationspectra.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerrig.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/editors/scenarioeditor.h"
#include "scenario/editors/scenariopropertiesdialog.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A working scenario with one loudspeaker system beside the virtual matrix.
struct ScenarioPageFixture
{
    // The rig runs the statements first, then the actions get their texts, and only then is the
    // editor built. If the rig fails, the constructor stops early and the editor stays null, which
    // is why each test checks ready() before it calls find().
    ScenarioPageFixture()
        : rig({QStringLiteral("INSERT INTO device VALUES (5, 1, 'Array <Left>', NULL);"),
               QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                              "dir_phi, gain) VALUES (5, 'LA12', 0, 0, 4, 0, 0);"),
               QStringLiteral("UPDATE scenario SET name = 'Hall A', description = 'Main hall', temperature = 21.5, "
                              "humidity = 40, air_absorption = 1, coherent_threshold = 120, "
                              "excitation_spectrum = 2;")})
    {
        addPosition.setText(QStringLiteral("Add Listener Position"));
        addArea.setText(QStringLiteral("Add Rectangular Area"));
        addSystem.setText(QStringLiteral("... Speaker System"));
        properties.setText(QStringLiteral("Scenario Properties"));
        if (!rig.ok)
            return;
        // The editor receives pointers to the fixture's own actions, in place of those a main
        // window would hand it, so a test can compare them and watch them being triggered.
        editor = std::make_unique<ScenarioEditor>(rig.manager.get(), QList<QAction *>{&addPosition, &addArea},
                                                  QList<QAction *>{&addSystem}, &properties);
        editor->show();
        // The keyboard tests need focus, and a widget only gets it in an active window. Being
        // exposed would not be enough, so the fixture waits for activation and keeps the result.
        QApplication::setActiveWindow(editor.get());
        active = QTest::qWaitForWindowActive(editor.get());
    }

    bool ready() const { return rig.ok && active; }
    Pxl::Scenario *scenario() const { return rig.manager->scenario(); }
    // Finds a child of the editor by its object name and type, and gives null if there is none. It
    // must not be called on a fixture whose rig failed, since there is no editor then.
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        return editor->findChild<T *>(QLatin1String(name));
    }
    // The names a table shows in its visible column, top to bottom.
    static QStringList shownNames(QTableView *table)
    {
        QStringList names;
        // Column 2 is the name column in both lists, the one for the audience and the one for the
        // devices, so the same function serves both.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            names << table->model()->index(row, 2).data().toString();
        return names;
    }

    ListenerRig::Rig rig;
    QAction addPosition;
    QAction addArea;
    QAction addSystem;
    QAction properties;
    // Declared after the rig and the actions and therefore destroyed before them: the editor
    // points to both and must not outlive them.
    std::unique_ptr<ScenarioEditor> editor;
    // Stays false when the rig failed, as the constructor returns before it waits for the window.
    bool active = false;
};

} // namespace

// Each test builds its own scenario on the stack, so an edit in one test cannot reach another.
class TestScenarioEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleAndDescriptionFollowTheScenario();
    void listsGroupTheObjectsAndAskForEditors();
    void buttonsOfferTheWindowsActions();
    void propertiesShowAndWriteTheConditions();
    void propertiesFollowTheScenarioWhileHidden();
    void propertiesKeepValuesTheyCannotShow();
    void newScenarioOffersTheSpectraByName();
};

void TestScenarioEditor::initTestCase()
{
    Pxl::registerMetaTypes();
    // Spin boxes read and show numbers in the default locale. With the C locale the decimal
    // separator is a point, so typing "-12.5" means the same on every machine. It has to be set
    // before the first widget is created.
    QLocale::setDefault(QLocale::c());
}

void TestScenarioEditor::titleAndDescriptionFollowTheScenario()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    auto *name = f.find<QLineEdit>("nameEdit");
    auto *description = f.find<QPlainTextEdit>("descriptionEdit");
    QCOMPARE(name->text(), QStringLiteral("Hall A"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Main hall"));
    QCOMPARE(description->placeholderText(),
             QStringLiteral("Where does this installation happen? What is it used for?"));
    SAVE_SCREENSHOT(f.editor.get(), QStringLiteral("scenarioeditor"));

    // Typed keys are written one by one.
    name->setFocus();
    // The cursor goes to the end without marking the text, so the typed " B" is appended to "Hall
    // A" and replaces nothing.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" B"));
    QCOMPARE(f.scenario()->value(QStringLiteral("name")).toString(), QStringLiteral("Hall A B"));

    // The whole description on every keystroke; the echo leaves the cursor.
    description->setFocus();
    description->moveCursor(QTextCursor::End);
    // The spy is created after the name was edited, so it counts only the writes that come from
    // the description.
    QSignalSpy changed(f.scenario(), &Pxa::SqlSingeltonTable::somethingChanged);
    QTest::keyClicks(description, QStringLiteral(", stage"));
    QCOMPARE(f.scenario()->value(QStringLiteral("description")).toString(), QStringLiteral("Main hall, stage"));
    // "Main hall" has 9 characters and ", stage" has 7, so the cursor must stand at 16. Setting
    // the whole text again after a write would have thrown it back to the start.
    QCOMPARE(description->textCursor().position(), QStringLiteral("Main hall, stage").size());
    // Seven keys give seven changes. A higher count would mean that the field answers the
    // scenario's signal with another write.
    QCOMPARE(changed.count(), 7);

    // A change made elsewhere shows without being written back.
    changed.clear();
    // The name holds markup on purpose: the field must show the tags as plain characters.
    f.scenario()->setValue(QStringLiteral("name"), QStringLiteral("Other <b>name</b>"));
    QCOMPARE(name->text(), QStringLiteral("Other <b>name</b>"));
    QCOMPARE(changed.count(), 1);

    // A reload (another project) refreshes both fields.
    QVERIFY(f.rig.exec(QStringLiteral("UPDATE scenario SET name = 'Loaded', description = 'From file';")));
    // The SQL statement changes the row behind the scenario object's back, so the fields can learn
    // of it only through reload().
    f.scenario()->reload();
    QCOMPARE(name->text(), QStringLiteral("Loaded"));
    QCOMPARE(description->toPlainText(), QStringLiteral("From file"));
}

void TestScenarioEditor::listsGroupTheObjectsAndAskForEditors()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    Pxl::ListenerObjectsModel *listeners = f.rig.model();
    // The kinds are added out of order, so the order checked below cannot come from the ids alone.
    // Type 6 is the averaging group, added first and expected last; type 0 is added twice to give
    // two positions.
    for (int type : {6, 1, 0, 4, 0})
        QVERIFY(listeners->addListenerObject(type) > 0);
    auto *listenerTable = f.find<QTableView>("listenerTable");
    // Positions, areas, the group; one kind keeps the order of its ids.
    QCOMPARE(f.shownNames(listenerTable).size(), 5);
    // The tool tip of a name cell holds the kind of its object, which shows the grouping without
    // relying on the names given to new objects.
    QStringList kinds;
    for (int row = 0; row < 5; ++row)
        kinds << listenerTable->model()->index(row, 2).data(Qt::ToolTipRole).toString();
    QCOMPARE(kinds, (QStringList{"Position", "Position", "Rectangular Area", "Circular Sector Area", "Averaging Group"}));
    // Only the name column may be visible. The comparison covers both cases: column 2 must not be
    // hidden, and each of the other seven must be.
    for (int column = 0; column < 8; ++column)
        QCOMPARE(listenerTable->isColumnHidden(column), column != 2);

    auto *devicesTable = f.find<QTableView>("devicesTable");
    // The virtual matrix is a device of the same scenario, yet the list holds the array alone. The
    // angle brackets in its name must come through unchanged.
    QCOMPARE(f.shownNames(devicesTable), QStringList{QStringLiteral("Array <Left>")});
    QCOMPARE(devicesTable->model()->columnCount(), 5);
    // Columns 2 and 4 stay visible, the name and a narrow column of fixed width.
    for (int column = 0; column < 5; ++column)
        QCOMPARE(devicesTable->isColumnHidden(column), column == 0 || column == 1 || column == 3);
    QCOMPARE(devicesTable->columnWidth(4), 23);
    settleForScreenshot(f.editor.get());
    SAVE_SCREENSHOT(f.editor.get(), QStringLiteral("scenarioeditor_lists"));

    QSignalSpy devices(f.editor.get(), &ScenarioEditor::deviceDoubleClicked);
    QSignalSpy listenersSpy(f.editor.get(), &ScenarioEditor::listenerDoubleClicked);
    // The cell's position is taken after the layout has settled, as an earlier rectangle could
    // miss the row.
    const QPoint deviceCell = devicesTable->visualRect(devicesTable->model()->index(0, 2)).center();
    // A double click as a user makes it: a click, then the second press.
    QTest::mouseClick(devicesTable->viewport(), Qt::LeftButton, {}, deviceCell);
    QTest::mouseDClick(devicesTable->viewport(), Qt::LeftButton, {}, deviceCell);
    // The single click before the double click must not ask for an editor, and the double click
    // must ask only once, so one signal is right.
    QCOMPARE(devices.count(), 1);
    // The first call recorded by the spy carries the object as its first argument. The value is
    // null if the signal sent something else, and the next check catches that.
    auto *device = devices.first().first().value<Pxl::DeviceObject *>();
    QVERIFY(device);
    QCOMPARE(device->name(), QStringLiteral("Array <Left>"));

    // Row 4 is the last of the five rows and holds the averaging group, as the sorted kinds above
    // have shown.
    const QPoint groupCell = listenerTable->visualRect(listenerTable->model()->index(4, 2)).center();
    QTest::mouseClick(listenerTable->viewport(), Qt::LeftButton, {}, groupCell);
    QTest::mouseDClick(listenerTable->viewport(), Qt::LeftButton, {}, groupCell);
    QCOMPARE(listenersSpy.count(), 1);
    auto *group = listenersSpy.first().first().value<Pxl::ListenerObject *>();
    QVERIFY(group);
    QCOMPARE(group->objectType(), 6);
}

void TestScenarioEditor::buttonsOfferTheWindowsActions()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    auto *addObject = f.find<QPushButton>("addObjectButton");
    auto *addDevice = f.find<QPushButton>("addDeviceButton");
    QVERIFY(addObject->menu());
    // The menus must hold the very actions that were passed in, not copies with equal texts. The
    // pointers are compared, in order.
    QCOMPARE(addObject->menu()->actions(), (QList<QAction *>{&f.addPosition, &f.addArea}));
    QCOMPARE(addDevice->menu()->actions(), QList<QAction *>{&f.addSystem});
    QCOMPARE(addObject->text(), QStringLiteral("Add"));
    // The spy watches the action of the fixture, so the click counts only if the button triggers
    // that action.
    QSignalSpy triggered(&f.properties, &QAction::triggered);
    auto *properties = f.find<QPushButton>("propertiesButton");
    QCOMPARE(properties->text(), QStringLiteral("Edit further properties..."));
    QTest::mouseClick(properties, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
}

void TestScenarioEditor::propertiesShowAndWriteTheConditions()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // The dialog is created after the fixture and so destroyed before it, while the manager it was
    // given still exists.
    ScenarioPropertiesDialog dialog(f.rig.manager.get());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Scenario Properties"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto *temperature = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("temperatureBox"));
    auto *humidity = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("humidityBox"));
    auto *absorption = dialog.findChild<QCheckBox *>(QStringLiteral("airAbsorptionBox"));
    auto *coherent = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("coherentBox"));
    auto *excitation = dialog.findChild<QComboBox *>(QStringLiteral("excitationSignalBox"));
    QCOMPARE(temperature->value(), 21.5);
    QCOMPARE(humidity->value(), 40.0);
    QVERIFY(absorption->isChecked());
    QCOMPARE(coherent->value(), 120.0);
    QCOMPARE(excitation->count(), 5);
    QCOMPARE(excitation->currentIndex(), 2);
    // Each item carries its own index as data. The number stored in the scenario therefore selects
    // the item directly: the stored 2 is item 2.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(excitation->itemData(i).toInt(), i);
    // The scenario was handed no spectra: the box still names the built-in
    // signal it stores by number, as the window's signal selectors do.
    QCOMPARE(excitation->currentText(), QStringLiteral("IEC 268-16 female"));
    QCOMPARE(temperature->minimum(), -50.0);
    QCOMPARE(temperature->maximum(), 100.0);
    QCOMPARE(temperature->decimals(), 1);
    QCOMPARE(humidity->decimals(), 0);
    QCOMPARE(coherent->minimum(), 20.0);
    QCOMPARE(coherent->maximum(), 20000.0);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("scenariopropertiesdialog"));

    // Temperature writes when editing finishes; humidity on every key.
    temperature->setFocus();
    // The old text is selected so that the typed number replaces it instead of being put in front
    // of or behind it.
    temperature->selectAll();
    QTest::keyClicks(temperature, QStringLiteral("-12.5"));
    // The typed text is complete, but the scenario still has 21.5. Writing at each key would have
    // sent unfinished values.
    QCOMPARE(f.scenario()->value(QStringLiteral("temperature")).toDouble(), 21.5);
    QTest::keyClick(temperature, Qt::Key_Return);
    QCOMPARE(f.scenario()->value(QStringLiteral("temperature")).toDouble(), -12.5);
    humidity->setFocus();
    humidity->selectAll();
    // With a write at each key the scenario passes through 7 before it reaches 75, and no Return
    // key is needed.
    QTest::keyClicks(humidity, QStringLiteral("75"));
    QCOMPARE(f.scenario()->value(QStringLiteral("humidity")).toDouble(), 75.0);
    absorption->setFocus();
    QTest::keyClick(absorption, Qt::Key_Space);
    QCOMPARE(f.scenario()->value(QStringLiteral("air_absorption")).toBool(), false);
    // The value is set from code here, without focus or keys, and must still reach the scenario.
    coherent->setValue(400.0);
    QCOMPARE(f.scenario()->value(QStringLiteral("coherent_threshold")).toDouble(), 400.0);
    excitation->setFocus();
    QTest::keyClick(excitation, Qt::Key_Down);
    QCOMPARE(excitation->currentIndex(), 3);
    QCOMPARE(f.scenario()->value(QStringLiteral("excitation_spectrum")).toInt(), 3);
}

// The dialog is never shown in this test. Its fields must still follow the scenario, so that it
// opens with current values.
void TestScenarioEditor::propertiesFollowTheScenarioWhileHidden()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    ScenarioPropertiesDialog dialog(f.rig.manager.get());
    QVERIFY(!dialog.isVisible());
    // The spy starts after the dialog was built, so it counts just the two changes made below and
    // whatever the dialog might add to them.
    QSignalSpy changed(f.scenario(), &Pxa::SqlSingeltonTable::somethingChanged);
    f.scenario()->setValue(QStringLiteral("humidity"), 55.0);
    f.scenario()->setValue(QStringLiteral("excitation_spectrum"), 4);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("humidityBox"))->value(), 55.0);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("excitationSignalBox"))->currentIndex(), 4);
    // Nothing was written back.
    QCOMPARE(changed.count(), 2);
    QVERIFY(f.rig.exec(QStringLiteral("UPDATE scenario SET temperature = 30;")));
    f.scenario()->reload();
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("temperatureBox"))->value(), 30.0);
}

void TestScenarioEditor::propertiesKeepValuesTheyCannotShow()
{
    ScenarioPageFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // Neither value can be shown: 250 lies above the temperature's limit of 100, and the signals
    // are numbered 0 to 4, so there is no item 9.
    QVERIFY(f.rig.exec(QStringLiteral("UPDATE scenario SET temperature = 250, excitation_spectrum = 9;")));
    // The scenario reads the temperature within its range and says so.
    QTest::ignoreMessage(QtWarningMsg, "The scenario's temperature of 250 °C lies outside -50 to 100 °C; 100 °C is used");
    // The warning is announced to Qt Test before this call because the message is sent during the
    // reload. If it did not come, the test would fail.
    f.scenario()->reload();
    ScenarioPropertiesDialog dialog(f.rig.manager.get());
    // Shown clamped or without an item; the stored values stay.
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("temperatureBox"))->value(), 100.0);
    // An index of -1 means that nothing is selected. Falling back to the first item would look
    // like a choice that the scenario never made.
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("excitationSignalBox"))->currentIndex(), -1);
    QCOMPARE(f.scenario()->value(QStringLiteral("temperature")).toDouble(), 100.0);
    QCOMPARE(f.scenario()->value(QStringLiteral("excitation_spectrum")).toInt(), 9);
    // Pending writes are brought to the database first. Had the dialog written its clamped 100
    // back, the query below would find it in place of the stored 250.
    QVERIFY(f.rig.flush());
    QCOMPARE(f.rig.scalar(QStringLiteral("SELECT temperature FROM scenario;")).toDouble(), 250.0);
}

// A new working scenario over a configuration with the programme-signal
// spectra: the conditions of a new scenario and the spectra by name.
void TestScenarioEditor::newScenarioOffersTheSpectraByName()
{
    // The folder is declared first, so it is deleted last, after the dialog and the manager whose
    // database lies in it.
    QTemporaryDir folder;
    Pxl::ScenarioConfiguration configuration(nullptr, folder.path(), folder.path());
    // The spectra are given to the configuration before the scenario is opened over it, which is
    // where the names in the box come from.
    configuration.setExcitationSpectra(
        std::make_shared<const Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder()));
    Pxl::ScenarioDbManager::Handle manager =
        Pxl::ScenarioDbManager::openStateDatabase(configuration, folder.filePath(QStringLiteral("new")));
    // A handle alone is not enough: the manager must also have finished loading, or the defaults
    // read below would mean nothing.
    QVERIFY(manager && manager->loadState() == Pxl::ScenarioDbManager::Ready);
    ScenarioPropertiesDialog dialog(manager.get());
    auto *excitation = dialog.findChild<QComboBox *>(QStringLiteral("excitationSignalBox"));
    QStringList texts;
    for (int i = 0; i < excitation->count(); ++i)
        texts << excitation->itemText(i);
    QCOMPARE(texts, (QStringList{"EIA 426b", "IEC 268-1 progr", "IEC 268-16 female", "IEC 268-16 male", "Pink Noise"}));
    // The new scenario selects "Pink Noise", the last of the five entries, so the default is not
    // simply the first item.
    QCOMPARE(excitation->currentText(), QStringLiteral("Pink Noise"));
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("temperatureBox"))->value(), 20.0);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("humidityBox"))->value(), 60.0);
    QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("airAbsorptionBox"))->isChecked());
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("coherentBox"))->value(), 50.0);
    // The checks above work on the hidden dialog; it is shown only for the screenshot.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("scenariopropertiesdialog_new_scenario"));
}

HALCYRA_WIDGET_TEST_MAIN(TestScenarioEditor)
#include "tst_scenarioeditor.moc"

// The rigging editor over the line array of the rigging test library: rows
// added and removed at the end when the component count changes, the types
// and angles a row offers, the pin point widgets and their manual mode, the
// component signals past the rows, and the staggered grid after many random
// additions and removals in both directions.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "support/autosplayrig.h"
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

HALCYRA_WIDGET_TEST_MAIN(TestRiggingSubEditor)
#include "tst_riggingsubeditor.moc"

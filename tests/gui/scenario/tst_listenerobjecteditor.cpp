// The audience editor over a working scenario: the pages and enabled states
// of every listener object type, the geometry pages driven as a user types,
// the averaging page with its presets and member models, the colour and the
// subsystem buttons.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

#include "common/prompt/prompter.h"
#include "pxl/core/orv.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerrig.h"
#include "scenario/editors/lisoareageompage.h"
#include "scenario/editors/lisoaveragepage.h"
#include "scenario/editors/listeneraveragemembermodel.h"
#include "scenario/editors/listeneraveragememberselectionmodel.h"
#include "scenario/editors/listenerobjecteditor.h"
#include "scenario/editors/objecteditorheader.h"
#include "support/blankband.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxl::Orv::ListenerObjectType;

namespace {

// The editor over a working scenario without listener objects, shown, with
// two add actions of the window.
struct AudienceFixture
{
    // Returns early when the rig failed, leaving the editor null. Tests therefore check ready()
    // before they use find(), box() or stored(), which all go through the editor.
    AudienceFixture()
    {
        if (!rig.ok)
            return;
        addPosition.setText(QStringLiteral("Add Listener Position"));
        addArea.setText(QStringLiteral("Add Rectangular Area"));
        editor = std::make_unique<ListenerObjectEditor>(rig.manager.get(), QList<QAction *>{&addPosition, &addArea});
        editor->show();
        // Typed keys depend on keyboard focus, and a widget gets that only in the active window.
        // Being merely exposed would not be enough for typeIntoBox().
        QApplication::setActiveWindow(editor.get());
        active = QTest::qWaitForWindowActive(editor.get());
    }

    bool ready() const { return rig.ok && active; }

    Pxl::ListenerObjectsModel *model() const { return rig.model(); }
    // Goes through the id, as the model returns an id and not a row. With the fixture's editor
    // open, adding also selects the new object, and many tests rely on that instead of calling
    // showObject().
    Pxl::ListenerObject *add(int type)
    {
        const int id = model()->addListenerObject(type);
        return model()->listenerObjectAt(model()->rowOfId(id));
    }
    // Searches the whole editor and gives null when nothing matches. Where a name occurs more than
    // once, such as "addButton", the search has to start at the page instead.
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        return editor->findChild<T *>(QLatin1String(name));
    }
    // Limits the search to one page, so a box of the same name elsewhere in the editor cannot be
    // picked by mistake.
    QDoubleSpinBox *box(const char *page, const char *name) const
    {
        QWidget *owner = find<QWidget>(page);
        return owner ? owner->findChild<QDoubleSpinBox *>(QLatin1String(name)) : nullptr;
    }
    // Reads from the object and not from a widget, to show what was really written. It needs a
    // current object.
    double stored(const QString &key) const { return editor->currentObject()->value(key).toDouble(); }

    // Members are destroyed in reverse order, so the editor goes first, then the actions it was
    // given and last the rig with the scenario. Moving the editor above them would leave it with
    // dangling pointers while it is torn down.
    ListenerRig::Rig rig;
    QAction addPosition;
    QAction addArea;
    std::unique_ptr<ListenerObjectEditor> editor;
    bool active = false;
};

// Types a value into a spin box as a user does and finishes with Return.
void typeIntoBox(QDoubleSpinBox *box, const QString &text)
{
    // Selecting everything first makes the typed text replace the old value instead of extending
    // it. Return is needed to commit, as nothing is written while the text is still being typed.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Builds the name from the enum key in lower case, for example
// "listenerobjecteditor_rectanglearea", so each type gets its own picture.
QString audienceShotName(int type)
{
    return QStringLiteral("listenerobjecteditor_%1")
        .arg(QString::fromLatin1(QMetaEnum::fromType<ListenerObjectType>().valueToKey(type)).toLower());
}

} // namespace

// Each test sets up its own AudienceFixture with an empty scenario, so row numbers and counts
// start from zero and the order of the tests does not matter.
class TestListenerObjectEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesFollowTheObjectType_data();
    void pagesFollowTheObjectType();
    void noObjectHidesTheFields();
    void editorOverAFilledScenarioShowsItsSelection();
    void insertingSelectsTheNewRowAndCloneCopies();
    void removedObjectLeavesNoObject();
    void fieldsWriteIntoTheObject();
    void typedAngleIsTakenModulo360_data();
    void typedAngleIsTakenModulo360();
    void totalLengthBelowRiseGivesTheSmallestLength();
    void frontLeftBeyondBackRightGivesTheSmallestSize();
    void annularRadiiStayApart();
    void hiddenPageReachesNoObject();
    void splShowsDashWithoutLevel();
    void colourAndSubsystemButtons();
    void averagingPresets_data();
    void averagingPresets();
    void memberTableEditsAndButtons();
    void memberModelsUnderTester();
};

void TestListenerObjectEditor::initTestCase()
{
    // Must run before any editor is made. The tests type and compare numbers with a decimal point,
    // such as "12.5" and "93.4 dB", which a system locale with a decimal comma would read and show
    // differently.
    QLocale::setDefault(QLocale::c());
}

void TestListenerObjectEditor::pagesFollowTheObjectType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("basic");
    // The object name of the page expected in front; an empty string means that the whole stack is
    // hidden.
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("soundField");
    QTest::addColumn<bool>("clone");
    QTest::newRow("position") << int(Pxl::Orv::Position) << true << QString() << true << false;
    QTest::newRow("rectangle") << int(Pxl::Orv::RectangleArea) << true << "rectPage" << false << true;
    // Both kinds of trapezium share a page, so the page name alone does not tell the type of the
    // object.
    QTest::newRow("trapezium") << int(Pxl::Orv::TrapeziumArea) << true << "trapezPage" << false << true;
    QTest::newRow("right trapezium") << int(Pxl::Orv::RightTrapeziumArea) << true << "trapezPage" << false << true;
    QTest::newRow("sector") << int(Pxl::Orv::SectorArea) << true << "sectorPage" << false << true;
    QTest::newRow("annular sector") << int(Pxl::Orv::AnnularSectorArea) << true << "annulPage" << false << true;
    // A group has no position or direction of its own, hence no basic controls, yet it can be
    // cloned like an area.
    QTest::newRow("average") << int(Pxl::Orv::Average) << false << "averagePage" << false << true;
}

void TestListenerObjectEditor::pagesFollowTheObjectType()
{
    QFETCH(int, type);
    QFETCH(bool, basic);
    QFETCH(QString, page);
    QFETCH(bool, soundField);
    QFETCH(bool, clone);
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // A position and an area first, so that an averaging group has members
    // to offer.
    f.add(Pxl::Orv::Position);
    f.add(Pxl::Orv::RectangleArea);
    // Created after the two objects above, so their selection is not counted and exactly one
    // signal is expected from the third.
    QSignalSpy showing(f.editor.get(), &ListenerObjectEditor::showingObject);
    Pxl::ListenerObject *object = f.add(type);
    QVERIFY(object);
    // Adding the object was enough to make it current; the test does not select it.
    QCOMPARE(f.editor->currentObject(), object);
    QCOMPARE(showing.count(), 1);
    QCOMPARE(showing.first().first().value<Pxl::ListenerObject *>(), object);

    QCOMPARE(f.find("basicControlsWidget")->isVisible(), basic);
    QVERIFY(f.find("basicControlsWidget")->isEnabled());
    QCOMPARE(f.find("soundFieldWidget")->isVisible(), soundField);
    auto *stack = f.find<QStackedWidget>("extraStack");
    // For a position the stack as a whole is hidden, so its current page says nothing and is not
    // compared.
    QCOMPARE(stack->isVisible(), !page.isEmpty());
    if (!page.isEmpty())
        QCOMPARE(stack->currentWidget()->objectName(), page);
    QCOMPARE(f.editor->cloneAction()->isEnabled(), clone);
    for (const char *button : {"createAutoEqButton", "colourButton", "isComputedBox"})
        QVERIFY2(f.find(button)->isEnabled(), button);
    // Only the page in front holds the object.
    for (const char *name : {"rectPage", "sectorPage", "annulPage", "trapezPage"}) {
        // The pages behind must hold null. Otherwise one of them could still write into an object
        // it no longer shows, which hiddenPageReachesNoObject() tries out.
        auto *geometry = f.find<LisoAreaGeomPage>(name);
        QCOMPARE(geometry->object(), page == QLatin1String(name) ? object : nullptr);
    }
    // The averaging page follows the same rule, though it holds a ListenerAverage and not a plain
    // object.
    QCOMPARE(f.find<LisoAveragePage>("averagePage")->average(),
             type == Pxl::Orv::Average ? qobject_cast<Pxl::ListenerAverage *>(object) : nullptr);
    // The header's add menu ends with a separator and the clone action.
    const QList<QAction *> actions = f.editor->header()->findChild<QMenu *>(QStringLiteral("addMenu"))->actions();
    // The two actions handed over by the fixture, then the separator and the clone action: 2 + 1 +
    // 1.
    QCOMPARE(actions.size(), 4);
    QVERIFY(actions.at(2)->isSeparator());
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Clone Current Listener Area"));
    QCOMPARE(f.find<QComboBox>("objectSelector")->currentText(), object->name());
    // The layout has to come to rest before the picture is taken and the band is measured, as both
    // read the final geometry.
    settleForScreenshot(f.editor.get());
    SAVE_SCREENSHOT(f.editor.get(), audienceShotName(type));
    // The page in front is laid out at its own height: no page is stretched
    // to the tallest one's, which left bands of 30 to 60 px between its rows.
    const int band = HalcyraTest::tallestBlankBand(f.editor.get());
    QVERIFY2(band <= 24, qPrintable(QStringLiteral("a blank band of %1 px").arg(band)));
}

void TestListenerObjectEditor::noObjectHidesTheFields()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    QVERIFY(!f.editor->currentObject());
    // Field groups are hidden without an object, whereas the buttons checked next stay visible and
    // are merely disabled.
    for (const char *name : {"basicControlsWidget", "extraStack", "soundFieldWidget"})
        QVERIFY2(!f.find(name)->isVisible(), name);
    for (const char *name : {"createAutoEqButton", "colourButton", "isComputedBox"}) {
        QVERIFY2(f.find(name)->isVisible(), name);
        QVERIFY2(!f.find(name)->isEnabled(), name);
    }
    QVERIFY(!f.editor->cloneAction()->isEnabled());
    SAVE_SCREENSHOT(f.editor.get(), QStringLiteral("listenerobjecteditor_empty"));

    // A reset selects the last row.
    f.add(Pxl::Orv::Position);
    Pxl::ListenerObject *last = f.add(Pxl::Orv::SectorArea);
    // Moves away from the last row first, so that the jump caused by the reset can be told from a
    // selection that just stayed.
    f.editor->showObject(f.model()->listenerObjectAt(0));
    QCOMPARE(f.editor->currentObject(), f.model()->listenerObjectAt(0));
    f.model()->resetFromDb();
    // Compared by id, which holds whether or not the reset creates the objects anew.
    QCOMPARE(f.editor->currentObject()->id(), last->id());
}

// An editor made over a scenario that already holds listener objects (the
// window opened on a saved scenario, its "Audience" tab opened first) shows
// the object its selector names, with its page and buttons, as after a
// selection; so does a reload of the scenario with one object.
void TestListenerObjectEditor::editorOverAFilledScenarioShowsItsSelection()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::RectangleArea);
    f.add(Pxl::Orv::Position);
    // A second editor beside the fixture's own one. It is made after the objects, so no insertion
    // signal reaches it and it has to take its first object from the model as it stands.
    ListenerObjectEditor editor(f.rig.manager.get(), {});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *selector = editor.findChild<QComboBox *>(QStringLiteral("objectSelector"));
    QVERIFY(selector);
    // Checks that selector, page and buttons agree on one object; a null page means that the stack
    // should be hidden.
    const auto agree = [&](const char *page) {
        Pxl::ListenerObject *shown = editor.currentObject();
        QVERIFY2(shown, "no object shown");
        QCOMPARE(selector->currentText(), shown->name());
        auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("extraStack"));
        QCOMPARE(stack->isVisible(), page != nullptr);
        if (page)
            QCOMPARE(stack->currentWidget()->objectName(), QString::fromLatin1(page));
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("basicControlsWidget"))->isVisible());
        for (const char *button : {"createAutoEqButton", "colourButton", "isComputedBox"})
            QVERIFY2(editor.findChild<QWidget *>(QLatin1String(button))->isEnabled(), button);
    };
    // The new editor starts on row 0, the rectangle, although the position was added last.
    agree("rectPage");
    // A failing QVERIFY inside the lambda leaves just the lambda, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("listenerobjecteditor_opened_on_a_scenario"));

    // Reloaded with one object left: the selector stays on its row.
    f.model()->listenerObjectAt(1)->removeFromDb();
    // With the position gone, the row index 0 is valid before and after the reload. The editor
    // must still refresh although the selector's index does not change.
    f.model()->resetFromDb();
    QCOMPARE(f.model()->rowCount(), 1);
    agree("rectPage");
}

void TestListenerObjectEditor::insertingSelectsTheNewRowAndCloneCopies()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    Pxl::ListenerObject *area = f.add(Pxl::Orv::TrapeziumArea);
    // Makes the trapezium the first of two rows. The clone is then expected at the end, not right
    // behind its source.
    f.add(Pxl::Orv::Position);
    f.editor->showObject(area);
    QCOMPARE(f.editor->currentObject(), area);
    const int rows = f.model()->rowCount();
    f.editor->cloneAction()->trigger();
    QCOMPARE(f.model()->rowCount(), rows + 1);
    Pxl::ListenerObject *clone = f.editor->currentObject();
    QVERIFY(clone && clone != area);
    QCOMPARE(clone->objectType(), int(Pxl::Orv::TrapeziumArea));
    // Rows count from zero, so the former row count of 2 is the index of the appended clone.
    QCOMPARE(f.model()->rowOfId(clone->id()), rows);
}

void TestListenerObjectEditor::removedObjectLeavesNoObject()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // A QPointer, because the object is destroyed during the test and its end is what the test
    // waits for.
    QPointer<Pxl::ListenerObject> area = f.add(Pxl::Orv::RectangleArea);
    QCOMPARE(f.editor->currentObject(), area.data());
    // Removed from elsewhere (not through the header).
    area->removeFromDb();
    // The object goes away some time after removeFromDb() returns, hence the wait. The checks that
    // follow run directly afterwards, so the editor has to let go of the object by then.
    QTRY_VERIFY(area.isNull());
    QVERIFY(!f.editor->currentObject());
    QVERIFY(!f.find("extraStack")->isVisible());
    QVERIFY(!f.find<LisoAreaGeomPage>("rectPage")->object());
    QVERIFY(!f.find("colourButton")->isEnabled());
    QCOMPARE(f.model()->rowCount(), 0);
}

void TestListenerObjectEditor::fieldsWriteIntoTheObject()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::Position);
    typeIntoBox(f.find<QDoubleSpinBox>("xBox"), QStringLiteral("12.5"));
    QCOMPARE(f.stored(QStringLiteral("pos_x")), 12.5);
    typeIntoBox(f.find<QDoubleSpinBox>("zBox"), QStringLiteral("1.7"));
    QCOMPARE(f.stored(QStringLiteral("pos_z")), 1.7);
    // The angle wraps and shows whole degrees.
    auto *phi = f.find<QDoubleSpinBox>("phiBox");
    QCOMPARE(phi->decimals(), 0);
    // 360 is accepted as typed and is the upper end of the box. One step up wraps to 0 and one
    // step down from there returns to 360, so both ends can be stored although they name the same
    // direction.
    typeIntoBox(phi, QStringLiteral("360"));
    phi->stepUp();
    QCOMPARE(phi->value(), 0.0);
    QCOMPARE(f.stored(QStringLiteral("dir_phi")), 0.0);
    phi->stepDown();
    QCOMPARE(f.stored(QStringLiteral("dir_phi")), 360.0);
    // A change of the object shows at once.
    f.editor->currentObject()->setValue(QStringLiteral("pos_y"), -3.25);
    QCOMPARE(f.find<QDoubleSpinBox>("yBox")->value(), -3.25);
    QTest::mouseClick(f.find<QCheckBox>("isComputedBox"), Qt::LeftButton);
    // Compares object and box with each other, so the test does not depend on whether the object
    // starts out computed.
    QCOMPARE(f.editor->currentObject()->value(QStringLiteral("is_computed")).toBool(),
             f.find<QCheckBox>("isComputedBox")->isChecked());
}

// An audience area's direction typed beyond 0..360 degrees names the same
// direction as its value modulo 360.
void TestListenerObjectEditor::typedAngleIsTakenModulo360_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("-30") << QStringLiteral("-30") << 330.0;
    // Two turns are needed here: -390 + 720 = 330. Adding 360 once would still leave -30.
    QTest::newRow("-390") << QStringLiteral("-390") << 330.0;
    QTest::newRow("400") << QStringLiteral("400") << 40.0;
    // A full turn backwards gives 0 and not 360, although fieldsWriteIntoTheObject() shows that
    // 360 can be stored as well.
    QTest::newRow("-360") << QStringLiteral("-360") << 0.0;
    QTest::newRow("330") << QStringLiteral("330") << 330.0;
}

void TestListenerObjectEditor::typedAngleIsTakenModulo360()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::RectangleArea);
    auto *phi = f.find<QDoubleSpinBox>("phiBox");
    // Starts from 90, which is no row's result. A typed text that was ignored would therefore show
    // up.
    typeIntoBox(phi, QStringLiteral("90"));
    QCOMPARE(f.stored(QStringLiteral("dir_phi")), 90.0);
    typeIntoBox(phi, typed);
    QCOMPARE(f.stored(QStringLiteral("dir_phi")), stored);
    // The box has to show the reduced angle as well, for example "40°" after "400", and not the
    // text as typed.
    QCOMPARE(phi->text(), QStringLiteral("%1°").arg(stored));
}

void TestListenerObjectEditor::totalLengthBelowRiseGivesTheSmallestLength()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::RectangleArea);
    // The length box holds the projected length, which is stored as "rect.pos_x"; the total length
    // is measured along the slope.
    typeIntoBox(f.box("rectPage", "lengthBox"), QStringLiteral("10"));
    typeIntoBox(f.box("rectPage", "heightBox"), QStringLiteral("3"));
    QDoubleSpinBox *total = f.box("rectPage", "totalLengthBox");
    // √(10² + 3²)
    QCOMPARE(total->value(), 10.44);
    // Without keyboard tracking nothing is written while typing.
    total->setFocus();
    total->selectAll();
    QTest::keyClicks(total, QStringLiteral("2"));
    // Still the old 10, although the box already reads 2.
    QCOMPARE(f.stored(QStringLiteral("rect.pos_x")), 10.0);
    QTest::keyClick(total, Qt::Key_Return);
    // The projected length falls to 0.01 m; the sloped one reads √(0.01² + 3²).
    QCOMPARE(f.stored(QStringLiteral("rect.pos_x")), 0.01);
    QCOMPARE(f.box("rectPage", "lengthBox")->value(), 0.01);
    QVERIFY(std::abs(f.stored(QStringLiteral("calc.l_total")) - std::sqrt(0.0001 + 9.0)) < 1e-9);
    // √9.0001 is about 3.00002 and shows as 3.00, so the typed 2 does not stay in the box.
    QCOMPARE(total->value(), 3.0);
}

void TestListenerObjectEditor::frontLeftBeyondBackRightGivesTheSmallestSize()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::RectangleArea);
    // With the position at the origin and no rotation, the corner coordinates follow from length
    // and width alone.
    typeIntoBox(f.find<QDoubleSpinBox>("xBox"), QStringLiteral("0"));
    typeIntoBox(f.find<QDoubleSpinBox>("yBox"), QStringLiteral("0"));
    typeIntoBox(f.find<QDoubleSpinBox>("phiBox"), QStringLiteral("0"));
    typeIntoBox(f.box("rectPage", "lengthBox"), QStringLiteral("10"));
    typeIntoBox(f.box("rectPage", "widthBox"), QStringLiteral("6"));
    // φ = 0: front left (0, -3), back right (10, 3).
    QCOMPARE(f.box("rectPage", "frontBox")->value(), 0.0);
    // The box names do not match the axes one would expect: "frontBox" and "leftBox" hold x and y
    // of the front-left corner, "rightBox" and "backBox" x and y of the back-right one. A width of
    // 6 centred on y = 0 gives -3 and 3.
    QCOMPARE(f.box("rectPage", "leftBox")->value(), -3.0);
    QCOMPARE(f.box("rectPage", "rightBox")->value(), 10.0);
    QCOMPARE(f.box("rectPage", "backBox")->value(), 3.0);
    // The front-left x beyond the back-right one: the length is 0.01 m, the
    // back-right corner stays.
    typeIntoBox(f.box("rectPage", "frontBox"), QStringLiteral("12"));
    // The back-right x is 10, so 10 - 12 = -2 would be a negative length; 0.01 takes its place.
    QCOMPARE(f.stored(QStringLiteral("rect.pos_x")), 0.01);
    QCOMPARE(f.box("rectPage", "rightBox")->value(), 10.0);
    QCOMPARE(f.box("rectPage", "backBox")->value(), 3.0);
    // The same across φ for the width.
    typeIntoBox(f.box("rectPage", "leftBox"), QStringLiteral("7"));
    // Here 3 - 7 = -4 would be the width. The back-right corner stays fixed again and the
    // front-left one gives way.
    QCOMPARE(f.stored(QStringLiteral("rect.pos_y")), 0.01);
    QCOMPARE(f.box("rectPage", "widthBox")->value(), 0.01);
    QCOMPARE(f.box("rectPage", "backBox")->value(), 3.0);
}

void TestListenerObjectEditor::annularRadiiStayApart()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::AnnularSectorArea);
    QDoubleSpinBox *inner = f.box("annulPage", "innerRadiusBox");
    QDoubleSpinBox *outer = f.box("annulPage", "outerRadiusBox");
    typeIntoBox(inner, QStringLiteral("1"));
    typeIntoBox(outer, QStringLiteral("5"));
    // The outer radius less 0.01, the smallest gap kept between the two.
    QCOMPARE(inner->maximum(), 4.99);
    typeIntoBox(inner, QStringLiteral("4.95"));
    inner->stepUp();
    // The step is cut off at the maximum, so the inner radius stops just short of the outer one.
    QCOMPARE(inner->value(), 4.99);
    QCOMPARE(f.stored(QStringLiteral("geom.pos_x")), 4.99);
    // Follows from the inner radius: 4.99 + 0.01.
    QCOMPARE(outer->minimum(), 5.0);
    // The outer radius has to grow first. With it still at 5 the inner box ends at 4.99 and would
    // not take the 5 typed next.
    typeIntoBox(outer, QStringLiteral("9"));
    typeIntoBox(inner, QStringLiteral("5"));
    QCOMPARE(outer->minimum(), 5.01);
    typeIntoBox(outer, QStringLiteral("5.05"));
    outer->stepDown();
    QCOMPARE(outer->value(), 5.01);
    QCOMPARE(f.stored(QStringLiteral("geom2.pos_x")), 5.01);

    // A second area whose radii lie beyond the first one's shows them
    // unclamped.
    Pxl::ListenerObject *far = f.add(Pxl::Orv::AnnularSectorArea);
    // The outer radius is written before the inner one, so the inner radius stays the smaller of
    // the two in between.
    far->setValue(QStringLiteral("geom2.pos_x"), 80.0);
    far->setValue(QStringLiteral("geom.pos_x"), 60.0);
    // Showing the first area brings back its narrow ranges, with the inner radius below 5.01. On
    // the change to the other area the ranges must not cut 60 down to those old limits, nor write
    // a cut value into the object.
    f.editor->showObject(f.model()->listenerObjectAt(0));
    f.editor->showObject(far);
    QCOMPARE(inner->value(), 60.0);
    QCOMPARE(outer->value(), 80.0);
    QCOMPARE(inner->maximum(), 79.99);
    QCOMPARE(outer->minimum(), 60.01);
}

void TestListenerObjectEditor::hiddenPageReachesNoObject()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    Pxl::ListenerObject *rect = f.add(Pxl::Orv::RectangleArea);
    // Read before the page changes, as the test needs the untouched width to compare with.
    const double width = rect->value(QStringLiteral("rect.pos_y")).toDouble();
    f.add(Pxl::Orv::TrapeziumArea);
    QCOMPARE(f.find<QStackedWidget>("extraStack")->currentWidget()->objectName(), QStringLiteral("trapezPage"));
    QVERIFY(!f.find<LisoAreaGeomPage>("rectPage")->object());
    // setValue() emits valueChanged() even on a page that is not in front. Since that page holds
    // no object, the rectangle must keep its width.
    f.box("rectPage", "widthBox")->setValue(width + 5.0);
    QCOMPARE(rect->value(QStringLiteral("rect.pos_y")).toDouble(), width);
}

void TestListenerObjectEditor::splShowsDashWithoutLevel()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    f.add(Pxl::Orv::Position);
    auto *spl = f.find<QDoubleSpinBox>("splBox");
    QVERIFY(spl->isReadOnly());
    QCOMPARE(spl->text(), QStringLiteral("-"));
    typeIntoBox(f.find<QDoubleSpinBox>("yBox"), QStringLiteral("2"));
    // Moving the listener makes the editor's scenario ask for a new level. The request arrives
    // with a delay and stays in the list until the test answers it.
    QTRY_VERIFY(!f.rig.source->pending.isEmpty());
    // takeLast() answers the newest request, the one for the position just typed. The value is
    // shown with one decimal, so 93.44 reads 93.4.
    f.rig.source->pending.takeLast().complete(93.44);
    QTRY_COMPARE(spl->text(), QStringLiteral("93.4 dB"));
    typeIntoBox(f.find<QDoubleSpinBox>("xBox"), QStringLiteral("4"));
    QTRY_VERIFY(!f.rig.source->pending.isEmpty());
    // A level this low counts as no level at all and brings back the dash instead of a number.
    f.rig.source->pending.takeLast().complete(-130.0);
    QTRY_COMPARE(spl->text(), QStringLiteral("-"));
}

void TestListenerObjectEditor::colourAndSubsystemButtons()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    Pxl::ListenerObject *area = f.add(Pxl::Orv::SectorArea);
    // Contains a tag on purpose: the title of the colour dialog has to carry the name unchanged.
    area->setValue(QStringLiteral("name"), QStringLiteral("Balcony <b>"));
    auto *prompter = new RecordingPrompter;
    // Ownership goes to install(). The raw pointer is kept to set the answers and to read the
    // recorded dialogs while the prompter is installed.
    const std::unique_ptr<PxaGui::Prompter> before = PxaGui::Prompter::install(std::unique_ptr<PxaGui::Prompter>(prompter));
    prompter->colourAnswer = QColor(QStringLiteral("#12ab34"));
    QTest::mouseClick(f.find<QPushButton>("colourButton"), Qt::LeftButton);
    QCOMPARE(prompter->colourDialogs, QStringList{QStringLiteral("Change Colour of \"Balcony <b>\"")});
    QCOMPARE(area->colour(), QColor(QStringLiteral("#12ab34")));
    // A cancelled dialog changes nothing.
    prompter->colourAnswer = QColor();
    QTest::mouseClick(f.find<QPushButton>("colourButton"), Qt::LeftButton);
    QCOMPARE(area->colour(), QColor(QStringLiteral("#12ab34")));
    PxaGui::Prompter::install(nullptr);

    auto *autoEqs = qobject_cast<Pxl::AutoEqsModel *>(f.rig.manager->autoEqsModel());
    QVERIFY(autoEqs);
    const int before2 = autoEqs->rowCount();
    QTest::mouseClick(f.find<QPushButton>("createAutoEqButton"), Qt::LeftButton);
    // The new row is appended, so the former count is its index in the next check.
    QCOMPARE(autoEqs->rowCount(), before2 + 1);
    QCOMPARE(autoEqs->index(before2, 1).data().toString().isEmpty(), false);
}

void TestListenerObjectEditor::averagingPresets_data()
{
    QTest::addColumn<QVector<double>>("areas"); // per rectangle: length, width, rise
    QTest::addColumn<QVector<double>>("weights");
    // Surfaces along the slope: 10 × 6 = 60 m², 4 × √(4² + 3²) = 20 m².
    QTest::newRow("sloped surfaces") << QVector<double>{10, 6, 0, 4, 4, 3} << QVector<double>{0.75, 0.25};
    // A lone area gets the full weight, whatever its surface is.
    QTest::newRow("one area") << QVector<double>{2, 2, 1} << QVector<double>{1.0};
}

void TestListenerObjectEditor::averagingPresets()
{
    QFETCH(QVector<double>, areas);
    QFETCH(QVector<double>, weights);
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // Takes three values per rectangle; the condition i + 2 keeps an incomplete group at the end
    // from being read.
    for (int i = 0; i + 2 < areas.size(); i += 3) {
        Pxl::ListenerObject *area = f.add(Pxl::Orv::RectangleArea);
        area->setValue(QStringLiteral("rect.pos_x"), areas.at(i));
        area->setValue(QStringLiteral("rect.pos_y"), areas.at(i + 1));
        area->setValue(QStringLiteral("rect.pos_z"), areas.at(i + 2));
    }
    // Present while the area preset is applied, so that it has to leave them out, and used by the
    // position preset afterwards.
    for (int i = 0; i < 3; ++i)
        f.add(Pxl::Orv::Position);
    // Added last, which makes it the current object, so the preset buttons of its page act on this
    // group.
    auto *group = qobject_cast<Pxl::ListenerAverage *>(f.add(Pxl::Orv::Average));
    QVERIFY(group);
    // One message is expected per area. QtTest fails a test whose announced message does not
    // arrive, so the second one is announced only for the row with two areas.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("surface area=")));
    if (weights.size() > 1)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("surface area=")));
    QTest::mouseClick(f.find<QPushButton>("allAreasButton"), Qt::LeftButton);
    const QVector<Pxl::ListenerAverage::Member> members = group->members();
    QCOMPARE(members.size(), weights.size());
    double sum = 0.0;
    for (int i = 0; i < members.size(); ++i) {
        QVERIFY2(std::abs(members.at(i).weight - weights.at(i)) < 1e-9, qPrintable(QString::number(members.at(i).weight)));
        sum += members.at(i).weight;
    }
    // The weights have to add up to 1, or the group would average with a wrong overall factor.
    QVERIFY(std::abs(sum - 1.0) < 1e-12);

    // Positions, each 1/3, shown with two decimals.
    QTest::mouseClick(f.find<QPushButton>("allPosButton"), Qt::LeftButton);
    auto *table = f.find<QTableView>("membersTable");
    // Three rows and not more: the preset replaces the areas chosen before instead of adding to
    // them.
    QCOMPARE(table->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(group->memberAt(row).weight, 1.0 / 3.0);
        // Rounding is a matter of display; the group keeps the exact third.
        QCOMPARE(table->model()->index(row, 1).data().toString(), QStringLiteral("0.33"));
        QCOMPARE(group->memberAt(row).object->objectType(), int(Pxl::Orv::Position));
    }
    settleForScreenshot(f.editor.get());
    SAVE_SCREENSHOT(f.editor.get(), QStringLiteral("listenerobjecteditor_average_positions_%1").arg(weights.size()));
}

void TestListenerObjectEditor::memberTableEditsAndButtons()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    // Sectors of 0°: no surface at all.
    Pxl::ListenerObject *first = f.add(Pxl::Orv::SectorArea);
    Pxl::ListenerObject *second = f.add(Pxl::Orv::SectorArea);
    // The angle of the sector. At zero both surfaces vanish, and a share by surface would divide
    // zero by zero.
    first->setValue(QStringLiteral("geom.pos_y"), 0.0);
    second->setValue(QStringLiteral("geom.pos_y"), 0.0);
    auto *group = qobject_cast<Pxl::ListenerAverage *>(f.add(Pxl::Orv::Average));
    // The page's own button (the header has one of that name, too).
    auto *addButton = f.find<LisoAveragePage>("averagePage")->findChild<QPushButton *>(QStringLiteral("addButton"));
    // Without positions the position preset is off.
    QVERIFY(!f.find("allPosButton")->isEnabled());
    QVERIFY(f.find("allAreasButton")->isEnabled());
    // The pattern ends in "0$", so it matches a surface of exactly zero and not one that merely
    // begins with that digit.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("surface area= 0$")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("surface area= 0$")));
    QTest::mouseClick(f.find<QPushButton>("allAreasButton"), Qt::LeftButton);
    QCOMPARE(group->memberCount(), 2);
    // Without surfaces to weigh, the members share equally, 1 / 2 each.
    QCOMPARE(group->memberAt(0).weight, 0.5);
    QCOMPARE(group->memberAt(1).weight, 0.5);
    // Every candidate is a member: nothing to add.
    QVERIFY(!addButton->isEnabled());

    auto *table = f.find<QTableView>("membersTable");
    QAbstractItemModel *members = table->model();
    QVERIFY(members->flags(members->index(0, 2)) & Qt::ItemIsEnabled);
    // The minus button removes a member; the last one's is disabled.
    table->resizeColumnsToContents();
    // The minus button is a cell of the table and not a widget of its own, so the click goes to
    // the viewport at the middle of that cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(members->index(1, 2)).center());
    QCOMPARE(group->memberCount(), 1);
    QVERIFY(addButton->isEnabled());
    QVERIFY(!(members->flags(members->index(0, 2)) & Qt::ItemIsEnabled));
    // Clicks the disabled button of the remaining member. The count has to stay at 1, so a group
    // cannot be emptied by way of the table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(members->index(0, 2)).center());
    QCOMPARE(group->memberCount(), 1);

    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(group->memberCount(), 2);
    // The sector removed above is the one candidate left, so it is the one that comes back.
    QCOMPARE(group->memberAt(1).object, second);
    // A member added by hand starts with the weight 1.0; it is not given a share as with the
    // presets.
    QCOMPARE(group->memberAt(1).weight, 1.0);
    QVERIFY(!addButton->isEnabled());

    // The weight typed into its cell's editor.
    const QModelIndex weight = members->index(1, 1);
    table->edit(weight);
    // edit() opens the cell's editor as a child of the viewport, and it is the only spin box
    // there.
    auto *spin = table->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->maximum(), 1.0);
    QCOMPARE(spin->decimals(), 2);
    QCOMPARE(spin->singleStep(), 0.1);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("0.25"));
    // The view commits the editor in its next turn.
    QTest::keyClick(spin, Qt::Key_Return);
    // Waited for, since the value is not yet in the group when keyClick() returns.
    QTRY_COMPARE(group->memberAt(1).weight, 0.25);
    QCOMPARE(weight.data().toString(), QStringLiteral("0.25"));
    settleForScreenshot(f.editor.get());
    SAVE_SCREENSHOT(f.editor.get(), QStringLiteral("listenerobjecteditor_average_members"));
}

void TestListenerObjectEditor::memberModelsUnderTester()
{
    AudienceFixture f;
    QVERIFY2(f.ready(), qPrintable(f.rig.error));
    Pxl::ListenerObject *position = f.add(Pxl::Orv::Position);
    Pxl::ListenerObject *area = f.add(Pxl::Orv::RectangleArea);
    auto *group = qobject_cast<Pxl::ListenerAverage *>(f.add(Pxl::Orv::Average));
    // A second group, there to show that the candidates leave out other groups as well as the one
    // being edited.
    auto *other = qobject_cast<Pxl::ListenerAverage *>(f.add(Pxl::Orv::Average));
    ListenerAverageMemberModel model;
    // Both testers are attached while the models are empty, so they check every insertion, removal
    // and reset that follows for consistent signals and indexes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester selectionTester(model.selectionModel(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.appendAllowed());
    // Created before setAverage(), the first call that allows appending.
    QSignalSpy allowed(&model, &ListenerAverageMemberModel::appendAllowedChanged);
    model.setAverage(group);
    QVERIFY(model.appendAllowed());
    // Candidates: neither group, only the position and the area.
    QCOMPARE(model.selectionModel()->rowCount(), 2);
    QCOMPARE(model.selectionModel()->columnCount(), 1);
    QCOMPARE(model.selectionModel()->index(0, 0).data().toString(), position->name());
    QCOMPARE(model.selectionModel()->index(0, 0).data(Qt::UserRole).toInt(), position->id());
    Q_UNUSED(other);

    // No object is named: the model takes the first free candidate, the position, and removes it
    // from the selection model.
    QVERIFY(model.insertRows(0, 1));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), position->name());
    QCOMPARE(model.index(0, 0).data(512).toString(), QStringLiteral("listmodel"));
    QCOMPARE(model.index(0, 1).data(512).toString(), QStringLiteral("scalar"));
    QCOMPARE(model.index(0, 1).data(518).toDouble(), 0.0);
    QCOMPARE(model.index(0, 1).data(519).toDouble(), 1.0);
    QCOMPARE(model.index(0, 1).data(520).toDouble(), 0.01);
    QCOMPARE(model.index(0, 2).data(512).toString(), QStringLiteral("button"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Object"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Weight"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.selectionModel()->rowCount(), 1);
    // Uses up the last candidate, so appending is switched off and the next insertion is refused
    // with false.
    QVERIFY(model.insertRows(0, 1));
    QVERIFY(!model.appendAllowed());
    QVERIFY(!model.insertRows(0, 1));
    // A lower bound, so additional signals without a change of state do not fail the test.
    QVERIFY(allowed.count() >= 3);

    // The object of a row is replaced by id; an unknown id is refused.
    QVERIFY(!model.setData(model.index(0, 0), 99999));
    QVERIFY(model.setData(model.index(1, 0), position->id()));
    QCOMPARE(group->memberAt(1).object, position);
    // Row 1 has to end as the area, because that is the object expected at row 0 once the first
    // row is removed.
    QVERIFY(model.setData(model.index(1, 0), area->id()));
    QVERIFY(model.setData(model.index(0, 1), 0.4));
    QCOMPARE(group->memberAt(0).weight, 0.4);
    // Writing takes the edit role, the default of setData(); any value under the display role is
    // turned down, even the one already stored.
    QVERIFY(!model.setData(model.index(0, 1), 0.4, Qt::DisplayRole));
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(group->memberAt(0).object, area);
    // Writing to the button column removes the row, whatever the value is. Unlike a click in the
    // table this also removes the last member, since setData() does not look at the item flags.
    QVERIFY(model.setData(model.index(0, 2), QVariant()));
    QCOMPARE(model.rowCount(), 0);

    // A member removed from the scenario leaves the table.
    QVERIFY(model.insertRows(0, 1));
    // Fills the group again with both candidates, the position and the area.
    QVERIFY(model.insertRows(0, 1));
    area->removeFromDb();
    QTRY_COMPARE(model.rowCount(), 1);
    // The position is still a member and the area no longer exists, so nothing is left to choose
    // from.
    QCOMPARE(model.selectionModel()->rowCount(), 0);

    // Without a group the table is empty and appending is off, as right after construction.
    model.setAverage(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.appendAllowed());
}

// The moc file that follows supplies the meta-object code for the test class, which is defined in
// this source file.
HALCYRA_WIDGET_TEST_MAIN(TestListenerObjectEditor)
#include "tst_listenerobjecteditor.moc"

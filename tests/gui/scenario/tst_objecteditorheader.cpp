// The header of a scenario object editor over a model of persistent objects:
// renaming with Return and with Escape, the removal question answered both
// ways, and the buttons for fixed, unremovable and missing objects.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "common/style/applicationstyle.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "support/persistentrig.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

// Item 3 is fixed (as a speaker group), item 4 keeps its name but cannot go.
class HeaderFixedItem : public PersistentRig::Item
{
    Q_OBJECT
public:
    using Item::Item;
    // HeaderItemsModel builds this class for id 3, the third row of the fixture.
    // buttonsFollowTheObject selects it as row 2 and expects both the rename and the remove button
    // to be disabled, so being fixed outweighs whatever the base class answers for removal.
    bool isFixed() const override { return true; }
};

// Stands for id 4, which is row 3 of the fixture. It overrides only the removal answer, so the
// header has to judge renaming and removing apart: the edit button stays enabled while the remove
// button does not.
class HeaderKeptItem : public PersistentRig::Item
{
    Q_OBJECT
public:
    using Item::Item;
    bool isRemovable() const override { return false; }
};

class HeaderItemsModel : public PersistentRig::ItemsModel
{
    Q_OBJECT
public:
    using ItemsModel::ItemsModel;

protected:
    // Chooses the class by the first column of the record, read as the id. With the ids 1 to 4 of
    // the fixture, 1 and 2 fall through to the plain item, 3 becomes the fixed one and 4 the kept
    // one. All three branches give a PersistentRig::Item or a subclass of it, which the
    // static_cast in escapeRestoresTheName relies on.
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        switch (row.value(0).toInt()) {
        case 3:
            return new HeaderFixedItem(this, row);
        case 4:
            return new HeaderKeptItem(this, row);
        default:
            return new PersistentRig::Item(this, row);
        }
    }
};

namespace {

// The header in an editor that binds the selected object, as every owning
// editor does.
struct HeaderFixture
{
    // The order matters here. The rows are stored before the model reads them, and the selection
    // handler is connected before setUp, so a selection made inside setUp already reaches the
    // connector. The tests expect the first object to be bound as soon as the fixture exists.
    HeaderFixture()
    {
        rig.addItems({1, 2, 3, 4});
        model.resetFromDb();
        addSpeaker.setText(QStringLiteral("Add Speaker"));
        addAmplifier.setText(QStringLiteral("Add Amplifier"));
        // The handler ignores the index it gets and asks the header for its current object, so the
        // index -1 binds a null object by the same path. The connector gets the object before the
        // widgets are refreshed from it, and the buttons are judged last.
        QObject::connect(&header, &ObjectEditorHeader::objectSelected, &header, [this](int) {
            connector.setObject(header.currentObject());
            connector.updateWidgets();
            header.updateButtons();
        });
        header.setUp(&connector, &model, 1, {&addSpeaker, &addAmplifier});
        header.setMinimumWidth(389);
    }

    // These helpers look children up by object name and give null when no child has that name and
    // type. The tests use the result at once, so a renamed widget in the form has to be renamed
    // here too.
    QPushButton *button(const char *name) const { return header.findChild<QPushButton *>(QLatin1String(name)); }
    QStackedWidget *stack() const { return header.findChild<QStackedWidget *>(QStringLiteral("nameStack")); }
    QLineEdit *nameEdit() const { return header.findChild<QLineEdit *>(QStringLiteral("nameEdit")); }
    QComboBox *selector() const { return header.findChild<QComboBox *>(QStringLiteral("objectSelector")); }

    // The order of the members is part of the setup. The model is built from the manager of the
    // rig, and the header holds on to the connector, the model and the two actions. Declared last,
    // the header is destroyed first, while all of these still exist.
    PersistentRig::Rig rig;
    HeaderItemsModel model{rig.manager.get()};
    WidgetModelConnector connector;
    QAction addSpeaker;
    QAction addAmplifier;
    ObjectEditorHeader header;
};

// Needed by the tests that type or look at the focus, because a widget only has the keyboard focus
// while its window is active. Gives false when the window does not become active in time.
bool headerShowAndActivate(QWidget *widget)
{
    widget->show();
    QApplication::setActiveWindow(widget);
    return QTest::qWaitForWindowActive(widget);
}

} // namespace

// Qt Test runs initTestCase once and then the other slots, repeating a test for each row that its
// _data slot adds. The tests each build a HeaderFixture of their own, so a rename or a changed
// selection in one cannot show up in another.
class TestObjectEditorHeader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectingBindsTheObject();
    void renameWithReturn_data();
    void renameWithReturn();
    void escapeRestoresTheName();
    void removalQuestion_data();
    void removalQuestion();
    void buttonsFollowTheObject_data();
    void buttonsFollowTheObject();
    void noObject();
};

void TestObjectEditorHeader::initTestCase()
{
    // The program's own style: its icons are drawn for its dark palette.
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestObjectEditorHeader::selectingBindsTheObject()
{
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    QCOMPARE(f.selector()->count(), 4);
    QCOMPARE(f.selector()->currentText(), QStringLiteral("item 1"));
    QCOMPARE(f.header.currentObject(), f.model.objectAt(0));
    QCOMPARE(f.connector.object(), f.model.objectAt(0));
    QCOMPARE(f.nameEdit()->text(), QStringLiteral("item 1"));
    QSignalSpy selected(&f.header, &ObjectEditorHeader::objectSelected);
    // The spy was created after the fixture, so the selection made during setup is not counted.
    // Exactly one signal with the argument 1 must follow, and the connector must already hold the
    // second object when the call returns.
    f.header.setCurrentIndex(1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(f.connector.object(), f.model.objectAt(1));
    QCOMPARE(f.nameEdit()->text(), QStringLiteral("item 2"));
    // The buttons carry icons and tooltips only.
    for (const char *name : {"editButton", "addButton", "removeButton"}) {
        QVERIFY(f.button(name)->text().isEmpty());
        QCOMPARE(f.button(name)->width(), 32);
        // An icon of the program's set (a name it lacks gives a blank button).
        QVERIFY2(!f.button(name)->icon().pixmap(24, 24).isNull(), name);
    }
    QCOMPARE(f.button("editButton")->toolTip(), QStringLiteral("Rename"));
    QCOMPARE(f.button("addButton")->toolTip(), QStringLiteral("Add ..."));
    QCOMPARE(f.button("removeButton")->toolTip(), QStringLiteral("Remove"));
}

void TestObjectEditorHeader::renameWithReturn_data()
{
    // Both rows must end with the same stored name: leaving the field counts as accepting the
    // edit, just like Return.
    QTest::addColumn<bool>("focusLeaves");
    QTest::newRow("Return") << false;
    QTest::newRow("focus leaves the field") << true;
}

void TestObjectEditorHeader::renameWithReturn()
{
    QFETCH(bool, focusLeaves);
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    QVERIFY(headerShowAndActivate(&f.header));
    SAVE_SCREENSHOT(&f.header, QStringLiteral("objecteditorheader_selecting"));

    QTest::mouseClick(f.button("editButton"), Qt::LeftButton);
    QCOMPARE(f.stack()->currentIndex(), 1);
    QVERIFY(f.nameEdit()->hasFocus());
    // Selects the old name so that the typed text replaces it. Without this the result could be
    // "item 1" with the new name added, as the Escape test shows with its own typing.
    QTest::keyClick(f.nameEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.nameEdit(), QStringLiteral("Main hall"));
    SAVE_SCREENSHOT(&f.header, QStringLiteral("objecteditorheader_renaming"));
    if (focusLeaves)
        f.nameEdit()->clearFocus();
    else
        QTest::keyClick(f.nameEdit(), Qt::Key_Return);

    QCOMPARE(f.stack()->currentIndex(), 0);
    QCOMPARE(f.model.objectAt(0)->value(QStringLiteral("name")).toString(), QStringLiteral("Main hall"));
    QCOMPARE(f.selector()->currentText(), QStringLiteral("Main hall"));
    SAVE_SCREENSHOT(&f.header, QStringLiteral("objecteditorheader_renamed"));
}

void TestObjectEditorHeader::escapeRestoresTheName()
{
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    QVERIFY(headerShowAndActivate(&f.header));
    auto *item = static_cast<PersistentRig::Item *>(f.model.objectAt(0));
    // Forgets the writes made while the fixture was set up, so that the list checked at the end
    // holds only what the abandoned rename caused.
    item->afterSet.clear();

    QTest::mouseClick(f.button("editButton"), Qt::LeftButton);
    QTest::keyClicks(f.nameEdit(), QStringLiteral(" abandoned"));
    QCOMPARE(f.nameEdit()->text(), QStringLiteral("item 1 abandoned"));
    QTest::keyClick(f.nameEdit(), Qt::Key_Escape);

    QCOMPARE(f.stack()->currentIndex(), 0);
    QCOMPARE(f.nameEdit()->text(), QStringLiteral("item 1"));
    QCOMPARE(item->value(QStringLiteral("name")).toString(), QStringLiteral("item 1"));
    QCOMPARE(f.selector()->currentText(), QStringLiteral("item 1"));
    // Two outcomes are accepted: no write at all, or a single write of the name field that put the
    // old value back. In either case nothing may be left pending on the object.
    QVERIFY(item->afterSet.isEmpty() || item->afterSet == QStringList{QStringLiteral("name")});
    QVERIFY(!item->hasPendingValues());
}

void TestObjectEditorHeader::removalQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("requests");
    QTest::newRow("Remove") << int(QMessageBox::Ok) << 1;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 0;
}

void TestObjectEditorHeader::removalQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, requests);
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    QVERIFY(headerShowAndActivate(&f.header));
    f.header.setCurrentIndex(1);
    RecordingPrompterGuard prompter;
    // The accepting answer is Ok although the button reads "Remove": the box carries its own
    // accept text, and its standard buttons are just Cancel.
    prompter->answer = QMessageBox::StandardButton(answer);
    QSignalSpy removals(&f.header, &ObjectEditorHeader::removeRequested);

    QTest::mouseClick(f.button("removeButton"), Qt::LeftButton);

    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Remove"));
    QCOMPARE(box.text,
             QStringLiteral("Are you sure you want to remove \"item 2\" from this scenario? This cannot be undone."));
    QCOMPARE(box.acceptText, QStringLiteral("Remove"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QCOMPARE(box.parent.data(), &f.header);
    QCOMPARE(removals.count(), requests);
    // Asking removes nothing by itself.
    QCOMPARE(f.model.rowCount(), 4);
}

void TestObjectEditorHeader::buttonsFollowTheObject_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("canRename");
    QTest::addColumn<bool>("canRemove");
    // Rows count from 0 and ids from 1, so row 2 is the object with id 3 and row 3 the one with id
    // 4.
    QTest::newRow("ordinary object") << 0 << true << true;
    QTest::newRow("fixed object (speaker group)") << 2 << false << false;
    QTest::newRow("object that cannot be removed") << 3 << true << false;
}

void TestObjectEditorHeader::buttonsFollowTheObject()
{
    QFETCH(int, row);
    QFETCH(bool, canRename);
    QFETCH(bool, canRemove);
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    f.header.setCurrentIndex(row);
    QCOMPARE(f.button("editButton")->isEnabled(), canRename);
    QCOMPARE(f.button("removeButton")->isEnabled(), canRemove);
    QVERIFY(f.button("addButton")->isEnabled());
}

void TestObjectEditorHeader::noObject()
{
    HeaderFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    QVERIFY(headerShowAndActivate(&f.header));
    // The index -1 stands for no selection. Renaming and removing need an object and go off, while
    // adding does not and stays available.
    f.header.setCurrentIndex(-1);
    QVERIFY(!f.header.currentObject());
    QVERIFY(!f.connector.object());
    QVERIFY(!f.button("editButton")->isEnabled());
    QVERIFY(!f.button("removeButton")->isEnabled());
    QVERIFY(f.button("addButton")->isEnabled());
    QMenu *menu = f.button("addButton")->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions(), (QList<QAction *>{&f.addSpeaker, &f.addAmplifier}));
    // Pressing the button opens the menu of add actions.
    QTimer::singleShot(0, menu, [menu] {
        QVERIFY(menu->isVisible());
        menu->close();
    });
    // The timer above is queued before this click because the open menu runs an event loop of its
    // own. The timer fires inside that loop, checks the menu and closes it, and only then does the
    // click return.
    QTest::mouseClick(f.button("addButton"), Qt::LeftButton);
    SAVE_SCREENSHOT(&f.header, QStringLiteral("objecteditorheader_no_object"));
}

HALCYRA_WIDGET_TEST_MAIN(TestObjectEditorHeader)
#include "tst_objecteditorheader.moc"

// Editor fields bound to a persistent object (whose "pos_x" is clamped to at
// least 0.01), driven with keys as a user would: one table of cases, each a
// step and what the object and the fields show afterwards.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QtTest>

#include "scenario/editors/widgetmodelconnector.h"
#include "support/persistentrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using PersistentRig::Item;

namespace {

// An editor of items: position, name, a reference chosen by data and the
// doubled position shown read-only.
struct ConnectorFixture
{
    // Leaves a shown-ready form bound to the first item: pos_x is 1.0 and ref_id is 20, which sits
    // in row 1 of the combo box. The cases measure every change against this state.
    ConnectorFixture()
    {
        rig.addItems({1, 2});
        model.resetFromDb();
        item = model.itemAt(0);
        item->setValue(QStringLiteral("ref_id"), 20);
        auto *layout = new QFormLayout(&form);
        form.setObjectName(QStringLiteral("itemEditor"));
        position->setObjectName(QStringLiteral("positionBox"));
        // The box itself accepts negative numbers, so a typed -5 reaches the object and the
        // clamping to 0.01 is the object's doing, not the widget's.
        position->setRange(-10.0, 100.0);
        position->setDecimals(2);
        name->setObjectName(QStringLiteral("nameField"));
        reference->setObjectName(QStringLiteral("referenceBox"));
        doubled->setObjectName(QStringLiteral("doubledField"));
        for (int ref : {10, 20, 30}) {
            auto *row = new QStandardItem(QStringLiteral("Reference %1").arg(ref));
            // The number under Qt::UserRole, not the text, is what ref_id is matched with: 10, 20
            // and 30 are rows 0, 1 and 2.
            row->setData(ref, Qt::UserRole);
            references.appendRow(row);
        }
        reference->setModel(&references);
        layout->addRow(QStringLiteral("Position"), position);
        layout->addRow(QStringLiteral("Name"), name);
        layout->addRow(QStringLiteral("Reference"), reference);
        layout->addRow(QStringLiteral("Doubled"), doubled);
        connector.addDoubleSpinBox(QStringLiteral("pos_x"), position);
        connector.addLineEdit(QStringLiteral("name"), name);
        connector.addComboBoxByData(QStringLiteral("ref_id"), reference);
        connector.addReadOnlyLineEdit(QStringLiteral("calc.doubled"), doubled);
        connector.setObject(item);
        connector.updateWidgets();
        // Setting ref_id above counts as a write too. Clearing the record last leaves only the
        // step's own writes for the exact comparison in cases().
        item->afterSet.clear();
    }

    // The order of these members matters: the model is built from the rig's manager and the fields
    // are children of the form. Destruction runs in reverse, so the connector goes before the
    // fields and the item it connects.
    PersistentRig::Rig rig;
    PersistentRig::ItemsModel model{rig.manager.get()};
    // Becomes null by itself when the item is deleted, which is how cases() recognises a destroyed
    // object.
    QPointer<Item> item;
    QWidget form;
    QDoubleSpinBox *position = new QDoubleSpinBox(&form);
    QLineEdit *name = new QLineEdit(&form);
    QComboBox *reference = new QComboBox(&form);
    QLineEdit *doubled = new QLineEdit(&form);
    QStandardItemModel references;
    WidgetModelConnector connector;
};

// Ctrl+A selects the old content so that the first key replaces it. The text arrives one key at a
// time, so a field that commits while typing also commits intermediate values.
void connectorTypeInto(QWidget *widget, const QString &text)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
}

// The steps of the cases.
void enterBelowLimit(ConnectorFixture &f)
{
    // Has to be announced before the typing. Qt Test also fails the case if the message never
    // comes, so this checks that the cleaning took place.
    QTest::ignoreMessage(QtDebugMsg, "Value cleaned after editing: QVariant(double, -5) -> QVariant(double, 0.01)");
    connectorTypeInto(f.position, QStringLiteral("-5"));
}
void enterInRange(ConnectorFixture &f)
{
    // The keys give 1, 12, 12 and 12.5. The first equals the 1.0 already shown and the decimal
    // point changes no value, so only 12 and 12.5 are written.
    connectorTypeInto(f.position, QStringLiteral("12.5"));
}
void renameWithReturn(ConnectorFixture &f)
{
    connectorTypeInto(f.name, QStringLiteral("Stage"));
    // Moves the cursor without editing the text, so the modified flag set by typing stays until
    // Return commits.
    QTest::keyClick(f.name, Qt::Key_Home);
    QTest::keyClick(f.name, Qt::Key_Return);
}
void renameElsewhereWhileTyping(ConnectorFixture &f)
{
    connectorTypeInto(f.name, QStringLiteral("half typed"));
    // The typed text was not committed, so this is the only write of the name expected. It
    // replaces the half typed text although the field has the focus.
    f.item->setValue(QStringLiteral("name"), QStringLiteral("from the view"));
}
void moveElsewhereThenRefresh(ConnectorFixture &f)
{
    f.item->setValue(QStringLiteral("pos_x"), 7.0);
    f.item->setValue(QStringLiteral("ref_id"), 30);
    // Everything is already up to date here. A refresh that wrote back would add a key to the two
    // recorded by the lines above.
    f.connector.updateWidgets();
    f.connector.updateWidget(f.reference);
}
void samePositionNewPrefix(ConnectorFixture &f)
{
    // With the new prefix the change of pos_x to 9 reaches no field: the spin box stays at 1 and
    // the doubled field at 2. The null widget below must be tolerated and refresh nothing.
    f.connector.setObject(f.item, QStringLiteral("member."));
    f.item->setValue(QStringLiteral("pos_x"), 9.0);
    f.connector.updateWidget(nullptr);
}
void changeOfUnregisteredKey(ConnectorFixture &f)
{
    f.item->setValue(QStringLiteral("detail.level"), 3.0);
}
void editAfterDestruction(ConnectorFixture &f)
{
    f.item->removeFromDb();
    // No event loop runs between the removal and the typing, so the pending deletion is carried
    // out here. Otherwise the edits below could still meet a living object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    connectorTypeInto(f.position, QStringLiteral("42"));
    connectorTypeInto(f.name, QStringLiteral("ghost"));
    QTest::keyClick(f.name, Qt::Key_Return);
    f.connector.updateWidgets();
}
void chooseWithKeys(ConnectorFixture &f)
{
    f.reference->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.reference, Qt::Key_Down);
}
void removeCurrentChoice(ConnectorFixture &f)
{
    // Row 1 is the current choice, 20. The combo box drops to -1, but that is not a user's choice,
    // so ref_id must remain 20.
    f.references.removeRow(1);
}
void resetAndRefillChoices(ConnectorFixture &f)
{
    f.references.clear();
    QCOMPARE(f.reference->currentIndex(), -1);
    // In this order 20 is in row 1 and 30 in row 0. A combo box that simply took the first row to
    // arrive would show 30, so row 1 proves a match by data.
    for (int ref : {30, 20}) {
        auto *row = new QStandardItem(QStringLiteral("Reference %1").arg(ref));
        row->setData(ref, Qt::UserRole);
        f.references.appendRow(row);
    }
}
void valueWithoutItem(ConnectorFixture &f)
{
    f.item->setValue(QStringLiteral("ref_id"), 99);
}
void registerNameTwice(ConnectorFixture &f)
{
    auto *later = new QLineEdit(&f.form);
    later->setObjectName(QStringLiteral("laterNameField"));
    f.form.layout()->addWidget(later);
    f.connector.addLineEdit(QStringLiteral("name"), later);
    // The earlier field still commits, but only the later one is written.
    connectorTypeInto(f.name, QStringLiteral("Front"));
    // Commits "Front" from the earlier field. That field is not written again, so it still shows
    // "Front", with its modified flag set, after the object's name becomes "Back".
    QTest::keyClick(f.name, Qt::Key_Return);
    QCOMPARE(later->text(), QStringLiteral("Front"));
    f.item->setValue(QStringLiteral("name"), QStringLiteral("Back"));
    QCOMPARE(later->text(), QStringLiteral("Back"));
}

} // namespace

using ConnectorStep = void (*)(ConnectorFixture &);
// Lets the table store a function pointer in a QVariant. It must stand at global scope and before
// the column of this type is added.
Q_DECLARE_METATYPE(ConnectorStep)

class TestWidgetModelConnector : public QObject
{
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
};

void TestWidgetModelConnector::cases_data()
{
    QTest::addColumn<ConnectorStep>("step");
    QTest::addColumn<double>("position");      // the object's pos_x (NaN: gone)
    QTest::addColumn<double>("positionShown"); // the spin box
    QTest::addColumn<QString>("doubledShown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nameShown");
    // Compared with QLineEdit::isModified(), which typing sets and setText() clears: true means
    // that the connector has not rewritten the field since the user typed.
    QTest::addColumn<bool>("nameFieldUntouched"); // the user's edit state survives
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("referenceRow");
    QTest::addColumn<QStringList>("written"); // keys set on the object during the step

    // NaN equals nothing, itself included, so cases() tests for it with qIsNaN().
    const double gone = qQNaN();
    QTest::newRow("clamped value shown in the focused box")
        << &enterBelowLimit << 0.01 << 0.01 << "0.02" << "item 1" << "item 1" << false << 20 << 1
        << QStringList{"pos_x"};
    QTest::newRow("value in range stays as typed")
        << &enterInRange << 12.5 << 12.5 << "25" << "item 1" << "item 1" << false << 20 << 1
        << QStringList{"pos_x", "pos_x"}; // 12, then 12.5
    QTest::newRow("own echo leaves the edited field alone")
        << &renameWithReturn << 1.0 << 1.0 << "2" << "Stage" << "Stage" << true << 20 << 1 << QStringList{"name"};
    QTest::newRow("change from elsewhere rewrites the focused field")
        << &renameElsewhereWhileTyping << 1.0 << 1.0 << "2" << "from the view" << "from the view" << false << 20 << 1
        << QStringList{"name"};
    QTest::newRow("refreshes never write back")
        << &moveElsewhereThenRefresh << 7.0 << 7.0 << "14" << "item 1" << "item 1" << false << 30 << 2
        << QStringList{"pos_x", "ref_id"};
    QTest::newRow("same object with a new prefix only changes the prefix")
        << &samePositionNewPrefix << 9.0 << 1.0 << "2" << "item 1" << "item 1" << false << 20 << 1
        << QStringList{"pos_x"};
    QTest::newRow("key without a widget changes no field")
        << &changeOfUnregisteredKey << 1.0 << 1.0 << "2" << "item 1" << "item 1" << false << 20 << 1
        << QStringList{"detail.level"};
    // The name, the reference and the written keys are fillers here, because cases() returns
    // before comparing them. The box keeps the typed 42 while the doubled field stays at 2.
    QTest::newRow("destroyed object: edits change nothing")
        << &editAfterDestruction << gone << 42.0 << "2" << "" << "ghost" << true << 0 << 1 << QStringList{};
    QTest::newRow("user's choice in a combo box commits")
        << &chooseWithKeys << 1.0 << 1.0 << "2" << "item 1" << "item 1" << false << 30 << 2 << QStringList{"ref_id"};
    QTest::newRow("current item removed from the model writes nothing")
        << &removeCurrentChoice << 1.0 << 1.0 << "2" << "item 1" << "item 1" << false << 20 << -1 << QStringList{};
    QTest::newRow("model reset and refilled shows the object's value")
        << &resetAndRefillChoices << 1.0 << 1.0 << "2" << "item 1" << "item 1" << false << 20 << 1 << QStringList{};
    QTest::newRow("value matching no item selects nothing")
        << &valueWithoutItem << 1.0 << 1.0 << "2" << "item 1" << "item 1" << false << 99 << -1
        << QStringList{"ref_id"};
    QTest::newRow("name registered twice")
        << &registerNameTwice << 1.0 << 1.0 << "2" << "Back" << "Front" << true << 20 << 1
        << QStringList{"name", "name"};
}

void TestWidgetModelConnector::cases()
{
    QFETCH(ConnectorStep, step);
    QFETCH(double, position);
    QFETCH(double, positionShown);
    QFETCH(QString, doubledShown);
    QFETCH(QString, name);
    QFETCH(QString, nameShown);
    QFETCH(bool, nameFieldUntouched);
    QFETCH(int, reference);
    QFETCH(int, referenceRow);
    QFETCH(QStringList, written);

    ConnectorFixture f;
    QVERIFY2(f.rig.ok, qPrintable(f.rig.error));
    f.form.show();
    QApplication::setActiveWindow(&f.form);
    // Widgets get real keyboard focus only in an active window, and several cases depend on the
    // edited field having it.
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    QCOMPARE(f.position->value(), 1.0);
    QCOMPARE(f.reference->currentIndex(), 1);

    step(f);
    // A failed QCOMPARE inside a step returns from that step only, so the failure has to be picked
    // up here.
    if (QTest::currentTestFailed())
        return;
    // Each run of other characters in the row's name becomes one underscore: "user's choice" turns
    // into "user_s_choice".
    SAVE_SCREENSHOT(&f.form, QStringLiteral("widgetmodelconnector_") + QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_")));

    QCOMPARE(f.position->value(), positionShown);
    QCOMPARE(f.doubled->text(), doubledShown);
    QCOMPARE(f.name->text(), nameShown);
    QCOMPARE(f.name->isModified(), nameFieldUntouched);
    QCOMPARE(f.reference->currentIndex(), referenceRow);
    // The item pointer is null in this case, so the comparisons below must not be reached.
    if (qIsNaN(position)) {
        QVERIFY(f.item.isNull());
        QVERIFY(!f.connector.object());
        return;
    }
    QCOMPARE(f.item->value(QStringLiteral("pos_x")).toDouble(), position);
    QCOMPARE(f.item->value(QStringLiteral("name")).toString(), name);
    QCOMPARE(f.item->value(QStringLiteral("ref_id")).toInt(), reference);
    // Compares order and number as well as keys, so a surplus write of an unchanged value fails
    // the case.
    QCOMPARE(f.item->afterSet, written);
}

HALCYRA_WIDGET_TEST_MAIN(TestWidgetModelConnector)
#include "tst_widgetmodelconnector.moc"

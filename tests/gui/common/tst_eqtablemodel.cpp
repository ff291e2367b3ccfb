/*
 * Checks the table model that shows the equalizer bands of one preset channel, from reading cells
 * to editing them in a view. The tests build an EqFixture whose bands become the rows, then change
 * one side and look at the other: preset writes must show up as model signals and cell values, and
 * setData() must show up in f.stored(). The model also feeds eqModelRowFilter(), which turns a row
 * into a filter, and the delegate, which asks it through roles how to edit a cell. Since fixtures
 * are not shared, the tests do not depend on their order.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest/QtTest>

#include <complex>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTableView>

#include "common/plots/eqmodelrowfilter.h"
#include "common/views/styledeqtabledelegate.h"
#include "eqfixture.h"
#include "pxa/dsp/biquadfilter.h"
#include "support/eqtypes.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"


// Qt Test finds the tests as private slots and runs them in the order of declaration. A slot
// ending in _data fills the table for the slot of the same name without that ending, which then
// runs once for each table row.
class TestEqTableModel : public QObject
{
    Q_OBJECT

private slots:
    void readsTheBandsOfItsChannel();
    void passesTheModelTesterThroughChanges();
    void resetsAnnounceBeforeTheRowsMove();
    void writesReachThePreset();
    void wrongTypesAreIgnored_data();
    void wrongTypesAreIgnored();
    void refusedValueKeepsThePreset();
    void rowFilterFollowsTheRow();
    void cellsDescribeTheirEditors_data();
    void cellsDescribeTheirEditors();
    void gainAndQualityFollowTheType_data();
    void gainAndQualityFollowTheType();
    void typeChangeRefreshesTheRow();
    void userEditsThroughTheStyledDelegate();
};

void TestEqTableModel::readsTheBandsOfItsChannel()
{
    // The two bands differ in every field, so a mixed-up row gives a wrong value below.
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}, {Pxa::HighPass12, 80, 0, 0.7, false}});
    EqTableModel &m = *f.model;
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnCount(), 5);
    QCOMPARE(m.index(0, 0).data(EqValueRole), QVariant(true));
    QCOMPARE(m.index(0, 0).data(Qt::DisplayRole), QVariant(true));
    QCOMPARE(m.index(1, 0).data(EqValueRole), QVariant(false));
    // The type comes as a plain number under EqValueRole; its name is what the display and edit
    // roles give, as cellsDescribeTheirEditors() checks.
    QCOMPARE(m.index(0, 1).data(EqValueRole), QVariant(int(Pxa::Bell)));
    QCOMPARE(m.index(1, 1).data(EqValueRole), QVariant(int(Pxa::HighPass12)));
    QCOMPARE(m.index(0, 2).data(Qt::EditRole), QVariant(1000.0));
    QCOMPARE(m.index(0, 2).data(EqValueRole), QVariant(1000.0));
    QCOMPARE(m.index(0, 3).data(Qt::EditRole), QVariant(-6.0));
    QCOMPARE(m.index(1, 4).data(EqValueRole), QVariant(0.7));
    // Without a sample rate in the preset: 48 kHz, on every index.
    QCOMPARE(m.index(1, 3).data(EqSampleRateRole), QVariant(48000.0));
    QCOMPARE(m.index(0, 0).data(EqSampleRateRole), QVariant(48000.0));
}

void TestEqTableModel::passesTheModelTesterThroughChanges()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    // The tester listens to the model's signals and checks its consistency after them, so the band
    // count changes below are verified beyond the row counts compared here. Its findings count as
    // failures of this test.
    QAbstractItemModelTester tester(f.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    // Gain is column 3, and one written value must give exactly one dataChanged for that cell.
    f.preset->setValue(EqFixture::band(0, "gain"), 3.0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), f.model->index(0, 3));
    f.preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 4);
    QCOMPARE(f.model->rowCount(), 4);
    // Band 3 exists only since the count went up to 4, so this proves that the model also follows
    // bands added after it was built.
    f.preset->setValue(EqFixture::band(3, "active"), false);
    QCOMPARE(changed.last().at(0).toModelIndex(), f.model->index(3, 0));
    f.preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 1);
    QCOMPARE(f.model->rowCount(), 1);
    // Changes of another channel are not ours.
    const int before = changed.count();
    f.preset->setChildCount(A("/device/output[1]"), QStringLiteral("eq"), 1);
    f.preset->setValue(A("/device/output[1]/eq[0]/gain"), 2.0);
    // Both writes to output[1] must leave the signal count and the row count alone, as this model
    // shows output[0].
    QCOMPARE(changed.count(), before);
    QCOMPARE(f.model->rowCount(), 1);
}

// A change of the channel's band count resets the model, which then counts the
// new rows; a replaced preset is announced before its content changes.
void TestEqTableModel::resetsAnnounceBeforeTheRowsMove()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}, {Pxa::Bell, 2000, 3, 1, true}});
    QAbstractItemModelTester tester(f.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Each list takes the row count the model reports at the moment of the signal, which shows
    // whether the signal came before or after the change.
    QList<int> announced;
    QList<int> done;
    connect(f.model.get(), &QAbstractItemModel::modelAboutToBeReset, this, [&] { announced << f.model->rowCount(); });
    connect(f.model.get(), &QAbstractItemModel::modelReset, this, [&] { done << f.model->rowCount(); });

    f.preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 5);
    // For a plain count change only the announcement itself is required; the count seen at that
    // moment is not compared.
    QVERIFY(!announced.isEmpty());
    // One entry means one reset, and its 5 means that the new rows can already be counted when
    // modelReset arrives.
    QCOMPARE(done, QList<int>{5});

    // The whole preset replaced by one with a single band.
    const std::unique_ptr<Pxa::DPreset> narrower(f.preset->clone());
    // The clone starts with the five bands set above and is cut to one, while the model's own
    // preset still has five.
    narrower->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 1);
    announced.clear();
    done.clear();
    f.preset->copyFrom(*narrower, true);
    // The first announcement must still see the five old rows. QList::value() gives 0 for a
    // missing entry, so an absent signal fails the comparison instead of reading outside the list.
    QCOMPARE(announced.value(0), 5);
    // Replacing the preset may reset the model more than once; what counts is that the last reset
    // ends with one row.
    QCOMPARE(done.value(done.size() - 1), 1);
}

void TestEqTableModel::writesReachThePreset()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    EqTableModel &m = *f.model;
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // The writes use EditRole and EqValueRole in turn, since both must reach the preset.
    QVERIFY(m.setData(m.index(0, 0), false, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 1), int(Pxa::LowShelf12), EqValueRole));
    QVERIFY(m.setData(m.index(0, 2), 2500.0, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 3), 4.5, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 4), 3.2, EqValueRole));
    QCOMPARE(f.stored(0, "active"), QVariant(false));
    QCOMPARE(f.stored(0, "eqtype").toInt(), int(Pxa::LowShelf12));
    QCOMPARE(f.stored(0, "frequency"), QVariant(2500.0));
    QCOMPARE(f.stored(0, "gain"), QVariant(4.5));
    QCOMPARE(f.stored(0, "quality"), QVariant(3.2));
    // Each of the five writes changes the stored value and gives one signal. The type is no
    // exception: its signal spans the row but is still a single one.
    QCOMPARE(changed.count(), 5);
    // The preset converts what it is given: a fraction for the type is rounded.
    QVERIFY(m.setData(m.index(0, 1), 2.5, Qt::EditRole));
    QCOMPARE(f.stored(0, "eqtype").toInt(), int(Pxa::HighPass12));
}

void TestEqTableModel::wrongTypesAreIgnored_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("switch from text") << 0 << QVariant(QStringLiteral("true"));
    QTest::newRow("switch from number") << 0 << QVariant(1);
    QTest::newRow("type from text") << 1 << QVariant(QStringLiteral("4"));
    QTest::newRow("frequency from text") << 2 << QVariant(QStringLiteral("1k"));
    // An invalid QVariant would read as 0 if it were converted to a number, and the stored gain of
    // -6 would be lost.
    QTest::newRow("gain from nothing") << 3 << QVariant();
    // The list holds 1.0 while the band has a Q of 2, so unpacking the list would be noticed.
    QTest::newRow("Q from a list") << 4 << QVariant(QVariantList{1.0});
}

void TestEqTableModel::wrongTypesAreIgnored()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    // Read from the model because the column, and with it the type of the value, changes with the
    // table row.
    const QVariant before = f.model->index(0, column).data(EqValueRole);
    // The EQ table answers true whatever the preset did with the value.
    QVERIFY(f.model->setData(f.model->index(0, column), value, Qt::EditRole));
    QVERIFY(f.model->setData(f.model->index(0, column), value, EqValueRole));
    QCOMPARE(f.model->index(0, column).data(EqValueRole), before);
    // Neither of the two writes may send dataChanged, as nothing has changed.
    QCOMPARE(changed.count(), 0);
}

void TestEqTableModel::refusedValueKeepsThePreset()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    const Pxa::TIAddr address = EqFixture::band(0, "frequency");
    // The message must be registered before the write that causes it. Qt Test also fails the test
    // if the warning never comes, so this line demands the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Table value refused: %1 "
                                                                 "Illegal data 30000 (double) for item of tag frequency.")
                                                      .arg(address.toString())));
    // 30000 lies above the maximum of 20000 for a frequency. The write still answers true, so a
    // caller learns of the refusal from the warning and the unchanged value, not from the result.
    QVERIFY(f.model->setData(f.model->index(0, 2), 30000.0, Qt::EditRole));
    QCOMPARE(f.stored(0, "frequency"), QVariant(1000.0));
    // Outside the table nothing is written.
    f.model->setData(f.model->index(3, 2), 500.0, Qt::EditRole);
    // The cell exists, but DisplayRole does not write, unlike EditRole and EqValueRole.
    f.model->setData(f.model->index(0, 2), 500.0, Qt::DisplayRole);
    QCOMPARE(f.stored(0, "frequency"), QVariant(1000.0));
}

void TestEqTableModel::rowFilterFollowsTheRow()
{
    // The rows differ only in the switch, so any difference between their filters comes from it.
    EqFixture f({{Pxa::Bell, 1000, 6, 1.5, true}, {Pxa::Bell, 1000, 6, 1.5, false}});
    const std::unique_ptr<Pxa::Filter> on = eqModelRowFilter(f.model.get(), 0);
    auto *biquad = dynamic_cast<Pxa::BiquadFilter *>(on.get());
    // A null pointer ends the test here, before the lines below use it.
    QVERIFY(biquad);
    QCOMPARE(biquad->frequency(), 1000.0);
    QCOMPARE(biquad->gain(), 6.0);
    QCOMPARE(biquad->q(), 1.5);
    QCOMPARE(biquad->type(), int(Pxa::Bell));
    QCOMPARE(biquad->grid().sampleRate, 48000.0);
    QCOMPARE(biquad->grid().pointCount, 8193u);
    // A bell's peak is its gain: 6 dB is a factor of 10^(6/20).
    QVERIFY(std::abs(std::abs(biquad->response(2 * M_PI * 1000)) - std::pow(10.0, 0.3)) < 1e-6);

    const std::unique_ptr<Pxa::Filter> off = eqModelRowFilter(f.model.get(), 1);
    // A band that is switched off still has a filter, so a caller can tell it from a row of
    // unknown type, which gives null.
    QVERIFY(off);
    QVERIFY(!dynamic_cast<Pxa::BiquadFilter *>(off.get()));
    // The response is exactly 1 with no phase: the band passes the signal unchanged in spite of
    // its 6 dB gain.
    QCOMPARE(off->response(2 * M_PI * 1000), std::complex<double>(1.0, 0.0));
    QCOMPARE(off->grid().sampleRate, 48000.0);

    // A row of an unknown type (only possible in another model) has no filter.
    QStandardItemModel other(1, 5);
    other.setData(other.index(0, 0), true, EqValueRole);
    // The known types run from 0 to 10, so 11 is the first number past them.
    other.setData(other.index(0, 1), 11, EqValueRole);
    other.setData(other.index(0, 2), 1000.0, EqValueRole);
    // The sample rate is set on column 0 alone, so that is the cell the filter must take it from.
    other.setData(other.index(0, 0), 96000.0, EqSampleRateRole);
    QVERIFY(!eqModelRowFilter(&other, 0));
    // With a known type and a Q the same row yields a filter, even though its gain cell was never
    // set.
    other.setData(other.index(0, 1), 4, EqValueRole);
    other.setData(other.index(0, 4), 1.0, EqValueRole);
    const std::unique_ptr<Pxa::Filter> rate = eqModelRowFilter(&other, 0);
    QVERIFY(rate);
    QCOMPARE(rate->grid().sampleRate, 96000.0);
}

void TestEqTableModel::cellsDescribeTheirEditors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    using D = EqTableDelegate;
    // Band 0: Bell, 1000 Hz, -6 dB, Q 2, on. The test schema's items have no unit.
    QTest::newRow("switch kind") << 0 << int(D::CellKindRole) << QVariant(QStringLiteral("button"));
    QTest::newRow("switch shown as a check button") << 0 << int(D::ButtonKindRole) << QVariant(QStringLiteral("checkbox"));
    QTest::newRow("type kind") << 1 << int(D::CellKindRole) << QVariant(QStringLiteral("valuelist"));
    QTest::newRow("type shown by name") << 1 << int(Qt::DisplayRole) << QVariant(QStringLiteral("Bell"));
    // EditRole gives the name too, so code that needs the number has to use ValueIndexRole or
    // EqValueRole.
    QTest::newRow("type edited by name") << 1 << int(Qt::EditRole) << QVariant(QStringLiteral("Bell"));
    QTest::newRow("type index") << 1 << int(EqTableModel::ValueIndexRole) << QVariant(int(Pxa::Bell));
    QTest::newRow("type labels") << 1 << int(D::LabelsRole) << QVariant(eqTypeNames());
    // Values and labels belong together by position: the label at place i names the value at place
    // i.
    QTest::newRow("type values") << 1 << int(D::ValuesRole)
                                 << QVariant(QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // An invalid value leaves the alignment to whoever draws the cell.
    QTest::newRow("type not aligned") << 1 << int(Qt::TextAlignmentRole) << QVariant();
    QTest::newRow("frequency kind") << 2 << int(D::CellKindRole) << QVariant(QStringLiteral("scalar"));
    QTest::newRow("frequency shown in kilo with its blank unit") << 2 << int(Qt::DisplayRole) << QVariant(QStringLiteral("1 k"));
    QTest::newRow("frequency minimum") << 2 << int(D::MinimumRole) << QVariant(20.0);
    QTest::newRow("frequency maximum") << 2 << int(D::MaximumRole) << QVariant(20000.0);
    // The step is stored as one over the factor: a factor of 2 gives 1 / 2 = 0.5, and the factor
    // of 100 for Q gives 1 / 100 = 0.01.
    QTest::newRow("frequency step of a factor 2") << 2 << int(D::ResolutionRole) << QVariant(0.5);
    QTest::newRow("frequency suffix") << 2 << int(D::UnitRole) << QVariant(QStringLiteral(" "));
    // A cell without a list answers with an empty string list for the labels but with an invalid
    // value for the values.
    QTest::newRow("frequency has no list") << 2 << int(D::LabelsRole) << QVariant(QStringList());
    QTest::newRow("frequency has no list values") << 2 << int(D::ValuesRole) << QVariant();
    QTest::newRow("frequency right aligned") << 2 << int(Qt::TextAlignmentRole)
                                             << QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    // The blank unit leaves a space at the end of the text, so -6 is shown as "-6 ".
    QTest::newRow("gain shown") << 3 << int(Qt::DisplayRole) << QVariant(QStringLiteral("-6 "));
    QTest::newRow("Q step of a factor 100") << 4 << int(D::ResolutionRole) << QVariant(0.01);
    QTest::newRow("row number") << 4 << int(D::EqIdRole) << QVariant(0);
    QTest::newRow("not highlighted") << 4 << int(D::HighlightedRole) << QVariant(false);
}

void TestEqTableModel::cellsDescribeTheirEditors()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    const QVariant value = f.model->index(0, column).data(role);
    QCOMPARE(value, expected);
}

void TestEqTableModel::gainAndQualityFollowTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("gain");
    QTest::addColumn<bool>("quality");
    // Gain applies to the bell and the shelves; Q applies to the bell and the types ending in 12.
    // The row names are also test data: the test compares them with eqTypeName(), so they cannot
    // be reworded freely.
    QTest::newRow("LP6") << int(Pxa::LowPass6) << false << false;
    QTest::newRow("LP12") << int(Pxa::LowPass12) << false << true;
    QTest::newRow("HP6") << int(Pxa::HighPass6) << false << false;
    QTest::newRow("HP12") << int(Pxa::HighPass12) << false << true;
    QTest::newRow("Bell") << int(Pxa::Bell) << true << true;
    QTest::newRow("LSH6") << int(Pxa::LowShelf6) << true << false;
    QTest::newRow("LSH12") << int(Pxa::LowShelf12) << true << true;
    QTest::newRow("HSH6") << int(Pxa::HighShelf6) << true << false;
    QTest::newRow("HSH12") << int(Pxa::HighShelf12) << true << true;
    QTest::newRow("AP6") << int(Pxa::Allpass6) << false << false;
    QTest::newRow("AP12") << int(Pxa::Allpass12) << false << true;
}

void TestEqTableModel::gainAndQualityFollowTheType()
{
    QFETCH(int, type);
    QFETCH(bool, gain);
    QFETCH(bool, quality);
    EqFixture f({{type, 1000, 0, 0.7, true}});
    const auto enabled = [&](int column) { return bool(f.model->flags(f.model->index(0, column)) & Qt::ItemIsEnabled); };
    QVERIFY(enabled(EqTableModel::ActiveColumn));
    QVERIFY(enabled(EqTableModel::TypeColumn));
    QVERIFY(enabled(EqTableModel::FrequencyColumn));
    QCOMPARE(enabled(EqTableModel::GainColumn), gain);
    QCOMPARE(enabled(EqTableModel::QualityColumn), quality);
    QCOMPARE(EqTableModel::eqTypeName(type), QString(QTest::currentDataTag()));
}

void TestEqTableModel::typeChangeRefreshesTheRow()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    // A number past the last type gets a question mark instead of a name.
    QCOMPARE(EqTableModel::eqTypeName(11), QStringLiteral("?"));
    QCOMPARE(f.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("EQ-Type"));
    QCOMPARE(f.model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Quality"));
    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    // Gain and Q switch off with a low pass: the views must read the whole row again.
    f.preset->setValue(EqFixture::band(0, "eqtype"), int(Pxa::LowPass6));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), f.model->index(0, EqTableModel::ActiveColumn));
    QCOMPARE(changed.last().at(1).toModelIndex(), f.model->index(0, EqTableModel::QualityColumn));
    // Highlighting a row refreshes it and the one highlighted before.
    f.model->setHighlightedRow(0);
    QCOMPARE(f.model->index(0, 2).data(EqTableDelegate::HighlightedRole), QVariant(true));
    // No row was highlighted before, so only row 0 is refreshed and the count goes from 1 to 2.
    QCOMPARE(changed.count(), 2);
    // -1 takes the highlight away; only the row that had it is refreshed.
    f.model->setHighlightedRow(-1);
    QCOMPARE(f.model->index(0, 2).data(EqTableDelegate::HighlightedRole), QVariant(false));
    QCOMPARE(changed.count(), 3);
}

void TestEqTableModel::userEditsThroughTheStyledDelegate()
{
    // Declared before the view, so the view is destroyed first, while its model still exists.
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    QTableView view;
    // With all triggers a single click is enough to open an editor.
    view.setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The view does not take ownership of a delegate, so the delegate gets the view as its parent
    // to be deleted with it.
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.setModel(f.model.get());
    view.resize(500, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The type: a click opens the value list, the next entry is a high shelf.
    const QModelIndex type = f.model->index(0, EqTableModel::TypeColumn);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(type).center());
    // Item views create their editors as children of the viewport, so the search starts there.
    auto *combo = view.viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("Bell"));
    // One step down from Bell is LowShelf6. The value must be stored at once, without Return or a
    // change of focus. The gain part below relies on this type too: a low pass would disable the
    // gain cell.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(f.stored(0, "eqtype").toInt(), int(Pxa::LowShelf6));
    view.closePersistentEditor(type);
    QTest::keyClick(view.viewport(), Qt::Key_Escape);

    // The gain: typed into its spin box.
    const QModelIndex gain = f.model->index(0, EqTableModel::GainColumn);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(gain).center());
    auto *spin = view.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    // Selecting the text makes the typed digits replace the old -6 rather than join it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("4.5"));
    QTest::keyClick(spin, Qt::Key_Return);
    // Return may hand the value over only when the event loop runs, so the comparison is repeated
    // until it holds or times out.
    QTRY_COMPARE(f.stored(0, "gain"), QVariant(4.5));
    SAVE_SCREENSHOT(&view, QStringLiteral("eqtablemodel_styled_delegate"));
}

// The class has Q_OBJECT inside a .cpp file, so the code moc generates for it must be included
// after it.
HALCYRA_WIDGET_TEST_MAIN(TestEqTableModel)
#include "tst_eqtablemodel.moc"

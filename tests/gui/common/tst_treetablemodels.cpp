/*
 * Tests the table models that show the EQ bands and filters of one preset output as rows and their
 * properties as columns. Most tests build a preset in the fixture, bind a model to it with
 * setPreset, then change values either through the model or directly in the preset. They then
 * compare the emitted signals, cell roles, flags and row counts, so both directions of the link
 * between model and preset are covered. Spies are attached after binding, so that signals raised
 * by setPreset itself are not counted. The preset source, the default locale and the application
 * name outlive a single test.
 */
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include "common/models/developereqtablemodel.h"
#include "common/models/dynamiceqtablemodel.h"
#include "common/models/eqtablemodel.h"
#include "common/models/filtertablemodel.h"
#include "common/models/zordeveloperfiltertablemodel.h"
#include "pxa/dsp/biquadparam.h"
#include "pxa/dsp/filter.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/developerpresets.h"
#include "support/treetesthelpers.h"
#include "support/widgettestmain.h"

namespace {

using TreeTableRole = AbstractTreeTableModel::Role;

// Models are bound to this address; a change under another output therefore counts as foreign to
// them.
const Pxa::TIAddr treeTableOutput0 = A("/device/output[0]");

// A default designer preset (type 4000) whose first output holds the given
// number of EQ bands and IIR filters.
struct TreeTableFixture
{
    // The band and filter counts are set explicitly, so row numbers in the tests do not depend on
    // what the preset type brings along. The preset source is a function-local static: it is built
    // by the first fixture and shared by later ones, while each fixture gets a preset of its own.
    explicit TreeTableFixture(int bands, int filters = 0, int presetType = 4000)
    {
        static DeveloperPresets presets;
        preset = presets.make(presetType);
        preset->setChildCount(treeTableOutput0, QStringLiteral("eq"), bands);
        preset->setChildCount(treeTableOutput0, QStringLiteral("filter"), filters);
    }
    // Builds the address from the row and the property tag: band(1, "gain") gives
    // /device/output[0]/eq[1]/gain. It does not check that the band exists, so the row must lie
    // below the count given to the constructor.
    Pxa::TIAddr band(int row, const char *tag) const
    {
        return treeTableOutput0.child(QStringLiteral("eq"), row).child(QString::fromLatin1(tag));
    }
    Pxa::TIAddr filter(int row, const char *tag) const
    {
        return treeTableOutput0.child(QStringLiteral("filter"), row).child(QString::fromLatin1(tag));
    }

    // Owned by the fixture, while models receive a plain pointer. Where the fixture is declared
    // before the model, the model is destroyed first and never outlives its preset.
    std::unique_ptr<Pxa::DPreset> preset;
};

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot with the same name without that suffix, so both must be renamed together.
class TestTreeTableModels : public QObject
{
    Q_OBJECT

private slots:
    void unboundModelShowsNothing();
    void addingBandsReportsRowsAndEffect();
    void removingAnActiveBandDeactivatesItFirst();
    void typeChangeRefreshesTheRowAndItsCells_data();
    void typeChangeRefreshesTheRowAndItsCells();
    void frequenciesShowInKiloFromOneThousand_data();
    void frequenciesShowInKiloFromOneThousand();
    void effectiveChangesFollowTheActiveState();
    void onlyOwnChangesRefreshCells();
    void cellsDescribeTheirEditors_data();
    void cellsDescribeTheirEditors();
    void shortTypeNamesAndUnknownCodes();
    void filterOrdersFollowTheCharacteristic_data();
    void filterOrdersFollowTheCharacteristic();
    void removeButtonColumnFollowsTheMinimum();
    void developerTableShadesInactiveBands();
    void surplusSpecialFiltersAreMarked();
    void modelTesterThroughAddRemoveAndReplace();
};

// Goes through the ways a model can be empty: never bound, cleared, and bound to a preset that has
// been destroyed.
void TestTreeTableModels::unboundModelShowsNothing()
{
    EqTableModel eq;
    FilterTableModel filters;
    QCOMPARE(eq.rowCount(), 0);
    QCOMPARE(filters.rowCount(), 0);
    // The columns are fixed by the model, not by the preset, so they are reported even without
    // rows.
    QCOMPARE(eq.columnCount(), 5);
    QCOMPARE(filters.columnCount(), 5);
    // No row means no item behind the cell, and the range falls back to the pair (0, 0).
    QCOMPARE(eq.valueRangeAt(eq.index(0, 2)), qMakePair(0.0, 0.0));
    QVERIFY(!eq.parentItem());
    QVERIFY(!eq.canAddElement());
    // On success addElement returns the new row, so -1 cannot be mistaken for a result.
    QCOMPARE(eq.addElement(), -1);
    // Row headers count from 1 and do not need an existing row.
    QCOMPARE(eq.headerData(0, Qt::Vertical), QVariant(1));

    // Bound and cleared: the preset stays, the rows go.
    TreeTableFixture f(2);
    eq.setPreset(f.preset.get(), treeTableOutput0);
    QCOMPARE(eq.rowCount(), 2);
    // The sample rate is available from the gain column too, not just from the frequency column.
    QCOMPARE(eq.index(1, 3).data(TreeTableRole::SampleRateRole), QVariant(48000.0));
    eq.clear();
    QCOMPARE(eq.rowCount(), 0);
    QCOMPARE(eq.preset(), f.preset.get());
    // A destroyed preset leaves an empty model.
    eq.setPreset(f.preset.get(), treeTableOutput0);
    // The preset dies while the model is still bound to it. Nothing tells the model by hand, so it
    // has to notice the destruction itself before rowCount is asked.
    f.preset.reset();
    QCOMPARE(eq.rowCount(), 0);
}

// Starts without bands because the first one is special: it ends up active and its active cell is
// reported as changed, on top of the row insertion.
void TestTreeTableModels::addingBandsReportsRowsAndEffect()
{
    TreeTableFixture f(0);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy effect(&m, &EqTableModel::eqEffectivelyChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);

    QCOMPARE(m.addElement(), 0);
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last, so argument 1 is the first new
    // row.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(changed.count(), 1);
    // Both corners of dataChanged are the same index, so exactly the active cell is refreshed and
    // not the whole row.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m.index(0, 0));
    QCOMPARE(effect.count(), 1);
    QCOMPARE(f.preset->value(f.band(0, "active")), QVariant(true));

    QCOMPARE(m.addElement(), 1);
    // Drops whatever the second addition reported, so that the zero below speaks for the third
    // addition alone.
    changed.clear();
    QCOMPARE(m.addElement(), 2);
    QCOMPARE(changed.count(), 0);
    // Each of the three additions has raised the signal once.
    QCOMPARE(effect.count(), 3);
    // The model's own additions do not reset it.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m.rowCount(), 3);
}

// Pins the order of signals on removal: listeners hear of the changed effect before the row
// disappears.
void TestTreeTableModels::removingAnActiveBandDeactivatesItFirst()
{
    TreeTableFixture f(3);
    f.preset->setValue(f.band(1, "active"), true);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    // Both signals write into one list, because two separate spies would give counts but not the
    // order between them.
    QStringList events;
    connect(&m, &EqTableModel::eqEffectivelyChanged, this, [&] { events << QStringLiteral("effect"); });
    connect(&m, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int) { events << QStringLiteral("removed %1").arg(first); });

    // Just one row can be removed per call. A request for two is refused as a whole: no row goes
    // and no signal is sent.
    QVERIFY(!m.removeRows(0, 2));
    QCOMPARE(m.rowCount(), 3);
    QVERIFY(events.isEmpty());

    QVERIFY(m.removeRows(1, 1));
    QCOMPARE(events, (QStringList{QStringLiteral("effect"), QStringLiteral("removed 1")}));
    QCOMPARE(m.rowCount(), 2);
    // The removal has to reach the preset as well, not only the view of it in the model.
    QCOMPARE(f.preset->childCount(treeTableOutput0, QStringLiteral("eq")), 2);
}

// The gain and quality columns tell whether that cell should be enabled for the type. LP6 uses
// neither, LSH6 only gain, and LP12 and AP12 only quality.
void TestTreeTableModels::typeChangeRefreshesTheRowAndItsCells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("gain");
    QTest::addColumn<bool>("quality");
    QTest::newRow("LP12") << int(Pxa::LowPass12) << false << true;
    QTest::newRow("LP6") << int(Pxa::LowPass6) << false << false;
    QTest::newRow("AP12") << int(Pxa::Allpass12) << false << true;
    QTest::newRow("LSH6") << int(Pxa::LowShelf6) << true << false;
}

void TestTreeTableModels::typeChangeRefreshesTheRowAndItsCells()
{
    QFETCH(int, type);
    QFETCH(bool, gain);
    QFETCH(bool, quality);
    TreeTableFixture f(1);
    // None of the data rows uses Bell, so starting from it makes each of them a real change of
    // type.
    f.preset->setValue(f.band(0, "eqtype"), int(Pxa::Bell));
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QVERIFY(m.setData(m.index(0, EqTableModel::TypeColumn), type, Qt::EditRole));
    // A single signal spans columns 0 to 4, since a new type alters the flags of other cells as
    // well as its own text.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m.index(0, 4));
    const auto enabled = [&](int column) { return bool(m.flags(m.index(0, column)) & Qt::ItemIsEnabled); };
    QCOMPARE(enabled(EqTableModel::GainColumn), gain);
    QCOMPARE(enabled(EqTableModel::QualityColumn), quality);
    QVERIFY(enabled(EqTableModel::FrequencyColumn));
    // Editable and enabled are separate flags. For LP12 the gain cell is disabled but keeps its
    // editable flag.
    QVERIFY(m.flags(m.index(0, EqTableModel::GainColumn)) & Qt::ItemIsEditable);
}

// 999 and 1000 sit on either side of the switch to kHz. 12345 must keep all its decimals, while
// 1500 must not gain trailing zeros.
void TestTreeTableModels::frequenciesShowInKiloFromOneThousand_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("shown");
    QTest::newRow("999") << 999.0 << QStringLiteral("999 Hz");
    QTest::newRow("1000") << 1000.0 << QStringLiteral("1 kHz");
    QTest::newRow("12345") << 12345.0 << QStringLiteral("12.345 kHz");
    QTest::newRow("1500") << 1500.0 << QStringLiteral("1.5 kHz");
}

void TestTreeTableModels::frequenciesShowInKiloFromOneThousand()
{
    QFETCH(double, frequency);
    QFETCH(QString, shown);
    // The expected texts use a point as decimal separator, so the locale of the machine must not
    // take part. The setting is process-wide and is not restored afterwards.
    QLocale::setDefault(QLocale::c());
    TreeTableFixture f(1);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    m.setData(m.index(0, EqTableModel::FrequencyColumn), frequency);
    QCOMPARE(m.index(0, EqTableModel::FrequencyColumn).data().toString(), shown);
}

// The signal count is traced through one band: gain while inactive leaves 0, switching on gives 1,
// switching on again stays at 1, gain while active gives 2, switching off gives 3.
void TestTreeTableModels::effectiveChangesFollowTheActiveState()
{
    TreeTableFixture f(1);
    f.preset->setValue(f.band(0, "eqtype"), int(Pxa::Bell));
    f.preset->setValue(f.band(0, "active"), false);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QSignalSpy effect(&m, &EqTableModel::eqEffectivelyChanged);
    QVERIFY(m.setData(m.index(0, EqTableModel::GainColumn), 3.0));
    QCOMPARE(effect.count(), 0);
    QVERIFY(m.setData(m.index(0, EqTableModel::ActiveColumn), true));
    QCOMPARE(effect.count(), 1);
    // Writing the value already held still returns true, but it must not announce an effect.
    QVERIFY(m.setData(m.index(0, EqTableModel::ActiveColumn), true));
    QCOMPARE(effect.count(), 1);
    QVERIFY(m.setData(m.index(0, EqTableModel::GainColumn), 4.0));
    QCOMPARE(effect.count(), 2);
    QVERIFY(m.setData(m.index(0, EqTableModel::ActiveColumn), false));
    QCOMPARE(effect.count(), 3);
}

void TestTreeTableModels::onlyOwnChangesRefreshCells()
{
    TreeTableFixture f(2);
    // A second output with a band of its own is needed, otherwise there would be no foreign
    // address to write to.
    f.preset->setChildCount(A("/device"), QStringLiteral("output"), 2);
    f.preset->setChildCount(A("/device/output[1]"), QStringLiteral("eq"), 1);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    f.preset->setValue(A("/device/output[1]/eq[0]/gain"), 2.0);
    QCOMPARE(changed.count(), 0);
    // The sample rate lies outside the bound output but concerns its bands, so the model must
    // follow it. One signal covers column 0 of rows 0 to 1.
    f.preset->setValue(A("/device/samplerate"), 96000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m.index(1, 0));
    QCOMPARE(m.index(1, 2).data(TreeTableRole::SampleRateRole), QVariant(96000.0));
    changed.clear();
    // Written to the preset behind the model's back; only the gain cell of row 1 is reported, not
    // the row.
    f.preset->setValue(f.band(1, "gain"), -3.0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(1, EqTableModel::GainColumn));
    QCOMPARE(m.headerData(0, Qt::Vertical), QVariant(1));
    QCOMPARE(m.headerData(2, Qt::Horizontal), QVariant(QStringLiteral("Frequency")));
}

// Columns run from 0 to 4 as active, type, frequency, gain and quality. An empty QVariant as
// expected value means that the model must not answer that role.
void TestTreeTableModels::cellsDescribeTheirEditors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("frequency minimum") << 2 << int(TreeTableRole::MinimumRole) << QVariant(20.0);
    QTest::newRow("frequency maximum") << 2 << int(TreeTableRole::MaximumRole) << QVariant(24000.0);
    QTest::newRow("frequency step") << 2 << int(TreeTableRole::ResolutionRole) << QVariant(0.5);
    QTest::newRow("frequency suffix") << 2 << int(TreeTableRole::UnitSuffixRole) << QVariant(QStringLiteral(" Hz"));
    QTest::newRow("frequency editor") << 2 << int(TreeTableRole::EditorKindRole) << QVariant(QStringLiteral("scalar"));
    QTest::newRow("gain minimum") << 3 << int(TreeTableRole::MinimumRole) << QVariant(-80.0);
    QTest::newRow("gain maximum") << 3 << int(TreeTableRole::MaximumRole) << QVariant(20.0);
    QTest::newRow("gain step") << 3 << int(TreeTableRole::ResolutionRole) << QVariant(0.1);
    QTest::newRow("gain suffix") << 3 << int(TreeTableRole::UnitSuffixRole) << QVariant(QStringLiteral(" dB"));
    QTest::newRow("quality minimum") << 4 << int(TreeTableRole::MinimumRole) << QVariant(0.1);
    QTest::newRow("quality maximum") << 4 << int(TreeTableRole::MaximumRole) << QVariant(1000.0);
    QTest::newRow("quality step") << 4 << int(TreeTableRole::ResolutionRole) << QVariant(0.0025);
    QTest::newRow("quality suffix") << 4 << int(TreeTableRole::UnitSuffixRole) << QVariant(QStringLiteral(" "));
    QTest::newRow("type editor") << 1 << int(TreeTableRole::EditorKindRole) << QVariant(QStringLiteral("valuelist"));
    QTest::newRow("type data") << 1 << int(TreeTableRole::ValueListDataRole)
                               << QVariant(QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    QTest::newRow("active editor") << 0 << int(TreeTableRole::EditorKindRole) << QVariant(QStringLiteral("button"));
    QTest::newRow("active button") << 0 << int(TreeTableRole::ButtonKindRole) << QVariant(QStringLiteral("checkbox"));
    // The check box is requested through ButtonKindRole. A valid check state would make Qt's
    // standard delegate draw an indicator of its own.
    QTest::newRow("no check state") << 0 << int(Qt::CheckStateRole) << QVariant();
    QTest::newRow("row") << 3 << int(TreeTableRole::RowRole) << QVariant(0);
    QTest::newRow("type not aligned") << 1 << int(Qt::TextAlignmentRole) << QVariant();
    QTest::newRow("gain aligned") << 3 << int(Qt::TextAlignmentRole) << QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    QTest::newRow("type size") << 1 << int(Qt::SizeHintRole) << QVariant(QSize(110, 20));
}

void TestTreeTableModels::cellsDescribeTheirEditors()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    TreeTableFixture f(1);
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    const QVariant value = m.index(0, column).data(role);
    // Doubles such as 0.0025 may differ in the last bits, so they are compared with a relative
    // tolerance. A row expecting 0.0 would only match an exact zero. Other values must agree
    // exactly.
    if (expected.userType() == QMetaType::Double)
        QVERIFY2(qFuzzyCompare(value.toDouble(), expected.toDouble()), qPrintable(value.toString()));
    else
        QCOMPARE(value, expected);
    // The eleven names have to match the eleven codes, 0 to 10, expected for the type data.
    if (column == 1 && role == TreeTableRole::EditorKindRole)
        QCOMPARE(m.index(0, 1).data(TreeTableRole::ValueListRole).toStringList().size(), 11);
}

void TestTreeTableModels::shortTypeNamesAndUnknownCodes()
{
    TreeTableFixture f(1, 1);
    f.preset->setValue(f.band(0, "eqtype"), int(Pxa::HighShelf12));
    EqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    // The setting reaches the display text, the edit text, the list offered by the editor and the
    // width hint, which is 60 here and 110 with long names.
    m.setShortTypeNames(true);
    QCOMPARE(m.index(0, 1).data().toString(), QStringLiteral("HSH12"));
    QCOMPARE(m.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("HSH12"));
    QCOMPARE(m.index(0, 1).data(TreeTableRole::ValueListRole).toStringList(),
             (QStringList{"LP6", "LP12", "HP6", "HP12", "Bell", "LSH6", "LSH12", "HSH6", "HSH12", "AP6", "AP12"}));
    QCOMPARE(m.index(0, 1).data(Qt::SizeHintRole), QVariant(QSize(60, 20)));
    // The codes end at 10, so 11 is the first unknown one and yields a placeholder.
    QCOMPARE(EqTableModel::eqTypeName(11), QStringLiteral("?"));

    m.setShortTypeNames(false);
    QCOMPARE(m.index(0, 1).data().toString(), QStringLiteral("High Shelf 12"));
    // The index role returns the numeric code, which stays usable whatever form the names take.
    QCOMPARE(m.index(0, 1).data(TreeTableRole::ValueIndexRole), QVariant(int(Pxa::HighShelf12)));
}

// A characteristic limits the orders on offer, and an order outside the limit is moved into it.
// Linkwitz-Riley takes even orders, so 3 becomes 4; Bessel ends at 10, so 12 becomes 10. Orders
// that already fit are kept.
void TestTreeTableModels::filterOrdersFollowTheCharacteristic_data()
{
    QTest::addColumn<int>("orderBefore");
    QTest::addColumn<QVariant>("characteristic");
    QTest::addColumn<int>("orderAfter");
    QTest::addColumn<QStringList>("orders");
    QStringList even, upToTen, all;
    // Order 12, for example, enters the full and the even list but not the one up to ten. The
    // lists end up with 16, 8 and 10 entries.
    for (int order = 1; order <= 16; ++order) {
        all << QString::number(order);
        if (order % 2 == 0)
            even << QString::number(order);
        if (order <= 10)
            upToTen << QString::number(order);
    }
    // The characteristic may be given as text or as index, and both must lead to the same result.
    QTest::newRow("3rd order to Linkwitz-Riley by text") << 3 << QVariant(QStringLiteral("Linkwitz-Riley")) << 4 << even;
    QTest::newRow("3rd order to Linkwitz-Riley by index") << 3 << QVariant(3) << 4 << even;
    QTest::newRow("12th order to Bessel by text") << 12 << QVariant(QStringLiteral("Bessel")) << 10 << upToTen;
    QTest::newRow("12th order to Bessel by index") << 12 << QVariant(1) << 10 << upToTen;
    QTest::newRow("4th order to Linkwitz-Riley stays") << 4 << QVariant(3) << 4 << even;
    QTest::newRow("12th order to Butterworth stays") << 12 << QVariant(2) << 12 << all;
}

void TestTreeTableModels::filterOrdersFollowTheCharacteristic()
{
    QFETCH(int, orderBefore);
    QFETCH(QVariant, characteristic);
    QFETCH(int, orderAfter);
    QFETCH(QStringList, orders);
    TreeTableFixture f(0, 1);
    // Index 2 is Butterworth, which allows all 16 orders. It is set before the order so that
    // starting values such as 3 and 12 are valid.
    f.preset->setValue(f.filter(0, "characteristic"), 2);
    f.preset->setValue(f.filter(0, "order"), QString::number(orderBefore));
    FilterTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QCOMPARE(m.orderOf(0), orderBefore);
    m.setData(m.index(0, FilterTableModel::CharacteristicColumn), characteristic);
    QCOMPARE(m.orderOf(0), orderAfter);
    QCOMPARE(m.index(0, FilterTableModel::OrderColumn).data(TreeTableRole::ValueListRole).toStringList(), orders);
    // Names and data are parallel lists; with different lengths an editor could not map a chosen
    // name to its value.
    QCOMPARE(m.index(0, FilterTableModel::OrderColumn).data(TreeTableRole::ValueListDataRole).toList().size(), orders.size());
    QCOMPARE(m.index(0, FilterTableModel::OrderColumn).data(TreeTableRole::EditorKindRole), QVariant(QStringLiteral("valuelist")));
    QCOMPARE(m.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Filter Type")));
}

// The minimum number of bands comes from the preset's description and is not assumed here. The
// expectations are taken from canRemoveElement, so the test holds for different minimums.
void TestTreeTableModels::removeButtonColumnFollowsTheMinimum()
{
    TreeTableFixture f(1);
    DynamicEqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QCOMPARE(m.columnCount(), 6);
    const QModelIndex remove = m.index(0, DynamicEqTableModel::RemoveColumn);
    QCOMPARE(remove.data(TreeTableRole::EditorKindRole), QVariant(QStringLiteral("button")));
    QCOMPARE(remove.data(TreeTableRole::ButtonKindRole), QVariant(QStringLiteral("remove")));
    // The remove cell stands for an action and has no value of its own.
    QVERIFY(!remove.data(TreeTableRole::RawValueRole).isValid());
    QCOMPARE(m.flags(remove), m.canRemoveElement() ? Qt::ItemFlags(Qt::ItemIsEnabled) : Qt::ItemFlags());
    // Down to the description's minimum, the button is disabled.
    while (m.canRemoveElement() && m.rowCount() > 0)
        QVERIFY(m.removeRows(0, 1));
    // With a minimum of zero the loop has removed every row, and there is no button left to look
    // at.
    if (m.rowCount() > 0)
        QCOMPARE(m.flags(m.index(0, DynamicEqTableModel::RemoveColumn)), Qt::ItemFlags());
    QVERIFY(!m.removeRows(0, 1) || m.canRemoveElement());
}

// The shade has to cover all six columns of an inactive band, the remove button included.
void TestTreeTableModels::developerTableShadesInactiveBands()
{
    TreeTableFixture f(2);
    f.preset->setValue(f.band(0, "active"), true);
    f.preset->setValue(f.band(1, "active"), false);
    DeveloperEqTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    const QColor shade = QColor::fromHsv(37, 5, 235);
    for (int column = 0; column < 6; ++column) {
        // An active band returns no background at all, which leaves the colour to the view.
        QVERIFY(!m.index(0, column).data(Qt::BackgroundRole).isValid());
        QCOMPARE(m.index(1, column).data(Qt::BackgroundRole).value<QColor>(), shade);
    }
    // The hint is narrower than the 110 of the plain EQ model.
    QCOMPARE(m.index(0, 1).data(Qt::SizeHintRole), QVariant(QSize(98, 20)));
    QCOMPARE(m.index(0, 5).data(Qt::SizeHintRole), QVariant(QSize(25, 20)));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QVERIFY(m.setData(m.index(1, 0), true));
    QVERIFY(!m.index(1, 3).data(Qt::BackgroundRole).isValid());
    // Switching a band refreshes its whole row, the remove button included.
    QCOMPARE(changed.last().at(1).toModelIndex(), m.index(1, 5));
}

// Of several special filters with the same type the first counts as regular and later ones as
// surplus. With types 0, 0 and 1 in rows 0 to 2, only row 1 is surplus.
void TestTreeTableModels::surplusSpecialFiltersAreMarked()
{
    // Filters of the type-2000 preset carry the special flag.
    TreeTableFixture f(0, 3, 2000);
    // All rows must be active, or the shade for inactive filters would show where no background is
    // expected.
    for (int row = 0; row < 3; ++row)
        f.preset->setValue(f.filter(row, "active"), true);
    Pxa::TreeItem *typeItem = f.preset->findItem(f.filter(0, "filtertype"));
    QVERIFY(typeItem);
    // Row 2 is given the type with index 1, so the list needs at least two entries.
    QVERIFY(typeItem->description()->valueList().size() >= 2);
    // Rows 0 and 1 are special filters of one type; row 2 of another.
    for (int row = 0; row < 3; ++row) try {
        // Checked before use, since both the filter and its special flag must exist for the writes
        // below. An exception from the tree is turned into a test failure, which also leaves the
        // function.
        Pxa::TreeItem *element = f.preset->findItem(treeTableOutput0.child(QStringLiteral("filter"), row));
        QVERIFY(element && element->findChild(QStringLiteral("is-special")));
        element->setChildValue(QStringLiteral("is-special"), true);
        element->setChildBinaryValue(QStringLiteral("filtertype"), row == 2 ? 1 : 0);
    } catch (const Pxa::Exception &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Set before the model is created, because the tooltip expected below contains this name. It
    // stays set for the rest of the process.
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    ZorDeveloperFilterTableModel m;
    m.setPreset(f.preset.get(), treeTableOutput0);
    QCOMPARE(m.columnCount(), 7);
    QVERIFY(!m.isSurplusSpecialFilter(0));
    QVERIFY(m.isSurplusSpecialFilter(1));
    QVERIFY(!m.isSurplusSpecialFilter(2));
    QVERIFY(!m.index(0, 3).data(Qt::BackgroundRole).isValid());
    QCOMPARE(m.index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(243, 243, 35, 217));
    QVERIFY(!m.index(2, 3).data(Qt::BackgroundRole).isValid());
    // The tooltip contains the type name exactly as column 1 displays it, so the expected text is
    // built from that cell.
    QCOMPARE(m.index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("surplus %1 filter unusable in Halcyra Controller").arg(m.index(1, 1).data().toString()));
    QVERIFY(!m.index(2, 0).data(Qt::ToolTipRole).isValid());
    // Once inactive, row 2 takes the same shade as inactive bands in the developer EQ table.
    f.preset->setValue(f.filter(2, "active"), false);
    QCOMPARE(m.index(2, 3).data(Qt::BackgroundRole).value<QColor>(), QColor::fromHsv(37, 5, 235, 255));

    // This table shortens some headers; the plain filter model shows "Filter Type" in the same
    // column.
    QCOMPARE(m.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Type")));
    QCOMPARE(m.headerData(3, Qt::Horizontal), QVariant(QStringLiteral("Freq.")));
    QCOMPARE(m.headerData(5, Qt::Horizontal), QVariant(QStringLiteral("Max.")));
    QCOMPARE(m.headerData(2, Qt::Horizontal), QVariant(QStringLiteral("Characteristic")));
    QCOMPARE(m.flags(m.index(0, 6)), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(m.index(0, 6).data(TreeTableRole::ButtonKindRole), QVariant(QStringLiteral("remove")));
    // Unlike the value cells, the remove cell does not report its row through this role.
    QVERIFY(!m.index(0, 6).data(TreeTableRole::RowRole).isValid());
}

// Drives both models through the ways their rows can change: by their own calls, by edits to the
// preset, by replacing its content and by unbinding.
void TestTreeTableModels::modelTesterThroughAddRemoveAndReplace()
{
    TreeTableFixture f(2, 2);
    EqTableModel eq;
    FilterTableModel filters;
    // The testers are attached while the models are still empty, so they also watch the binding.
    // They recheck a model when it signals a change and report failures to Qt Test.
    QAbstractItemModelTester eqTester(&eq, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester filterTester(&filters, QAbstractItemModelTester::FailureReportingMode::QtTest);
    eq.setPreset(f.preset.get(), treeTableOutput0);
    filters.setPreset(f.preset.get(), treeTableOutput0);
    eq.addElement();
    filters.addElement();
    QVERIFY(eq.removeRows(0, 1));
    QVERIFY(filters.removeRows(1, 1));
    // Changes the count in the preset itself; the model has to go from 2 to 4 rows without a call
    // of its own.
    f.preset->setChildCount(treeTableOutput0, QStringLiteral("eq"), 4);
    QCOMPARE(eq.rowCount(), 4);
    const std::unique_ptr<Pxa::DPreset> other(f.preset->clone());
    other->setChildCount(treeTableOutput0, QStringLiteral("eq"), 1);
    // The content is replaced but the preset object stays the same, so the model remains bound and
    // must drop from 4 rows to 1.
    f.preset->copyFrom(*other, true);
    QCOMPARE(eq.rowCount(), 1);
    eq.setHighlightedRow(0);
    QCOMPARE(eq.index(0, 2).data(TreeTableRole::HighlightedRole), QVariant(true));
    // Unbinding with a null preset is allowed and must leave the table empty under the eye of the
    // tester.
    eq.setPreset(nullptr, Pxa::TIAddr());
    QCOMPARE(eq.rowCount(), 0);
}

// The .moc file has to be included after this because the Q_OBJECT class is declared in a source
// file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestTreeTableModels)
#include "tst_treetablemodels.moc"

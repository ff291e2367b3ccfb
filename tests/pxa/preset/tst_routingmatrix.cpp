/*
 * Tests RoutingMatrix on its own: a grid addressed by input and output whose cells hold a gain, a
 * delay and two switches. Many tests fill the cells with values computed from their position, then
 * resize, clone or copy the matrix and compare against the same formula, so a cell that moved or
 * got lost shows up. Others check the limits of setEntry(), when entryChanged is raised, how
 * entries are named by addresses and how the size is taken from a device tree.
 */
#include <QtTest>

#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/testmain.h"

using Pxa::RoutingItem;
using Pxa::RoutingMatrix;

namespace {

// Takes its arguments in the order of setEntry(), so the numbers of a write can be repeated as the
// expected item.
RoutingItem makeItem(double gain, double delay, bool active, bool exclude)
{
    RoutingItem item;
    item.gain = gain;
    item.delay = delay;
    item.active = active;
    item.exclude = exclude;
    return item;
}

// Gives every entry a value that names its position, so moved or lost entries show.
void fillDistinct(RoutingMatrix &m)
{
    // For input 1 and output 2 this gives gain -13, delay 102.5 and both switches off. The -1 and
    // the 0.5 keep even cell 0,0 apart from a default entry. A failing QVERIFY returns from this
    // helper only; the calling test is marked as failed but goes on.
    for (int i = 0; i < m.inputCount(); ++i)
        for (int o = 0; o < m.outputCount(); ++o)
            QVERIFY(m.setEntry(i, o, -(i * 10 + o) - 1, i * 100 + o + 0.5, (i + o) % 2 == 0, o == 1));
}

// Expected counterpart of fillDistinct(); change the two formulas together.
RoutingItem distinctItem(int i, int o)
{
    return makeItem(-(i * 10 + o) - 1, i * 100 + o + 0.5, (i + o) % 2 == 0, o == 1);
}

} // namespace

class TestRoutingMatrix : public QObject
{
    Q_OBJECT

private slots:
    void defaultEntry();
    void emptyMatrixRefusesEverything();
    void sizeFollowsResize();
    void setEntryBounds_data();
    void setEntryBounds();
    void growKeepsOldEntries();
    void shrinkKeepsRemainingEntries();
    void noInputsMeansNoOutputs();
    void storesGainDelayAndSwitches_data();
    void storesGainDelayAndSwitches();
    void unchangedWriteStillSignalsOnce();
    void cloneIsIndependentCopy();
    void copyFromTakesSizeAndEntriesSilently();
    void itemTravelsInVariant();
    void resizeToDeviceCountsInputsAndOutputs();
    void entryAddressText();
    void existsAddress_data();
    void existsAddress();
    void valueAtAddress();
};

// Other tests compare against RoutingItem() to recognise an untouched cell, so they rely on these
// defaults.
void TestRoutingMatrix::defaultEntry()
{
    const RoutingItem item;
    QCOMPARE(item.active, false);
    QCOMPARE(item.exclude, false);
    QCOMPARE(item.gain, 0.0);
    QCOMPARE(item.delay, 0.0);
}

// Without a resize the matrix is 0 by 0, and even the first cell is refused, with false and no
// signal.
void TestRoutingMatrix::emptyMatrixRefusesEverything()
{
    RoutingMatrix m;
    QSignalSpy spy(&m, &RoutingMatrix::entryChanged);
    QCOMPARE(m.inputCount(), 0);
    QCOMPARE(m.outputCount(), 0);
    QVERIFY(!m.setEntry(0, 0, 1.0, 1.0, true, false));
    QVERIFY(!m.setEntry(-1, -1, 1.0, 1.0, true, false));
    QCOMPARE(spy.count(), 0);
}

void TestRoutingMatrix::sizeFollowsResize()
{
    RoutingMatrix m;
    m.resize(2, 4);
    QCOMPARE(m.inputCount(), 2);
    QCOMPARE(m.outputCount(), 4);
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 4; ++o)
            QCOMPARE(m.entry(i, o), RoutingItem());
}

void TestRoutingMatrix::setEntryBounds_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("accepted");

    // The matrix under test is 2 by 4, so the valid indexes end at 1 and 3. The rows marked false
    // go past one edge at a time, except the last.
    QTest::newRow("first corner") << 0 << 0 << true;
    QTest::newRow("last corner") << 1 << 3 << true;
    QTest::newRow("input one past") << 2 << 0 << false;
    QTest::newRow("output one past") << 0 << 4 << false;
    QTest::newRow("negative input") << -1 << 0 << false;
    QTest::newRow("negative output") << 0 << -1 << false;
    QTest::newRow("both far out") << 100 << 100 << false;
}

void TestRoutingMatrix::setEntryBounds()
{
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(bool, accepted);

    RoutingMatrix m;
    m.resize(2, 4);
    QSignalSpy spy(&m, &RoutingMatrix::entryChanged);
    // An index out of range is answered with false, so the caller needs no check of its own.
    QCOMPARE(m.setEntry(input, output, -6.0, 2.5, true, true), accepted);
    if (accepted) {
        QCOMPARE(spy.count(), 1);
        // The signal carries the input first and the output second.
        QCOMPARE(spy.at(0).at(0).toInt(), input);
        QCOMPARE(spy.at(0).at(1).toInt(), output);
        QCOMPARE(m.entry(input, output), makeItem(-6.0, 2.5, true, true));
    } else {
        QCOMPARE(spy.count(), 0);
        // A refused write leaves every entry at its default.
        for (int i = 0; i < 2; ++i)
            for (int o = 0; o < 4; ++o)
                QCOMPARE(m.entry(i, o), RoutingItem());
    }
}

// Growing in both directions at once is the hard case: were cells copied by their running number,
// a changed output count would shift them.
void TestRoutingMatrix::growKeepsOldEntries()
{
    RoutingMatrix m;
    m.resize(2, 2);
    fillDistinct(m);
    m.resize(3, 3);
    QCOMPARE(m.inputCount(), 3);
    QCOMPARE(m.outputCount(), 3);
    // The two counters prove that the loops really reached both branches: of 9 cells, 4 are old
    // and 5 are new.
    int kept = 0;
    int fresh = 0;
    for (int i = 0; i < 3; ++i) {
        for (int o = 0; o < 3; ++o) {
            if (i < 2 && o < 2) {
                QCOMPARE(m.entry(i, o), distinctItem(i, o));
                ++kept;
            } else {
                QCOMPARE(m.entry(i, o), RoutingItem());
                ++fresh;
            }
        }
    }
    QCOMPARE(kept, 4);
    QCOMPARE(fresh, 5);
}

// Shrinks from 3 by 3 to a single cell and grows again. Dropped cells must return as defaults and
// not with their old values.
void TestRoutingMatrix::shrinkKeepsRemainingEntries()
{
    RoutingMatrix m;
    m.resize(3, 3);
    fillDistinct(m);
    m.resize(1, 1);
    QCOMPARE(m.inputCount(), 1);
    QCOMPARE(m.outputCount(), 1);
    QCOMPARE(m.entry(0, 0), distinctItem(0, 0));
    // Output 1 was valid before the shrink and has to be refused right after it.
    QVERIFY(!m.setEntry(0, 1, 0, 0, false, false));

    // Growing again does not bring back the dropped values.
    m.resize(2, 2);
    QCOMPARE(m.entry(0, 0), distinctItem(0, 0));
    QCOMPARE(m.entry(1, 1), RoutingItem());
    QCOMPARE(m.entry(0, 1), RoutingItem());
}

void TestRoutingMatrix::noInputsMeansNoOutputs()
{
    RoutingMatrix m;
    // With no inputs the requested 3 outputs aren't remembered, and the matrix reports 0 for both.
    // In the other direction, 2 inputs with 0 outputs, the input count survives.
    m.resize(0, 3);
    QCOMPARE(m.inputCount(), 0);
    QCOMPARE(m.outputCount(), 0);
    QVERIFY(!m.setEntry(0, 0, 0, 0, false, false));

    m.resize(2, 0);
    QCOMPARE(m.inputCount(), 2);
    QCOMPARE(m.outputCount(), 0);
    QVERIFY(!m.setEntry(0, 0, 0, 0, false, false));
}

void TestRoutingMatrix::storesGainDelayAndSwitches_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("exclude");

    QTest::newRow("off") << 0.0 << 0.0 << false << false;
    QTest::newRow("active only") << 0.0 << 0.0 << true << false;
    QTest::newRow("exclude only") << 0.0 << 0.0 << false << true;
    QTest::newRow("both switches") << 0.0 << 0.0 << true << true;
    QTest::newRow("attenuation") << -80.0 << 0.0 << true << false;
    QTest::newRow("boost") << 12.5 << 0.0 << true << false;
    // 1/192 has no exact binary form, so storing the delay in a narrower type than double would
    // make the comparison fail.
    QTest::newRow("fractional delay") << -3.25 << 1.0 / 192.0 << true << false;
    QTest::newRow("long delay") << 0.0 << 1000.0 << false << true;
}

void TestRoutingMatrix::storesGainDelayAndSwitches()
{
    QFETCH(double, gain);
    QFETCH(double, delay);
    QFETCH(bool, active);
    QFETCH(bool, exclude);

    RoutingMatrix m;
    m.resize(2, 3);
    // Filling first gives cell 1,2 a gain of -13 and a delay of 102.5, so even the "off" row has
    // to overwrite something.
    fillDistinct(m);
    QVERIFY(m.setEntry(1, 2, gain, delay, active, exclude));
    const RoutingItem item = m.entry(1, 2);
    QCOMPARE(item.gain, gain);
    QCOMPARE(item.delay, delay);
    QCOMPARE(item.active, active);
    QCOMPARE(item.exclude, exclude);
    // Neighbours stay as they were.
    QCOMPARE(m.entry(1, 1), distinctItem(1, 1));
    QCOMPARE(m.entry(0, 2), distinctItem(0, 2));
}

// setEntry() returns whether the cell exists, not whether it changed, and signals every accepted
// write. DPreset::setValue() differs here and returns false for an equal value.
void TestRoutingMatrix::unchangedWriteStillSignalsOnce()
{
    RoutingMatrix m;
    m.resize(1, 1);
    QSignalSpy spy(&m, &RoutingMatrix::entryChanged);
    QVERIFY(m.setEntry(0, 0, 0.0, 0.0, false, false)); // the defaults again
    QCOMPARE(spy.count(), 1);
    QVERIFY(m.setEntry(0, 0, 0.0, 0.0, false, false));
    QCOMPARE(spy.count(), 2);
}

void TestRoutingMatrix::cloneIsIndependentCopy()
{
    QObject owner;
    RoutingMatrix m;
    m.resize(2, 3);
    fillDistinct(m);
    // The clone becomes a child of the given owner, which deletes it; the test must not delete it
    // as well.
    RoutingMatrix *copy = m.clone(&owner);
    QCOMPARE(copy->parent(), &owner);
    QCOMPARE(copy->inputCount(), 2);
    QCOMPARE(copy->outputCount(), 3);
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 3; ++o)
            QCOMPARE(copy->entry(i, o), distinctItem(i, o));

    // Both a changed cell and a smaller size in the source must leave the clone as it was.
    QVERIFY(m.setEntry(0, 0, 9.0, 9.0, true, true));
    m.resize(1, 1);
    QCOMPARE(copy->entry(0, 0), distinctItem(0, 0));
    QCOMPARE(copy->inputCount(), 2);
}

void TestRoutingMatrix::copyFromTakesSizeAndEntriesSilently()
{
    RoutingMatrix source;
    source.resize(3, 2);
    fillDistinct(source);

    RoutingMatrix target;
    // Starts with fewer inputs and more outputs than the source, so the copy has to grow one
    // dimension and shrink the other.
    target.resize(1, 5);
    // Written before the spy is created, so the expected count of 0 belongs to copyFrom() alone.
    QVERIFY(target.setEntry(0, 4, 1.0, 1.0, true, false));
    QSignalSpy spy(&target, &RoutingMatrix::entryChanged);
    target.copyFrom(source);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(target.inputCount(), 3);
    QCOMPARE(target.outputCount(), 2);
    for (int i = 0; i < 3; ++i)
        for (int o = 0; o < 2; ++o)
            QCOMPARE(target.entry(i, o), distinctItem(i, o));

    // An empty source is a valid one and takes the target back to 0 by 0.
    RoutingMatrix empty;
    target.copyFrom(empty);
    QCOMPARE(target.inputCount(), 0);
    QCOMPARE(target.outputCount(), 0);
}

void TestRoutingMatrix::itemTravelsInVariant()
{
    RoutingMatrix m; // registers the type by name
    // A lookup by name succeeds only once the type is registered at run time. It has to come
    // before fromValue(), which would register the type by itself and hide a missing registration.
    QVERIFY(QMetaType::type("Pxa::RoutingItem") != QMetaType::UnknownType);
    const RoutingItem item = makeItem(-12.0, 3.5, true, false);
    const QVariant v = QVariant::fromValue(item);
    QCOMPARE(QString::fromLatin1(v.typeName()), QStringLiteral("Pxa::RoutingItem"));
    QCOMPARE(v.value<RoutingItem>(), item);
}

// Sizes the matrix from a tree built by hand. The descriptions are declared before the tree that
// refers to them, so they outlive it.
void TestRoutingMatrix::resizeToDeviceCountsInputsAndOutputs()
{
    // A device whose inputs and outputs are interleaved with other children.
    const int voidType = QMetaType::Void;
    Pxa::TreeItemDescription device(QStringLiteral("Device"), QStringLiteral("device"), voidType);
    Pxa::TreeItemDescription input(QStringLiteral("Input"), QStringLiteral("input"), voidType);
    Pxa::TreeItemDescription output(QStringLiteral("Output"), QStringLiteral("output"), voidType);
    Pxa::TreeItemDescription name(QStringLiteral("Name"), QStringLiteral("name"), QMetaType::QString);
    Pxa::TreeItemDescription eq(QStringLiteral("EQ"), QStringLiteral("eq"), voidType);
    device.addChildSpec(&name, 1, 1);
    device.addChildSpec(&input, 1, 8);
    // Three eq children sit between input and output, so neither the total number of children nor
    // their position gives the right counts.
    device.addChildSpec(&eq, 3, 3);
    device.addChildSpec(&output, 1, 6);

    // With true as second argument the tree starts with its required children, here 1 input and 1
    // output.
    Pxa::TreeItem tree(&device, true);
    RoutingMatrix m;
    m.resizeToDevice(&tree);
    QCOMPARE(m.inputCount(), 1);
    QCOMPARE(m.outputCount(), 1);

    QVERIFY(m.setEntry(0, 0, -3.0, 1.5, true, false));
    tree.setChildCount(QStringLiteral("input"), 2);
    tree.setChildCount(QStringLiteral("output"), 4);
    // The matrix has no link to the tree: it keeps its old size until resizeToDevice() is called
    // again.
    m.resizeToDevice(&tree);
    QCOMPARE(m.inputCount(), 2);
    QCOMPARE(m.outputCount(), 4);
    QCOMPARE(m.entry(0, 0), makeItem(-3.0, 1.5, true, false));
    QVERIFY(m.exists(RoutingMatrix::entryAddress(1, 3)));
    QVERIFY(!m.exists(RoutingMatrix::entryAddress(2, 3)));

    tree.setChildCount(QStringLiteral("output"), 1);
    m.resizeToDevice(&tree);
    QCOMPARE(m.inputCount(), 2);
    QCOMPARE(m.outputCount(), 1);
    QCOMPARE(m.entry(0, 0), makeItem(-3.0, 1.5, true, false));
}

void TestRoutingMatrix::entryAddressText()
{
    const Pxa::TIAddr address = RoutingMatrix::entryAddress(2, 3);
    QCOMPARE(address.toString(), QStringLiteral("/matrix[0]/input[2]/output[3]/matrix[0]"));
    // An index left out in the text is read as 0, while toString() writes out every index, so both
    // spellings name the same entry.
    QCOMPARE(Pxa::TIAddr::fromString(QStringLiteral("/matrix/input[2]/output[3]/matrix")), address);
    QCOMPARE(address.size(), 4);
}

// Rows marked false fail by index, by number of parts or by a wrong tag; the index rows use 2 and
// 4, one past the last valid ones.
void TestRoutingMatrix::existsAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exists");

    // The matrix under test has 2 inputs and 4 outputs.
    QTest::newRow("first entry") << "/matrix/input[0]/output[0]/matrix" << true;
    QTest::newRow("last entry") << "/matrix/input[1]/output[3]/matrix" << true;
    QTest::newRow("explicit indexes") << "/matrix[0]/input[1]/output[2]/matrix[0]" << true;
    QTest::newRow("input past the end") << "/matrix/input[2]/output[0]/matrix" << false;
    QTest::newRow("output past the end") << "/matrix/input[0]/output[4]/matrix" << false;
    QTest::newRow("three parts") << "/matrix/input[0]/output[0]" << false;
    QTest::newRow("five parts") << "/matrix/input[0]/output[0]/matrix/matrix" << false;
    QTest::newRow("last part not matrix") << "/matrix/input[0]/output[0]/gain" << false;
    QTest::newRow("first part not matrix") << "/device/input[0]/output[0]/matrix" << false;
    QTest::newRow("no output part") << "/matrix/input[0]/input[1]/matrix" << false;
    QTest::newRow("no input part") << "/matrix/output[0]/output[1]/matrix" << false;
    QTest::newRow("tree address") << "/device/input[0]" << false;
}

void TestRoutingMatrix::existsAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, exists);

    RoutingMatrix m;
    m.resize(2, 4);
    const Pxa::TIAddr address = Pxa::TIAddr::fromString(text);
    QCOMPARE(m.exists(address), exists);
    // value() returns an invalid QVariant exactly where exists() is false, so a caller may test
    // either.
    QCOMPARE(m.value(address).isValid(), exists);

    // Nothing exists in an empty matrix.
    RoutingMatrix empty;
    QVERIFY(!empty.exists(address));
}

// Reads each cell back by address and expects a RoutingItem equal to the one written by position.
void TestRoutingMatrix::valueAtAddress()
{
    RoutingMatrix m;
    m.resize(2, 4);
    fillDistinct(m);
    for (int i = 0; i < 2; ++i) {
        for (int o = 0; o < 4; ++o) {
            const QVariant v = m.value(RoutingMatrix::entryAddress(i, o));
            QCOMPARE(v.userType(), qMetaTypeId<RoutingItem>());
            QCOMPARE(v.value<RoutingItem>(), distinctItem(i, o));
        }
    }
    // The wildcard index of patterns never names an entry.
    const Pxa::TIAddr wildcard{"matrix", "input", Pxa::AnyIndex, "output", 0, "matrix"};
    QVERIFY(!m.exists(wildcard));
    QVERIFY(!m.value(wildcard).isValid());
    // entryAddress() can be given a negative index, but the resulting address leads to no entry.
    QVERIFY(!m.value(RoutingMatrix::entryAddress(0, -1)).isValid());
}

HALCYRA_TEST_MAIN(TestRoutingMatrix)
#include "tst_routingmatrix.moc"

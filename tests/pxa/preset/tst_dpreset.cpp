/*
 * Exercises DPreset through its public interface: the item tree, the routing matrix beside it and
 * an optional context, which share one address scheme. Each test fills its own PresetDescription
 * with buildPresetSchema and only then builds a preset on it; the preset hands back that same
 * description pointer, so the description is declared first and outlives it. Spies and string
 * lists record what valueChanged, structureChanged and the preset-wide signals report, and in
 * which order. The tests also pin which writes are adjusted, refused or ignored, and which state a
 * copy shares with its source.
 */
#include <QtTest>

#include <cmath>

#include "pxa/tree/treeerrors.h"
#include "pxa/limits/modellimits.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "support/deletionwatch.h"
#include "support/presetfixture.h"
#include "support/presetinspection.h"
#include "support/testmain.h"
#include "support/treetesthelpers.h"
#include "pxa/tree/treeitem.h"

using namespace Pxa;

namespace {

// Turns the arguments of one recorded signal into text, so a whole emission can be compared with a
// string list. Ids of declared types are only known at run time, hence the chain of comparisons
// instead of a switch. A ChangeType comes out as its integer value.
QStringList printed(const QList<QVariant> &args)
{
    QStringList out;
    for (const QVariant &v : args) {
        if (v.canConvert<TIAddr>() && v.userType() == qMetaTypeId<TIAddr>())
            out << v.value<TIAddr>().toString();
        else if (v.userType() == qMetaTypeId<ChangeType>())
            out << QString::number(int(v.value<ChangeType>()));
        else
            out << v.toString();
    }
    return out;
}

// A description whose gain ranges depend on the EQ type of their band.
class DependentDescription : public PresetDescription
{
public:
    // Names the addresses whose range has to be announced again after a write to the given
    // address. For /device/output[1]/eq[1]/eqtype these are the gain and the quality of the same
    // eq[1], and valueSignals expects the range signals in just this order.
    TIBA rangeDependents(const TIAddr &address) const override
    {
        // Any other tag gives an empty list, so a write to frequency raises a value signal and no
        // range signal.
        if (address.lastTag() != "eqtype")
            return TIBA();
        return TIBA{address.parent().child("gain"), address.parent().child("quality")};
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// named without that suffix. Rename both of a pair together, otherwise QFETCH finds no columns.
class TestDPreset : public QObject
{
    Q_OBJECT
private slots:
    void newPreset();
    void presetForReaders_data();
    void presetForReaders();
    void exists_data();
    void exists();
    void values();
    void writeStoredInAnotherFormIsRefused_data();
    void writeStoredInAnotherFormIsRefused();
    void setValueAdjusting_data();
    void setValueAdjusting();
    void modelLimits_data();
    void modelLimits();
    void valueSignals();
    void structureSignals();
    void childCountsResizeMatrix();
    void matchingPatterns();
    void itemGroups();
    void replaceDevice();
    void copyFrom();
    void cloneSharesContext();
};

// Pins the state of a preset nobody has touched. The counts of 2 inputs and 4 outputs matter
// beyond this test, since other tests use them to choose indexes just inside or just outside the
// range.
void TestDPreset::newPreset()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    QCOMPARE(preset.presetTypeId(), -3);
    QVERIFY(!preset.context());
    QCOMPARE(preset.description(), &d);
    QCOMPARE(preset.root()->xmlTag(), QString("configuration"));
    QCOMPARE(preset.deviceItem(), preset.root()->child("device"));
    QCOMPARE(preset.deviceItem()->childCount("input"), 2);
    QCOMPARE(preset.deviceItem()->childCount("output"), 4);
    // The matrix takes its size during construction; no resize call is needed first.
    QCOMPARE(preset.routingMatrix()->inputCount(), 2);
    QCOMPARE(preset.routingMatrix()->outputCount(), 4);
    // Being a QObject child, the matrix is deleted together with its preset.
    QCOMPARE(preset.routingMatrix()->parent(), &preset);
    QCOMPARE(preset.itemDescription("gain"), d.itemDescription("gain"));
    QCOMPARE(maxPresetNameLength(), 22);
    preset.setPresetTypeId(251);
    QCOMPARE(preset.presetTypeId(), 251);
}

// Each row lists the tags whose default children the second constructor argument suppresses.
void TestDPreset::presetForReaders_data()
{
    QTest::addColumn<QStringList>("replaced");
    QTest::newRow("outputs") << QStringList{"output"};
    QTest::newRow("inputs and outputs") << QStringList{"input", "output"};
    QTest::newRow("name") << QStringList{"name"};
    // Only the device's own children are left out.
    QTest::newRow("below the device") << QStringList{"gain", "level"};
}

void TestDPreset::presetForReaders()
{
    // A reader that removes all children of some tags and then adds its own
    // ends with the same tree and matrix whether or not the defaults of those
    // tags were built first.
    QFETCH(QStringList, replaced);
    PresetDescription d;
    buildPresetSchema(d);
    DPreset full(&d);
    DPreset bare(&d, replaced);
    for (const QString &tag : qAsConst(replaced)) {
        // A tag for which the device holds no child description has no count to check here and is
        // passed over.
        if (d.itemDescription("device")->childSpec(tag).description)
            QCOMPARE(bare.deviceItem()->childCount(tag), 0);
    }
    // The matrix size can't come from counting the children present: in the "outputs" row the bare
    // tree holds 0 outputs, yet the matrix must already report 4.
    QCOMPARE(bare.routingMatrix()->inputCount(), 2);
    QCOMPARE(bare.routingMatrix()->outputCount(), 4);
    auto readInto = [&](DPreset &preset) {
        // The guard needs a name: a temporary would end with this statement, while both loops have
        // to run under it.
        const TreeItem::QuietBuild quiet(preset.root());
        TreeItem *device = preset.deviceItem();
        for (const QString &tag : qAsConst(replaced))
            device->removeChildren(tag);
        // Adding waits until all listed tags are removed, so both presets begin this loop without
        // any of those children.
        for (const QString &tag : qAsConst(replaced)) {
            // Tags the device doesn't accept are skipped, so the same reader works for the "below
            // the device" row.
            if (device->canAddChild(tag))
                device->addChild(tag);
        }
    };
    readInto(full);
    readInto(bare);
    QCOMPARE(tagLines(bare.root()), tagLines(full.root()));
    QCOMPARE(presetSnapshot(bare), presetSnapshot(full));
    QCOMPARE(bare.routingMatrix()->inputCount(), full.routingMatrix()->inputCount());
    QCOMPARE(bare.routingMatrix()->outputCount(), full.routingMatrix()->outputCount());
}

// The two switches set the surroundings: withMatrix goes into the schema, withContext installs a
// context holding the single key "dti". The last column is the expected answer of exists().
void TestDPreset::exists_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("withMatrix");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<bool>("exists");
    // The empty address does not exist, although findItem() returns the root for it.
    QTest::newRow("empty") << "" << true << true << false;
    QTest::newRow("device") << "/device" << true << false << true;
    // With 4 outputs the last index is 3, so this row and the next one sit on both sides of the
    // limit.
    QTest::newRow("output 3 gain") << "/device/output[3]/gain" << true << false << true;
    QTest::newRow("output 4") << "/device/output[4]" << true << false << false;
    // A wildcard belongs to patterns; it doesn't count as the address of a node even when outputs
    // are there to match.
    QTest::newRow("wildcard") << "/device/output[*]" << true << false << false;
    QTest::newRow("eq not there") << "/device/output[0]/eq" << true << false << false;
    QTest::newRow("unknown tag") << "/device/bogus" << true << false << false;
    QTest::newRow("context without context") << "/context/dti" << true << false << false;
    QTest::newRow("context accepted") << "/context/dti" << true << true << true;
    QTest::newRow("context refused") << "/context/other" << true << true << false;
    QTest::newRow("matrix entry") << "/matrix/input[1]/output[3]/matrix" << true << false << true;
    QTest::newRow("matrix input out") << "/matrix/input[2]/output[0]/matrix" << true << false << false;
    // A matrix address needs exactly four parts and has to end in "matrix"; this row and the next
    // break one condition each.
    QTest::newRow("matrix three parts") << "/matrix/input[0]/output[0]" << true << false << false;
    QTest::newRow("matrix wrong last") << "/matrix/input[0]/output[0]/gain" << true << false << false;
    // The same entry would exist in a schema with a matrix, so only the schema switch makes the
    // answer false.
    QTest::newRow("no matrix") << "/matrix/input[0]/output[0]/matrix" << false << false << false;
}

void TestDPreset::exists()
{
    QFETCH(QString, address);
    QFETCH(bool, withMatrix);
    QFETCH(bool, withContext);
    QFETCH(bool, exists);
    PresetDescription d;
    buildPresetSchema(d, withMatrix);
    DPreset preset(&d);
    if (withContext) {
        auto context = QSharedPointer<TestContext>::create();
        context->values.insert("dti", 4000);
        preset.setContext(context);
    }
    // first() needs a list that isn't empty, so the empty text is mapped to an empty address by
    // hand.
    const TIAddr a = address.isEmpty() ? TIAddr() : parseAddressPatterns(address).first();
    QCOMPARE(preset.exists(a), exists);
    // findItem() knows the tree alone, which leaves three cases. Device addresses agree with
    // exists(), the empty address finds the root, and matrix or context addresses find nothing.
    // For example, /matrix/input[1]/output[3]/matrix exists, but findItem() must return null for
    // it.
    QCOMPARE(preset.findItem(a) != nullptr, !a.isEmpty() && a.at(0).tag == "device" ? exists : a.isEmpty());
}

// Reads context, tree and matrix through the same value() call, then checks how lookups fail.
void TestDPreset::values()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    auto context = QSharedPointer<TestContext>::create();
    context->values.insert("dti", 4000);
    preset.setContext(context);
    QCOMPARE(preset.value(A("/context/dti")), QVariant(4000));
    QCOMPARE(preset.value(A("/device/output[2]/gain")), QVariant(0.0));
    QCOMPARE(preset.childCount(A("/device"), "output"), 4);
    QVERIFY(preset.routingMatrix()->setEntry(1, 2, -6.0, 1.5, true, false));
    // A matrix address yields the whole entry as one RoutingItem, not a single number.
    const RoutingItem entry = preset.value(A("/matrix/input[1]/output[2]/matrix")).value<RoutingItem>();
    QCOMPARE(entry.gain, -6.0);
    QCOMPARE(entry.delay, 1.5);
    QVERIFY(entry.active);
    QVERIFY(!entry.exclude);
    QCOMPARE(preset.item(TIAddr()), preset.root());
    // item() throws where findItem() returns null, so callers unsure of an address should ask
    // findItem() or exists() first.
    QCOMPARE(treeError([&] { preset.item(A("/device/output[4]")); }),
             QString("ChildNotFoundError: DEVICE has not enough children named output"));
    // The lookup fails on the way: input[9] is missing, so the error names input and not the eq
    // that was to be counted.
    QCOMPARE(treeError([&] { preset.childCount(A("/device/input[9]"), "eq"); }),
             QString("ChildNotFoundError: DEVICE has not enough children named input"));
}

// A number written to a text item is stored as a clamped number (NaN as the
// lowest double), which the item then refuses: the write must be refused, not
// leave a value that the error list reports afterwards.
void TestDPreset::writeStoredInAnotherFormIsRefused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("NaN into a text") << QVariant(std::nan("")) << false;
    QTest::newRow("text") << QVariant(QString("Main")) << true;
}

// Uses the strict form of setValue() on a text item and checks both halves of a refusal: the
// exception and the untouched old value.
void TestDPreset::writeStoredInAnotherFormIsRefused()
{
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    const QVariant before = preset.value(A("/device/name"));
    bool refused = false;
    try {
        preset.setValue(A("/device/name"), value);
    } catch (const IllegalItemData &) {
        refused = true;
    }
    QCOMPARE(refused, !accepted);
    // Holds in both rows: the item must be valid after an accepted write as well as after a
    // refused one.
    QVERIFY(preset.item(A("/device/name"))->hasValidValue());
    if (!accepted)
        QCOMPARE(preset.value(A("/device/name")), before);
}

// "stored" is what the node holds afterwards, including after an error, and an invalid QVariant
// means there is no node to read. An empty "error" means the write succeeds.
void TestDPreset::setValueAdjusting_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");
    const QString longName = "A preset name that is far too long";
    // Adjusting cuts the text to its first 22 characters, the length newPreset checks for
    // maxPresetNameLength().
    QTest::newRow("name cut") << "/device/name" << QVariant(longName) << true << QVariant(longName.left(22)) << "";
    QTest::newRow("name refused") << "/device/name" << QVariant(longName) << false << QVariant(QString())
                                  << "Illegal data " + longName + " (QString) for item of tag name.";
    // A control character is replaced by a question mark, so the text keeps its length of 2.
    QTest::newRow("name patched") << "/device/name" << QVariant(QStringLiteral("a\x01")) << true << QVariant(QString("a?")) << "";
    // 35 lies above the maximum of 20 and is pulled down to it; the next row sends the same number
    // without adjusting and keeps the old 0.
    QTest::newRow("gain clamped") << "/device/output[1]/gain" << QVariant(35.0) << true << QVariant(20.0) << "";
    QTest::newRow("gain refused") << "/device/output[1]/gain" << QVariant(35.0) << false << QVariant(0.0)
                                  << "Illegal data 35 (double) for item of tag gain.";
    // Rounding to the step of the item happens even with adjust off: -3.04 is accepted and stored
    // as -3.0.
    QTest::newRow("gain quantised") << "/device/output[1]/gain" << QVariant(-3.04) << false << QVariant(-3.0) << "";
    // Clamping isn't applied to this integer: 12 is refused despite adjust, and the old 0 stays.
    QTest::newRow("int not clamped") << "/device/output[1]/level" << QVariant(12) << true << QVariant(0)
                                     << "Illegal data 12 (int) for item of tag level.";
    // An enum has no nearest value to fall back on, so 11 is refused and the old 4 stays.
    QTest::newRow("enum untouched") << "/device/input[0]/eq[0]/eqtype" << QVariant(11) << true << QVariant(4)
                                    << "Illegal data 11 (int) for item of tag eqtype.";
    QTest::newRow("missing node") << "/device/output[7]/gain" << QVariant(1.0) << true << QVariant()
                                  << "ChildNotFoundError: DEVICE has not enough children named output";
}

void TestDPreset::setValueAdjusting()
{
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    QFETCH(bool, adjust);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    // The eqtype row needs an eq to write to. It is added before the spy exists, so the spy sees
    // nothing but the write under test.
    preset.item(A("/device/input[0]"))->setChildCount("eq", 1);
    QSignalSpy changes(&preset, &DPreset::valueChanged);
    // Drops whatever is logged during the write. The previous handler goes back before the first
    // check, because a failing QCOMPARE returns at once and would leave the silent handler
    // installed for later tests.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString thrown = treeError([&] { preset.setValue(A(qPrintable(address)), value, adjust); });
    qInstallMessageHandler(previous);
    QCOMPARE(thrown, error);
    // A successful write signals exactly once, even when the value was adjusted; a refused one
    // stays silent.
    QCOMPARE(changes.count(), error.isEmpty() ? 1 : 0);
    if (stored.isValid())
        QCOMPARE(preset.value(A(qPrintable(address))), stored);
    // Writing the stored value again must pass the strict check and return false, which shows that
    // an adjusted value is itself legal and that an equal value counts as no change.
    if (error.isEmpty())
        QVERIFY(!preset.setValue(A(qPrintable(address)), stored, false));
}

void TestDPreset::modelLimits_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    // The test writes 18 in every row. It lies above the narrow maximum of 15 and below the
    // general 20, so the stored number alone tells which range was applied.
    QTest::addColumn<double>("stored");
    // The shipped limits narrow EQ gains of preset type 4001 on vendors 4 and 49 to -25..15.
    QTest::newRow("limited") << 4001 << 4 << true << -25.0 << 15.0 << 15.0;
    QTest::newRow("other vendor") << 4001 << 7 << true << -80.0 << 20.0 << 18.0;
    QTest::newRow("no vendor") << 4001 << 255 << true << -80.0 << 20.0 << 18.0;
    QTest::newRow("other preset type") << 4000 << 4 << true << -80.0 << 20.0 << 18.0;
    // The vendor reaches the preset only through the context, so without one the vendor column has
    // no effect and the general range applies.
    QTest::newRow("no context") << 4001 << 4 << false << -80.0 << 20.0 << 18.0;
}

void TestDPreset::modelLimits()
{
    QFETCH(int, presetType);
    QFETCH(int, vendor);
    QFETCH(bool, withContext);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, stored);
    // The description receives a pointer to the limits, so they are declared first and destroyed
    // last.
    ModelLimits limits;
    // This is a Qt resource path; the resource has to be linked into the test program.
    limits.load(":/fax/model_config.json");
    PresetDescription d(&limits);
    buildPresetSchema(d);
    DPreset preset(&d);
    // The type id is set here and the context further down, both after construction, so the limits
    // have to be worked out from the current state and not fixed when the preset is built.
    preset.setPresetTypeId(presetType);
    preset.setChildCount(A("/device/input[1]"), "eq", 1);
    if (withContext) {
        auto context = QSharedPointer<TestContext>::create();
        context->identity = DeviceIdentity(quint8(vendor), 176, {1});
        preset.setContext(context);
    }
    const TIAddr gain = A("/device/input[1]/eq[0]/gain");
    QCOMPARE(preset.valueRange(gain), qMakePair(minimum, maximum));
    // Other parameters keep their own range.
    QCOMPARE(preset.valueRange(A("/device/input[1]/gain")), qMakePair(-80.0, 20.0));
    // Adjusting uses the narrowed range too: the write succeeds in the limited row, but with 15 in
    // place of 18.
    QVERIFY(preset.setValue(gain, 18.0, true));
    QCOMPARE(preset.value(gain), QVariant(stored));
}

// Checks which signals a write raises and in which order, using a description where gain and
// quality depend on eqtype.
void TestDPreset::valueSignals()
{
    DependentDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    preset.setChildCount(A("/device/output[1]"), "eq", 2);
    QSignalSpy values(&preset, &DPreset::valueChanged);
    QSignalSpy ranges(&preset, &DPreset::recommendedRangeChanged);
    // Both signals append to this one list, since two separate spies couldn't show how values and
    // ranges interleave.
    QStringList order;
    connect(&preset, &DPreset::valueChanged, this, [&](const TIAddr &a) { order << "value " + a.toString(); });
    connect(&preset, &DPreset::recommendedRangeChanged, this, [&](const TIAddr &a) { order << "range " + a.toString(); });

    QVERIFY(preset.setValue(A("/device/output[1]/eq[1]/frequency"), 440.0));
    QCOMPARE(order, QStringList{"value /device[0]/output[1]/eq[1]/frequency[0]"});
    order.clear();
    // The value is announced first, followed by the ranges in the order rangeDependents() returns
    // them.
    QVERIFY(preset.setValue(A("/device/output[1]/eq[1]/eqtype"), 7));
    QCOMPARE(order, (QStringList{"value /device[0]/output[1]/eq[1]/eqtype[0]",
                                 "range /device[0]/output[1]/eq[1]/gain[0]",
                                 "range /device[0]/output[1]/eq[1]/quality[0]"}));
    // An equal value is no change, so the totals stay at two values (frequency, eqtype) and two
    // ranges.
    QVERIFY(!preset.setValue(A("/device/output[1]/eq[1]/eqtype"), 7));
    QCOMPARE(values.count(), 2);
    QCOMPARE(ranges.count(), 2);

    // Matrix entries and context values come through valueChanged as well.
    order.clear();
    preset.routingMatrix()->setEntry(0, 3, 0, 0, true, false);
    auto context = QSharedPointer<TestContext>::create();
    // Setting the context reports nothing by itself; only the later set() of a key adds an entry
    // to the list.
    preset.setContext(context);
    context->set("level", 4.0);
    QCOMPARE(order, (QStringList{"value /matrix[0]/input[0]/output[3]/matrix[0]", "value /context[0]/level[0]"}));
    QCOMPARE(preset.recommendedRange(A("/device/output[1]/eq[1]/gain")), qMakePair(-80.0, 20.0));
    QCOMPARE(preset.valueRange(A("/device/output[1]/eq[1]/gain")), qMakePair(-80.0, 20.0));
}

// Each change of a child list raises one signal with the parent address, the kind of change and
// the child. The numbers expected below are 0 for one child added, 1 for one removed and 2 for a
// changed count.
void TestDPreset::structureSignals()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    QSignalSpy structure(&preset, &DPreset::structureChanged);
    TreeItem *output = preset.item(A("/device/output[1]"));
    output->addChild("eq");
    output->addChild("eq");
    // Growing from 2 to 5 is a single signal, not three. As no single child stands for the change,
    // its index is -1.
    preset.setChildCount(A("/device/output[1]"), "eq", 5);
    output->removeChild(output->child("eq", 3));
    QCOMPARE(structure.count(), 4);
    QCOMPARE(printed(structure.at(0)), (QStringList{"/device[0]/output[1]", "0", "/eq[0]"}));
    QCOMPARE(printed(structure.at(1)), (QStringList{"/device[0]/output[1]", "0", "/eq[1]"}));
    QCOMPARE(printed(structure.at(2)), (QStringList{"/device[0]/output[1]", "2", "/eq[-1]"}));
    QCOMPARE(printed(structure.at(3)), (QStringList{"/device[0]/output[1]", "1", "/eq[3]"}));
    // The device needs at least 4 outputs, so 3 is refused before anything changes and the signal
    // count stays at 4.
    QCOMPARE(treeError([&] { preset.setChildCount(A("/device"), "output", 3); }),
             QString("Size 3 forbidden device > output, allowed range is 4..999"));
    QCOMPARE(structure.count(), 4);
    // Objects handed to deleteLater() are freed only when their event is delivered. No event loop
    // returns inside this slot, so the delivery is forced while the description is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The matrix has to follow the input and output counts of the device, keep its old entries while
// doing so, and ignore counts elsewhere in the tree.
void TestDPreset::childCountsResizeMatrix()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    preset.routingMatrix()->setEntry(1, 3, -3.0, 0.0, true, true);
    preset.setChildCount(A("/device"), "output", 6);
    QCOMPARE(preset.routingMatrix()->outputCount(), 6);
    preset.setChildCount(A("/device"), "input", 3);
    QCOMPARE(preset.routingMatrix()->inputCount(), 3);
    QCOMPARE(preset.routingMatrix()->entry(1, 3).gain, -3.0);
    // Input 2 and output 5 are the last indexes of the 3 by 6 matrix, and both were out of range
    // before the two calls above.
    QVERIFY(preset.exists(A("/matrix/input[2]/output[5]/matrix")));
    // Other tags leave the matrix alone.
    preset.setChildCount(A("/device/output[0]"), "eq", 2);
    QCOMPARE(preset.routingMatrix()->outputCount(), 6);

    // With a schema that has no matrix, the matrix object still starts with 4 outputs but no
    // longer follows the device: the tree grows to 6 and the matrix stays at 4.
    PresetDescription plain;
    buildPresetSchema(plain, false);
    DPreset noMatrix(&plain);
    QCOMPARE(noMatrix.routingMatrix()->outputCount(), 4);
    noMatrix.setChildCount(A("/device"), "output", 6);
    QCOMPARE(noMatrix.routingMatrix()->outputCount(), 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Outputs 1 and 3 get no eq and so add nothing to the result. The three matches come in tree
// order: both of output 0, then the one of output 2.
void TestDPreset::matchingPatterns()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    preset.setChildCount(A("/device/output[0]"), "eq", 2);
    preset.setChildCount(A("/device/output[2]"), "eq", 1);
    const TIBA gains = parseAddressPatterns("/device/output[*]/eq[*]/gain");
    QList<TIAddr> expected{A("/device/output[0]/eq[0]/gain"), A("/device/output[0]/eq[1]/gain"),
                           A("/device/output[2]/eq[0]/gain")};
    QCOMPARE(preset.addressesMatching(gains), expected);
    // Patterns are expanded one after the other and duplicates are kept, so the same pattern given
    // twice yields 6 addresses.
    QCOMPARE(preset.addressesMatching(parseAddressPatterns("/device/output[*]/eq[*]/gain, /device/output[*]/eq[*]/gain")),
             expected + expected);
    QCOMPARE(preset.itemsMatching(TIBA{TIAddr()}), QList<TreeItem *>{preset.root()});
    // A pattern that matches nothing gives an empty list, unlike item(), which throws for a
    // missing node.
    QCOMPARE(preset.itemsMatching(parseAddressPatterns("/device/output[9]/gain")), QList<TreeItem *>());
    QCOMPARE(preset.itemsMatching(parseAddressPatterns("/device/input[1]/gain")),
             QList<TreeItem *>{preset.item(A("/device/input[1]/gain"))});

    QSignalSpy values(&preset, &DPreset::valueChanged);
    // Written directly on the nodes: no range check.
    QVERIFY(preset.setValueMatching(gains, 30.0));
    // One signal for each of the three nodes written; the repeated write below changes none and
    // returns false.
    QCOMPARE(values.count(), 3);
    QVERIFY(!preset.setValueMatching(gains, 30.0));
    // 30 lies above the gain maximum of 20 and is stored as it is. Callers of setValueMatching()
    // have to keep to the range themselves.
    QCOMPARE(preset.value(A("/device/output[2]/eq[0]/gain")), QVariant(30.0));
}

// An untouched preset has no groups, so whatever is listed later comes from the single write
// below.
void TestDPreset::itemGroups()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    QCOMPARE(preset.itemGroups().size(), 0);
    // setValueMatching() is used because setValue() would refuse 99 for a gain whose maximum is
    // 20. The name receives the same number, yet the expected group holds the gain alone.
    preset.setValueMatching(parseAddressPatterns("/device/output[1]/gain, /device/name"), 99.0);
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QList<ItemGroup> groups = preset.itemGroups();
    qInstallMessageHandler(previous);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().kind, 0);
    QCOMPARE(groups.first().addresses, TIBA{A("/device/output[1]/gain")});
}

// Hands a foreign subtree to the preset and expects one about/changed pair in place of signals for
// single values or children.
void TestDPreset::replaceDevice()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset source(&d);
    source.setChildCount(A("/device"), "output", 8);
    source.setValue(A("/device/output[7]/gain"), -12.0);
    DPreset preset(&d);
    TreeItem *oldDevice = preset.deviceItem();
    // The watch is set up while the old device is still alive; after the replacement the old
    // pointer serves only as a key and is not followed.
    const DeletionWatch watch{oldDevice};
    QSignalSpy about(&preset, &DPreset::presetAboutToChange);
    QSignalSpy changed(&preset, &DPreset::presetChanged);
    QSignalSpy values(&preset, &DPreset::valueChanged);
    QSignalSpy structure(&preset, &DPreset::structureChanged);

    TreeItem *device = source.deviceItem()->clone();
    // Leaves the subtree one required child short, so replaceDevice() has to supply the missing
    // name.
    delete device->child("name");
    // Has to stand before the call that logs the text, and the test fails if the message never
    // arrives.
    QTest::ignoreMessage(QtDebugMsg, "Not enough children of type  name , found:  0 , required: 1 Correcting.");
    preset.replaceDevice(device);
    QVERIFY(watch.isFreed(oldDevice));
    QCOMPARE(about.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(values.count(), 0);
    QCOMPARE(structure.count(), 0);
    // The very node passed in becomes the device, so the preset takes it over and does not copy
    // it.
    QCOMPARE(preset.deviceItem(), device);
    QCOMPARE(device->childCount("name"), 1);
    QCOMPARE(preset.value(A("/device/output[7]/gain")), QVariant(-12.0));
    // The matrix follows the new subtree from 4 to 8 outputs without a separate call.
    QCOMPARE(preset.routingMatrix()->outputCount(), 8);

    // Later edits of the new subtree are reported.
    preset.setValue(A("/device/output[7]/gain"), -6.0);
    QCOMPARE(values.count(), 1);
}

// Copies one preset over another, first keeping the own context and then taking the other's. Two
// descriptions are needed so that the switch from d1 to d2 shows as a different pointer.
void TestDPreset::copyFrom()
{
    PresetDescription d1;
    buildPresetSchema(d1);
    PresetDescription d2;
    buildPresetSchema(d2);
    d2.setName("other");

    DPreset other(&d2);
    other.setPresetTypeId(252);
    // Must come before the matrix entry below, since input 2 exists only once there are 3 inputs.
    other.setChildCount(A("/device"), "input", 3);
    other.setValue(A("/device/name"), QString("Other"));
    other.routingMatrix()->setEntry(2, 1, -1.0, 2.0, true, false);
    auto otherContext = QSharedPointer<TestContext>::create();
    other.setContext(otherContext);

    DPreset preset(&d1);
    auto ownContext = QSharedPointer<TestContext>::create();
    preset.setContext(ownContext);
    TreeItem *oldRoot = preset.root();
    Q_UNUSED(oldRoot)
    QStringList events;
    connect(&preset, &DPreset::presetAboutToChange, this, [&] { events << "about"; });
    connect(&preset, &DPreset::presetChanged, this, [&] { events << "changed"; });
    connect(&preset, &DPreset::valueChanged, this, [&](const TIAddr &a) { events << "value " + a.toString(); });
    connect(&preset, &DPreset::structureChanged, this, [&] { events << "structure"; });

    // True keeps the preset's own context; description, type id, tree and matrix come from the
    // source either way.
    preset.copyFrom(other, true);
    QCOMPARE(events, (QStringList{"about", "changed"}));
    QCOMPARE(preset.description(), &d2);
    QCOMPARE(preset.presetTypeId(), 252);
    QCOMPARE(preset.context().data(), ownContext.data());
    QCOMPARE(preset.value(A("/device/name")), QVariant(QString("Other")));
    QCOMPARE(preset.deviceItem()->childCount("input"), 3);
    QCOMPARE(preset.routingMatrix()->inputCount(), 3);
    QCOMPARE(preset.routingMatrix()->entry(2, 1).delay, 2.0);
    // The nodes are copied, so the two presets never share a device.
    QVERIFY(preset.deviceItem() != other.deviceItem());
    // The new root reports to the preset.
    events.clear();
    preset.setValue(A("/device/name"), QString("Mine"));
    QCOMPARE(events, QStringList{"value /device[0]/name[0]"});

    events.clear();
    // False also takes over the source's context. The copy repeats in full, so the name "Mine"
    // written above turns back into "Other".
    preset.copyFrom(other, false);
    QCOMPARE(events, (QStringList{"about", "changed"}));
    QCOMPARE(preset.context().data(), otherContext.data());
    events.clear();
    // The former context must be disconnected by now: two contexts change here, and only the
    // second change may be reported.
    ownContext->set("level", 1);
    otherContext->set("level", 2);
    QCOMPARE(events, QStringList{"value /context[0]/level[0]"});
    QCOMPARE(preset.value(A("/device/name")), QVariant(QString("Other")));
}

// A clone gets a tree and a matrix of its own but points to the same context object.
void TestDPreset::cloneSharesContext()
{
    PresetDescription d;
    buildPresetSchema(d);
    DPreset preset(&d);
    preset.setPresetTypeId(4000);
    preset.setChildCount(A("/device"), "output", 6);
    preset.setChildCount(A("/device"), "input", 4);
    preset.setValue(A("/device/output[5]/gain"), -9.0);
    preset.routingMatrix()->setEntry(3, 5, -4.5, 0.25, true, true);
    auto context = QSharedPointer<TestContext>::create();
    preset.setContext(context);

    // The clone has no QObject parent, so the caller owns it and has to delete it.
    std::unique_ptr<DPreset> copy(preset.clone());
    QVERIFY(!copy->parent());
    QCOMPARE(copy->context().data(), context.data());
    QCOMPARE(copy->presetTypeId(), 4000);
    QCOMPARE(copy->value(A("/device/output[5]/gain")), QVariant(-9.0));
    QVERIFY(copy->deviceItem() != preset.deviceItem());
    QCOMPARE(copy->routingMatrix()->inputCount(), 4);
    QCOMPARE(copy->routingMatrix()->outputCount(), 6);
    QCOMPARE(copy->routingMatrix()->entry(3, 5), preset.routingMatrix()->entry(3, 5));
    QCOMPARE(copy->routingMatrix()->parent(), copy.get());

    QSignalSpy original(&preset, &DPreset::valueChanged);
    QSignalSpy cloned(copy.get(), &DPreset::valueChanged);
    // Sharing the context doesn't mean listening to it: the original reports this change, the
    // clone stays silent.
    context->set("dti", 4000);
    QCOMPARE(original.count(), 1);
    QCOMPARE(cloned.count(), 0);
    copy->setValue(A("/device/output[5]/gain"), -1.0);
    QCOMPARE(cloned.count(), 1);
    QCOMPARE(original.count(), 1);
    QCOMPARE(preset.value(A("/device/output[5]/gain")), QVariant(-9.0));
    // The cloned matrix is wired to the clone's own valueChanged, which makes 2 there, and the
    // entry in the original stays inactive.
    copy->routingMatrix()->setEntry(0, 0, 1, 1, true, false);
    QCOMPARE(cloned.count(), 2);
    QVERIFY(!preset.routingMatrix()->entry(0, 0).active);
}

// The include below brings in the moc output; a Q_OBJECT class declared in a source file doesn't
// link without it.
HALCYRA_TEST_MAIN(TestDPreset)
#include "tst_dpreset.moc"

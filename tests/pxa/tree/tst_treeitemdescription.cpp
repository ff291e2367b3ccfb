/*
 * Checks how a description judges and converts values: its default, its integer form, its
 * normalised form and its rules for children. The tests set up small descriptions in place and
 * need no fixture. Conversion, checking and normalising are separate steps with different answers
 * to bad input: conversion to the integer form throws, isValidValue returns false, and
 * normalizedValue repairs what it can and passes on the rest. Nodes are built merely to show that
 * a changed default reaches them.
 */
#include <QtTest>
#include <QColor>

#include "pxa/tree/treeerrors.h"
#include "support/logcapture.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/eqtypes.h"
#include "support/testmain.h"

#include <algorithm>

using namespace Pxa;

namespace {

// Shared by the enumeration tests, which count on eleven names with Bell at index 4.
const QStringList eqTypes = eqTypeNames();

// Returns the message of an IllegalItemData error, or an empty text if nothing was thrown. Other
// exceptions pass through and are not mistaken for the expected one.
QString thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const IllegalItemData &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestTreeItemDescription : public QObject
{
    Q_OBJECT
private slots:
    void defaults_data();
    void defaults();
    void enumeration();
    void defaultFollowsLaterChanges();
    void binaryForm_data();
    void binaryForm();
    void binaryFormOfOtherTypes();
    void stringChecks();
    void alternativeTexts();
    void rangeAndNormalisation();
    void valueListOutOfRange();
    void childRules();
    void floatVectorRegistered();
};

void TestTreeItemDescription::defaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("double") << int(QMetaType::Double) << QVariant(0.0);
    QTest::newRow("int") << int(QMetaType::Int) << QVariant(0);
    QTest::newRow("bool") << int(QMetaType::Bool) << QVariant(false);
    QTest::newRow("string") << int(QMetaType::QString) << QVariant(QString());
    QTest::newRow("void") << int(QMetaType::Void) << QVariant();
    // An enumeration has no default until it gets a value list, so the variant is invalid here, as
    // it is for a container of type Void.
    QTest::newRow("enum") << int(TreeItemDescription::EnumType) << QVariant();
    QTest::newRow("float vector") << floatVectorTypeId() << QVariant::fromValue(FloatVector());
}

void TestTreeItemDescription::defaults()
{
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    TreeItemDescription d("Item", "item", type);
    // Validity and type are compared as well, because QVariant can convert numbers when comparing:
    // an int 0 would pass as equal to 0.0.
    QCOMPARE(d.defaultValue().isValid(), expected.isValid());
    QCOMPARE(d.defaultValue().userType(), expected.userType());
    QCOMPARE(d.defaultValue(), expected);
    // Until limits are set, the range spans all finite doubles, and a factor of 1 with an offset
    // of 0 leaves values unscaled apart from rounding.
    QCOMPARE(d.minimum, -1.7976931348623157e308);
    QCOMPARE(d.maximum, 1.7976931348623157e308);
    QCOMPARE(d.transformFactor(), 1.0);
    QCOMPARE(d.transformOffset(), 0.0);
}

void TestTreeItemDescription::enumeration()
{
    TreeItemDescription d("EQ Type", "eqtype", TreeItemDescription::EnumType);
    // The default is given as text before the list exists. It is turned into the index 4, an int,
    // once the list is known.
    d.setDefaultValue(QString("Bell"));
    d.setValueList(eqTypes);
    QCOMPARE(d.defaultValue(), QVariant(4));
    QCOMPARE(d.defaultValue().userType(), int(QMetaType::Int));

    // Captures the log to show that an enumeration index outside the list is refused silently,
    // whereas failed number and text checks write a debug line.
    LogCapture log;
    QVERIFY(!d.isValidValue(11));
    QVERIFY(!d.isValidValue(-1));
    QVERIFY(d.isValidValue(10));
    QVERIFY(d.isValidValue(0));
    QCOMPARE(log.lines(), QStringList());

    QCOMPARE(thrownBy([&] { d.binaryValueFromVariant(11); }),
             QString("Illegal data 11 (int) for item of tag eqtype."));
    QCOMPARE(d.binaryValueFromVariant(7), 7);
    QCOMPARE(d.variantFromBinaryValue(3), QVariant(3));
    // Normalising does not clamp an index, since no other entry would be a meaningful substitute.
    // It takes isValidValue or the conversion to detect 99.
    QCOMPARE(d.normalizedValue(99), QVariant(99));
    // Texts are matched with their case, so bell is not Bell.
    QCOMPARE(thrownBy([&] { d.indexOfValue("bell"); }),
             QString("Illegal data bell (QString) for item of tag eqtype."));

    // A default text that is not in the list cannot become an index.
    TreeItemDescription broken("EQ Type", "eqtype", TreeItemDescription::EnumType);
    // Neither setter throws. The error appears when the default is asked for, so descriptions may
    // be filled in any order.
    broken.setDefaultValue(QString("Notch"));
    broken.setValueList(eqTypes);
    QCOMPARE(thrownBy([&] { broken.defaultValue(); }),
             QString("Illegal data Notch (QString) for item of tag eqtype."));

    // Without a default the first list entry is taken.
    TreeItemDescription first("EQ Type", "eqtype", TreeItemDescription::EnumType);
    first.setValueList(eqTypes);
    QCOMPARE(first.defaultValue(), QVariant(0));
}

void TestTreeItemDescription::defaultFollowsLaterChanges()
{
    // The default of new nodes is worked out when the description changes;
    // every later change of the list or the default text must show in it.
    TreeItemDescription d("EQ Type", "eqtype", TreeItemDescription::EnumType);
    d.setValueList(eqTypes);
    d.setDefaultValue(QString("Bell"));
    QCOMPARE(d.defaultValue(), QVariant(4));
    QStringList reversed = eqTypes;
    std::reverse(reversed.begin(), reversed.end());
    d.setValueList(reversed);
    // Bell moves from index 4 to 10 - 4 = 6 in the reversed list. This works because the default
    // is kept as text and looked up again, not frozen as a number.
    QCOMPARE(d.defaultValue(), QVariant(6));
    d.setDefaultValue(QString("Notch"));
    QCOMPARE(thrownBy([&] { d.defaultValue(); }),
             QString("Illegal data Notch (QString) for item of tag eqtype."));
    // The second argument maps further texts to indices. It gives Notch, which is not in the list,
    // the index 2 and so makes the default usable again.
    d.setValueList(eqTypes, {{"Notch", 2}});
    QCOMPARE(d.defaultValue(), QVariant(2));
    QCOMPARE(TreeItem(&d, false).value(), QVariant(2));

    TreeItemDescription gain("Gain", "gain", QMetaType::Double);
    QCOMPARE(TreeItem(&gain, false).value(), QVariant(0.0));
    gain.setDefaultValue(-6.0);
    QCOMPARE(TreeItem(&gain, false).value(), QVariant(-6.0));
}

// The integer is value * factor + offset, rounded to the nearest with halves going up, and the way
// back is (integer - offset) / factor. For -3.06 this is 769.4, so 769, and back -31 / 10 = -3.1.
// The column back thus holds the rounded value, not the one put in.
void TestTreeItemDescription::binaryForm_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("offset");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("binary");
    QTest::addColumn<double>("back");
    // The devices' gain form: tenths of a dB above -80 dB.
    QTest::newRow("-3.04 -> 770") << int(QMetaType::Double) << 10.0 << 800.0 << QVariant(-3.04) << 770 << -3.0;
    QTest::newRow("-3.02 -> 770") << int(QMetaType::Double) << 10.0 << 800.0 << QVariant(-3.02) << 770 << -3.0;
    QTest::newRow("-3.06") << int(QMetaType::Double) << 10.0 << 800.0 << QVariant(-3.06) << 769 << -3.1;
    QTest::newRow("-80 -> 0") << int(QMetaType::Double) << 10.0 << 800.0 << QVariant(-80.0) << 0 << -80.0;
    // Halves go towards positive infinity, not away from zero: -2.5 becomes -2, while 2.5 becomes
    // 3.
    QTest::newRow("negative half up") << int(QMetaType::Double) << 1.0 << 0.0 << QVariant(-2.5) << -2 << -2.0;
    QTest::newRow("positive half up") << int(QMetaType::Double) << 1.0 << 0.0 << QVariant(2.5) << 3 << 3.0;
    QTest::newRow("frequency halves") << int(QMetaType::Double) << 2.0 << 0.0 << QVariant(1000.3) << 2001 << 1000.5;
    QTest::newRow("int item gives double") << int(QMetaType::Int) << 1.0 << 0.0 << QVariant(42) << 42 << 42.0;
    QTest::newRow("text number") << int(QMetaType::Double) << 10.0 << 0.0 << QVariant(QString("1.25")) << 13 << 1.3;
    // A value too large for an int ends at the largest int and does not wrap round.
    QTest::newRow("saturates") << int(QMetaType::Double) << 1.0 << 0.0 << QVariant(1e300) << 2147483647 << 2147483647.0;
}

void TestTreeItemDescription::binaryForm()
{
    QFETCH(int, type);
    QFETCH(double, factor);
    QFETCH(double, offset);
    QFETCH(QVariant, value);
    QFETCH(int, binary);
    QFETCH(double, back);
    TreeItemDescription d("Gain", "gain", type);
    d.setTransformFactor(factor);
    d.setTransformOffset(offset);
    QCOMPARE(d.binaryValueFromVariant(value), binary);
    const QVariant v = d.variantFromBinaryValue(binary);
    // The way back gives a double even for an item of type Int, so callers must not rely on the
    // item's own type.
    QCOMPARE(v.userType(), int(QMetaType::Double));
    QCOMPARE(v.toDouble(), back);
}

void TestTreeItemDescription::binaryFormOfOtherTypes()
{
    TreeItemDescription flag("Active", "active", QMetaType::Bool);
    QCOMPARE(flag.binaryValueFromVariant(true), 1);
    QCOMPARE(flag.binaryValueFromVariant(false), 0);
    // Any value other than 0 counts as true, so 5 does not come back as 5.
    QCOMPARE(flag.variantFromBinaryValue(5), QVariant(true));
    QCOMPARE(flag.variantFromBinaryValue(0), QVariant(false));

    TreeItemDescription colour("Colour", "colour", QMetaType::QColor);
    // A colour is packed as alpha, red, green and blue with eight bits each. Full alpha sets the
    // top bit, which makes the int negative.
    QCOMPARE(colour.binaryValueFromVariant(QColor(0x12, 0x34, 0x56)), int(0xFF123456u));
    QCOMPARE(colour.binaryValueFromVariant(QString("#123456")), int(0xFF123456u));
    // The alpha bits are ignored on the way back: 0 in the top byte still gives an opaque colour.
    QCOMPARE(colour.variantFromBinaryValue(int(0x00123456)).value<QColor>(), QColor(0x12, 0x34, 0x56));

    TreeItemDescription text("Name", "name", QMetaType::QString);
    QCOMPARE(thrownBy([&] { text.binaryValueFromVariant(QString("x")); }),
             QString("Illegal data x (QString) for item of tag name."));
    TreeItemDescription number("Gain", "gain", QMetaType::Double);
    QCOMPARE(thrownBy([&] { number.binaryValueFromVariant(QString("loud")); }),
             QString("Illegal data loud (QString) for item of tag gain."));
    QVERIFY(!thrownBy([&] { number.binaryValueFromVariant(std::numeric_limits<double>::quiet_NaN()); }).isEmpty());

    // In this direction an unsupported type does not throw. It logs a warning and returns an
    // invalid variant, which the caller has to check.
    QTest::ignoreMessage(QtWarningMsg, "variantFromBinaryValue: Unsupported qtype: 10");
    QVERIFY(!text.variantFromBinaryValue(3).isValid());
}

void TestTreeItemDescription::stringChecks()
{
    TreeItemDescription d("Name", "name", QMetaType::QString);
    // For a text item the maximum is the number of characters, the limit itself included.
    d.maximum = 22;
    const QString longName = QString(23, QLatin1Char('x'));
    QTest::ignoreMessage(QtDebugMsg, "String too long for name : 23 > 22");
    QVERIFY(!d.isValidValue(longName));
    // Normalising does not shorten a text that is too long; it replaces illegal characters and
    // leaves the length alone.
    QCOMPARE(d.normalizedValue(longName), QVariant(longName));
    QVERIFY(d.isValidValue(QString(22, QLatin1Char('x'))));

    // Split in two literals, since b is a hex digit and would otherwise become part of the escape.
    const QString control = QStringLiteral("a\x01" "b");
    QTest::ignoreMessage(QtDebugMsg, QByteArray("Illegal characters in name : a\x01" "b").constData());
    QVERIFY(!d.isValidValue(control));
    QCOMPARE(d.normalizedValue(control), QVariant(QString("a?b")));

    // Tab, line feed, non-Latin text and characters beyond the BMP are allowed.
    LogCapture log;
    QVERIFY(d.isValidValue(QString::fromUtf8("功放\t1\n")));
    QVERIFY(d.isValidValue(QString::fromUtf8("\xF0\x9F\x8E\xB5")));
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(d.normalizedValue(QString(QChar(0xFFFE))), QVariant(QString("?")));
}

void TestTreeItemDescription::alternativeTexts()
{
    TreeItemDescription d("IR windowing", "ir-windowing", QMetaType::QString);
    d.setValueList({"Off", "Automatic"}, {{"false", 0}, {"true", 1}});
    // A text item starts with an empty text, which the list does not replace.
    QCOMPARE(d.defaultValue(), QVariant(QString()));

    // An alternative text is not valid as it stands, yet it converts to its index, and normalising
    // replaces it by the list entry of that index: true has index 1 and becomes Automatic.
    QTest::ignoreMessage(QtDebugMsg, "Missing value: ir-windowing");
    QVERIFY(!d.isValidValue(QString("true")));
    QCOMPARE(d.binaryValueFromVariant(QString("true")), 1);
    QCOMPARE(d.binaryValueFromVariant(QString("Off")), 0);
    QTest::ignoreMessage(QtDebugMsg, "Patching old value true -> Automatic");
    QCOMPARE(d.normalizedValue(QString("true")), QVariant(QString("Automatic")));
    QCOMPARE(d.normalizedValue(QString("maybe")), QVariant(QString("maybe")));
    // With a value list even a text item has an integer form, the index. Without one the
    // conversion throws, as for name in the test of other types.
    QCOMPARE(d.variantFromBinaryValue(1), QVariant(QString("Automatic")));
    QCOMPARE(thrownBy([&] { d.binaryValueFromVariant(QString("maybe")); }),
             QString("Illegal data maybe (QString) for item of tag ir-windowing."));
}

void TestTreeItemDescription::rangeAndNormalisation()
{
    TreeItemDescription d("Frequency", "frequency", QMetaType::Double);
    d.minimum = 20;
    d.maximum = 24000;
    QCOMPARE(d.normalizedValue(30000.0), QVariant(24000.0));
    QCOMPARE(d.normalizedValue(5.0), QVariant(20.0));
    // NaN compares false with both limits, so plain clamping would let it through. It has to end
    // at the minimum.
    QCOMPARE(d.normalizedValue(std::numeric_limits<double>::quiet_NaN()), QVariant(20.0));
    QCOMPARE(d.normalizedValue(1000.0), QVariant(1000.0));
    QTest::ignoreMessage(QtDebugMsg, "Out of range: frequency");
    QVERIFY(!d.isValidValue(30000.0));
    QTest::ignoreMessage(QtDebugMsg, "abc is not a number (in frequency )");
    QVERIFY(!d.isValidValue(QString("abc")));
    QTest::ignoreMessage(QtDebugMsg, "Wrong type: frequency (expected double )");
    QVERIFY(!d.isValidValue(QVariant()));
    // An int is accepted for a double item, and the maximum belongs to the range.
    QVERIFY(d.isValidValue(24000));

    TreeItemDescription container("Device", "device", QMetaType::Void);
    QVERIFY(container.isValidValue(QVariant()));
}

void TestTreeItemDescription::valueListOutOfRange()
{
    TreeItemDescription d("Mode", "mode", QMetaType::QString);
    d.setValueList({"A", "B"});
    // The list has the indices 0 and 1. An integer outside it gives an invalid variant and a
    // critical message, not an exception.
    QTest::ignoreMessage(QtCriticalMsg, "binaryValue 2 not in list for mode");
    QVERIFY(!d.variantFromBinaryValue(2).isValid());
    QTest::ignoreMessage(QtCriticalMsg, "binaryValue -1 not in list for mode");
    QVERIFY(!d.variantFromBinaryValue(-1).isValid());
}

void TestTreeItemDescription::childRules()
{
    TreeItemDescription device("Device", "device", QMetaType::Void);
    TreeItemDescription input("Input", "input", QMetaType::Void);
    TreeItemDescription output("Output", "output", QMetaType::Void);
    TreeItemDescription eq("EQ", "eq", QMetaType::Void);
    device.addChildSpec(&input, 1, 1);
    device.addChildSpec(&output, 1, 999);
    device.addChildSpec(&eq, 0, 20);
    // Kinds with a minimum of at least 1 are created by default, in the order in which the rules
    // were added. eq has a minimum of 0 and is left out.
    QCOMPARE(device.defaultChildDescriptions(), (QList<const TreeItemDescription *>{&input, &output}));
    QCOMPARE(device.childDescription("output"), &output);
    QVERIFY(device.allowsChild("eq"));
    QVERIFY(!device.allowsChild("gain"));
    QCOMPARE(device.childSpec("output").maxCount, 999);
    QCOMPARE(device.childSpecFor(&eq).maxCount, 20);
    // A tag without a rule gives an empty rule with the range 0..0, so callers can apply the
    // limits without a special case but must test the description for null.
    const ChildSpec none = device.childSpec("gain");
    QVERIFY(!none.description);
    QCOMPARE(none.minCount, 0);
    QCOMPARE(none.maxCount, 0);

    TreeItemDescription twice("Output", "output", QMetaType::Void);
    twice.addChildSpec(&eq, 2, 3);
    // A kind appears as often as its minimum demands, here twice.
    QCOMPARE(twice.defaultChildDescriptions().size(), 2);
}

void TestTreeItemDescription::floatVectorRegistered()
{
    const int id = floatVectorTypeId();
    QCOMPARE(QMetaType::type("FloatVector"), id);
    QCOMPARE(id, qMetaTypeId<FloatVector>());
    QVariant a = QVariant::fromValue(FloatVector{1.0f, 0.5f});
    QVariant b = QVariant::fromValue(FloatVector{1.0f, 0.5f});
    // The two variants hold separate vectors, so equality has to come from the contents.
    QVERIFY(a == b);
    QVERIFY(a != QVariant::fromValue(FloatVector{1.0f}));
    // The type can also be walked through as a generic sequence, which lets code read the numbers
    // without knowing FloatVector.
    QVERIFY(a.canConvert<QVariantList>());
    QSequentialIterable it = a.value<QSequentialIterable>();
    QCOMPARE(it.size(), 2);
    QCOMPARE(it.at(1).toFloat(), 0.5f);
}

HALCYRA_TEST_MAIN(TestTreeItemDescription)
#include "tst_treeitemdescription.moc"

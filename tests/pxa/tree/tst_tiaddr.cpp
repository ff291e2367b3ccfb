/*
 * Checks tree addresses, which are paths of tag and index parts such as /device[0]/output[2], and
 * lists of address patterns that may hold wildcards. Text goes through the parsers and is compared
 * after printing, while refused text is judged by the exact message of the exception it raises.
 * Later tests use the same parsers to build operands for sorting, matching and comparison with
 * addresses taken from a live tree. The last tests cover the QVariant registration and the two-way
 * table between tags and numeric ids. Each test builds its own data, so none depends on another
 * having run first.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "support/testmain.h"
#include "support/treefixture.h"
#include "support/treereportrelay.h"

using namespace Pxa;

namespace {

// Runs f and turns a TreeItemAddressError into its message, so a test can compare the full
// wording. If f does not throw, the result is a null string, which differs from each expected
// message and so fails the comparison. Exceptions of other types are not caught here.
QString addressError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TreeItemAddressError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row, so the two names must be changed
// together.
class TestTIAddr : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void refusedAddresses_data();
    void refusedAddresses();
    void construction();
    void operations();
    void ordering();
    void patterns_data();
    void patterns();
    void refusedPatterns_data();
    void refusedPatterns();
    void matching_data();
    void matching();
    void fromTree();
    void metaType();
    void tagTable();
};

// The parts column counts tag and index pairs, not characters or slashes. An index left out is
// read as 0 and is always printed: /device/output[2] has 2 parts and prints as
// /device[0]/output[2].
void TestTIAddr::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<int>("parts");
    QTest::newRow("implicit index") << "/device/output[2]" << "/device[0]/output[2]" << 2;
    QTest::newRow("explicit") << "/device[0]/output[2]" << "/device[0]/output[2]" << 2;
    QTest::newRow("hyphen tag") << "/device/analog-gain" << "/device[0]/analog-gain[0]" << 2;
    QTest::newRow("deep") << "/device/input[1]/eq[3]/frequency" << "/device[0]/input[1]/eq[3]/frequency[0]" << 4;
    QTest::newRow("matrix entry") << "/matrix/input[2]/output[3]/matrix" << "/matrix[0]/input[2]/output[3]/matrix[0]" << 4;
    QTest::newRow("underscore digits") << "/x_1[10]" << "/x_1[10]" << 1;
}

// Reparsing the printed form must give an equal address, which shows that the explicit [0] means
// the same as no index. The names and types in QFETCH must agree with the columns added in the
// data slot.
void TestTIAddr::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QFETCH(int, parts);
    const TIAddr address = TIAddr::fromString(text);
    QCOMPARE(address.size(), parts);
    QCOMPARE(address.toString(), printed);
    QCOMPARE(TIAddr::fromString(printed), address);
}

// The quoted text depends on which check fails. Without a leading slash the whole input is quoted;
// after that check the slash is dropped, so "/" is reported as an empty address and "/device/" as
// "device/".
void TestTIAddr::refusedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("no slash") << "device/output" << "Address \"device/output\" invalid: must begin with '/'";
    QTest::newRow("leading blank") << " /device" << "Address \" /device\" invalid: must begin with '/'";
    QTest::newRow("empty") << "" << "Address \"\" invalid: must begin with '/'";
    QTest::newRow("only slash") << "/" << "Address \"\" invalid: TIA parse error";
    QTest::newRow("double slash") << "/device//output" << "Address \"device//output\" invalid: TIA parse error";
    QTest::newRow("trailing slash") << "/device/" << "Address \"device/\" invalid: TIA parse error";
    QTest::newRow("blank") << "/device/out put" << "Address \"device/out put\" invalid: TIA parse error";
    QTest::newRow("wildcard") << "/device/output[-1]" << "Address \"device/output[-1]\" invalid: TIA parse error";
    QTest::newRow("star") << "/device/output[*]" << "Address \"device/output[*]\" invalid: TIA parse error";
    QTest::newRow("empty brackets") << "/device/output[]" << "Address \"device/output[]\" invalid: TIA parse error";
    // A regular expression ending in $ also matches just before a final newline, so the newline
    // rows guard against a parser that would let one through.
    QTest::newRow("trailing newline") << "/device\n" << "Address \"device\n\" invalid: TIA parse error";
    QTest::newRow("newline after index") << "/device/output[2]\n"
                                         << "Address \"device/output[2]\n\" invalid: TIA parse error";
    // The index is all digits and well formed, but 99999999999 exceeds 2147483647, the largest
    // 32-bit int. It has to be refused rather than wrapped to some other index.
    QTest::newRow("index overflow") << "/device/output[99999999999]"
                                    << "Address \"device/output[99999999999]\" invalid: TIA parse error";
}

void TestTIAddr::refusedAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(addressError([&] { TIAddr::fromString(text); }), error);
}

void TestTIAddr::construction()
{
    const TIAddr device{"device"};
    // An existing address can be the prefix, followed by tags that each may have an index after
    // them. A tag without one gets index 0, as "device" does above.
    const TIAddr a{device, "output", 2, "eq", 1};
    QCOMPARE(a.toString(), QString("/device[0]/output[2]/eq[1]"));
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro argument at the commas. AnyIndex prints as -1, a form that the
    // text parsers refuse, so a wildcard address does not survive a round trip through text.
    QCOMPARE((TIAddr{"device", "output", AnyIndex}).toString(), QString("/device[0]/output[-1]"));
    QCOMPARE(TIAddr().toString(), QString());
    QVERIFY(TIAddr().isEmpty());
    QCOMPARE(device.child("output", 3), TIAddr::fromString("/device/output[3]"));
    QCOMPARE(device + TIAddr{"name"}, TIAddr::fromString("/device/name"));
    // append and appendPart change b in place, while child and + return a new address. The last
    // check shows that b is an independent copy, since device still has its single part.
    TIAddr b = device;
    b.append(TIAddr{"input", 1});
    b.appendPart(TIAddr::Part{"gain", 0});
    QCOMPARE(b.toString(), QString("/device[0]/input[1]/gain[0]"));
    QCOMPARE(device.toString(), QString("/device[0]"));
}

void TestTIAddr::operations()
{
    const TIAddr a = TIAddr::fromString("/device/output[3]/eq[1]");
    QCOMPARE(a.parent().toString(), QString("/device[0]/output[3]"));
    QCOMPARE(a.lastTag(), QString("eq"));
    QCOMPARE(a.withLastIndex(7).toString(), QString("/device[0]/output[3]/eq[7]"));
    QCOMPARE(a.withTagIndex("output", 0).toString(), QString("/device[0]/output[0]/eq[1]"));
    // The argument counts parts to drop from the front. Dropping 1 of 3 leaves /output[3]/eq[1],
    // and dropping all 3 gives the empty address.
    QCOMPARE(a.withoutFirstParts(1).toString(), QString("/output[3]/eq[1]"));
    QCOMPARE(a.withoutFirstParts(3), TIAddr());
    QVERIFY(a.containsTag("output"));
    QVERIFY(!a.containsTag("input"));
    // The result is the index stored with the tag, not the position of the part: output is the
    // second part here, yet the answer is 3. A missing tag gives -1, the same number that AnyIndex
    // prints as.
    QCOMPARE(a.indexOfTag("output"), 3);
    QCOMPARE(TIAddr::fromString("/device/input").indexOfTag("output"), -1);
    // Prefixes are compared by whole parts, index included, so output[2] is no prefix of
    // output[3]. An address starts with itself and with the empty address.
    QVERIFY(a.startsWith(a));
    QVERIFY(a.startsWith(TIAddr()));
    QVERIFY(a.startsWith(TIAddr::fromString("/device/output[3]")));
    QVERIFY(!a.startsWith(TIAddr::fromString("/device/output[2]")));
    QVERIFY(!a.parent().startsWith(a));
    QVERIFY(TIAddr().startsWith(TIAddr()));
}

void TestTIAddr::ordering()
{
    // Order goes part by part, tag first and then index as a number, with a prefix before its
    // extensions. Sorting the printed text would differ: '0' comes before ']', so output[10] would
    // land ahead of output[1].
    const QStringList sorted = {
        "/device",
        "/device/input",
        "/device/output",
        "/device/output[1]",
        "/device/output[1]/eq",
        "/device/output[10]",
        "/device[1]",
        "/matrix",
    };
    // The list is filled backwards so that the sort has to move entries; input already in order
    // could pass without a working comparison.
    QList<TIAddr> addresses;
    for (int i = sorted.size() - 1; i >= 0; --i)
        addresses.append(TIAddr::fromString(sorted.at(i)));
    std::sort(addresses.begin(), addresses.end());
    QStringList printed;
    for (const TIAddr &a : addresses)
        printed << a.toString();
    // The expected strings are parsed and printed too, because printing adds the [0] that the
    // table leaves out.
    QStringList expected;
    for (const QString &s : sorted)
        expected << TIAddr::fromString(s).toString();
    QCOMPARE(printed, expected);
    QVERIFY(TIAddr() < TIAddr{"a"});
    // An element must not be less than itself, as std::sort requires a strict weak ordering.
    QVERIFY(!(TIAddr{"a"} < TIAddr{"a"}));
    // Case-sensitive: capitals sort first.
    QVERIFY(TIAddr{"Z"} < TIAddr{"a"});
}

// Patterns are separated by commas, and blanks or tabs around each one are dropped. The text
// wildcard [*] becomes the any-index value, hence -1 in the printed form.
void TestTIAddr::patterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("wildcards") << "/device/input[*]/eq[*]/frequency"
                               << QStringList{"/device[0]/input[-1]/eq[-1]/frequency[0]"};
    QTest::newRow("two with blank") << "/device/analog-gain, /device/aes-gain"
                                    << QStringList{"/device[0]/analog-gain[0]", "/device[0]/aes-gain[0]"};
    QTest::newRow("surrounding space") << "  /device/output[2]  ,\t/device/name "
                                       << QStringList{"/device[0]/output[2]", "/device[0]/name[0]"};
}

void TestTIAddr::patterns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, printed);
    const TIBA list = parseAddressPatterns(text);
    QStringList actual;
    for (const TIAddr &a : list)
        actual << a.toString();
    QCOMPARE(actual, printed);
}

// The slash check quotes the complete list, even when only the second pattern is wrong. A parse
// error quotes the text without outer blanks and leading slash, so " /device/out put" appears as
// "device/out put". A trailing comma leaves an empty last pattern, which fails the slash check.
void TestTIAddr::refusedPatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("trailing comma") << "/device/analog-gain, /device/aes-gain,"
                                    << "Address \"/device/analog-gain, /device/aes-gain,\" invalid: must start with a '/'";
    QTest::newRow("empty") << "" << "Address \"\" invalid: must start with a '/'";
    QTest::newRow("no slash") << "/device/name,device" << "Address \"/device/name,device\" invalid: must start with a '/'";
    QTest::newRow("double slash") << "/device//name" << "Address \"device//name\" invalid: TIBA parse error";
    QTest::newRow("bad index") << "/device/output[x]" << "Address \"device/output[x]\" invalid: TIBA parse error";
    QTest::newRow("negative") << "/device/output[-1]" << "Address \"device/output[-1]\" invalid: TIBA parse error";
    QTest::newRow("inner blank") << " /device/out put" << "Address \"device/out put\" invalid: TIBA parse error";
}

void TestTIAddr::refusedPatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(addressError([&] { parseAddressPatterns(text); }), error);
}

// A match needs the same number of parts, with equal tags and with indices that are equal or
// wildcards. Covering also accepts an address that is a leading part of a pattern:
// /device/input[0]/eq[2] has 3 of the 4 parts, so it is covered but not matched. An address longer
// than the pattern is neither.
void TestTIAddr::matching_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("covers");
    const QString gain = "/device/input[*]/eq[*]/gain";
    QTest::newRow("gain of third band") << gain << "/device/input[0]/eq[2]/gain" << true << true;
    QTest::newRow("band itself") << gain << "/device/input[0]/eq[2]" << false << true;
    QTest::newRow("other leaf") << gain << "/device/input[0]/eq[2]/frequency" << false << false;
    QTest::newRow("longer") << gain << "/device/input[0]/eq[2]/gain/x" << false << false;
    QTest::newRow("fixed index differs") << "/device/output[1]/gain" << "/device/output[2]/gain" << false << false;
    QTest::newRow("second pattern") << "/device/name, /device/output[*]/gain" << "/device/output[5]/gain" << true << true;
    QTest::newRow("device prefix") << "/device/name" << "/device" << false << true;
}

void TestTIAddr::matching()
{
    QFETCH(QString, patterns);
    QFETCH(QString, address);
    QFETCH(bool, matches);
    QFETCH(bool, covers);
    const TIBA list = parseAddressPatterns(patterns);
    const TIAddr a = TIAddr::fromString(address);
    QCOMPARE(list.matches(a), matches);
    QCOMPARE(list.covers(a), covers);
}

void TestTIAddr::fromTree()
{
    // The empty address: matched only by an empty pattern, covered by any non-empty list.
    QVERIFY(TIBA{TIAddr()}.matches(TIAddr()));
    QVERIFY(!parseAddressPatterns("/device").matches(TIAddr()));
    QVERIFY(parseAddressPatterns("/device").covers(TIAddr()));
    QVERIFY(!TIBA().covers(TIAddr()));
    QCOMPARE(makeAddressPatternList({"device", "output", AnyIndex, "gain"}),
             parseAddressPatterns("/device/output[*]/gain"));

    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    // Three outputs have indices 0 to 2, so child("output", 2) below takes the last one. The index
    // in the address is this same zero-based number.
    device->setChildCount("output", 3);
    TreeItem *output = device->child("output", 2);
    output->setChildCount("eq", 2);
    TreeItem *frequency = output->child("eq", 1)->child("frequency");
    // The root adds no part of its own, so its address is empty and addresses below it begin with
    // device.
    QCOMPARE(TIAddr::fromTreeItem(&root), TIAddr());
    QCOMPARE(TIAddr::fromTreeItem(frequency).toString(), QString("/device[0]/output[2]/eq[1]/frequency[0]"));

    // The relay and the spy must exist before setValue, since a spy records only signals emitted
    // after it was created. The signal's first argument is a chain of items, which must yield the
    // same address as starting from the changed item.
    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    frequency->setValue(440.0);
    QCOMPARE(values.count(), 1);
    const auto chain = values.first().first().value<QList<TreeItem *>>();
    QCOMPARE(TIAddr::fromItemChain(chain), TIAddr::fromTreeItem(frequency));
}

void TestTIAddr::metaType()
{
    const TIAddr a = TIAddr::fromString("/device/name");
    // Storing the value in a QVariant registers the type, so this has to come before the lookup by
    // name. The name must include the namespace; an unregistered name would give
    // QMetaType::UnknownType.
    const QVariant v = QVariant::fromValue(a);
    QCOMPARE(QMetaType::type("Pxa::TIAddr"), qMetaTypeId<TIAddr>());
    QCOMPARE(v.value<TIAddr>(), a);
}

// The fixed pairs pin the numbering, so inserting or reordering tags fails here. Id 0 stands for
// an unknown or empty tag, and ids outside 1 to 56 give an empty string.
void TestTIAddr::tagTable()
{
    QCOMPARE(tagIdOfTag("input"), 1);
    QCOMPARE(tagIdOfTag("matrix"), 16);
    QCOMPARE(tagIdOfTag("name"), 17);
    QCOMPARE(tagIdOfTag("compressor"), 38);
    QCOMPARE(tagIdOfTag("colour"), 51);
    QCOMPARE(tagOfTagId(56), QString("delay192"));
    QCOMPARE(tagOfTagId(29), QString("time-to-fall"));
    QCOMPARE(tagIdOfTag("crossover-fir"), 0);
    QCOMPARE(tagIdOfTag(QString()), 0);
    QCOMPARE(tagOfTagId(57), QString());
    QCOMPARE(tagOfTagId(0), QString());
    QCOMPARE(tagOfTagId(-1), QString());
    QSet<QString> seen;
    // Each id must map to a tag and back to itself. QCOMPARE and QVERIFY leave the function on
    // failure, so the loop stops at the first bad id.
    for (int id = 1; id <= 56; ++id) {
        const QString tag = tagOfTagId(id);
        QVERIFY(!tag.isEmpty());
        QCOMPARE(tagIdOfTag(tag), id);
        seen.insert(tag);
    }
    QCOMPARE(seen.size(), 56);
}

// The moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
HALCYRA_TEST_MAIN(TestTIAddr)
#include "tst_tiaddr.moc"

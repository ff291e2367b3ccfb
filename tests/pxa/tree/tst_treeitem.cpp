/*
 * Exercises a tree of typed nodes: how descriptions shape it, how child counts are limited, how
 * values are stored, what is reported and when dropped nodes are freed. A test usually builds its
 * own TreeFixture, makes a root from the configuration description and spies on a TreeReportRelay
 * attached to that root. A change below the root travels up to it and out through the relay, where
 * kind, tag and index are compared. Dropped nodes normally wait for a deferred deletion, so tests
 * that look at their end flush those deletions by hand.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "support/logcapture.h"
#include "pxa/tree/treeitem.h"
#include "support/testmain.h"
#include "support/treefixture.h"
#include "support/treereportrelay.h"
#include "support/treetesthelpers.h"
#include "support/deletionwatch.h"

using namespace Pxa;

namespace {

// A test slot runs without returning to the event loop, so pending deferred deletions would stay
// queued. This delivers them at once, for any receiver, but only those posted to the calling
// thread, which the worker thread test relies on.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tags and values of a whole tree, one line per node, depth first.
QStringList dump(const TreeItem *node, const QString &indent = QString())
{
    // The text holds no addresses, so two separately built trees compare equal when tags, values,
    // nesting and sibling order agree. Two more spaces of indent per level keep a child apart from
    // a sibling with the same tag and value.
    QStringList lines{indent + node->xmlTag() + QLatin1Char('=') + node->valueToString()};
    for (const TreeItem *c : node->children())
        lines += dump(c, indent + QLatin1String("  "));
    return lines;
}

// Covers direct children only and keeps their order, so a comparison with a literal list checks
// presence, number and position at once.
QStringList tagsOf(const TreeItem *node)
{
    QStringList tags;
    for (const TreeItem *c : node->children())
        tags << c->xmlTag();
    return tags;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name also exists with
// the suffix _data is run once per row that the _data slot adds. The tests share no members; each
// builds the trees it needs.
class TestTreeItem : public QObject
{
    Q_OBJECT
private slots:
    void defaultTree();
    void childCounts_data();
    void childCounts();
    void loweringCountKeepsEarlierChildren();
    void removeChild();
    void childLookup();
    void addChildFailures();
    void structureSignals();
    void enumerationValues();
    void doubleQuantisation();
    void valueToString_data();
    void valueToString();
    void valueChangeChain();
    void stringValueNormalised();
    void cloneAndReplace();
    void reorderAndReset();
    void fixChildCounts();
    void removedNodesDieLater();
    void blockedReports();
    void workerThreadDeletesInItsOwnLoop();
    void quietBuildEqualsReportedBuild();
};

void TestTreeItem::defaultTree()
{
    // The fixture supplies the descriptions. Declared before the tree, it is destroyed after it,
    // so the descriptions outlive the nodes built from them. The other tests keep the same order.
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    // Passing true makes the constructor create the required children, and theirs in turn. An
    // optional kind is left out: output starts with gain alone, although eq may be added to it
    // later.
    QCOMPARE(tagsOf(&root), QStringList{"device"});
    TreeItem *device = root.child("device");
    QCOMPARE(tagsOf(device), (QStringList{"name", "input", "output"}));
    QCOMPARE(tagsOf(device->child("input")), (QStringList{"coefficients", "active"}));
    QCOMPARE(tagsOf(device->child("output")), QStringList{"gain"});
    QCOMPARE(device->childValue("name"), QVariant(QString("Preset")));
    QCOMPARE(device->child("output")->childValue("gain"), QVariant(0.0));
    QCOMPARE(device->parentItem(), &root);
    // A root has no parent and hence no place among siblings, which is expressed as -1.
    QCOMPARE(root.indexAmongSiblings(), -1);
    QVERIFY(!root.value().isValid());

    // Passing false leaves out even the required children. Other tests use this to assemble
    // incomplete trees by hand.
    TreeItem bare(f["device"], false);
    QVERIFY(bare.children().isEmpty());
}

// An empty error means that the call must succeed. The column emitted is the number of structure
// reports expected, and resulting is the child count afterwards, which for a refused size is the
// count from before the call.
void TestTreeItem::childCounts_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<int>("resulting");
    QTest::newRow("output 0") << "output" << 0 << "Size 0 forbidden device > output, allowed range is 1..999" << 0 << 1;
    QTest::newRow("output 1000") << "output" << 1000 << "Size 1000 forbidden device > output, allowed range is 1..999" << 0 << 1;
    // Asking for the count that is already there is no change, so no report is expected.
    QTest::newRow("output equal") << "output" << 1 << "" << 0 << 1;
    QTest::newRow("output 4") << "output" << 4 << "" << 1 << 4;
    // The upper limit itself is allowed. 998 nodes are added to the existing one, yet a single
    // report covers them all.
    QTest::newRow("output 999") << "output" << 999 << "" << 1 << 999;
    QTest::newRow("input 2") << "input" << 2 << "Size 2 forbidden device > input, allowed range is 1..1" << 0 << 1;
    // An unknown tag has the range 0..0. Asking for 0 therefore succeeds and changes nothing,
    // while asking for 1 in the next row is refused.
    QTest::newRow("unknown 0") << "bogus" << 0 << "" << 0 << 0;
    QTest::newRow("unknown 1") << "bogus" << 1 << "Size 1 forbidden device > bogus, allowed range is 0..0" << 0 << 0;
}

void TestTreeItem::childCounts()
{
    QFETCH(QString, tag);
    QFETCH(int, count);
    QFETCH(QString, error);
    QFETCH(int, emitted);
    QFETCH(int, resulting);
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    // treeError runs the call and gives the text of the error thrown, or an empty text if there
    // was none, so one comparison serves the accepted and the refused rows.
    QCOMPARE(treeError([&] { device->setChildCount(tag, count); }), error);
    QCOMPARE(structure.count(), emitted);
    QCOMPARE(device->childCount(tag), resulting);
    // A new count is reported as Other with index -1, because it concerns the whole group of that
    // tag and not one position. With no report, first() would have nothing to return, hence the
    // condition.
    if (emitted) {
        const QList<QVariant> args = structure.first();
        QCOMPARE(args.at(0).value<TreeItem *>(), device);
        QCOMPARE(args.at(1).value<ChangeType>(), Other);
        QCOMPARE(args.at(2).toString(), tag);
        QCOMPARE(args.at(3).toInt(), -1);
        // New children come with their own defaults.
        QCOMPARE(tagsOf(device->children(tag).last()), tagsOf(device->children(tag).first()));
    }
}

void TestTreeItem::loweringCountKeepsEarlierChildren()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    device->setChildCount("output", 4);
    const QList<TreeItem *> outputs = device->children("output");
    TreeItem *name = device->child("name");
    TreeItem *input = device->child("input");
    // Marks the second output with a value that differs from the default, so that a node rebuilt
    // with defaults could not pass for the one kept.
    outputs[1]->setChildValue("gain", -6.0);
    device->setChildCount("output", 2);
    // Pointers are compared, not contents: going from 4 to 2 drops nodes from the end and leaves
    // the first two objects in place. Pointers that callers hold to the remaining children stay
    // usable.
    QCOMPARE(device->children("output"), (QList<TreeItem *>{outputs[0], outputs[1]}));
    QCOMPARE(device->child("name"), name);
    QCOMPARE(device->child("input"), input);
    QCOMPARE(device->child("output", 1)->childValue("gain"), QVariant(-6.0));
    QCOMPARE(tagsOf(device), (QStringList{"name", "input", "output", "output"}));
}

void TestTreeItem::removeChild()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    // One output is present and the minimum is 1, so the removal would leave 0. The limit is
    // checked before anything is touched: the node stays and no report goes out.
    QCOMPARE(treeError([&] { device->removeChild(device->child("output")); }),
             QString("Size 0 forbidden device > output, allowed range is 1..999"));
    QCOMPARE(structure.count(), 0);
    QCOMPARE(device->childCount("output"), 1);

    device->setChildCount("output", 3);
    TreeItem *middle = device->child("output", 1);
    // Raising the count to 3 has itself been reported. Without clearing the spy, the removal below
    // would be the second entry.
    structure.clear();
    device->removeChild(middle);
    QCOMPARE(device->childCount("output"), 2);
    QCOMPARE(structure.count(), 1);
    const QList<QVariant> args = structure.first();
    QCOMPARE(args.at(0).value<TreeItem *>(), device);
    QCOMPARE(args.at(1).value<ChangeType>(), Remove);
    QCOMPARE(args.at(2).toString(), QString("output"));
    // The index is the place the node had before its removal, counted among siblings of the same
    // tag. name and input stand before it in the child list, yet the middle of three outputs has
    // index 1.
    QCOMPARE(args.at(3).toInt(), 1);
    // The removed node can still be read because its deletion is deferred and no event loop has
    // run since. Its link to the parent is already cut.
    QVERIFY(!middle->parentItem());
}

void TestTreeItem::childLookup()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *output = root.child("device")->child("output");
    output->setChildCount("eq", 3);
    QCOMPARE(output->childCount("eq"), 3);
    // Three eq nodes have the indices 0 to 2, so 3 is the first one missing. child and childValue
    // throw for it, while findChild below returns null, also for a negative index.
    QCOMPARE(treeError([&] { output->child("eq", 3); }),
             QString("ChildNotFoundError: OUTPUT has not enough children named eq"));
    QCOMPARE(treeError([&] { output->childValue("eq", 3); }),
             QString("ChildNotFoundError: OUTPUT has not enough children named eq"));
    QVERIFY(!output->findChild("eq", 3));
    QVERIFY(!output->findChild("eq", -1));
    QCOMPARE(output->child("eq", 2)->indexAmongSiblings(), 2);
    QVERIFY(output->hasChild("eq"));
    QVERIFY(!output->hasChild("name"));
    // Adding is allowed while the count is below the maximum, removing while it is above the
    // minimum. eq has room both ways with 3; the single gain is at both limits; bogus has no rule
    // and so neither can be done.
    QVERIFY(output->canAddChild("eq"));
    QVERIFY(!output->canAddChild("gain"));
    QVERIFY(!output->canAddChild("bogus"));
    QVERIFY(output->canRemoveChild("eq"));
    QVERIFY(!output->canRemoveChild("gain"));
    QVERIFY(!output->canRemoveChild("bogus"));
    // The variants ending in For take a description where the others take a tag, and must give the
    // same answers.
    QVERIFY(output->canAddChildFor(f["eq"]));
    QVERIFY(!output->canRemoveChildFor(f["gain"]));
    QCOMPARE(output->childCountFor(f["eq"]), 3);
}

void TestTreeItem::addChildFailures()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);

    // An unknown tag and a full group fail differently. Both throw, but the refusals for lack of
    // room below also log a warning, which ignoreMessage must announce before the call; the test
    // fails if the announced message does not come.
    QCOMPARE(treeError([&] { device->addChild("bogus"); }),
             QString("FailedChildCreationError: DEVICE could not create bogus: Child xml-tag not known."));
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: device , failed to add child: input");
    QCOMPARE(treeError([&] { device->addChild("input"); }),
             QString("FailedChildCreationError: DEVICE could not create input: Add not allowed."));
    // A kind without a rule has a maximum of 0.
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: device , failed to add child: gain");
    // gain is a known description, but device has no rule for it. createChild therefore gets past
    // the tag lookup that stopped bogus and fails at the count limit instead.
    QCOMPARE(treeError([&] { device->createChild(f["gain"]); }),
             QString("FailedChildCreationError: DEVICE could not create gain: Add not allowed."));
    QCOMPARE(structure.count(), 0);
    QCOMPARE(tagsOf(device), (QStringList{"name", "input", "output"}));

    TreeItem *output = device->child("output");
    // 20 is the maximum for eq. setChildCount may fill the group up to it, and the next addChild
    // is refused with the count left at 20.
    output->setChildCount("eq", 20);
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: output , failed to add child: eq");
    QVERIFY(!treeError([&] { output->addChild("eq"); }).isEmpty());
    QCOMPARE(output->childCount("eq"), 20);
}

void TestTreeItem::structureSignals()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    TreeItem *output = device->child("output");
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);

    struct Expect { TreeItem *node; ChangeType type; QString tag; int index; };
    // Expects exactly one new report and takes it out of the spy, so the calls must alternate with
    // single changes. A failing QCOMPARE leaves the lambda at once, which keeps takeFirst from
    // running on an empty list.
    auto check = [&](const Expect &e) {
        QCOMPARE(structure.count(), 1);
        const QList<QVariant> args = structure.takeFirst();
        QCOMPARE(args.at(0).value<TreeItem *>(), e.node);
        QCOMPARE(args.at(1).value<ChangeType>(), e.type);
        QCOMPARE(args.at(2).toString(), e.tag);
        QCOMPARE(args.at(3).toInt(), e.index);
    };

    TreeItem *eq0 = output->addChild("eq");
    check({output, Add, "eq", 0});
    output->addChild(f["eq"]);
    check({output, Add, "eq", 1});
    auto *loose = new TreeItem(f["eq"], true);
    output->appendChild(loose);
    check({output, Add, "eq", 2});
    QCOMPARE(loose->parentItem(), output);
    auto *first = new TreeItem(f["eq"], true);
    // Putting a node before another shifts the later ones, and is reported as Other with the new
    // node's index, not as Add. Here eq0 moves from index 0 to 1.
    output->insertChild(first, eq0);
    check({output, Other, "eq", 0});
    QCOMPARE(output->child("eq", 0), first);
    auto *stranger = new TreeItem(f["eq"], true);
    TreeItem other(f["eq"], false);
    // The reference node is not a child of output. The new node then goes to the very front of the
    // child list, ahead of gain too, as the check of children().first() shows.
    output->insertChild(stranger, &other);
    check({output, Other, "eq", 0});
    QCOMPARE(output->children().first(), stranger);
    auto *last = new TreeItem(f["eq"], true);
    // Without a reference node the new one goes to the end. The eq nodes are now stranger, first,
    // eq0, the second added one, loose and last, which gives last the index 5.
    output->insertChild(last, nullptr);
    check({output, Other, "eq", 5});
    auto *quiet = new TreeItem(f["eq"], true);
    // adoptChild and removeChildren change the structure without a report. Code that uses them and
    // has observers must tell these itself.
    output->adoptChild(quiet);
    QCOMPARE(structure.count(), 0);
    output->removeChildren("eq");
    QCOMPARE(structure.count(), 0);
    QCOMPARE(output->childCount("eq"), 0);

    // Changes on the root itself are emitted by the root.
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: configuration , failed to add child: device");
    // The configuration already holds its device, so the add is refused, and a refused change is
    // not reported. The empty values spy shows that none of the structure changes above was taken
    // for a value change.
    QVERIFY(!treeError([&] { root.addChild("device"); }).isEmpty());
    QCOMPARE(structure.count(), 0);
    QCOMPARE(values.count(), 0);
}

void TestTreeItem::enumerationValues()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *eq = root.child("device")->child("output")->addChild("eq");
    TreeItem *type = eq->child("eqtype");
    // An enumeration stores the index into its value list, not the text. Index 4 is the default
    // here and reads as Bell.
    QCOMPARE(type->value(), QVariant(4));
    QCOMPARE(type->valueToString(), QString("Bell"));
    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);

    // Both setters return whether the stored value changed. Writing the present index again
    // returns false and reports nothing.
    QVERIFY(!type->setValue(4));
    QVERIFY(!type->setBinaryValue(4));
    QCOMPARE(values.count(), 0);
    // The indices run from 0 to 10, so 11 and -1 lie just outside. The check comes before the
    // store: the old value stays and no report goes out.
    QCOMPARE(treeError([&] { type->setValue(11); }), QString("Illegal data 11 (int) for item of tag eqtype."));
    QCOMPARE(treeError([&] { type->setBinaryValue(11); }), QString("Illegal data 11 (int) for item of tag eqtype."));
    QCOMPARE(treeError([&] { type->setBinaryValue(-1); }), QString("Illegal data -1 (int) for item of tag eqtype."));
    QCOMPARE(type->value(), QVariant(4));
    QCOMPARE(values.count(), 0);

    QVERIFY(type->setValue(10));
    QCOMPARE(type->valueToString(), QString("Allpass 12"));
    QCOMPARE(values.count(), 1);
    QVERIFY(type->valueEquals(10));
    QVERIFY(!type->valueEquals(9));
    QVERIFY(type->hasBinaryForm());
    QVERIFY(type->hasValidValue());
}

void TestTreeItem::doubleQuantisation()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *output = root.child("device")->child("output");
    TreeItem *gain = output->child("gain");
    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);

    // Values are stored on the grid of their binary form, here tenths counted from -80. For -3.04
    // this gives -3.04 * 10 + 800 = 769.6, rounded to 770, which reads back as -3.0.
    QVERIFY(gain->setValue(-3.04));
    QCOMPARE(gain->value(), QVariant(-3.0));
    QCOMPARE(values.count(), 1);
    // -3.02 gives 769.8 and again 770. The comparison with the old value is made on the grid, so
    // this is no change and no report.
    QVERIFY(!gain->setValue(-3.02));
    QCOMPARE(gain->value(), QVariant(-3.0));
    QCOMPARE(values.count(), 1);
    // valueEquals rounds its argument in the same way: -2.96 gives 770.4 and so 770, which
    // matches, but -3.06 gives 769.4 and so 769.
    QVERIFY(gain->valueEquals(-2.96));
    QVERIFY(!gain->valueEquals(-3.06));
    QVERIFY(output->setChildBinaryValue("gain", 801));
    QCOMPARE(gain->value(), QVariant(0.1));
    QVERIFY(!output->setChildValue("gain", 0.1));
    // Writes are not range-checked here; the preset description does that.
    QVERIFY(gain->setValue(50.0));
    QCOMPARE(gain->value(), QVariant(50.0));
    QTest::ignoreMessage(QtDebugMsg, "Out of range: gain");
    QVERIFY(!gain->hasValidValue());
    QCOMPARE(treeError([&] { gain->setValue(QString("loud")); }),
             QString("Illegal data loud (QString) for item of tag gain."));
    // The three reports belong to -3.0, 0.1 and 50.0. The two writes that hit the stored value and
    // the one that threw add none.
    QCOMPARE(values.count(), 3);
}

void TestTreeItem::valueToString_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("bool true") << "active" << QVariant(true) << "true";
    QTest::newRow("bool false") << "active" << QVariant(false) << "false";
    // Numbers are written with nine decimals and an exponent, with a space after each, the last
    // one included. A comparison of texts must allow for that trailing space.
    QTest::newRow("vector") << "coefficients" << QVariant::fromValue(FloatVector{1.0f, 0.5f})
                            << "1.000000000e+00 5.000000000e-01 ";
    QTest::newRow("empty vector") << "coefficients" << QVariant::fromValue(FloatVector()) << "";
    QTest::newRow("negative vector") << "coefficients" << QVariant::fromValue(FloatVector{-2.0f, 0.25f})
                                     << "-2.000000000e+00 2.500000000e-01 ";
    QTest::newRow("not a vector") << "coefficients" << QVariant(QString("x")) << "";
    QTest::newRow("enum") << "eqtype" << QVariant(0) << "Low Pass 6";
    // An index with no entry in the list is shown as the bare number, so printing such a node does
    // not fail.
    QTest::newRow("enum beyond list") << "eqtype" << QVariant(12) << "12";
    // The value is rounded when it is stored, and the text is made from the stored 1000, not from
    // the 999.6 that was written.
    QTest::newRow("double quantised") << "frequency" << QVariant(999.6) << "1000";
    QTest::newRow("text") << "name" << QVariant(QString("Main L")) << "Main L";
}

void TestTreeItem::valueToString()
{
    QFETCH(QString, tag);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    TreeFixture f;
    if (f[tag]->isEnum()) {
        // Enumeration writes are checked, so a value outside the list comes in as the default.
        TreeItemDescription loose("EQ Type", "eqtype", TreeItemDescription::EnumType);
        // The value under test becomes the default of a separate description, whose node takes it
        // over unchecked. That is how index 12 gets into a node although setValue would throw for
        // it.
        loose.setValueList(f[tag]->valueList());
        loose.setDefaultValue(value);
        TreeItem node(&loose, false);
        QCOMPARE(node.valueToString(), text);
        return;
    }
    TreeItem node(f[tag], false);
    node.setValue(value);
    QCOMPARE(node.valueToString(), text);
}

void TestTreeItem::valueChangeChain()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    TreeItem *output = device->child("output");
    TreeItem *gain = output->child("gain");
    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    // A second relay sits on device, which is not a root. It must stay silent, since reports leave
    // the tree at the root alone.
    TreeReportRelay deviceReports(device);
    QSignalSpy deviceValues(&deviceReports, &TreeReportRelay::itemChanged);
    gain->setValue(-10.0);
    QCOMPARE(values.count(), 1);
    QCOMPARE(deviceValues.count(), 0);
    // The report carries the path from the changed node up to the root, in that order, so a
    // receiver can find the surrounding output and device without searching.
    QCOMPARE(values.first().first().value<QList<TreeItem *>>(),
             (QList<TreeItem *>{gain, output, device, &root}));

    // A detached subtree reports to its own top node.
    TreeItem *clone = output->clone();
    TreeReportRelay cloneReports(clone);
    QSignalSpy cloneValues(&cloneReports, &TreeReportRelay::itemChanged);
    // The clone has no parent and is thus the root of its own tree. Its changes reach its own
    // relay and leave the count at the old root unchanged.
    clone->child("gain")->setValue(-20.0);
    QCOMPARE(cloneValues.count(), 1);
    QCOMPARE(values.count(), 1);
    // A clone belongs to the caller until it is put into a tree.
    delete clone;
}

void TestTreeItem::stringValueNormalised()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *name = root.child("device")->child("name");
    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    // The literal is split because a hex escape takes all hex digits that follow: \x02B would be
    // read as one character. The control character is stored as a question mark.
    QVERIFY(name->setValue(QStringLiteral("A\x02" "B")));
    QCOMPARE(name->value(), QVariant(QString("A?B")));
    // Equality is judged after the replacement, so writing the cleaned text again counts as no
    // change.
    QVERIFY(!name->setValue(QString("A?B")));
    QCOMPARE(values.count(), 1);
    QVERIFY(!name->hasBinaryForm());
    QVERIFY(name->valueEquals(QString("A?B")));
    QVERIFY(name->setValue(QString(30, QLatin1Char('n'))));
    QCOMPARE(name->value().toString().size(), 30);
}

void TestTreeItem::cloneAndReplace()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    device->setChildCount("output", 2);
    device->child("output", 1)->setChildValue("gain", -12.0);
    device->child("output", 1)->setChildCount("eq", 2);

    TreeReportRelay rootReports(&root);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    // The copy is deep, with values and optional children, and has no parent, so the unique_ptr
    // owns it. Making it only reads the original, hence no reports.
    std::unique_ptr<TreeItem> copy(device->clone());
    QCOMPARE(values.count(), 0);
    QCOMPARE(structure.count(), 0);
    QVERIFY(!copy->parentItem());
    QCOMPARE(tagsOf(copy.get()), tagsOf(device));
    QCOMPARE(copy->child("output", 1)->childValue("gain"), QVariant(-12.0));
    QCOMPARE(copy->child("output", 1)->childCount("eq"), 2);
    QVERIFY(copy->child("output", 1) != device->child("output", 1));

    // Replace the outputs by copies of the second one.
    TreeItem *source = device->child("output", 1);
    // The source is itself one of the outputs being replaced and is named three times. Its
    // contents must be copied before it is dropped, and the loop below checks that three separate
    // nodes, none of them the source, took the places.
    device->replaceChildren("output", {source, source, source});
    QCOMPARE(structure.count(), 1);
    QCOMPARE(structure.first().at(3).toInt(), -1);
    QCOMPARE(device->childCount("output"), 3);
    for (TreeItem *o : device->children("output")) {
        QVERIFY(o != source);
        QCOMPARE(o->parentItem(), device);
        QCOMPARE(o->childValue("gain"), QVariant(-12.0));
    }
    // Frees the replaced outputs now, while the fixture with their descriptions still exists.
    flushDeferredDeletes();
}

void TestTreeItem::reorderAndReset()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    device->setChildCount("output", 3);
    const QList<TreeItem *> outputs = device->children("output");
    for (int i = 0; i < 3; ++i)
        outputs[i]->setChildValue("gain", -double(i));
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);

    // The list gives, for each new position, the old index of the node to put there: {2, 0, 1}
    // puts the old third output first. The nodes are moved, not rebuilt, and one report with index
    // -1 covers the group.
    device->reorderChildren("output", {2, 0, 1});
    QCOMPARE(device->children("output"), (QList<TreeItem *>{outputs[2], outputs[0], outputs[1]}));
    QCOMPARE(structure.count(), 1);
    QCOMPARE(structure.takeFirst().at(3).toInt(), -1);
    // Children the order leaves out are kept at the end.
    device->reorderChildren("output", {1});
    // The order refers to the arrangement of that moment, which was outputs 2, 0, 1. Index 1 is
    // therefore outputs[0]; the two left out follow in the order they had.
    QCOMPARE(device->children("output"), (QList<TreeItem *>{outputs[0], outputs[2], outputs[1]}));
    structure.clear();

    // Replaces the node at this index by a new one with default values. Pointers to the old node,
    // here outputs[2], must not be used once the deferred deletions have run.
    device->resetChild("output", 1);
    QCOMPARE(structure.count(), 1);
    const QList<QVariant> args = structure.first();
    QCOMPARE(args.at(1).value<ChangeType>(), Other);
    QCOMPARE(args.at(2).toString(), QString("output"));
    QCOMPARE(args.at(3).toInt(), 1);
    TreeItem *fresh = device->child("output", 1);
    QVERIFY(fresh != outputs[2]);
    QCOMPARE(fresh->childValue("gain"), QVariant(0.0));
    QCOMPARE(device->child("output", 0), outputs[0]);
    QCOMPARE(device->child("output", 2), outputs[1]);
    QVERIFY(!outputs[2]->parentItem());
    flushDeferredDeletes();
}

void TestTreeItem::fixChildCounts()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    // A device subtree read from elsewhere: no name, an output without gain, two inputs.
    auto *swapped = new TreeItem(f["device"], false);
    // adoptChild does not check the limits, so a second input gets in although one is the maximum.
    swapped->adoptChild(new TreeItem(f["input"], true));
    swapped->adoptChild(new TreeItem(f["input"], true));
    swapped->adoptChild(new TreeItem(f["output"], false));
    // Deleting a node directly also takes it out of its parent's child list, which leaves room for
    // the replacement.
    delete device;
    QCOMPARE(root.childCount("device"), 0);
    root.adoptChild(swapped);

    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    LogCapture log;
    root.fixChildCounts();
    // The order of the lines shows that the repair goes into the children first: output's gain is
    // reported before device's own name. Missing children are created, while surplus ones are
    // merely logged, since dropping one could lose data.
    QCOMPARE(log.lines(), (QStringList{
                              "debug: Not enough children of type  gain , found:  0 , required: 1 Correcting.",
                              "debug: Not enough children of type  name , found:  0 , required: 1 Correcting.",
                              "warning: Too many children of type  input , found: 2 , allowed: 1 Ignoring.",
                          }));
    // The repair does not report, so an observer attached beforehand learns nothing of the nodes
    // added.
    QCOMPARE(structure.count(), 0);
    QCOMPARE(values.count(), 0);
    QCOMPARE(swapped->childCount("input"), 2);
    QCOMPARE(swapped->childCount("name"), 1);
    QCOMPARE(swapped->child("output")->childCount("gain"), 1);
    // A child created by the repair goes to the end, so name comes last here and not first as in a
    // default tree. Look children up by tag, not by position.
    QCOMPARE(tagsOf(swapped), (QStringList{"input", "input", "output", "name"}));
}

void TestTreeItem::removedNodesDieLater()
{
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    device->setChildCount("output", 3);
    TreeItem *third = device->child("output", 2);
    TreeItem *thirdGain = third->child("gain");
    // The gain is watched along with its output to show that a whole subtree lives on until the
    // deferred deletion and goes with it.
    DeletionWatch watch{third, thirdGain};
    TreeItem *seen = nullptr;
    TreeReportRelay rootReports(&root);
    // Sender and receiver live in the same thread, so the lambda runs inside setChildCount, before
    // that call returns. The node it inspects has already been dropped at that point.
    connect(&rootReports, &TreeReportRelay::structureChanged, this,
            [&](TreeItem *node, ChangeType, const QString &, int) {
                // Still readable while the change is handled.
                seen = node;
                QVERIFY(!watch.isFreed(third));
                QCOMPARE(third->xmlTag(), QString("output"));
            });
    device->setChildCount("output", 2);
    QCOMPARE(seen, device);
    QVERIFY(!watch.isFreed(third));
    QVERIFY(!watch.isFreed(thirdGain));
    flushDeferredDeletes();
    QVERIFY(watch.isFreed(third));
    QVERIFY(watch.isFreed(thirdGain));

    // Destroying a node deletes its subtree at once and leaves its parent.
    TreeItem *output = device->child("output", 1);
    TreeItem *gain = output->child("gain");
    // Must be registered before the delete below, as the watch has to know the node while it
    // exists.
    watch.watch(gain);
    delete output;
    QVERIFY(watch.isFreed(gain));
    QCOMPARE(device->childCount("output"), 1);
}

void TestTreeItem::blockedReports()
{
    // A root whose reports are blocked tells its observer nothing, yet still
    // defers the deletion of what it drops.
    TreeFixture f;
    TreeItem root(f["configuration"], true);
    TreeItem *device = root.child("device");
    device->setChildCount("output", 2);
    TreeReportRelay rootReports(&root);
    QSignalSpy structure(&rootReports, &TreeReportRelay::structureChanged);
    QSignalSpy values(&rootReports, &TreeReportRelay::itemChanged);
    QVERIFY(!root.reportsBlocked());
    // blockReports returns the former state, as QObject::blockSignals does: false on this first
    // call and true when the block is lifted.
    QVERIFY(!root.blockReports(true));
    TreeItem *second = device->child("output", 1);
    DeletionWatch watch{second};
    // The write still happens and still returns true; the block affects the report alone.
    QVERIFY(second->setChildValue("gain", -6.0));
    device->removeChild(second);
    QVERIFY(!watch.isFreed(second));
    QCOMPARE(structure.count(), 0);
    QCOMPARE(values.count(), 0);
    QVERIFY(root.blockReports(false));
    flushDeferredDeletes();
    QVERIFY(watch.isFreed(second));
    device->child("output")->setChildValue("gain", -3.0);
    QCOMPARE(values.count(), 1);

    // Blocking a node that is no root changes nothing.
    device->blockReports(true);
    // The block set on device has no effect, because the root is the node that reports.
    device->addChild("output");
    QCOMPARE(structure.count(), 1);
}

void TestTreeItem::workerThreadDeletesInItsOwnLoop()
{
    // A tree built and changed in a worker thread: what it drops is deleted by
    // that thread's event loop, after the change has been handled there.
    TreeFixture f;
    QThread worker;
    QObject context;
    // invokeMethod runs the lambda in the thread its context object belongs to, so the object has
    // to be moved before the call.
    context.moveToThread(&worker);
    worker.start();
    Qt::HANDLE workerId = nullptr;
    TreeItem *root = nullptr;
    TreeItem *dropped = nullptr;
    bool aliveWhileHandled = false;
    bool aliveAfterChange = false;
    DeletionWatch watch{};
    // The blocking connection holds this thread until the lambda is done. The lambda can therefore
    // write the captured locals and the checks below can read them without a lock.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            workerId = QThread::currentThreadId();
            root = new TreeItem(f["configuration"], true);
            TreeItem *device = root->child("device");
            device->setChildCount("output", 3);
            dropped = device->child("output", 2);
            watch.watch(dropped);
            TreeReportRelay reports(root);
            QObject::connect(&reports, &TreeReportRelay::structureChanged, [&] {
                aliveWhileHandled = !watch.isFreed(dropped) && dropped->xmlTag() == QLatin1String("output");
            });
            device->removeChild(dropped);
            aliveAfterChange = !watch.isFreed(dropped);
            // The relay is local to the lambda, but the root lives on. The observer is cleared
            // first so that the root does not keep a pointer to a destroyed relay.
            root->setObserver(nullptr);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(aliveWhileHandled);
    QVERIFY(aliveAfterChange);
    // The main thread's deferred deletions leave it alone.
    flushDeferredDeletes();
    // The worker gets to its deferred deletions some time after the lambda returns, so the check
    // polls with a timeout and does not expect them to be done already.
    QTRY_VERIFY(watch.isFreed(dropped));
    QCOMPARE(watch.freeingThread(dropped), workerId);
    QVERIFY(workerId != QThread::currentThreadId());
    // The thread must have ended before its QThread is destroyed. After the wait, the root can
    // also be used and deleted from this thread without a second one touching it.
    worker.quit();
    QVERIFY(worker.wait(10000));
    QCOMPARE(root->child("device")->childCount("output"), 2);
    delete root;
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code is included here,
// after the class definition. A slot may still be defined further down, because its declaration is
// all that is needed.
HALCYRA_TEST_MAIN(TestTreeItem)
#include "tst_treeitem.moc"

void TestTreeItem::quietBuildEqualsReportedBuild()
{
    // A tree built quietly ends up exactly as one that reports every change;
    // it only skips the reports and deletes what it drops at once.
    TreeFixture f;
    // Runs the same steps on either tree, mixing values, additions, insertions, removals and a
    // reset, so that the two final states can be compared.
    auto build = [&](TreeItem &root) {
        TreeItem *device = root.child("device");
        device->setChildValue("name", QString("Quiet"));
        device->setChildCount("output", 3);
        TreeItem *output = device->child("output", 1);
        output->setChildValue("gain", -12.5);
        TreeItem *eq = output->addChild("eq");
        eq->setChildBinaryValue("eqtype", 7);
        eq->setChildValue("frequency", 250.0);
        output->insertChild(new TreeItem(f["eq"], true), eq);
        output->appendChild(new TreeItem(f["eq"], true));
        // The eq nodes are now the inserted one, the one with type 7 and the appended one. Index 2
        // is the appended one, so two remain.
        output->removeChild(output->child("eq", 2));
        device->child("input")->addChild("eq")->setChildValue("active", false);
        device->child("input")->resetChild("eq", 0);
        device->removeChild(device->child("output", 2));
    };
    TreeItem reported(f["configuration"], true);
    TreeReportRelay reportedReports(&reported);
    QSignalSpy reportedStructure(&reportedReports, &TreeReportRelay::structureChanged);
    QSignalSpy reportedValues(&reportedReports, &TreeReportRelay::itemChanged);
    build(reported);
    // Makes sure the steps do report in the normal case; otherwise the zero counts of the quiet
    // tree would prove nothing.
    QVERIFY(reportedStructure.count() > 0);
    QVERIFY(reportedValues.count() > 0);

    TreeItem quiet(f["configuration"], true);
    TreeReportRelay quietReports(&quiet);
    QSignalSpy quietStructure(&quietReports, &TreeReportRelay::structureChanged);
    QSignalSpy quietValues(&quietReports, &TreeReportRelay::itemChanged);
    TreeItem *device = quiet.child("device");
    {
        const TreeItem::QuietBuild outer(&quiet);
        {
            // Scopes may nest. The end of the inner one must not switch reports back on, which the
            // immediate deletion after it checks while the outer scope is still open.
            const TreeItem::QuietBuild inner(&quiet);
            build(quiet);
        }
        // Replacing the first EQ by a new one leaves the same tree.
        TreeItem *output = device->child("output", 1);
        // This is the inserted eq, which has default values. A new default one put before the
        // remaining eq restores the same sequence.
        TreeItem *dropped = output->child("eq", 0);
        const DeletionWatch watch{dropped};
        output->removeChild(dropped);
        QVERIFY(watch.isFreed(dropped));
        output->insertChild(new TreeItem(f["eq"], true), output->child("eq", 0));
    }
    QCOMPARE(quietStructure.count(), 0);
    QCOMPARE(quietValues.count(), 0);
    QCOMPARE(dump(&quiet), dump(&reported));

    // Once the scopes end, the tree reports and defers deletion as before.
    TreeItem *output = device->child("output", 1);
    TreeItem *gain = output->child("gain");
    QVERIFY(gain->setValue(-3.0));
    QCOMPARE(quietValues.count(), 1);
    QCOMPARE(quietValues.first().first().value<QList<TreeItem *>>(),
             (QList<TreeItem *>{gain, output, device, &quiet}));
    device->addChild("output");
    QCOMPARE(quietStructure.count(), 1);
    // Building left two outputs, so the added one gets index 2.
    QCOMPARE(quietStructure.first().at(3).toInt(), 2);
    TreeItem *later = output->child("eq", 0);
    const DeletionWatch watch{later};
    output->removeChild(later);
    QVERIFY(!watch.isFreed(later));
    flushDeferredDeletes();
    QVERIFY(watch.isFreed(later));

    // A scope whose root dies first ends without touching it.
    auto *gone = new TreeItem(f["configuration"], true);
    {
        const TreeItem::QuietBuild scope(gone);
        delete gone;
    }
}

/*
 * Checks the crossover preset tree, whose levels are product line, speaker and preset, along with
 * the sorted and filtered model on top of it and the payload it gives for dragging. The source
 * model merges one primary list with lists named by library; a node found in several of them
 * appears once and remembers each place it came from. Most tests fill a model through the
 * fixture's builders, walk down from the top level by row, and compare roles, paths or preset
 * infos. The sorting tests put the second model over the first and read the result through the
 * same roles.
 */
#include <QtTest>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetlistsortedmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxa/devices/mockdevice.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

using namespace Pxl;
using Key = Pxa::XoverPresetInfoList::Key;
using Info = Pxa::XoverPresetInfoList::Info;
using Lists = QMap<QString, Pxa::XoverPresetInfoList>;
using Path = XoverPresetListModel::NodePath;
using Ref = XoverPresetListModel::SourceRef;
using Pos = Pxa::XoverPresetInfoList::Position;

// Lets a path travel through the QVariant columns of the test tables. Its fields run from the
// deepest level up: preset row, speaker row, product line row, with -1 for a level below the node.
// Path{1, 0, 1} is thus the second preset of the first speaker of the second line.
Q_DECLARE_METATYPE(Path)

namespace {

// Primary: L1 with speaker S1 (P1, P2); library "A" repeats L1/S1/P1 under
// another name and brings L2/S9/Q; library "B" repeats L2/S9/Q and adds R.
void fillMerged(XoverPresetListModel &model)
{
    // P2 alone is given sample rate code 3 here. The two lists give P1 different categories, store
    // places and labels, so a test can tell which copy a node was read from.
    model.setXoverPresetInfoList(xoverList({xoverInfo("m.L1", "S1", "P1", deviceSlot(1)),
                                            xoverInfo("m.L1", "S1", "P2", deviceSlot(2), 3, {1, 2, 3})}));
    model.setPresetInfoLists(
        Lists{{QStringLiteral("A"),
               xoverList({xoverInfo("m.L1", "S1", "P1", storeRow(5), 1, {7}, QStringLiteral("Library name")),
                          xoverInfo("m.L2", "S9", "Q", storeRow(1))})},
              {QStringLiteral("B"),
               xoverList({xoverInfo("m.L2", "S9", "Q", storeRow(2)), xoverInfo("m.L2", "S9", "R", storeRow(3))})}});
}

// Reads one role from the direct children of a parent, in row order. The parent must be an index
// of the same model; an invalid one lists the top level.
QStringList ids(const QAbstractItemModel &model, int role, const QModelIndex &parent = QModelIndex())
{
    QStringList result;
    for (int r = 0; r < model.rowCount(parent); ++r)
        result << model.index(r, 0, parent).data(role).toString();
    return result;
}

} // namespace

class TestXoverPresetListModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modelContractHolds();
    void mergesPrimaryAndNamedLists();
    void internalIdsEncodeTheParent();
    void largestAddressableProductLine();
    void roles_data();
    void roles();
    void dragNeedsAStoreWithoutReset();
    void mimeTextAndRows_data();
    void mimeTextAndRows();
    void mimeDataAcceptsDevicesOfTheStoresType();
    void indexForKeyStopsInThePrimaryList();
    void findsAndReportsLibrarySources();
    void countsPresetsOfASelection();

    void sortsDeviceSlotsFirst();
    void sortsByIndexThenById();
    void sampleRateFilterHidesWholeBranches_data();
    void sampleRateFilterHidesWholeBranches();
    void sortedInfosKeepRepeats();

private:
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestXoverPresetListModel::initTestCase()
{
    // Built once for the whole run; only the device check of the mime data needs it, to build a
    // mock device.
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestXoverPresetListModel::modelContractHolds()
{
    XoverPresetListModel model;
    // The tester listens to the model's signals and checks again at each change, so it is attached
    // before the model is filled. Its findings count as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fillMerged(model);
    XoverPresetListSortedModel sorted(&model, {});
    QAbstractItemModelTester sortedTester(&sorted, QAbstractItemModelTester::FailureReportingMode::QtTest);
    sorted.setSampleRateFilter(3);
    // Takes the primary list away while a filter is set, so the sorted model has to follow a
    // source change with rows hidden. The filter is lifted while only library nodes remain, and
    // then those go as well.
    model.setXoverPresetInfoList({});
    sorted.setSampleRateFilter(0);
    model.setPresetInfoLists({});
    QCOMPARE(model.rowCount(), 0);
}

void TestXoverPresetListModel::mergesPrimaryAndNamedLists()
{
    XoverPresetListModel model;
    fillMerged(model);
    // The primary list's rows first, then what the libraries add.
    QCOMPARE(ids(model, XoverPresetListModel::ProductLineIdRole), (QStringList{"m.L1", "m.L2"}));
    const QModelIndex l1 = model.index(0, 0);
    const QModelIndex l2 = model.index(1, 0);
    QCOMPARE(ids(model, XoverPresetListModel::PresetIdRole, model.index(0, 0, l1)), (QStringList{"P1", "P2"}));
    QCOMPARE(ids(model, XoverPresetListModel::PresetIdRole, model.index(0, 0, l2)), (QStringList{"Q", "R"}));

    // P1 stands in the primary list and in A: one node, read from the primary list.
    QCOMPARE(model.sourcesOf(Path{0, 0, 0}),
             (QVector<Ref>{Ref{std::nullopt, Pos{0, 0, 0}}, Ref{QStringLiteral("A"), Pos{0, 0, 0}}}));
    const QModelIndex p1 = model.index(0, 0, model.index(0, 0, l1));
    QCOMPARE(p1.data(XoverPresetListModel::LabelRole).toString(), QStringLiteral("Preset P1"));
    QCOMPARE(p1.data(XoverPresetListModel::InPrimaryListRole).toBool(), true);
    QCOMPARE(p1.data(XoverPresetListModel::InLibraryRole).toBool(), true);
    QCOMPARE(xoverPresetChannelCategories(p1), (QVector<int>{1, 2}));
    const QModelIndex p2 = model.index(1, 0, model.index(0, 0, l1));
    // Only the primary list holds P2, although its speaker and line also stand in a library.
    QCOMPARE(p2.data(XoverPresetListModel::InLibraryRole).toBool(), false);

    // L2 is created while merging A; B only adds its places.
    QCOMPARE(model.sourcesOf(Path{-1, -1, 1}),
             (QVector<Ref>{Ref{QStringLiteral("A"), Pos{-1, -1, 1}}, Ref{QStringLiteral("B"), Pos{-1, -1, 0}}}));
    QCOMPARE(model.sourcesOf(Path{0, 0, 1}),
             (QVector<Ref>{Ref{QStringLiteral("A"), Pos{0, 0, 1}}, Ref{QStringLiteral("B"), Pos{0, 0, 0}}}));
    QCOMPARE(model.sourcesOf(Path{1, 0, 1}), (QVector<Ref>{Ref{QStringLiteral("B"), Pos{1, 0, 0}}}));
    QCOMPARE(l2.data(XoverPresetListModel::InPrimaryListRole).toBool(), false);
    QCOMPARE(l1.data(XoverPresetListModel::InLibraryRole).toBool(), true);
}

void TestXoverPresetListModel::internalIdsEncodeTheParent()
{
    XoverPresetListModel model;
    fillMerged(model);
    const QModelIndex l2 = model.index(1, 0);
    const QModelIndex s = model.index(0, 0, l2);
    const QModelIndex r = model.index(1, 0, s);
    // An id names the parent, not the node itself, whose row is already in the index. Lines have
    // no parent and get 0. A speaker gets its line's row plus one, here 1 + 1 = 2. A preset gets
    // that number times 4096, plus its speaker's row plus one, here 8192 + 1.
    QCOMPARE(l2.internalId(), quintptr(0));
    QCOMPARE(s.internalId(), quintptr(2));
    QCOMPARE(r.internalId(), quintptr(2 * 4096 + 1));
    QCOMPARE(r.parent(), s);
    QCOMPARE(s.parent(), l2);
    QCOMPARE(xoverPresetNodePath(r), (Path{1, 0, 1}));
    QCOMPARE(xoverPresetNodeDepth(r), 2);
    // A preset has depth 2; an invalid index gives 3, a value that no node of the tree has.
    QCOMPARE(xoverPresetNodeDepth(QModelIndex()), 3);
    // The tree has one column and this speaker two presets, so column 1, row 2 and row -1 must
    // give invalid indexes.
    QVERIFY(!model.index(0, 1, l2).isValid());
    QVERIFY(!model.index(2, 0, s).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QCOMPARE(model.rowCount(r), 0);
    QCOMPARE(model.columnCount(s), 1);
    // A speaker reports its presets as children, as its row count does.
    QCOMPARE(model.rowCount(s), 2);
    QVERIFY(model.hasChildren(s));
    QVERIFY(!model.hasChildren(r));
}

void TestXoverPresetListModel::largestAddressableProductLine()
{
    // A preset's id leaves the speaker the values below 4096. Speaker rows 0 to 4094 are stored as
    // 1 to 4095, so the last one gives 4096 + 4095 = 8191. One more speaker would give 8192 and
    // run into the number of the next product line.
    QVector<Info> infos;
    for (int s = 0; s < 4095; ++s)
        infos << xoverInfo("m.L", QStringLiteral("S%1").arg(s), "P", deviceSlot(0));
    XoverPresetListModel model;
    model.setXoverPresetInfoList(xoverList(infos));
    const QModelIndex line = model.index(0, 0);
    QCOMPARE(model.rowCount(line), 4095);
    const QModelIndex last = model.index(4094, 0, line);
    QVERIFY(last.isValid());
    QCOMPARE(last.parent(), line);
    const QModelIndex preset = model.index(0, 0, last);
    // The way back up is where the packed id is decoded: the parent must be row 4094 again.
    QCOMPARE(preset.parent(), last);
    QCOMPARE(preset.data(XoverPresetListModel::SpeakerIdRole).toString(), QStringLiteral("S4094"));
}

void TestXoverPresetListModel::roles_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    // The second line of the text counts children of the merged tree: L1 has one speaker, though
    // two lists contain it.
    QTest::newRow("product line display") << Path{-1, -1, 0} << int(Qt::DisplayRole)
                                          << QVariant(QStringLiteral("Line m.L1\n1 Speaker(s)"));
    QTest::newRow("speaker display") << Path{-1, 0, 1} << int(Qt::DisplayRole)
                                     << QVariant(QStringLiteral("Speaker S9\n2 Preset(s)"));
    // A preset has no children to count, but the line break stays.
    QTest::newRow("preset display") << Path{1, 0, 0} << int(Qt::DisplayRole) << QVariant(QStringLiteral("Preset P2\n"));
    // Roles are given as plain numbers from here on, so that renumbering the enumeration fails the
    // test. A role that does not apply to a level yields an invalid QVariant, not an empty string
    // or zero.
    QTest::newRow("speaker id of a product line") << Path{-1, -1, 0} << 257 << none;
    QTest::newRow("preset id of a speaker") << Path{-1, 0, 0} << 258 << none;
    QTest::newRow("categories of a speaker") << Path{-1, 0, 0} << 259 << none;
    QTest::newRow("sample rate of a speaker") << Path{-1, 0, 0} << 264 << none;
    QTest::newRow("speaker id of a preset") << Path{1, 0, 0} << 257 << QVariant(QStringLiteral("S1"));
    QTest::newRow("sample rate of a preset") << Path{1, 0, 0} << 264 << QVariant(3);
    QTest::newRow("speaker label from the library") << Path{-1, 0, 1} << 260 << QVariant(QStringLiteral("Speaker S9"));
    QTest::newRow("role outside the table") << Path{1, 0, 0} << 265 << none;
}

void TestXoverPresetListModel::roles()
{
    QFETCH(Path, path);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    XoverPresetListModel model;
    fillMerged(model);
    // Goes down one level at a time, since each index needs its parent; a -1 in the path ends the
    // walk at the level above.
    QModelIndex index = model.index(path.productLine, 0);
    if (path.speaker >= 0)
        index = model.index(path.speaker, 0, index);
    if (path.preset >= 0)
        index = model.index(path.preset, 0, index);
    QVERIFY(index.isValid());
    QCOMPARE(index.data(role), expected);
}

void TestXoverPresetListModel::dragNeedsAStoreWithoutReset()
{
    XoverPresetListModel model;
    fillMerged(model);
    const QModelIndex preset = model.index(0, 0, model.index(0, 0, model.index(1, 0)));
    // 33 is selectable (1) plus enabled (32). Setting a store adds drag enabled (4), which makes
    // 37.
    QCOMPARE(int(model.flags(preset)), 33);
    QCOMPARE(int(model.flags(model.index(0, 0))), 33);
    // Without a store there is nothing a row number could refer to, so no mime data is made.
    QVERIFY(!model.mimeData({preset}));
    // Created after filling, so that only a reset caused by setting the store would be counted.
    // The preset index taken above is used again afterwards, which requires that no reset happens.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setPresetStore(QSharedPointer<MemoryPresetDb>::create());
    QCOMPARE(int(model.flags(preset)), 37);
    QCOMPARE(int(model.flags(model.index(0, 0))), 37);
    QCOMPARE(resets.count(), 0);
}

void TestXoverPresetListModel::mimeTextAndRows_data()
{
    QTest::addColumn<QVector<Path>>("selection");
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QString>("text");
    QTest::newRow("three presets") << QVector<Path>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}} << QVector<int>{3, 5, 7}
                                   << QStringLiteral("<Xover-Presets \"Model M\": 3, 5, 7>");
    QTest::newRow("nothing") << QVector<Path>{} << QVector<int>{} << QStringLiteral("<Xover-Presets \"Model M\": >");
    // A line stands for all its presets, 3, 5 and 7; the preset selected besides it is added once
    // more, not merged.
    QTest::newRow("product line and one of its presets")
        << QVector<Path>{{-1, -1, 0}, {1, 0, 0}} << QVector<int>{3, 5, 7, 5}
        << QStringLiteral("<Xover-Presets \"Model M\": 3, 5, 7, 5>");
}

void TestXoverPresetListModel::mimeTextAndRows()
{
    QFETCH(QVector<Path>, selection);
    QFETCH(QVector<int>, rows);
    QFETCH(QString, text);
    XoverPresetListModel model;
    // Store rows 3, 5 and 7 differ from tree rows 0, 1 and 2, so mixing up the two numberings
    // would show.
    model.setXoverPresetInfoList(xoverList({xoverInfo("m.L", "S", "P3", storeRow(3)),
                                            xoverInfo("m.L", "S", "P5", storeRow(5)),
                                            xoverInfo("m.L", "S", "P7", storeRow(7))}));
    const auto store = QSharedPointer<MemoryPresetDb>::create(QStringLiteral("Model M"));
    model.setPresetStore(store);
    QModelIndexList indexes;
    for (const Path &p : selection) {
        QModelIndex index = model.index(p.productLine, 0);
        if (p.speaker >= 0)
            index = model.index(p.speaker, 0, index);
        if (p.preset >= 0)
            index = model.index(p.preset, 0, index);
        indexes << index;
    }
    // The caller owns the mime data that a model returns.
    std::unique_ptr<QMimeData> data(model.mimeData(indexes));
    auto *payload = qobject_cast<XoverPresetMimeData *>(data.get());
    QVERIFY(payload);
    QCOMPARE(payload->rows(), rows);
    QCOMPARE(payload->text(), text);
    // The payload must point to the very same store object; the cast only brings both shared
    // pointers to one type.
    QCOMPARE(payload->store(), store.staticCast<AbstractPresetDb>());
}

void TestXoverPresetListModel::mimeDataAcceptsDevicesOfTheStoresType()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    const auto amp = builder.build();

    XoverPresetMimeData matching(QSharedPointer<MemoryPresetDb>::create(QStringLiteral("X"), 176), {1});
    // Device and store must have the same type number: 176 on both sides is accepted, 177 in the
    // store is not, and a null device is refused.
    QVERIFY(matching.acceptsDevice(amp.get()));
    QVERIFY(!matching.acceptsDevice(nullptr));
    XoverPresetMimeData other(QSharedPointer<MemoryPresetDb>::create(QStringLiteral("X"), 177), {1});
    QVERIFY(!other.acceptsDevice(amp.get()));
    // Without project settings the store's type reads 0, and the text has no model name.
    XoverPresetMimeData bare(QSharedPointer<MemoryPresetDb>::create(QStringLiteral("X"), 176, false), {4});
    QVERIFY(!bare.acceptsDevice(amp.get()));
    QCOMPARE(bare.text(), QStringLiteral("<Xover-Presets \"\": 4>"));
}

void TestXoverPresetListModel::indexForKeyStopsInThePrimaryList()
{
    XoverPresetListModel model;
    model.setXoverPresetInfoList(xoverList({xoverInfo("m.L1", "S1", "P1", deviceSlot(1))}));
    model.setPresetInfoLists(Lists{{QStringLiteral("A"), xoverList({xoverInfo("m.L1", "S1", "P9", storeRow(0)),
                                                                    xoverInfo("m.L2", "S2", "P2", storeRow(1))})}});
    const QModelIndex speaker = model.index(0, 0, model.index(0, 0));
    // The primary list knows L1 and S1 but not P9: its speaker node answers.
    QCOMPARE(model.indexForKey(Key{"P9", "S1", "m.L1"}), speaker);
    QCOMPARE(model.indexForKey(Key{"P1", "S1", "m.L1"}), model.index(0, 0, speaker));
    // S7 is unknown under L1, so the search ends one level higher, at the product line.
    QCOMPARE(model.indexForKey(Key{"P1", "S7", "m.L1"}), model.index(0, 0));
    // Only a product line the primary list lacks is looked for in the libraries.
    const QModelIndex p2 = model.indexForKey(Key{"P2", "S2", "m.L2"});
    QCOMPARE(xoverPresetNodePath(p2), (Path{0, 0, 1}));
    QVERIFY(!model.indexForKey(Key{"P", "S", "m.L9"}).isValid());
}

void TestXoverPresetListModel::findsAndReportsLibrarySources()
{
    XoverPresetListModel model;
    fillMerged(model);
    // P1 is on the device and in A.
    QCOMPARE(model.xoverPresetInfo(Key{"P1", "S1", "m.L1"}).channelCategories, (QVector<int>{1, 2}));
    // A preset that the primary list holds does not count as coming from a library, even though A
    // has it too.
    QVERIFY(!model.librarySource(Key{"P1", "S1", "m.L1"}).found);
    // With true the library row is reported despite the primary copy, with false it is not. Row 5
    // is P1's place in A's store, not its tree row.
    QCOMPARE(model.libraryRowOf(Key{"P1", "S1", "m.L1"}, true), (std::optional<QPair<QString, int>>{{"A", 5}}));
    QVERIFY(!model.libraryRowOf(Key{"P1", "S1", "m.L1"}, false));
    // Q is only in the libraries: A comes first in name order.
    const auto q = model.librarySource(Key{"Q", "S9", "m.L2"});
    QVERIFY(q.found);
    QCOMPARE(q.definitionId, QStringLiteral("A"));
    // Q has store row 1 in A and 2 in B, so this value also shows which library answered.
    QCOMPARE(q.presetIndex, 1);
    QVERIFY(!model.librarySource(Key{"X", "S9", "m.L2"}).found);
    // An unknown key gives an info without categories instead of an error.
    QVERIFY(model.xoverPresetInfo(Key{"X", "S9", "m.L2"}).channelCategories.isEmpty());
    // Device slots of the primary list.
    QCOMPARE(model.presetSlotOf(Key{"P2", "S1", "m.L1"}), (std::optional<Pxa::PresetInfoList::Index>{{2, false, 0}}));
    // Speaker and line answer with a slot of their presets: 1, where P1 lies, and not P2's 2.
    QCOMPARE(model.speakerSlotOf(QStringLiteral("m.L1.S1")), (std::optional<Pxa::PresetInfoList::Index>{{1, false, 0}}));
    QCOMPARE(model.productLineSlotOf(QStringLiteral("m.L1")), (std::optional<Pxa::PresetInfoList::Index>{{1, false, 0}}));
    // L2 comes from the libraries alone and so occupies no device slot.
    QVERIFY(!model.productLineSlotOf(QStringLiteral("m.L2")));
}

void TestXoverPresetListModel::countsPresetsOfASelection()
{
    XoverPresetListModel model;
    fillMerged(model);
    const QModelIndex l1 = model.index(0, 0);
    const QModelIndex l2 = model.index(1, 0);
    QCOMPARE(countXoverPresetSelection({l1, l2}), 4);
    QCOMPARE(countXoverPresetSelection({model.index(0, 0, l2)}), 2);
    QCOMPARE(countXoverPresetSelection({model.index(0, 0, model.index(0, 0, l1))}), 1);
    // The line yields P1 and P2, and the P1 selected besides it comes again, which makes three.
    QCOMPARE(model.infosOf({l1, model.index(0, 0, model.index(0, 0, l1))}).size(), 3);
}

void TestXoverPresetListModel::sortsDeviceSlotsFirst()
{
    XoverPresetListModel model;
    // The ids are chosen so that sorting by id would give exactly the reverse of the expected
    // order.
    model.setXoverPresetInfoList(xoverList({xoverInfo("m.L", "S", "a-up", deviceSlot(0, true, 0)),
                                            xoverInfo("m.L", "S", "b-bank1", deviceSlot(1, false, 1)),
                                            xoverInfo("m.L", "S", "c-bank0", deviceSlot(3, false, 0))}));
    model.setPresetInfoLists(Lists{{QStringLiteral("A"), xoverList({xoverInfo("m.L", "S", "0-lib", storeRow(0))})}});
    XoverPresetListSortedModel sorted(&model, {});
    const QModelIndex speaker = sorted.index(0, 0, sorted.index(0, 0));
    // Bank before index, up after every slot that is not up, not on the device last.
    QCOMPARE(ids(sorted, XoverPresetListModel::PresetIdRole, speaker),
             (QStringList{"c-bank0", "b-bank1", "a-up", "0-lib"}));
}

void TestXoverPresetListModel::sortsByIndexThenById()
{
    XoverPresetListModel model;
    // None of these presets has a device slot, so only the index and the ids can decide the order.
    model.setPresetInfoLists(Lists{{QStringLiteral("A"), xoverList({xoverInfo("m.a", "S", "P", storeRow(0)),
                                                                    xoverInfo("m.zz", "S", "P", storeRow(1)),
                                                                    xoverInfo("m.Bz", "S", "P", storeRow(2)),
                                                                    xoverInfo("m.b", "S2", "P", storeRow(3)),
                                                                    xoverInfo("m.b", "S1", "P", storeRow(4)),
                                                                    xoverInfo("m.b", "S1", "Q", storeRow(5)),
                                                                    xoverInfo("m.b", "S1", "O", storeRow(6))})}});
    {
        // Without an index ids decide, upper-case letters first.
        XoverPresetListSortedModel sorted(&model, {});
        QCOMPARE(ids(sorted, XoverPresetListModel::ProductLineIdRole), (QStringList{"m.Bz", "m.a", "m.b", "m.zz"}));
    }
    // The index lists S2 before S1 and Q before P, against the order of their ids. It leaves out
    // the lines a and Bz and the preset O, and it names zz without speakers.
    const auto index = QSharedPointer<XoverPresetIndex>::create(QVector<XoverPresetIndex::Manufacturer>{
        {QStringLiteral("m"),
         {{QStringLiteral("b"), {{QStringLiteral("S2"), {}}, {QStringLiteral("S1"), {"Q", "P"}}}},
          {QStringLiteral("zz"), {}}}}});
    XoverPresetListSortedModel sorted(&model, index);
    // Listed lines in index order, the rest after them by id.
    QCOMPARE(ids(sorted, XoverPresetListModel::ProductLineIdRole), (QStringList{"m.b", "m.zz", "m.Bz", "m.a"}));
    const QModelIndex b = sorted.index(0, 0);
    QCOMPARE(ids(sorted, XoverPresetListModel::SpeakerIdRole, b), (QStringList{"S2", "S1"}));
    // Row 1 is S1, as S2 is listed first. Q and P follow the index, and the unlisted O comes last
    // although its id is the smallest.
    QCOMPARE(ids(sorted, XoverPresetListModel::PresetIdRole, sorted.index(1, 0, b)), (QStringList{"Q", "P", "O"}));
    QCOMPARE(index->presetOrdinal(Key{"P", "S1", "m.b"}), std::optional<int>(1));
    QCOMPARE(index->speakerOrdinal(QStringLiteral("m.b.S1")), std::optional<int>(1));
    // Ids include the manufacturer, so "m.b" is found in the index but "b" alone is not.
    QVERIFY(!index->productLineOrdinal(QStringLiteral("b")));
}

void TestXoverPresetListModel::sampleRateFilterHidesWholeBranches_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("speakersOfL1");
    // Code 0 switches the filter off. With 2, one matching preset keeps S2 and L1 visible, while
    // S1 and L2 have none and vanish. No preset has code 5, so the tree becomes empty.
    QTest::newRow("no filter") << 0 << QStringList{"m.L1", "m.L2"} << QStringList{"S1", "S2"};
    QTest::newRow("code 2") << 2 << QStringList{"m.L1"} << QStringList{"S2"};
    QTest::newRow("code 5") << 5 << QStringList{} << QStringList{};
}

void TestXoverPresetListModel::sampleRateFilterHidesWholeBranches()
{
    QFETCH(int, filter);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, speakersOfL1);
    XoverPresetListModel model;
    model.setXoverPresetInfoList(xoverList({xoverInfo("m.L1", "S1", "P", deviceSlot(1), 1),
                                            xoverInfo("m.L1", "S1", "Q", deviceSlot(2), 1),
                                            xoverInfo("m.L1", "S2", "P", deviceSlot(3), 2),
                                            xoverInfo("m.L1", "S2", "Q", deviceSlot(4), 1),
                                            xoverInfo("m.L2", "S1", "P", deviceSlot(5), 1)}));
    XoverPresetListSortedModel sorted(&model, {});
    sorted.setSampleRateFilter(quint8(filter));
    QCOMPARE(ids(sorted, XoverPresetListModel::ProductLineIdRole), lines);
    // Without any line, the parent would be invalid and ids would read the top level instead of
    // speakers.
    if (!lines.isEmpty())
        QCOMPARE(ids(sorted, XoverPresetListModel::SpeakerIdRole, sorted.index(0, 0)), speakersOfL1);
    // The infos of a selection keep only the filtered code.
    const QVector<Info> infos = sorted.infosOf({sorted.index(0, 0)});
    for (const Info &info : infos)
        QVERIFY(filter == 0 || info.sampleRate == filter);
}

void TestXoverPresetListModel::sortedInfosKeepRepeats()
{
    XoverPresetListModel model;
    fillMerged(model);
    XoverPresetListSortedModel sorted(&model, {});
    // Empty speaker and preset ids end the search at the product line, which gives an index of the
    // sorted model.
    const QModelIndex line = sorted.indexForKey(Key{"", "", "m.L1"});
    const QModelIndex preset = sorted.indexForKey(Key{"P2", "S1", "m.L1"});
    QVERIFY(line.isValid() && preset.isValid());
    QCOMPARE(preset.data(XoverPresetListModel::PresetIdRole).toString(), QStringLiteral("P2"));
    const QVector<Info> infos = sorted.infosOf({line, preset});
    // Two presets from the line plus P2 once more; infos follow the order of the selection, so the
    // repeat is last.
    QCOMPARE(infos.size(), 3);
    QCOMPARE(infos.last().presetId, QStringLiteral("P2"));
    // The same selection, mapped to the source model, must give the same infos in the same order.
    // P1 and P2 lie in slots 1 and 2, so sorting does not change their order here.
    const QVector<Info> direct = model.infosOf({sorted.mapToSource(line), sorted.mapToSource(preset)});
    QCOMPARE(direct.size(), infos.size());
    for (int i = 0; i < infos.size(); ++i)
        QCOMPARE(infos[i].key(), direct[i].key());
}

HALCYRA_TEST_MAIN(TestXoverPresetListModel)
#include "tst_xoverpresetlistmodel.moc"

/*
 * Checks a table that shows which of twelve physical inputs a logical channel takes, with a row
 * per channel and a column per input. A preset flows in through load(), clicks change the checked
 * cells, and apply() turns them back into one input type per channel. Some tests use the model
 * alone; those that click show the widget first, because a click needs the cell's place in the
 * view. The rig tests carry edits on to a device or read its changes back. Columns 0 to 3 are A1
 * to A4, 4 to 7 are D1 to D4, and 8 to 11 are N1 to N4.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHoverEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QtTest>

#include "controller/inputmix/inputmixmodel.h"
#include "controller/inputmix/inputmixwidget.h"
#include "controller/routing/routingtableroles.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/userpresets/liverecords.h"
#include "support/amp2rigs.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace InputMixTest {

using namespace TarnixCon;
using Pxa::TIAddr;

namespace {

TIAddr inputType(int channel)
{
    return Pxa::inputAddress(channel).child(QStringLiteral("inputtype"));
}

// Four named, coloured channels; channel 0 on outputs 1 and 2, channel 1 on
// output 3, channel 2 on output 4, channel 3 on none.
void fourChannels(Pxa::DPreset &p)
{
    const QStringList names{QStringLiteral("Main L"), QStringLiteral("Main R"), QStringLiteral("Sub"),
                            QStringLiteral("Delay")};
    const QList<QColor> colours{QColor(255, 200, 0), QColor(0, 120, 215), QColor(180, 40, 40), QColor(90, 90, 90)};
    // The rows start with a single analog input, an AES pair, a single network input and no input,
    // so a test picks its starting state by choosing a row.
    const QList<int> types{Pxa::Analog1, Pxa::AesSum, Pxa::Ultimo3, Pxa::Off};
    for (int i = 0; i < 4; ++i) {
        p.setValue(Pxa::inputAddress(i).child("name"), names.at(i));
        p.setValue(Pxa::inputAddress(i).child("colour"), colours.at(i));
        p.setValue(inputType(i), types.at(i));
    }
    const QList<int> refs{0, 0, 1, 2};
    for (int o = 0; o < 4; ++o)
        p.setValue(Pxl::outputAddr(o).child("input-ref"), refs.at(o));
}

// The columns come out in ascending order, so tests can compare them with plain sorted lists.
QList<int> columnsWhere(const InputMixModel &model, int row, const std::function<bool(const QModelIndex &)> &test)
{
    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (test(model.index(row, c)))
            columns << c;
    return columns;
}

// A cell that merely shows a fallback counts as checked too, although it cannot be clicked.
QList<int> checkedColumns(const InputMixModel &model, int row)
{
    return columnsWhere(model, row, [](const QModelIndex &i) { return i.data(Qt::DisplayRole).toBool(); });
}

// The enabled flag is what makes a cell clickable, and it is independent of the check: a fallback
// cell is checked but missing from this list.
QList<int> enabledColumns(const InputMixModel &model, int row)
{
    return columnsWhere(model, row, [](const QModelIndex &i) { return i.flags().testFlag(Qt::ItemIsEnabled); });
}

void click(InputMixWidget &widget, int row, int column)
{
    QTableView *view = widget.tableView();
    // The position comes from the view's layout in viewport coordinates, so the click goes to the
    // viewport and not to the view. The cell has to be laid out and visible, which is why callers
    // resize and show the widget first.
    const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// What the input settings write back: the mix applied to a copy of the live
// preset, copied into it and sent to the device as a whole.
void writeBack(const InputMixWidget &widget, Pxl::SyncManagerAmp2 *manager)
{
    // Edits are applied to a clone so that the live preset changes in one step. The commit has to
    // come last, once the live preset holds the edits.
    const std::unique_ptr<Pxa::DPreset> copy(manager->livePreset()->clone());
    widget.apply(*copy);
    manager->livePreset()->copyFrom(*copy, true);
    Pxl::PresetProviderSma2(manager).commitPreset();
}

// The event is sent straight to the viewport, so the result does not hang on where the real
// pointer rests. The previous position of (-1, -1) lies outside the view.
void hover(InputMixWidget &widget, QEvent::Type type, const QPoint &pos)
{
    QHoverEvent event(type, pos, QPoint(-1, -1));
    QApplication::sendEvent(widget.tableView()->viewport(), &event);
}

} // namespace

// The input mix: which physical inputs each logical channel takes.
class TestInputMix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typesShowAsCheckedAndClickableInputs_data();
    void typesShowAsCheckedAndClickableInputs();
    void headersOfTheChannels();
    void clicksOnALivePresetReachTheDevice();
    void withoutNetworkInputs();
    void unsupportedTypesLoadEmptyAndAreWrittenOff();
    void hoverMarksTheCellUnderTheMouse();
    void deviceChangesReachTheTable();
    void editsReachAnEmulatedDevice();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestInputMix::initTestCase()
{
    Pxl::registerMetaTypes();
    // A QSignalSpy on headerDataChanged() can record the orientation argument only when its type
    // is registered.
    qRegisterMetaType<Qt::Orientation>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestInputMix::typesShowAsCheckedAndClickableInputs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toAnalog");
    QTest::addColumn<bool>("toAes");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QList<int>>("enabled");

    // Expected for a channel without an input: nothing is taken, so all twelve columns are on
    // offer.
    const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("AES sum") << int(Pxa::AesSum) << false << false << QList<int>{4, 5} << QList<int>{4, 5};
    // The fallback adds the analog inputs with the same numbers, so D1 and D2 bring A1 and A2.
    // These are checked but not enabled, because they follow from a device setting and not from a
    // click.
    QTest::newRow("AES sum, fallback to analog")
        << int(Pxa::AesSum) << true << false << QList<int>{0, 1, 4, 5} << QList<int>{4, 5};
    // The number carries through both steps: N2 falls back to D2 and then to A2, which are columns
    // 9, 5 and 1. N1 in column 8 is enabled as the partner with which N2 can form a sum.
    QTest::newRow("network 2, both fallbacks")
        << int(Pxa::Ultimo2) << true << true << QList<int>{1, 5, 9} << QList<int>{8, 9};
    QTest::newRow("network 2, fallback to AES")
        << int(Pxa::Ultimo2) << false << true << QList<int>{5, 9} << QList<int>{8, 9};
    // A network input reaches analog only by way of AES. With that step off, A2 stays unchecked
    // although the fallback to analog is on.
    QTest::newRow("network 2, fallback to analog only")
        << int(Pxa::Ultimo2) << true << false << QList<int>{9} << QList<int>{8, 9};
    // Inputs pair up as 1+2 and 3+4 within their kind, so a channel on analog 3+4 has just columns
    // 2 and 3 to click.
    QTest::newRow("analog 3+4") << int(Pxa::AnalogSum34) << false << false << QList<int>{2, 3} << QList<int>{2, 3};
    QTest::newRow("network 3+4") << int(Pxa::UltimoSum34) << false << false << QList<int>{10, 11}
                                 << QList<int>{10, 11};
    // Both fallbacks are on, yet nothing is checked, since a channel that is off has no input to
    // fall back from.
    QTest::newRow("off") << int(Pxa::Off) << true << true << QList<int>{} << all;
}

void TestInputMix::typesShowAsCheckedAndClickableInputs()
{
    QFETCH(int, type);
    QFETCH(bool, toAnalog);
    QFETCH(bool, toAes);
    QFETCH(QList<int>, checked);
    QFETCH(QList<int>, enabled);

    // fourChannels() has to run first, because it gives channel 1 a type of its own that the row's
    // type then overwrites.
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, [&](Pxa::DPreset &p) {
        fourChannels(p);
        p.setValue(inputType(1), type);
        p.setValue(TIAddr{"device", "fallback-to-analog"}, toAnalog);
        p.setValue(TIAddr{"device", "fallback-to-aes"}, toAes);
    });
    InputMixModel model;
    // The tester is attached before load(), so the signals sent while loading are checked as well.
    // In this mode an inconsistent model fails the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.load(*preset);

    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 12);
    QCOMPARE(checkedColumns(model, 1), checked);
    QCOMPARE(enabledColumns(model, 1), enabled);
    for (int c : checked) {
        QCOMPARE(model.index(1, c).data(Qt::EditRole), QVariant(true));
        QCOMPARE(model.index(1, c).data(AssignmentRole), QVariant(1));
    }
    QCOMPARE(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(24, 24));
}

void TestInputMix::headersOfTheChannels()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, fourChannels);
    InputMixModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.load(*preset);

    QStringList columns;
    for (int c = 0; c < 12; ++c)
        columns << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(columns, QString("A1 A2 A3 A4 D1 D2 D3 D4 N1 N2 N3 N4").split(' '));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("Main L"));
    QCOMPARE(model.headerData(1, Qt::Vertical, Qt::BackgroundRole).value<QColor>(), QColor(0, 120, 215));
    // Output numbers are shown counting from 1 and joined by a slash, so outputs 0 and 1 read
    // "1/2". Channel 3 feeds no output and gets an empty text.
    QCOMPARE(model.headerData(0, Qt::Vertical, OutputListRole).toString(), QStringLiteral("1/2"));
    QCOMPARE(model.headerData(3, Qt::Vertical, OutputListRole).toString(), QString());
    QCOMPARE(model.headerData(0, Qt::Vertical, Qt::SizeHintRole).toSize(), QSize(165, 24));
    QCOMPARE(model.headerData(2, Qt::Vertical, InactiveRole).toBool(), false);

    // The channel being edited stands out; the others are dimmed.
    model.setCurrentChannel(Pxa::inputAddress(1));
    QCOMPARE(model.headerData(1, Qt::Vertical, InactiveRole).toBool(), false);
    QCOMPARE(model.headerData(2, Qt::Vertical, InactiveRole).toBool(), true);

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    preset->setValue(Pxa::inputAddress(2).child("name"), QStringLiteral("Low"));
    model.refreshChannelHeaders(*preset);
    // One signal has to do for the refresh; announcing the four rows separately would give a count
    // of 4.
    QCOMPARE(headers.count(), 1);
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("Low"));

    // The lists go by row and hold output numbers from 0, so {3} reads "4". They replace what
    // load() found: "1/2" moves from row 0 to row 1.
    model.setRowOutputLists({{3}, {0, 1}, {}, {2}});
    QCOMPARE(headers.count(), 2);
    QCOMPARE(model.headerData(0, Qt::Vertical, OutputListRole).toString(), QStringLiteral("4"));
    QCOMPARE(model.headerData(1, Qt::Vertical, OutputListRole).toString(), QStringLiteral("1/2"));
    QCOMPARE(model.headerData(2, Qt::Vertical, OutputListRole).toString(), QString());
}

void TestInputMix::clicksOnALivePresetReachTheDevice()
{
    DemoAmp2 rig(m_registry.get(), fourChannels);
    QVERIFY(rig.inStep());
    QCOMPARE(rig.live->value(inputType(0)).toInt(), int(Pxa::Analog1));

    InputMixWidget widget;
    QAbstractItemModelTester tester(widget.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*rig.live);
    widget.resize(560, 220);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // Analog 1: only A1 and its partner A2 can be clicked.
    QCOMPARE(enabledColumns(*widget.model(), 0), (QList<int>{0, 1}));
    // A channel on analog has to release its analog input before it can take an AES one, so this
    // click must leave A1 as it was.
    click(widget, 0, 5); // D2: not clickable
    QCOMPARE(checkedColumns(*widget.model(), 0), (QList<int>{0}));
    click(widget, 0, 1); // A2 joins: the analog sum
    QCOMPARE(checkedColumns(*widget.model(), 0), (QList<int>{0, 1}));
    SAVE_SCREENSHOT(&widget, QStringLiteral("inputmix_analogsum"));
    // The way from analog 1 to analog 2 leads through the sum: the partner joins first, then the
    // old input leaves.
    click(widget, 0, 0); // A1 leaves: analog 2
    QCOMPARE(checkedColumns(*widget.model(), 0), (QList<int>{1}));
    click(widget, 1, 4); // D1 leaves the AES sum of channel 2: AES 2
    click(widget, 3, 7); // channel 4 takes D4
    click(widget, 2, 10); // channel 3 drops N3: off
    // With its last input dropped channel 3 is off, and all twelve columns open up again.
    QCOMPARE(enabledColumns(*widget.model(), 2).size(), 12);

    // Written back as the dialogs do: into a copy that replaces the live
    // preset, which is then sent as a whole.
    writeBack(widget, rig.manager.get());
    // The live preset has changed by the time writeBack() returns, so it is compared directly. The
    // device takes the preset over later, hence the retried comparisons that follow.
    QCOMPARE(rig.live->value(inputType(0)).toInt(), int(Pxa::Analog2));
    QTRY_COMPARE(rig.amp()->livePreset()->value(inputType(0)).toInt(), int(Pxa::Analog2));
    QTRY_COMPARE(rig.amp()->livePreset()->value(inputType(1)).toInt(), int(Pxa::Aes2));
    QTRY_COMPARE(rig.amp()->livePreset()->value(inputType(2)).toInt(), int(Pxa::Off));
    QTRY_COMPARE(rig.amp()->livePreset()->value(inputType(3)).toInt(), int(Pxa::Aes4));
    QVERIFY(rig.inStep());
}

void TestInputMix::withoutNetworkInputs()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, fourChannels);
    InputMixWidget widget;
    InputMixModel &model = *widget.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*preset);
    widget.resize(560, 220);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    widget.setNetworkInputsAvailable(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 8));
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), model.index(3, 11));

    // Channel 3 keeps its network input 3 shown, but every other input is offered.
    QCOMPARE(checkedColumns(model, 2), (QList<int>{10}));
    // An unavailable network input no longer ties the channel to its own pair. N3 stays checked,
    // but columns 0 to 7 are offered just as for channel 4, which is off.
    QCOMPARE(enabledColumns(model, 2), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(enabledColumns(model, 3), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    SAVE_SCREENSHOT(&widget, QStringLiteral("inputmix_nonetwork"));

    // A click on D1 replaces the network input.
    click(widget, 2, 4);
    QCOMPARE(checkedColumns(model, 2), (QList<int>{4}));
    click(widget, 2, 9); // N2 cannot be clicked
    QCOMPARE(checkedColumns(model, 2), (QList<int>{4}));
    widget.apply(*preset);
    QCOMPARE(preset->value(inputType(2)).toInt(), int(Pxa::Aes1));
}

void TestInputMix::unsupportedTypesLoadEmptyAndAreWrittenOff()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, [](Pxa::DPreset &p) {
        fourChannels(p);
        p.setValue(inputType(1), int(Pxa::User1));
        p.setValue(inputType(2), int(Pxa::AnalogDrc));
    });
    InputMixModel model;
    // The warnings have to be announced before load() sends them, and QtTest fails the test if an
    // announced one does not come.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported inputtype E::Inputtype(User1)");
    QTest::ignoreMessage(QtWarningMsg, "Unsupported inputtype E::Inputtype(AnalogDrc)");
    model.load(*preset);
    QCOMPARE(checkedColumns(model, 1), QList<int>{});
    QCOMPARE(enabledColumns(model, 1).size(), 12);

    // apply() writes a type for untouched rows too. Loading and applying without a click therefore
    // turns User1 and AnalogDrc into off, while analog 1 comes back unchanged.
    model.apply(*preset);
    QCOMPARE(preset->value(inputType(0)).toInt(), int(Pxa::Analog1));
    QCOMPARE(preset->value(inputType(1)).toInt(), int(Pxa::Off));
    QCOMPARE(preset->value(inputType(2)).toInt(), int(Pxa::Off));
    QCOMPARE(preset->value(inputType(3)).toInt(), int(Pxa::Off));
}

void TestInputMix::hoverMarksTheCellUnderTheMouse()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, fourChannels);
    InputMixWidget widget;
    InputMixModel &model = *widget.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*preset);
    widget.resize(560, 220);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QRect cellRect = widget.tableView()->visualRect(model.index(1, 4));

    // The caption sits over the channel names, whole.
    const auto *corner = widget.tableView()->findChild<QLabel *>(QStringLiteral("cornerLabel"));
    QCOMPARE(corner->text(), QStringLiteral("LOGICAL CHANNELS"));
    QCOMPARE(corner->geometry(), QRect(7, 0, widget.tableView()->verticalHeader()->width() - 7,
                                       widget.tableView()->horizontalHeader()->height()));
    QVERIFY(QFontMetrics(corner->font()).horizontalAdvance(corner->text()) <= corner->width());

    // The whole table is scanned, so a mark left behind on an earlier cell would show up. Points
    // hold the column first: QPoint(4, 1) is D1 in row 1.
    const auto marked = [&model]() {
        QList<QPoint> cells;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                if (model.index(r, c).data(HoverRole).toInt() != 0)
                    cells << QPoint(c, r);
        return cells;
    };
    hover(widget, QEvent::HoverEnter, cellRect.center());
    QCOMPARE(marked(), QList<QPoint>{QPoint(4, 1)});
    QCOMPARE(model.index(1, 4).data(HoverRole).toInt(), 2);
    SAVE_SCREENSHOT(&widget, QStringLiteral("inputmix_hover"));
    // The pointer moves on without a leave event in between, so the move itself has to clear the
    // mark in row 1.
    hover(widget, QEvent::HoverMove, widget.tableView()->visualRect(model.index(2, 0)).center());
    QCOMPARE(marked(), QList<QPoint>{QPoint(0, 2)});
    hover(widget, QEvent::HoverLeave, QPoint(-1, -1));
    QCOMPARE(marked(), QList<QPoint>{});
}

void TestInputMix::deviceChangesReachTheTable()
{
    DemoAmp2 rig(m_registry.get(), fourChannels);
    QVERIFY(rig.inStep());
    InputMixWidget widget;
    widget.load(*rig.live);
    // Channel 3 starts without an input, so whatever is checked in its row at the end must come
    // from the device's new preset.
    QCOMPARE(checkedColumns(*widget.model(), 3), QList<int>{});

    // The device runs another preset: the live preset is read again and the
    // table loaded from it shows what the device holds.
    rig.amp()->setLivePreset(*shapedAmp2Preset(*m_registry, [](Pxa::DPreset &p) {
        fourChannels(p);
        p.setValue(inputType(3), int(Pxa::UltimoSum12));
        p.setValue(TIAddr{"device", "fallback-to-aes"}, true);
    }));
    QSignalSpy replaced(rig.live.get(), &Pxa::DPreset::presetChanged);
    bool read = false;
    // The failure callback does nothing, so a failed read leaves the flag false and the wait below
    // times out. The flag is captured by reference and has to live until then.
    rig.manager->resync([&read] { read = true; }, [] {});
    QTRY_VERIFY(read);
    QVERIFY(replaced.count() > 0);
    widget.load(*rig.live);
    // The network sum gives N1 and N2 in columns 8 and 9, and the fallback to AES adds D1 and D2
    // in columns 4 and 5.
    QCOMPARE(checkedColumns(*widget.model(), 3), (QList<int>{4, 5, 8, 9}));
}

void TestInputMix::editsReachAnEmulatedDevice()
{
    EmulatedAmp2 rig(m_registry.get(), fourChannels);
    QVERIFY(rig.inStep());
    InputMixWidget widget;
    widget.load(*rig.live);
    widget.resize(560, 220);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    click(widget, 3, 2); // channel 4 takes A3
    writeBack(widget, rig.manager.get());
    QCOMPARE(rig.live->value(inputType(3)).toInt(), int(Pxa::Analog3));
    QVERIFY(rig.inStep());
    // The bytes written match the binary form of the full live preset, so the edit went out with
    // the whole preset and not as a single value.
    QCOMPARE(rig.link.emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*rig.live));

    // The device changes channel 2 by itself: the live preset follows, and
    // the table loaded from it shows the change.
    rig.link.emulated->sendNotification(0x01, Pxa::binaryValueRecord(inputType(1), int(Pxa::Aes4), false).bytes);
    // The notification takes its way through the link, so the live preset follows with a delay and
    // the comparison is retried.
    QTRY_COMPARE(rig.live->value(inputType(1)).toInt(), int(Pxa::Aes4));
    widget.load(*rig.live);
    QCOMPARE(checkedColumns(*widget.model(), 1), QList<int>{7});
    // The earlier click on A3 is still there: the device's change to channel 2 must not undo the
    // edit that was written back before.
    QCOMPARE(checkedColumns(*widget.model(), 3), QList<int>{2});
}

} // namespace InputMixTest

using InputMixTest::TestInputMix;

// The moc output included below belongs to the Q_OBJECT class defined in this .cpp file, and the
// using declaration above lets the macro take its plain name.
HALCYRA_WIDGET_TEST_MAIN(TestInputMix)
#include "tst_inputmix.moc"

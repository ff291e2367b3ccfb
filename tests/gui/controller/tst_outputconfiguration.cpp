/*
 * Checks how logical channels are assigned to amplifier outputs, from the table model through the
 * clickable widget up to the "Output Settings" dialog on a device. Presets are shaped by functions
 * that write channels and routing, the model loads them together with a small table of speaker
 * presets, and clicks change the model alone. The preset follows on apply() or when the dialog is
 * saved. Rows are channels and columns are outputs, both counted from 0, while the texts shown
 * count outputs from 1.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHoverEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QtTest>

#include "controller/outputs/outputconfigurationmodel.h"
#include "controller/outputs/outputconfigurationwidget.h"
#include "controller/outputs/outputsettingsdialog.h"
#include "controller/routing/routingtableroles.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/sync/presetprovidersma2.h"
#include "support/amp2rigs.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace OutputConfigurationTest {

using namespace TarnixCon;
using Pxa::TIAddr;
using Info = Pxa::XoverPresetInfoList::Info;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

// Output categories: 2 SUB, 3 LF, 5 MF, 7 HF, 8 FR.
Key speakerKey(const QString &id)
{
    // The component is fixed to the value that Speakers looks for, so the id alone decides whether
    // a preset is known.
    return Key{id, QStringLiteral("component"), QStringLiteral("line")};
}

// Speaker presets by id: "sub" (SUB), "fill" (FR), "two-way" (LF, HF),
// "three-way" (SUB, LF, HF), "four-way" (SUB, LF, MF, HF); any other id is
// unknown.
class Speakers : public Pxa::XoverPresetInfoProvider
{
public:
    // An unknown id or component gives a default Info without the preset's categories.
    // unknownSpeakerPresetCannotBePlaced() relies on that to get a channel that has no ways.
    Info xoverPresetInfo(const Key &key) const override
    {
        // The position in a list is the number of the way: for "two-way", way 0 is LF (3) and way
        // 1 is HF (7). These positions are what route() writes as speaker-component-channel-id.
        static const QMap<QString, QVector<int>> ways{{QStringLiteral("sub"), {2}},
                                                      {QStringLiteral("fill"), {8}},
                                                      {QStringLiteral("two-way"), {3, 7}},
                                                      {QStringLiteral("three-way"), {2, 3, 7}},
                                                      {QStringLiteral("four-way"), {2, 3, 5, 7}}};
        Info info;
        if (key.speakerComponentId != QStringLiteral("component") || !ways.contains(key.presetId))
            return info;
        info.presetId = key.presetId;
        info.speakerComponentId = key.speakerComponentId;
        info.productLineId = key.productLineId;
        info.channelCategories = ways.value(key.presetId);
        return info;
    }
};

TIAddr outputItem(int output, const char *tag)
{
    // The output counts from 0, so outputItem(2, "mute") belongs to the column headed OUTPUT 3.
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

// Gives input n, counted from 0, the three items that make up a table row here: its name, its
// header colour and the speaker preset that decides how many outputs it needs.
void channel(Pxa::DPreset &p, int n, const QString &name, const QColor &colour, const QString &speaker)
{
    p.setValue(Pxa::inputAddress(n).child("name"), name);
    p.setValue(Pxa::inputAddress(n).child("colour"), colour);
    Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(n).child("speaker-preset-ref"), speakerKey(speaker));
}

// Entry o of both lists describes output o: the input that feeds it and the way of that input's
// speaker preset. The lists must have the same length, because ways is read at each index of refs.
void route(Pxa::DPreset &p, const QList<int> &refs, const QList<int> &ways)
{
    for (int o = 0; o < refs.size(); ++o) {
        p.setValue(outputItem(o, "input-ref"), refs.at(o));
        p.setValue(outputItem(o, "speaker-component-channel-id"), ways.at(o));
        // Outputs start unmuted, so a mute found later was set by applying or saving.
        p.setValue(outputItem(o, "mute"), false);
    }
}

// "Main" (two-way) on outputs 1 and 2, "Sub" on output 3, "Fill" on output 4;
// "Spare" (the speaker preset given, two-way by default) on none.
Amp2PresetShaping mainSubFill(const QString &spare = QStringLiteral("two-way"))
{
    // The shaping function runs after this call has returned, so the speaker id is captured by
    // value.
    return [spare](Pxa::DPreset &p) {
        channel(p, 0, QStringLiteral("Main"), QColor(255, 200, 0), QStringLiteral("two-way"));
        channel(p, 1, QStringLiteral("Sub"), QColor(0, 120, 215), QStringLiteral("sub"));
        channel(p, 2, QStringLiteral("Fill"), QColor(180, 40, 40), QStringLiteral("fill"));
        channel(p, 3, QStringLiteral("Spare"), QColor(90, 160, 90), spare);
        // Outputs 1 and 2 take ways 0 and 1 of input 0, output 3 takes input 1 and output 4 takes
        // input 2. Input 3 appears nowhere and so stays without an output.
        route(p, {0, 0, 1, 2}, {0, 1, 0, 0});
    };
}

// Collects the columns of a row, in ascending order, whose data for the role equals the value.
// Asking for the value 0 and expecting four columns thus checks that a whole row is unmarked.
QList<int> columnsWhere(const QAbstractItemModel &model, int row, int role, const QVariant &value)
{
    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.index(row, c).data(role) == value)
            columns << c;
    return columns;
}

QList<int> covered(const QAbstractItemModel &model, int row)
{
    // For EditRole a cell holds true when its channel covers the output; setData() with the same
    // role places or releases the channel.
    return columnsWhere(model, row, Qt::EditRole, true);
}

// One entry per output, in output order. The default tag gives the feeding inputs; passing
// "speaker-component-channel-id" gives their ways instead.
QList<int> refsOf(const Pxa::DPreset &p, const char *tag = "input-ref")
{
    QList<int> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, tag)).toInt();
    return values;
}

QList<bool> mutesOf(const Pxa::DPreset &p)
{
    QList<bool> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, "mute")).toBool();
    return values;
}

// One entry per input the preset has, so the length of the list also shows whether channels were
// removed.
QStringList namesOf(const Pxa::DPreset &p)
{
    QStringList names;
    for (int i = 0; i < Pxl::inputCount(p); ++i)
        names << p.value(Pxa::inputAddress(i).child("name")).toString();
    return names;
}

// Clicks the centre of a cell on the viewport, whose coordinates visualRect() uses. The view
// should be laid out by then, which is why the tests wait for the window first.
void click(QTableView *view, int row, int column)
{
    const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// Sends the event straight to the viewport, so the result does not depend on where the real mouse
// pointer is.
void hover(QTableView *view, QEvent::Type type, const QPoint &pos)
{
    QHoverEvent event(type, pos, QPoint(-1, -1));
    QApplication::sendEvent(view->viewport(), &event);
}

QLabel *messageLabel(QWidget *widget)
{
    // The search goes through nested children, so the same lookup works for the bare widget and
    // for the dialog around it.
    return widget->findChild<QLabel *>(QStringLiteral("messageLabel"));
}

// Outputs assigned to the ways of the logical channels: the model, the table
// and the "Output Settings" dialog over a running amplifier.
class TestOutputConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modelOfAPreset();
    void clickPlacesAChannel_data();
    void clickPlacesAChannel();
    void hoverHighlightsWhatAClickWouldTake_data();
    void hoverHighlightsWhatAClickWouldTake();
    void conflictsAndMissingOutputsAreReported();
    void channelNamesAreShownAsText();
    void applyMutesOnlyOutputsThatChangeHands();
    void unknownSpeakerPresetCannotBePlaced();
    void dialogSavesToTheDevice();
    void dialogForOneChannelKeepsItAndCancelDiscards();
    void dialogClosesWhenTheDevicePresetIsReplaced();
    void dialogSavesToAnEmulatedDevice();

private:
    // Created once in initTestCase() and used by each test to shape presets or to set up a device.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    Speakers m_speakers;
};

} // namespace

void TestOutputConfiguration::initTestCase()
{
    Pxl::registerMetaTypes();
    // headerDataChanged carries a Qt::Orientation, and QSignalSpy needs the argument types of a
    // signal to be registered.
    qRegisterMetaType<Qt::Orientation>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestOutputConfiguration::modelOfAPreset()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill());
    OutputConfigurationModel model;
    // Attached before load(), so the signals of loading are checked as well. In this mode a broken
    // model rule becomes a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.load(*preset, m_speakers);

    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("OUTPUT 1"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("OUTPUT 4"));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("Sub"));
    QCOMPARE(model.headerData(2, Qt::Vertical, Qt::BackgroundRole).value<QColor>(), QColor(180, 40, 40));
    QCOMPARE(model.headerData(0, Qt::Vertical, Qt::SizeHintRole).toSize(), QSize(165, 24));
    QStringList lists;
    for (int r = 0; r < 4; ++r)
        lists << model.headerData(r, Qt::Vertical, OutputListRole).toString();
    QCOMPARE(lists, (QStringList{"1/2", "3", "4", ""}));
    // The same assignment as the header texts above, but counted from 0: {0, 1} here is "1/2"
    // there, and a channel without outputs keeps an empty entry.
    QCOMPARE(model.outputLists(), (QVector<QVector<int>>{{0, 1}, {2}, {3}, {}}));

    // Covered cells name the way's category.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("LF"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("HF"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("SUB"));
    QCOMPARE(model.index(2, 3).data().toString(), QStringLiteral("FR"));
    QCOMPARE(model.index(1, 0).data().toString(), QString());
    // AssignmentRole is 1 on a cell whose channel holds the output alone and 0 on one that is not
    // covered. The value 2, for a shared output, appears in
    // conflictsAndMissingOutputsAreReported().
    QCOMPARE(columnsWhere(model, 0, AssignmentRole, 1), (QList<int>{0, 1}));
    QCOMPARE(columnsWhere(model, 3, AssignmentRole, 0).size(), 4);
    QCOMPARE(model.index(0, 0).flags() & Qt::ItemIsEnabled, Qt::ItemIsEnabled);

    QCOMPARE(model.validationMessages(), QStringList{QStringLiteral("No output assigned to \"Spare\"")});

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    // Changing the preset is followed by an explicit refresh, which has to emit one header change
    // and pick up the new name.
    preset->setValue(Pxa::inputAddress(1).child("name"), QStringLiteral("Low"));
    model.refreshChannelHeaders(*preset);
    QCOMPARE(headers.count(), 1);
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("Low"));
}

// The column clicked and the outputs the channel must then hold. A two-way channel takes the pair
// around the click, so columns 2 and 3 both give {2, 3}. A three-way channel lands on the first
// three outputs even when the fourth is clicked, and a four-way channel fills them all.
void TestOutputConfiguration::clickPlacesAChannel_data()
{
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("outputs");

    QTest::newRow("two-way on output 4") << "two-way" << 3 << QList<int>{2, 3};
    QTest::newRow("two-way on output 3") << "two-way" << 2 << QList<int>{2, 3};
    QTest::newRow("two-way on output 2") << "two-way" << 1 << QList<int>{0, 1};
    QTest::newRow("two-way on output 1") << "two-way" << 0 << QList<int>{0, 1};
    QTest::newRow("one way on output 2") << "sub" << 1 << QList<int>{1};
    QTest::newRow("three-way on output 4") << "three-way" << 3 << QList<int>{0, 1, 2};
    QTest::newRow("four-way on output 3") << "four-way" << 2 << QList<int>{0, 1, 2, 3};
}

void TestOutputConfiguration::clickPlacesAChannel()
{
    QFETCH(QString, speaker);
    QFETCH(int, column);
    QFETCH(QList<int>, outputs);

    // The speaker preset under test goes to "Spare", row 3, which starts without an output, so the
    // click has nothing to release first.
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill(speaker));
    OutputConfigurationWidget widget;
    QAbstractItemModelTester tester(widget.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*preset, m_speakers);
    widget.resize(620, 260);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // Created after load(), so that it counts header changes caused by the click.
    QSignalSpy headers(widget.model(), &QAbstractItemModel::headerDataChanged);
    click(widget.tableView(), 3, column);
    QCOMPARE(covered(*widget.model(), 3), outputs);
    // The header's output numbers follow at once.
    QVERIFY(headers.count() > 0);
    QCOMPARE(widget.model()->headerData(3, Qt::Vertical, OutputListRole).toString(),
             Pxl::numbersText(outputs.toVector()));

    // Clicked again on a covered cell, the whole channel lets go.
    click(widget.tableView(), 3, outputs.last());
    // The second click goes to the last covered column, which need not be the one clicked first:
    // the three-way row clicks column 3, gets {0, 1, 2} and is released through column 2.
    QCOMPARE(covered(*widget.model(), 3), QList<int>{});
}

// The highlighted columns leave out the hovered one. For the two-way preset at column 3 a click
// would take {2, 3}, so {2} remains; a one-way channel has no companion to show.
void TestOutputConfiguration::hoverHighlightsWhatAClickWouldTake_data()
{
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("highlighted");

    QTest::newRow("one way") << "sub" << 2 << QList<int>{};
    QTest::newRow("two-way, second pair") << "two-way" << 3 << QList<int>{2};
    QTest::newRow("two-way, first pair") << "two-way" << 0 << QList<int>{1};
    QTest::newRow("three-way") << "three-way" << 1 << QList<int>{0, 2};
    QTest::newRow("four-way") << "four-way" << 0 << QList<int>{1, 2, 3};
}

void TestOutputConfiguration::hoverHighlightsWhatAClickWouldTake()
{
    QFETCH(QString, speaker);
    QFETCH(int, column);
    QFETCH(QList<int>, highlighted);

    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill(speaker));
    OutputConfigurationWidget widget;
    const OutputConfigurationModel &model = *widget.model();
    QAbstractItemModelTester tester(widget.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*preset, m_speakers);
    widget.resize(620, 260);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    hover(widget.tableView(), QEvent::HoverEnter, widget.tableView()->visualRect(model.index(3, column)).center());
    // HoverRole is 2 on the cell under the pointer, 1 on the other cells a click would take and 0
    // elsewhere. For the three-way preset at column 1 that makes 1, 2, 1, 0 across the row.
    QCOMPARE(columnsWhere(model, 3, HoverRole, 2), QList<int>{column});
    QCOMPARE(columnsWhere(model, 3, HoverRole, 1), highlighted);
    // The three channels above stay unmarked although they hold the outputs in question.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(columnsWhere(model, r, HoverRole, 0).size(), 4);
    if (speaker == QStringLiteral("three-way"))
        SAVE_SCREENSHOT(&widget, QStringLiteral("outputconfiguration_hover_threeway"));

    hover(widget.tableView(), QEvent::HoverLeave, QPoint(-1, -1));
    // Leaving the viewport must clear the whole row, the hovered cell included.
    QCOMPARE(columnsWhere(model, 3, HoverRole, 0).size(), 4);
}

void TestOutputConfiguration::conflictsAndMissingOutputsAreReported()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill());
    OutputConfigurationWidget widget;
    OutputConfigurationModel &model = *widget.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    widget.load(*preset, m_speakers);
    widget.resize(620, 260);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Created after load(), so that it counts changes made by the clicks.
    QSignalSpy changed(&widget, &OutputConfigurationWidget::configurationChanged);

    // Spare on outputs 3 and 4 shares them with Sub and Fill.
    click(widget.tableView(), 3, 2);
    QVERIFY(changed.count() > 0);
    QVERIFY(!widget.isValid());
    QCOMPARE(model.validationMessages(), QStringList{QStringLiteral("Conflicting output assignments")});
    QCOMPARE(messageLabel(&widget)->text(), QStringLiteral("<ul><li>Conflicting output assignments</li></ul>"));
    // Both sides of a shared output are marked: columns 2 and 3 of Spare, and column 2 of Sub.
    // Main shares nothing and keeps the value 1.
    QCOMPARE(columnsWhere(model, 3, AssignmentRole, 2), (QList<int>{2, 3}));
    QCOMPARE(columnsWhere(model, 1, AssignmentRole, 2), QList<int>{2});
    QCOMPARE(columnsWhere(model, 0, AssignmentRole, 1), (QList<int>{0, 1}));
    SAVE_SCREENSHOT(&widget, QStringLiteral("outputconfiguration_conflict"));

    // Sub lets go: it has no output, and Spare still collides with Fill.
    click(widget.tableView(), 1, 2);
    QCOMPARE(model.validationMessages(), (QStringList{QStringLiteral("Conflicting output assignments"),
                                                      QStringLiteral("No output assigned to \"Sub\"")}));
    // Fill lets go too.
    click(widget.tableView(), 2, 3);
    // Spare now holds outputs 3 and 4 alone, so the conflict message is gone. Two channels are
    // without an output, and the message no longer names them one by one.
    QCOMPARE(model.validationMessages(), QStringList{QStringLiteral("No output assigned to some channels")});
    SAVE_SCREENSHOT(&widget, QStringLiteral("outputconfiguration_unassigned"));

    // A click on a cell that the channel does not cover moves the whole channel there, even onto
    // taken outputs. A click on a covered cell releases it.
    click(widget.tableView(), 1, 0); // Sub onto output 1: collides with Main
    click(widget.tableView(), 0, 3); // Main moves to outputs 3 and 4: collides with Spare
    click(widget.tableView(), 3, 3); // Spare lets go
    click(widget.tableView(), 3, 1); // and takes outputs 1 and 2: collides with Sub
    QCOMPARE(model.validationMessages(), (QStringList{QStringLiteral("Conflicting output assignments"),
                                                      QStringLiteral("No output assigned to \"Fill\"")}));
    // Main ended on columns 2 and 3, Sub on 0 and Spare on 0 and 1, so output 1 is the one in
    // conflict. Fill is the single channel left without an output and is named again.
    QCOMPARE(model.outputLists(), (QVector<QVector<int>>{{2, 3}, {0}, {}, {0, 1}}));
}

// The model hands out the channel name as typed; the label shows rich text, so markup characters
// in a name must be escaped there or they would be taken as formatting.
void TestOutputConfiguration::channelNamesAreShownAsText()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, [](Pxa::DPreset &p) {
        // The usual shape is written first, then the one name is overwritten.
        mainSubFill()(p);
        p.setValue(Pxa::inputAddress(3).child("name"), QStringLiteral("<i>Spare"));
    });
    OutputConfigurationWidget widget;
    widget.load(*preset, m_speakers);
    QCOMPARE(widget.model()->validationMessages(), QStringList{QStringLiteral("No output assigned to \"<i>Spare\"")});
    QCOMPARE(messageLabel(&widget)->text(),
             QStringLiteral("<ul><li>No output assigned to &quot;&lt;i&gt;Spare&quot;</li></ul>"));
}

// Edits the model directly, without a widget, and follows what apply() writes to the preset: which
// channel gets a contested output, what is muted and in which order.
void TestOutputConfiguration::applyMutesOnlyOutputsThatChangeHands()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill());
    OutputConfigurationModel model;
    model.load(*preset, m_speakers);
    // Fill lets go of output 4; Sub moves from output 3 to output 4.
    QVERIFY(model.setData(model.index(2, 3), false, Qt::EditRole));
    // Setting true on an uncovered cell moves the channel like a click does, so Sub gives up
    // output 3 by taking output 4.
    QVERIFY(model.setData(model.index(1, 3), true, Qt::EditRole));
    // Spare (two-way) is placed on outputs 3 and 4 as well, later in row order.
    QVERIFY(model.setData(model.index(3, 2), true, Qt::EditRole));

    QList<TIAddr> written;
    // Connected after shaping and loading, so the list holds the writes of apply() in their order.
    connect(preset.get(), &Pxa::DPreset::valueChanged, this, [&written](const TIAddr &a) { written << a; });
    model.apply(*preset);

    // An output goes to the first row that covers it.
    QCOMPARE(refsOf(*preset), (QList<int>{0, 0, 3, 1}));
    // Output 3 is covered by Spare alone and gets its way 0. Output 4 is covered by Sub in row 1
    // and Spare in row 3; the earlier row wins, again with way 0. Both way numbers were 0 before,
    // so they do not appear among the recorded writes.
    QCOMPARE(refsOf(*preset, "speaker-component-channel-id"), (QList<int>{0, 1, 0, 0}));
    // Outputs 1 and 2 keep their input and play on; the two that changed their input end up muted.
    QCOMPARE(mutesOf(*preset), (QList<bool>{false, false, true, true}));
    // The output is muted before it changes hands.
    QCOMPARE(written, (QList<TIAddr>{outputItem(2, "mute"), outputItem(2, "input-ref"), outputItem(3, "mute"),
                                     outputItem(3, "input-ref")}));

    // Outputs that no channel covers are freed.
    QVERIFY(model.setData(model.index(0, 0), false, Qt::EditRole));
    model.apply(*preset);
    // 255 is the input-ref of an output that no channel feeds.
    QCOMPARE(refsOf(*preset), (QList<int>{255, 255, 3, 1}));
    // The way goes back to 0 with the input: output 2 had way 1 of Main before.
    QCOMPARE(refsOf(*preset, "speaker-component-channel-id"), (QList<int>{0, 0, 0, 0}));
}

void TestOutputConfiguration::unknownSpeakerPresetCannotBePlaced()
{
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, mainSubFill(QStringLiteral("gone")));
    OutputConfigurationWidget widget;
    OutputConfigurationModel &model = *widget.model();
    widget.load(*preset, m_speakers);
    widget.resize(620, 260);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // The test also fails if this message does not come. The count of 0 is that of the ways of
    // "gone", which Speakers does not know.
    QTest::ignoreMessage(QtCriticalMsg, "Unsupported number of channels: 0");
    click(widget.tableView(), 3, 0);
    QCOMPARE(covered(model, 3), QList<int>{});
    QCOMPARE(model.validationMessages(), QStringList{QStringLiteral("No output assigned to \"Spare\"")});
}

// Follows an edit all the way: clicks in the dialog, the Save button, the live preset of the
// device manager and at last the preset the amplifier runs.
void TestOutputConfiguration::dialogSavesToTheDevice()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Sub", "Fill", "Spare"}));

    // The dialog takes over the preset provider. An empty address asks for no particular channel,
    // and then just the channels that feed an output are listed.
    auto *dialog = new OutputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()),
                                            m_speakers, TIAddr());
    // Deletes the dialog at the end of the test, before the rig declared above it. Until then the
    // dialog can still be asked for its result after it has closed.
    QScopedPointer<OutputSettingsDialog> owner(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Output Settings"));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveButton"));
    QTableView *table = dialog->widget()->tableView();
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Spare feeds no output: it is left out.
    QCOMPARE(table->model()->rowCount(), 3);
    QVERIFY(save->isEnabled());
    QCOMPARE(messageLabel(dialog)->text(), QStringLiteral("<ul></ul>"));
    const auto *corner = table->findChild<QLabel *>(QStringLiteral("cornerLabel"));
    QCOMPARE(corner->text(), QStringLiteral("LOGICAL CHANNELS"));
    // The label fills the corner between the two headers, 7 pixels in from the left, and its text
    // must fit into the remaining width.
    QCOMPARE(corner->geometry(),
             QRect(7, 0, table->verticalHeader()->width() - 7, table->horizontalHeader()->height()));
    QVERIFY(QFontMetrics(corner->font()).horizontalAdvance(corner->text()) <= corner->width());
    SAVE_SCREENSHOT(dialog, QStringLiteral("outputsettings_valid"));

    // Main still holds output 1, so this is a conflict and saving is blocked.
    click(table, 1, 0); // Sub onto output 1
    QVERIFY(!save->isEnabled());
    SAVE_SCREENSHOT(dialog, QStringLiteral("outputsettings_conflict"));
    click(table, 0, 3); // Main onto outputs 3 and 4
    // Main has just left output 2 and now collides with Fill on output 4; moving Fill resolves
    // that. Sub is on output 1, Fill on 2 and Main on 3 and 4.
    click(table, 2, 1); // Fill onto output 2
    QVERIFY(save->isEnabled());
    // Nothing reaches the preset before Save.
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));

    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    // The channels follow their outputs: Sub, Fill, Main.
    QCOMPARE(namesOf(*rig.live), (QStringList{"Sub", "Fill", "Main"}));
    // The refs count the channels in their new order: 0 is Sub, 1 is Fill and 2 is Main, which
    // feeds outputs 3 and 4 with its ways 0 and 1. Spare had no output and is no longer in the
    // preset.
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 1, 2, 2}));
    QCOMPARE(refsOf(*rig.live, "speaker-component-channel-id"), (QList<int>{0, 0, 0, 1}));
    // Each of the four outputs got another channel, so each is muted.
    QCOMPARE(mutesOf(*rig.live), (QList<bool>{true, true, true, true}));
    // Translates a channel address from before the save to the one after it: Main went from input
    // 0 to 2, Sub from 1 to 0.
    QCOMPARE(dialog->acceptedChannelAddress(Pxa::inputAddress(0)), Pxa::inputAddress(2));
    QCOMPARE(dialog->acceptedChannelAddress(Pxa::inputAddress(1)), Pxa::inputAddress(0));

    // The device runs it.
    QTRY_COMPARE(refsOf(*rig.amp()->livePreset()), (QList<int>{0, 1, 2, 2}));
    // The wait above polls until the amplifier has the new routing; the names are then expected to
    // be there as well.
    QCOMPARE(namesOf(*rig.amp()->livePreset()), (QStringList{"Sub", "Fill", "Main"}));
    QVERIFY(rig.inStep());
}

void TestOutputConfiguration::dialogForOneChannelKeepsItAndCancelDiscards()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());

    // Given the address of one channel, the dialog lists that channel even though it feeds no
    // output, and the other rows are marked inactive.
    QScopedPointer<OutputSettingsDialog> dialog(new OutputSettingsDialog(
        std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()), m_speakers, Pxa::inputAddress(3)));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    QAbstractItemModel *model = dialog->widget()->tableView()->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->headerData(3, Qt::Vertical, InactiveRole).toBool(), false);
    QCOMPARE(model->headerData(0, Qt::Vertical, InactiveRole).toBool(), true);
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveButton"));
    // Spare starts without an output, so there is nothing valid to save yet.
    QVERIFY(!save->isEnabled());
    QCOMPARE(messageLabel(dialog.data())->text(),
             QStringLiteral("<ul><li>No output assigned to &quot;Spare&quot;</li></ul>"));
    SAVE_SCREENSHOT(dialog.data(), QStringLiteral("outputsettings_onechannel"));

    click(dialog->widget()->tableView(), 2, 3); // Fill lets go of output 4
    click(dialog->widget()->tableView(), 1, 2); // Sub lets go of output 3
    click(dialog->widget()->tableView(), 3, 2); // Spare takes outputs 3 and 4
    // An inactive row still reacts to clicks: Sub lands on output 4, which Spare already holds,
    // and Fill has no output left. Either is enough to keep Save disabled.
    click(dialog->widget()->tableView(), 1, 3); // Sub cannot share output 4
    QVERIFY(!save->isEnabled());

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    // Spare is still there: unused channels are dropped on saving, not on opening or cancelling.
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Sub", "Fill", "Spare"}));
}

void TestOutputConfiguration::dialogClosesWhenTheDevicePresetIsReplaced()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QScopedPointer<OutputSettingsDialog> dialog(new OutputSettingsDialog(
        std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()), m_speakers, TIAddr()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    // Leaves an unsaved conflict in the dialog, so it has to close even with edits pending.
    click(dialog->widget()->tableView(), 1, 0);

    // Another preset on the device: once it is read, the dialog goes.
    rig.amp()->setLivePreset(*shapedAmp2Preset(*m_registry, [](Pxa::DPreset &p) {
        mainSubFill()(p);
        // Output 1 now takes Sub, outputs 2 and 3 take the two ways of Main, and output 4 has no
        // input.
        route(p, {1, 0, 0, 255}, {0, 0, 1, 0});
    }));
    // Makes the manager read the device again. The callbacks are empty because the test waits for
    // the dialog to disappear instead.
    rig.manager->resync([] {}, [] {});
    QTRY_VERIFY(!dialog->isVisible());
    // The live preset holds what came from the device, unchanged by the dialog that was open.
    QCOMPARE(refsOf(*rig.live), (QList<int>{1, 0, 0, 255}));
}

void TestOutputConfiguration::dialogSavesToAnEmulatedDevice()
{
    EmulatedAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QScopedPointer<OutputSettingsDialog> dialog(new OutputSettingsDialog(
        std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()), m_speakers, TIAddr()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    QTableView *table = dialog->widget()->tableView();

    // Releasing Fill first frees output 4 for Sub, which in turn frees output 3 for Fill, so no
    // step passes through a conflict.
    click(table, 2, 3); // Fill lets go of output 4
    click(table, 1, 3); // Sub moves to output 4
    click(table, 2, 2); // Fill takes output 3
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    // Main, Fill, Sub in the order of their outputs; sent to the device as a whole.
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Fill", "Sub"}));
    // The numbers equal those from before the edit, because the channels were reordered along with
    // their outputs: input 1 is now Fill and input 2 is Sub. The names above are what shows the
    // swap.
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QVERIFY(rig.inStep());
    // Compares the bytes the emulated device was sent with the binary form of the complete live
    // preset, so a partial or outdated transfer would show.
    QCOMPARE(rig.link.emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*rig.live));
}

} // namespace OutputConfigurationTest

using OutputConfigurationTest::TestOutputConfiguration;

// The using declaration above makes the class known here by its plain name; the moc output follows
// because the class is declared in this source file.
HALCYRA_WIDGET_TEST_MAIN(TestOutputConfiguration)
#include "tst_outputconfiguration.moc"

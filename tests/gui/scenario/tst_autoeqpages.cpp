/*
 * Drives the auto-EQ pages, dialog, editor and main window with synthetic clicks and keys, then
 * checks what arrived in the subsystem objects, the device and matrix presets, the settings and
 * the plots. Apart from the plot test, the tests build their own AutoEqTest::Rig first, so no
 * state passes from one to the next through it; its prompter records file dialogs and message
 * boxes and supplies the file answers. Tests that need curves first hold the subsystem, or show
 * the dialog, which holds it, and then wait with aeqReady. Pages edit bands in a scratch preset,
 * and applying copies them to the channels of the chosen mode. Widgets are looked up by object
 * name, so those names are part of the contract.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_map.h>

#include "common/models/dynamiceqtablemodel.h"
#include "common/plots/curveplotcurve.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/autoeq/autoeqconfigfile.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "scenario/autoeq/applyautoeqplot.h"
#include "scenario/autoeq/applyautoeqwidget.h"
#include "scenario/autoeq/autoeqcurvepens.h"
#include "scenario/autoeq/autoeqdialog.h"
#include "scenario/autoeq/autoeqeditor.h"
#include "scenario/editors/dspchanneloverviewmodel.h"
#include "scenario/analysis/spectrum.h"
#include "scenario/autoeq/modelcurveplot.h"
#include "scenario/autoeq/modelcurvewidget.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/window/zorsystemwindow.h"
#include "autoeqrig.h"
#include "common/style/applicationstyle.h"
#include "support/labelfit.h"
#include "support/screenroom.h"
#include "support/autoeqfiroracle.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Searches the whole subtree, and both the object name and the type T have to match. On a mismatch
// the result is null and the warning gives the name that was looked for.
template <class T>
T *aeqChild(QWidget *parent, const char *name)
{
    T *child = parent->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qWarning() << "no child" << name;
    return child;
}

// Chooses an item of a combo box by keys, as a user does.
void aeqChoose(QComboBox *box, int index)
{
    // From index 4 to 2 the first loop sends Up twice and the second sends nothing. The limit of
    // 20 keys ends the loop when the box does not react; that is not reported here, so the
    // caller's own checks have to show it.
    box->setFocus();
    for (int i = 0; i < 20 && box->currentIndex() > index; ++i)
        QTest::keyClick(box, Qt::Key_Up);
    for (int i = 0; i < 20 && box->currentIndex() < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

Pxa::TIAddr aeqAddr(const QString &text)
{
    return Pxa::TIAddr::fromString(text);
}

// Counts the EQ bands of one channel, which lets a test tell a channel that was written from one
// that was left alone.
int aeqEqCount(Pxa::DPreset *preset, const QString &channel)
{
    return preset->childCount(aeqAddr(channel), QStringLiteral("eq"));
}

// Waits until the subsystem has its curves (empty ones when expected).
bool aeqReady(Pxl::AutoEqObject *object, bool empty = false)
{
    // qWaitFor keeps the event loop running, so a computation can deliver its result meanwhile.
    // Both conditions are needed: a ready object whose source curve is empty does not satisfy a
    // test that expects curves, and the reverse. After 5 s the result is false, hence the QVERIFY
    // around the calls.
    return QTest::qWaitFor(
        [object, empty] { return object->isModelCurveReady() && object->curves().sourceCurve.isEmpty() == empty; },
        5000);
}

// Every drawn point of a visible curve of the dialog's plots that lies under
// the plot's legend, described; empty when the legend covers none.
QStringList aeqPointsUnderTheLegend(QWidget *dialog)
{
    // Works in canvas pixels: the legend's rectangle is compared with samples sent through the
    // axis maps. The text in each entry is meant for the failure message, so it carries the plot,
    // the curve and the first frequency.
    QStringList covered;
    for (QwtPlot *plot : dialog->findChildren<QwtPlot *>()) {
        // A plot on a tab that is not current is not visible and is skipped, so the dialog test
        // has to call this once per page.
        if (!plot->isVisible())
            continue;
        const QRect contents = plot->canvas()->contentsRect();
        // itemList filters by the item's runtime type, which is what makes the static_cast to the
        // legend class, and the one to the curve class below, valid.
        for (QwtPlotItem *legendItem : plot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
            if (!legendItem->isVisible())
                continue;
            const QRect legend = static_cast<QwtPlotLegendItem *>(legendItem)->geometry(contents);
            for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
                auto *curve = static_cast<QwtPlotCurve *>(item);
                if (!curve->isVisible())
                    continue;
                // The maps come from the curve's own axes, because a plot can draw curves against
                // its left and its right axis with different scales.
                const QwtScaleMap x = plot->canvasMap(curve->xAxis());
                const QwtScaleMap y = plot->canvasMap(curve->yAxis());
                const QwtInterval shown = plot->axisInterval(curve->yAxis());
                int under = 0;
                double first = 0.0;
                for (size_t i = 0; i < curve->dataSize(); ++i) {
                    const QPointF sample = curve->sample(int(i));
                    // A sample outside the axis interval is clipped and never drawn, so it cannot
                    // be hidden by the legend.
                    if (!shown.contains(sample.y()))
                        continue;
                    const QPointF point(x.transform(sample.x()), y.transform(sample.y()));
                    if (legend.contains(point.toPoint())) {
                        // The post-increment is 0 only for the first hit, so first keeps the x
                        // value of the lowest-indexed covered sample while under goes on counting.
                        if (under++ == 0)
                            first = sample.x();
                    }
                }
                if (under > 0)
                    covered << QStringLiteral("%1: %2 points of \"%3\" under the legend, from %4 Hz")
                                   .arg(plot->objectName())
                                   .arg(under)
                                   .arg(curve->title().text())
                                   .arg(first);
            }
        }
    }
    return covered;
}

} // namespace

// The auto-EQ pages, dialog and editor over a working scenario with an
// amplifier without input FIRs, a self-powered system with one and an
// unrouted speaker, driven as a user drives them.
class TestAutoEqPages : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;
private slots:
    void initTestCase() { AutoEqTest::setUp(QStringLiteral("TestAutoEqPages")); }

    void modelCurvePageEditsTheSubsystem();
    void modelCurvePageFiles();
    void modelCurvePageWithoutSubsystem();
    void initialApplyModes_data();
    void initialApplyModes();
    void selectedChannelsLimitTheBands();
    void applyingToChannelsAndTheMatrix();
    void inputFirsFollowTheModelCurve();
    void recomputeFillsTheTableOrReportsTheFailure();
    void emptyModelCurveDisablesRecompute();
    void dialogHoldsAppliesAndCloses();
    void dialogShowsItsTextsWhole_data();
    void dialogShowsItsTextsWhole();
    void damagedBandsShowABox();
    void editorSelectsNewSubsystemsAndWaitsForTransitions();
    void windowShowsTheSubsystemTab();
    void modelsPassTheTester();
    void plotsEmphasiseAndScale();
    void associationWaitsForTransitions();
};

void TestAutoEqPages::modelCurvePageEditsTheSubsystem()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    // Holds are counted, so the release at the end has to balance this one.
    object->hold();
    ModelCurveWidget page(rig.manager());
    // The spy exists before the page is bound, so it also records anything that binding would
    // write back to the object.
    QSignalSpy changes(object, &Pxl::AbstractPersistentObject::somethingChanged);
    page.setAutoEqObject(object);
    page.resize(1011, 552);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Binding writes nothing back.
    QVERIFY(!changes.contains(QVariantList{QStringLiteral("calc.biquads")}));

    aeqChoose(aeqChild<QComboBox>(&page, "hPOrderBox"), 2);
    QCOMPARE(aeqChild<QComboBox>(&page, "hPOrderBox")->currentText(), QStringLiteral("36 dB/Oct"));
    // A filter falls by 6 dB per octave for each order, so the choice of 36 dB/Oct has to arrive
    // as order 36 / 6 = 6, both in the object and in the plot's configuration.
    QCOMPARE(object->value(QStringLiteral("low_cut_off_order")).toInt(), 6);
    QCOMPARE(page.plot()->config().lowCutOffOrder, 6);

    // A band added and edited: each edit hands the bands over once.
    QTest::mouseClick(aeqChild<QPushButton>(&page, "addEqButton"), Qt::LeftButton);
    QCOMPARE(object->config().biquads.size(), 1);
    // Forgets the signals of the filter choice and of the added band, so the count below covers
    // the gain edit alone.
    changes.clear();
    QVERIFY(page.eqModel()->setData(page.eqModel()->index(0, EqTableModel::GainColumn), 4.5));
    int handed = 0;
    // somethingChanged carries the changed key as its first argument. A count of 0 would mean the
    // edit was lost, and 2 that it was handed over again. qAsConst keeps the loop from detaching
    // the spy's list.
    for (const QList<QVariant> &change : qAsConst(changes))
        handed += change.value(0).toString() == QLatin1String("calc.biquads") ? 1 : 0;
    QCOMPARE(handed, 1);
    QCOMPARE(object->config().biquads.value(0).first.gain, 4.5);
    QVERIFY(aeqReady(object));
    // The object having its curves does not yet mean that the plot has drawn them, so this goes on
    // processing events until it has points.
    QTRY_VERIFY(page.plot()->modelCurve()->dataSize() > 0);
    SAVE_SCREENSHOT(&page, QStringLiteral("autoeq-modelcurve-page"));
    object->release();
}

void TestAutoEqPages::modelCurvePageFiles()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    // The slash and the colon cannot stand in a file name on the usual platforms. The suggested
    // name below therefore has to be a_b_c.aeq, while the message box further down still shows the
    // name unchanged.
    object->setValue(QStringLiteral("name"), QStringLiteral("a/b:c"));
    ModelCurveWidget page(rig.manager());
    page.setAutoEqObject(object);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Starts from the current configuration and changes the values that are compared after
    // loading. The names cross over: the lower cut-off is the high-pass, shown in hPFreqBox, and
    // the upper cut-off is the low-pass, shown in lPOrderBox.
    Pxa::AutoEqConfig saved = object->config();
    saved.lowCutOffFreq = 80.0;
    saved.highCutOffOrder = 8;
    saved.slopeDbOctave = -1.5;
    saved.logSmoothBWOctFraction = 6.0;
    saved.maxBoost_dB = 9.5;
    saved.biquads = {{Pxa::BiquadParam{300.0, Pxa::Bell, 2.0, -4.0}, true},
                     {Pxa::BiquadParam{5000.0, Pxa::HighShelf12, 0.7, 2.5}, false}};
    object->setConfig(saved);

    QTemporaryDir dir;
    // This setting is the folder that the file dialog starts in, as the directory check below
    // shows.
    QSettings().setValue(QStringLiteral("autoEqParamPath"), dir.path());
    // The answer has no extension, and the check for params.aeq shows that the page adds it.
    rig.prompter->fileAnswer = dir.filePath(QStringLiteral("params"));
    QTest::mouseClick(aeqChild<QPushButton>(&page, "saveButton"), Qt::LeftButton);
    QCOMPARE(rig.prompter->fileDialogs.size(), 1);
    QCOMPARE(rig.prompter->fileDialogs[0].caption, QStringLiteral("Save Auto EQ Parameters to File..."));
    QCOMPARE(rig.prompter->fileDialogs[0].directory, dir.filePath(QStringLiteral("a_b_c.aeq")));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("params.aeq"))));

    // Another subsystem's values, then the file loaded back.
    object->setConfig(Pxa::AutoEqConfig());
    // The defaults have no bands, so the table empties. Only after this do the two rows checked
    // later prove that the bands came from the file.
    QCOMPARE(page.eqModel()->rowCount(), 0);
    rig.prompter->fileAnswer = dir.filePath(QStringLiteral("params.aeq"));
    QTest::mouseClick(aeqChild<QPushButton>(&page, "loadButton"), Qt::LeftButton);
    QVERIFY(rig.prompter->boxes.isEmpty());
    const Pxa::AutoEqConfig loaded = object->config();
    QCOMPARE(loaded.lowCutOffFreq, 80.0);
    QCOMPARE(loaded.highCutOffOrder, 8);
    QCOMPARE(loaded.maxBoost_dB, 9.5);
    QCOMPARE(loaded.biquads.size(), 2);
    QCOMPARE(page.eqModel()->rowCount(), 2);
    QCOMPARE(aeqChild<QDoubleSpinBox>(&page, "hPFreqBox")->value(), 80.0);
    // Order 8 at 6 dB per octave for each order gives 48 dB/Oct.
    QCOMPARE(aeqChild<QComboBox>(&page, "lPOrderBox")->currentText(), QStringLiteral("48 dB/Oct"));
    QCOMPARE(aeqChild<QDoubleSpinBox>(&page, "slopeBox")->value(), -1.5);
    QCOMPARE(aeqChild<QSpinBox>(&page, "logSmoothingBox")->value(), 6);
    QCOMPARE(aeqChild<QDoubleSpinBox>(&page, "maxBoostBox")->value(), 9.5);
    QCOMPARE(page.plot()->config().lowCutOffFreq, 80.0);

    // A folder below a regular file cannot be made, not even by root: the
    // box, and the folder setting stays.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // Creates an empty regular file, which serves twice: as the obstacle in the path to save to,
    // and later as the file without readable parameters.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("file/sub/x.aeq"));
    rig.prompter->fileAnswer = unwritable;
    // Has to be registered before the click that causes the warning. The test also fails if the
    // expected message never comes, so this checks the log text as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Auto EQ Parameters .*x.aeq couldn't be "
                                                                         "written: .+")));
    QTest::mouseClick(aeqChild<QPushButton>(&page, "saveButton"), Qt::LeftButton);
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("Failed Saving Auto EQ Parameters"));
    QCOMPARE(rig.prompter->boxes[0].text,
             QStringLiteral("Auto EQ Parameters for Subsystem \"a/b:c\" could not be saved to %1.").arg(unwritable));
    // A failed save must not change the start folder of the next file dialog.
    QCOMPARE(QSettings().value(QStringLiteral("autoEqParamPath")).toString(), dir.path());

    // An unreadable file changes nothing.
    rig.prompter->fileAnswer = dir.filePath(QStringLiteral("file"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Auto EQ config .* not readable: .+")));
    QTest::mouseClick(aeqChild<QPushButton>(&page, "loadButton"), Qt::LeftButton);
    // The prompter keeps the earlier box, so the new one is the second, at index 1.
    QCOMPARE(rig.prompter->boxes.size(), 2);
    QCOMPARE(rig.prompter->boxes[1].title, QStringLiteral("Unreadable Auto EQ Parameters"));
    QCOMPARE(object->config().lowCutOffFreq, 80.0);
}

void TestAutoEqPages::modelCurvePageWithoutSubsystem()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    ModelCurveWidget page(rig.manager());
    // No subsystem has been set yet, so there is nothing to save, load or edit, and the controls
    // have to be disabled from construction on.
    for (const char *name : {"saveButton", "loadButton", "addEqButton", "eqTableView"})
        QVERIFY2(!aeqChild<QWidget>(&page, name)->isEnabled(), name);
    page.setAutoEqObject(rig.autoEq(0));
    for (const char *name : {"saveButton", "loadButton", "addEqButton", "eqTableView"})
        QVERIFY2(aeqChild<QWidget>(&page, name)->isEnabled(), name);
    // The table full: no more bands can be added.
    page.workingPreset()->setChildCount(ModelCurveWidget::bandsAddress(), QStringLiteral("eq"), 20);
    // The 20 bands were set through the page's preset, not by clicks, so the button must follow
    // the number of bands itself. Removing one row leaves 19 and has to enable it again.
    QVERIFY(!aeqChild<QWidget>(&page, "addEqButton")->isEnabled());
    page.eqModel()->removeRows(0, 1);
    QVERIFY(aeqChild<QWidget>(&page, "addEqButton")->isEnabled());
}

// The row column is the subsystem's row in the rig. The mode is also the index in applyToSelector:
// 0 is the output of the virtual matrix, 1 the input FIRs, 2 the EQs of the associated channels,
// and 3 the channels selected by hand, which none of these subsystems starts with.
void TestAutoEqPages::initialApplyModes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("label");
    QTest::newRow("self-powered system with an input FIR") << 1 << 1 << 1 << QString();
    QTest::newRow("amplifier without input FIRs") << 0 << 2 << 1 << QString();
    QTest::newRow("unrouted speaker") << 2 << 0 << 0 << QString();
}

void TestAutoEqPages::initialApplyModes()
{
    QFETCH(int, row);
    QFETCH(int, mode);
    QFETCH(int, channels);
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(row);
    object->hold();
    QVERIFY(aeqReady(object));
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    // Setting the object makes the page choose the mode from how the subsystem's speakers are
    // connected, before anything is chosen by hand.
    QCOMPARE(page.mode(), mode);
    QCOMPARE(page.channelsOfMode().size(), channels);
    auto *label = aeqChild<QLabel>(&page, "associatedChannelsLabel");
    if (mode == 0) {
        // In FIR mode and with IIR the unrouted speaker stays unconnected;
        // its name is escaped in the label.
        aeqChoose(aeqChild<QComboBox>(&page, "applyToSelector"), 2);
        QCOMPARE(label->text(), QStringLiteral("The speakers \"&lt;b&gt;Side&lt;/b&gt;\" are not completely "
                                               "connected to a DSP and thus cannot be EQed."));
    }
    if (mode == 2) {
        aeqChoose(aeqChild<QComboBox>(&page, "applyToSelector"), 1);
        // The amplifier channel is fine for EQs but has no input FIR. Going from mode 2 to mode 1
        // therefore names its speaker in the label and leaves no channel to write to.
        QCOMPARE(label->text(), QStringLiteral("The speakers \"Left\" do not possess an input FIR and thus cannot "
                                               "be EQed in this setting."));
        QVERIFY(page.channelsOfMode().isEmpty());
    }
    if (mode == 1)
        QVERIFY(page.associatedModel()->unconnectedSpeakers().isEmpty());
    object->release();
}

void TestAutoEqPages::selectedChannelsLimitTheBands()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    object->hold();
    QVERIFY(aeqReady(object));
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Index 3 is the mode in which the user picks the channels in the list.
    aeqChoose(aeqChild<QComboBox>(&page, "applyToSelector"), 3);
    auto *view = aeqChild<QListView>(&page, "channelOverview");
    // Second-generation amplifiers are never preselected.
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(aeqChild<QLabel>(&page, "channelSelectionLabel")->text(), QStringLiteral("No channel selected"));
    // The amplifier's first input (12 slots) and the beam's input (8 slots).
    int selected = 0;
    // The rows are recognised by device and channel address, not by their position, so the test
    // does not depend on the order of the overview. Ids 4 and 6 are the amplifier and the beam.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        auto *device = index.data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>();
        const Pxa::TIAddr address = index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>();
        if (address == aeqAddr("/device/input[0]") && (device->id() == 4 || device->id() == 6)) {
            // A plain click without a modifier has to add the row to the selection; if it replaced
            // the selection, the two channels could not be selected together.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            ++selected;
        }
    }
    // Makes sure that both rows were found; otherwise the limit checked next would not be that of
    // the two channels together.
    QCOMPARE(selected, 2);
    // The smallest channel sets the limit: of 12 and 8 slots, 8 remain.
    QCOMPARE(aeqChild<QSpinBox>(&page, "nBiquadsSpinBox")->maximum(), 8);
    // Writing to the scratch preset goes round the spin box's maximum, which is the way to reach
    // 10 bands with only 8 slots and so to see the alert.
    page.scratchPreset()->setChildCount(ApplyAutoEqWidget::bandsAddress(), QStringLiteral("eq"), 10);
    auto *label = aeqChild<QLabel>(&page, "channelSelectionLabel");
    QCOMPARE(label->text(), QStringLiteral("Some of the selected channels offer only 8 parametric EQs, but 10 are used."));
    QCOMPARE(label->property("isAlert").toBool(), true);
    SAVE_SCREENSHOT(&page, QStringLiteral("autoeq-apply-page-selected-channels"));
    object->release();
}

void TestAutoEqPages::applyingToChannelsAndTheMatrix()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    // Five bands on the amplifier's input with ten slots (mode 2).
    auto *amp = rig.device(4);
    Pxa::DPreset *ampPreset = amp->activePreset();
    Pxl::AutoEqObject *object = rig.autoEq(0);
    object->hold();
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    QCOMPARE(page.mode(), 2);
    QCOMPARE(page.channelsOfMode().value(0).address, aeqAddr("/device/input[0]"));
    // Ten slots, all switched on, so that the five that receive no band have something to be
    // switched off.
    ampPreset->setChildCount(aeqAddr("/device/input[0]"), QStringLiteral("eq"), 10);
    for (int i = 0; i < 10; ++i)
        ampPreset->setValue(aeqAddr(QStringLiteral("/device/input[0]/eq[%1]/active").arg(i)), true);
    Pxa::DPreset *scratch = page.scratchPreset();
    scratch->setChildCount(ApplyAutoEqWidget::bandsAddress(), QStringLiteral("eq"), 5);
    // The bands differ so that a mix-up would show: they run from 200 Hz at -1 dB for i = 0 to
    // 1000 Hz at -5 dB for i = 4.
    for (int i = 0; i < 5; ++i) {
        const QString band = QStringLiteral("/device/input[0]/eq[%1]/").arg(i);
        scratch->setValue(aeqAddr(band + "frequency"), 200.0 * (i + 1));
        scratch->setValue(aeqAddr(band + "gain"), -1.0 - i);
        scratch->setValue(aeqAddr(band + "active"), true);
    }
    QVERIFY(page.applyAutoEq());
    // Slots 0 to 4 have to carry the new bands, and slots 5 to 9 must read inactive; if they
    // stayed on, old filters would add to the new ones.
    for (int i = 0; i < 10; ++i) {
        const QString band = QStringLiteral("/device/input[0]/eq[%1]/").arg(i);
        QCOMPARE(ampPreset->value(aeqAddr(band + "active")).toBool(), i < 5);
        if (i < 5) {
            QCOMPARE(ampPreset->value(aeqAddr(band + "frequency")).toDouble(), 200.0 * (i + 1));
            QCOMPARE(ampPreset->value(aeqAddr(band + "gain")).toDouble(), -1.0 - i);
        }
    }
    object->release();

    // Mode 0 with the subsystem of row 2: its output of the matrix.
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(rig.manager()->presetsModel());
    Pxa::DPreset *matrix = presets->virtualMatrixPreset();
    Pxl::AutoEqObject *side = rig.autoEq(2);
    side->hold();
    // The scratch preset keeps its five bands when the page changes to another subsystem; they are
    // what is applied to the matrix below.
    page.setAutoEqObject(side);
    QCOMPARE(page.mode(), 0);
    // The output has to exist at this point, so that the refusal further down can only come from
    // taking it away.
    QVERIFY(matrix->findItem(aeqAddr("/device/output[2]")));
    matrix->setChildCount(aeqAddr("/device/output[2]"), QStringLiteral("eq"), 7);
    QVERIFY(page.applyAutoEq());
    // On the matrix the number of bands itself is replaced, 7 by 5, whereas on the amplifier the
    // test looks at unused slots being inactive. The last band, eq[4], carries -1 - 4 = -5 dB.
    QCOMPARE(aeqEqCount(matrix, "/device/output[2]"), 5);
    QCOMPARE(matrix->value(aeqAddr("/device/output[2]/eq[4]/gain")).toDouble(), -5.0);
    // The neighbouring output must stay untouched.
    QCOMPARE(aeqEqCount(matrix, "/device/output[1]"), 0);

    // Without its output the matrix refuses, and nothing is written.
    matrix->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
    // Two outputs leave only the indices 0 and 1, so output[2] is gone. The page has to report
    // this through its return value and a box, and must not fall back on output[1].
    QVERIFY(!page.applyAutoEq());
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("Applying Auto EQ failed"));
    QCOMPARE(aeqEqCount(matrix, "/device/output[1]"), 0);
    side->release();
}

void TestAutoEqPages::inputFirsFollowTheModelCurve()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(1);
    object->hold();
    QVERIFY(aeqReady(object));
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.mode(), 1);
    const Pxa::FirFilter *fir = page.firForTaps(1024);
    QVERIFY(fir);
    QCOMPARE(page.firItem()->title().text(), QStringLiteral("FIR (1024 Taps)"));
    QVERIFY(page.resultItem()->isVisible());

    // The design against NumPy: the FIR's magnitude is the model curve, at
    // its level, within 0.5 dB from 100 Hz to 10 kHz (a NumPy model of the
    // same design stays within 0.19 dB; 1024 taps smooth the steep high-pass
    // near 100 Hz a little).
    const Pxl::Orv::AutoEqCurves &curves = object->curves();
    // The comparison reports its own trouble through this text, and it is checked before the
    // deviation, so a comparison that could not run is not mistaken for a poor filter.
    QString error;
    const double deviation =
        HalcyraTest::autoEqFirDeviationDb(*fir, curves.modelCurve, int(curves.grid.pointCount), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(deviation < 0.5, qPrintable(QString::number(deviation)));

    // Ok writes the taps, last first, into the beam's input FIR.
    QVERIFY(page.applyAutoEq());
    Pxa::DPreset *beam = rig.device(6)->activePreset();
    const QVector<float> written =
        beam->value(aeqAddr("/device/input[0]/fir")).value<QVector<float>>();
    QCOMPARE(written.size(), 1024);
    // The filter is stored in reverse order: index 0 of the written vector holds tap 1023 and
    // index 1023 holds tap 0. If the order changes, whatever reads the preset has to change with
    // it.
    QCOMPARE(written.first(), fir->taps()(1023));
    QCOMPARE(written.last(), fir->taps()(0));
    SAVE_SCREENSHOT(&page, QStringLiteral("autoeq-apply-page-input-firs"));
    object->release();
}

void TestAutoEqPages::recomputeFillsTheTableOrReportsTheFailure()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    object->hold();
    QVERIFY(aeqReady(object));
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *count = aeqChild<QSpinBox>(&page, "nBiquadsSpinBox");
    // Two bands keep the optimisation short, and give a row count that the later failure must not
    // disturb.
    count->setValue(2);
    auto *recompute = aeqChild<QPushButton>(&page, "recomputeButton");
    QVERIFY(recompute->isEnabled());
    QTest::mouseClick(recompute, Qt::LeftButton);
    // The click returns while the optimisation is still running. During that time the band
    // controls are locked, so the table cannot be edited under a result that is about to replace
    // it.
    QVERIFY(page.isRecomputing());
    QVERIFY(!aeqChild<QWidget>(&page, "iirGroup")->isEnabled());
    // Processes events until the result has arrived, for at most 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRecomputing(), 60000);
    QCOMPARE(page.eqModel()->rowCount(), 2);
    QVERIFY(rig.prompter->boxes.isEmpty());
    QVERIFY(aeqChild<QWidget>(&page, "iirGroup")->isEnabled());
    SAVE_SCREENSHOT(&page, QStringLiteral("autoeq-apply-page-recomputed"));

    // A model curve the optimiser refuses: the box, the table unchanged, the
    // page usable again.
    rig.curves.forcedModel = QVector<double>(int(Pxa::FrequencyGrid::standard().pointCount), -1.0);
    // The forced curve reaches the object only with a new computation, which these changed values
    // bring about. Curve values are linear magnitudes, as the plot test shows by turning 2.0 into
    // decibels, so -1.0 has no level in dB.
    object->setValue(QStringLiteral("max_boost_db"), 12.0);
    object->setValue(QStringLiteral("listener_object_id"), 10);
    QTRY_VERIFY(object->isModelCurveReady());
    // The button has to become usable with the new curve before it is clicked; a click on a
    // disabled button would start nothing.
    QTRY_VERIFY(recompute->isEnabled());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Finding optimal EQs failed: .+")));
    QTest::mouseClick(recompute, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRecomputing(), 20000);
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("Finding optimal EQs failed"));
    QCOMPARE(page.eqModel()->rowCount(), 2);
    QVERIFY(recompute->isEnabled());
    QVERIFY(aeqChild<QDialogButtonBox>(&page, "buttonBox")->isEnabled());
    object->release();
}

void TestAutoEqPages::emptyModelCurveDisablesRecompute()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    // Has to be set before the hold, since the curves are computed for the held object.
    rig.curves.empty = true;
    Pxl::AutoEqObject *object = rig.autoEq(1);
    object->hold();
    QVERIFY(aeqReady(object, true));
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    // The mode depends on the connections, not on the curves, so it is still the FIR mode of this
    // self-powered system.
    QCOMPARE(page.mode(), 1);
    // Without a model curve there is nothing to design a filter from: the page returns null, and
    // callers have to allow for that. The plot item then has no points and the result is hidden.
    QVERIFY(!page.firForTaps(1024));
    QCOMPARE(page.firItem()->dataSize(), size_t(0));
    QVERIFY(!page.resultItem()->isVisible());
    aeqChoose(aeqChild<QComboBox>(&page, "applyToSelector"), 2);
    // An optimisation without a target curve would be pointless, so the button stays off in the EQ
    // mode too.
    QVERIFY(!aeqChild<QPushButton>(&page, "recomputeButton")->isEnabled());
    object->release();
}

void TestAutoEqPages::dialogHoldsAppliesAndCloses()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *first = rig.autoEq(0);
    Pxl::AutoEqObject *second = rig.autoEq(2);
    AutoEqDialog dialog(rig.manager(), nullptr);
    dialog.showFor(first);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog takes the hold itself when shown, so this test never calls hold().
    QCOMPARE(first->holdCount(), 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto EQ for \"Main System\"..."));
    QVERIFY(aeqReady(first));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("autoeq-dialog-model-curve"));
    QTest::mouseClick(aeqChild<QPushButton>(&dialog, "continueButton"), Qt::LeftButton);
    QCOMPARE(dialog.tabs()->currentIndex(), 1);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("autoeq-dialog-apply"));

    // Another subsystem: held before the first is released.
    int firstHoldsWhenSecondStarts = -1;
    // The signal comes while showFor(second) is running, so the lambda catches the moment between
    // the two holds. The count has to be 1, meaning the first is still held. If the signal never
    // comes, the -1 remains and the check fails.
    QObject::connect(second, &Pxl::AutoEqObject::modelCurveComputationStarted, &dialog,
                     [&] { firstHoldsWhenSecondStarts = first->holdCount(); });
    dialog.showFor(second);
    QCOMPARE(firstHoldsWhenSecondStarts, 1);
    QCOMPARE(first->holdCount(), 0);
    QCOMPARE(second->holdCount(), 1);
    // Showing another subsystem goes back to the first page, even though the dialog was on the
    // second one.
    QCOMPARE(dialog.tabs()->currentIndex(), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto EQ for \"Side\"..."));

    // A routing change closes it without applying.
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(rig.manager()->presetsModel());
    Pxa::DPreset *matrix = presets->virtualMatrixPreset();
    // Three bands wait in the scratch preset, so that the count of 0 in the matrix afterwards
    // proves that closing did not apply them.
    dialog.applyPage()->scratchPreset()->setChildCount(ApplyAutoEqWidget::bandsAddress(), QStringLiteral("eq"), 3);
    auto *routing = qobject_cast<Pxl::RoutingModel *>(rig.manager()->routingModel());
    // The checks follow without waiting, so the dialog has to close and drop its hold within this
    // call.
    routing->connectPorts(rig.device(4), QStringLiteral("amp.1"), rig.device(7), QStringLiteral("component.0.0"));
    QVERIFY(dialog.isHidden());
    QVERIFY(!dialog.heldObject());
    QCOMPARE(second->holdCount(), 0);
    QCOMPARE(aeqEqCount(matrix, "/device/output[2]"), 0);

    // Ok applies and holds nothing afterwards.
    dialog.showFor(second);
    QVERIFY(aeqReady(second));
    // The connection just made may have changed the mode the page starts with, so the matrix is
    // chosen explicitly; the bands are expected there.
    aeqChoose(aeqChild<QComboBox>(dialog.applyPage(), "applyToSelector"), 0);
    dialog.applyPage()->scratchPreset()->setChildCount(ApplyAutoEqWidget::bandsAddress(), QStringLiteral("eq"), 3);
    QTest::mouseClick(aeqChild<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QVERIFY(dialog.isHidden());
    QCOMPARE(aeqEqCount(matrix, "/device/output[2]"), 3);
    QVERIFY(!dialog.heldObject());
    QCOMPARE(second->holdCount(), 0);

    // Shown again: one hold; removing the subsystem closes the dialog.
    Pxl::AutoEqObject *created = rig.autoEqs()->createDefaultAutoEq(Qt::white);
    QVERIFY(created && created->isRemovable());
    // The second call for the same subsystem must not add a hold, or one would be left over after
    // closing.
    dialog.showFor(created);
    dialog.showFor(created);
    QCOMPARE(created->holdCount(), 1);
    QVERIFY(dialog.isVisible());
    // The guarded pointer becomes null when the object is destroyed. Destruction and closing may
    // need the event loop, hence the two waiting checks, and after them the dialog must not keep a
    // pointer to the removed object.
    const QPointer<Pxl::AutoEqObject> guarded(created);
    created->removeFromDb();
    QTRY_VERIFY(!guarded);
    QTRY_VERIFY(dialog.isHidden());
    QVERIFY(!dialog.heldObject());
}

// The dialog at its default size with the program's style, at 100 % and
// 125 %: on both pages every text is whole, the titles of the target curve's
// EQ table ("Frequency", "Quality") and the texts of its combo boxes too,
// the plots' legends cover no drawn curve, and the dialog lies within the
// screen.
void TestAutoEqPages::dialogShowsItsTextsWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100%") << 1.0;
    QTest::newRow("125%") << 1.25;
}

void TestAutoEqPages::dialogShowsItsTextsWhole()
{
    QFETCH(double, scale);
    // Declared before the rig and the dialog, so the scale applies from their construction until
    // they are destroyed.
    const LabelFit::ScaleGuard scaled(scale);
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    AutoEqDialog dialog(rig.manager(), nullptr);
    // The style is set before the dialog is shown, so the default size is worked out with the
    // style's fonts and margins.
    dialog.setStyleSheet(loadApplicationStyle(&dialog));
    dialog.showFor(object);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(aeqReady(object));
    // The data tag becomes part of a file name, so its percent sign is dropped: "125%" gives
    // "125".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('%'));
    QStringList faults;
    // The legend lies beside the curves, not over the model's low slope.
    QStringList covered = aeqPointsUnderTheLegend(&dialog);
    LabelFit::collect(&dialog, 200, &faults, LabelFit::cutControls(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("autoeq-dialog-model-curve-%1").arg(tag));
    QTest::mouseClick(aeqChild<QPushButton>(&dialog, "continueButton"), Qt::LeftButton);
    QCOMPARE(dialog.tabs()->currentIndex(), 1);
    // The second page can be examined only now that it is current, since hidden plots are skipped;
    // its findings are added to those of the first page.
    covered << aeqPointsUnderTheLegend(&dialog);
    LabelFit::collect(&dialog, 200, &faults, LabelFit::cutControls(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("autoeq-dialog-apply-%1").arg(tag));
    // The findings of both pages are judged only here, after both screenshots, so a failing run
    // still leaves the pictures of both pages.
    VERIFY_NOTHING_CUT(faults);
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));
    QVERIFY2(dialog.width() <= 1920 && dialog.height() <= 1040,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
    dialog.reject();
}

void TestAutoEqPages::damagedBandsShowABox()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    // Writes the row straight into the database, past the checks of the object's setters. The
    // auto_eq_id 3 belongs to the subsystem in row 2, which is shown below.
    QSqlQuery query(rig.manager()->database());
    QVERIFY(query.exec(QStringLiteral("INSERT INTO auto_eq_biquad (auto_eq_id, freq, type, q, gain, is_active) "
                                      "VALUES (3, -5.0, 4, 1.0, 0.0, 1);")));
    AutoEqDialog dialog(rig.manager(), nullptr);
    // This form compares the whole message, unlike the regular expressions used elsewhere, so any
    // change of the wording fails the test.
    QTest::ignoreMessage(QtWarningMsg, "Found inconsistent project data: Illegal EQ freq -5");
    dialog.showFor(rig.autoEq(2));
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("Damaged Auto EQ Bands"));
    QVERIFY(rig.prompter->boxes[0].text.contains(QStringLiteral("Illegal EQ freq -5")));
    // The damaged band is left out, and the dialog still opens with an empty table.
    QCOMPARE(dialog.modelCurvePage()->eqModel()->rowCount(), 0);
    dialog.reject();
}

void TestAutoEqPages::editorSelectsNewSubsystemsAndWaitsForTransitions()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    AutoEqEditor editor(rig.manager(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // The editor selects the first subsystem by itself, without any action here.
    QCOMPARE(editor.currentObject(), rig.autoEq(0));
    QCOMPARE(editor.plotTitle(), QStringLiteral("Virtual Matrix: Main System"));
    QCOMPARE(editor.speakersProxy()->rowCount(), 1);
    QVERIFY(aeqChild<QWidget>(&editor, "warningList")->isHidden());
    SAVE_SCREENSHOT(&editor, QStringLiteral("autoeq-editor"));

    // Created after the initial selection, so it counts only the change caused by the new
    // subsystem, which has to be announced exactly once.
    QSignalSpy showing(&editor, &AutoEqEditor::showingObject);
    editor.newSubsystemAction()->trigger();
    // The rig starts with three subsystems in rows 0 to 2, so the new one is row 3, and both the
    // editor and the selector in its header have to move there.
    QCOMPARE(rig.autoEqs()->rowCount(), 4);
    QCOMPARE(editor.currentObject(), rig.autoEq(3));
    QCOMPARE(editor.currentObject()->name(), QStringLiteral("My Subsystem"));
    QCOMPARE(showing.size(), 1);
    QCOMPARE(editor.header()->objectSelector()->currentIndex(), 3);

    // A speaker joining during a transition shows after its end.
    editor.header()->setCurrentIndex(0);
    QCOMPARE(editor.currentObject(), rig.autoEq(0));
    {
        // The guard's scope is the transition. Inside it the proxy must still show one speaker
        // although the value is already written; the closing brace ends the transition and the
        // second speaker appears.
        Pxl::ScenarioDbManager::TransitionGuard guard(rig.manager());
        rig.device(7)->setValue(QStringLiteral("ls.auto_eq_id"), rig.autoEq(0)->id());
        QCOMPARE(editor.speakersProxy()->rowCount(), 1);
    }
    QCOMPARE(editor.speakersProxy()->rowCount(), 2);

    // The dialog opens for the current subsystem.
    QTest::mouseClick(aeqChild<QPushButton>(&editor, "applyAsIirButton"), Qt::LeftButton);
    // The click has already returned, so the dialog is open without blocking its caller.
    QVERIFY(editor.dialog()->isVisible());
    QCOMPARE(editor.dialog()->shownObject(), rig.autoEq(0));
    editor.dialog()->reject();
}

void TestAutoEqPages::windowShowsTheSubsystemTab()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    ScenarioWindowServices services;
    services.scenario = rig.manager();
    ZorSystemWindow window(services, ScenarioWindowParts::standard());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTabWidget *tabs = window.editorTabs();
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    // The checks below address the tabs by these positions: 0, 2 and 3. The extra parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    QCOMPARE(names, (QStringList{"Scenario", "Audience", "Device", "Subsystem", "Preset Lib"}));
    tabs->setCurrentIndex(3);
    SAVE_SCREENSHOT(&window, QStringLiteral("autoeq-window-subsystem-tab"));
    // The spectrum shows the shown subsystem's virtual-matrix EQ under its
    // title while the "Subsystem" tab is current, and no EQ on other tabs.
    auto *subsystems = qobject_cast<AutoEqEditor *>(tabs->widget(3));
    QVERIFY(subsystems && subsystems->currentObject());
    QVERIFY(subsystems->virtualMatrixEqModel());
    // QCOMPARE needs the same type on both sides, hence the cast to the base class.
    QCOMPARE(window.spectrum()->model(), static_cast<QAbstractItemModel *>(subsystems->virtualMatrixEqModel()));
    QCOMPARE(window.spectrum()->mainCurve()->title().text(), subsystems->plotTitle());
    tabs->setCurrentIndex(0);
    QCOMPARE(window.spectrum()->model(), nullptr);

    // The device editor's "Auto EQ..." of the line array opens the dialog of
    // its subsystem.
    auto *devices = qobject_cast<DeviceEditor *>(tabs->widget(2));
    QVERIFY(devices);
    // The button works on the selected device, so the line array has to be selected before the
    // click. It belongs to the subsystem of row 0, which the dialog must then show.
    devices->selectObject(rig.device(5));
    tabs->setCurrentIndex(2);
    QPushButton *button = aeqChild<QPushButton>(devices, "autoEqButton");
    QVERIFY(button);
    button->click();
    auto *editor = qobject_cast<AutoEqEditor *>(tabs->widget(3));
    QVERIFY(editor->dialog()->isVisible());
    QCOMPARE(editor->dialog()->shownObject(), rig.autoEq(0));
    editor->dialog()->reject();
}

void TestAutoEqPages::modelsPassTheTester()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    DspChannelOverviewModel rows(rig.manager(), nullptr);
    // The tester checks the model at once and then again on its signals, so it is attached before
    // the model is rebuilt and filtered.
    QAbstractItemModelTester rowsTester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Amplifier inputs and outputs with EQs, the beam's input and outputs.
    QVERIFY(rows.rowCount() > 2);
    Pxl::AutoEqObject *object = rig.autoEq(0);
    ApplyAutoEqWidget::ChannelAssociatedModel associated(rig.manager()->repository(), &rows, object);
    associated.rebuild();
    associated.setSourceModel(&rows);
    QAbstractItemModelTester associatedTester(&associated, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // This model starts in FIR mode, and the subsystem's amplifier has no input FIR, so no row
    // passes. With FIR mode off and after a rebuild, its one input channel does.
    QCOMPARE(associated.rowCount(), 0);
    associated.setFirMode(false);
    associated.rebuild();
    QCOMPARE(associated.rowCount(), 1);
    // Rebuilds the source while the proxy and both testers are attached, so the signals that
    // travel through the proxy are checked as well.
    rows.rebuild();
    AutoEqEditor::FilterSpeakersProxyModel speakers;
    speakers.setSourceModel(rig.manager()->devicesModel());
    QAbstractItemModelTester speakersTester(&speakers, QAbstractItemModelTester::FailureReportingMode::QtTest);
    speakers.setAutoEqObject(rig.autoEq(1));
    QCOMPARE(speakers.rowCount(), 1);
    ApplyAutoEqWidget::ChannelFilterModel inputs;
    inputs.setSourceModel(&rows);
    QAbstractItemModelTester inputsTester(&inputs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The inputs filter must not let an output channel through; the last tag of the address, such
    // as "input" for /device/input[0], tells them apart.
    for (int row = 0; row < inputs.rowCount(); ++row)
        QVERIFY(inputs.index(row, 0).data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>().lastTag()
                != QLatin1String("output"));
}

void TestAutoEqPages::plotsEmphasiseAndScale()
{
    // The gain axis keeps the span of the relative-SPL axis, centred on 0.
    ApplyAutoEqPlot apply;
    // Each entry is the left axis range and the expected half span on the right: -40 to 0 spans 40
    // dB and gives -20 to 20, and -60 to 0 gives -30 to 30.
    const QList<QPair<QPair<double, double>, double>> limits{{{-40.0, 0.0}, 20.0}, {{-60.0, 0.0}, 30.0}};
    for (const auto &limit : limits) {
        apply.setLeftLimits(limit.first.first, limit.first.second);
        QCOMPARE(apply.axisScaleDiv(QwtPlot::yRight).lowerBound(), -limit.second);
        QCOMPARE(apply.axisScaleDiv(QwtPlot::yRight).upperBound(), limit.second);
        QCOMPARE(apply.axisScaleDiv(QwtPlot::yLeft).lowerBound(), limit.first.first);
    }
    // Hovering a legend entry draws its curve full, the next one dims it again.
    ModelCurvePlot plot;
    plot.setSrcCurveColor(QColor(10, 20, 30));
    const QPen full = plot.pens()->fullPen(plot.sourceCurve());
    QCOMPARE(full.color(), QColor(10, 20, 30));
    QCOMPARE(plot.sourceCurve()->pen().widthF(), 1.0);
    // The first argument is the curve now under the pointer and the second the one it left, which
    // is null at the start. A call draws the first with its full pen and dims the second.
    plot.pens()->hover(plot.sourceCurve(), nullptr);
    QCOMPARE(plot.sourceCurve()->pen(), full);
    plot.pens()->hover(plot.modelCurve(), plot.sourceCurve());
    QCOMPARE(plot.sourceCurve()->pen(), plot.pens()->dimmedPen(plot.sourceCurve()));
    QCOMPARE(plot.modelCurve()->pen(), plot.pens()->fullPen(plot.modelCurve()));
    plot.pens()->hover(plot.mainCurve(), plot.modelCurve());
    QCOMPARE(plot.mainCurve()->pen().widthF(), plot.mainCurveWidth());
    // A model curve of 8193 points at 48 kHz spans 0 Hz to 24 kHz.
    Pxl::Orv::AutoEqCurves curves;
    // 8193 points leave 8192 steps, so the spacing is 24000 / 8192 = 2.93 Hz and the last index,
    // 8192, falls on 24000 Hz.
    curves.sourceCurve = QVector<double>(8193, 1.0);
    curves.modelCurve = QVector<double>(8193, 2.0);
    plot.setModelCurves(curves);
    QCOMPARE(plot.modelCurve()->dataSize(), size_t(8193));
    QCOMPARE(plot.modelCurve()->sample(8192).x(), 24000.0);
    // The plot turns linear magnitudes into decibels: 2.0 becomes 20 * log10(2), about 6.02 dB, at
    // any index of this constant curve.
    QVERIFY(std::abs(plot.modelCurve()->sample(100).y() - 20.0 * std::log10(2.0)) < 1e-9);
}

void TestAutoEqPages::associationWaitsForTransitions()
{
    AutoEqTest::Rig rig;
    QVERIFY(rig.ok());
    Pxl::AutoEqObject *object = rig.autoEq(0);
    ApplyAutoEqWidget page(rig.manager(), nullptr);
    page.setAutoEqObject(object);
    QCOMPARE(page.mode(), 2);
    QVERIFY(page.associatedModel()->unconnectedSpeakers().isEmpty());
    {
        // The unrouted speaker joins during a transition: nothing changes
        // until it ends.
        Pxl::ScenarioDbManager::TransitionGuard guard(rig.manager());
        // Writing the subsystem's id into the speaker is what makes it a member. The page may
        // react only when the guard goes out of scope.
        rig.device(7)->setValue(QStringLiteral("ls.auto_eq_id"), object->id());
        QVERIFY(page.associatedModel()->unconnectedSpeakers().isEmpty());
    }
    // The new speaker has no route and so appears as unconnected, while the amplifier channel
    // found before stays the only row.
    QCOMPARE(page.associatedModel()->unconnectedSpeakers(), (QSet<Pxl::DeviceObject *>{rig.device(7)}));
    QCOMPARE(page.associatedModel()->rowCount(), 1);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below;
// without it the meta-object and the list of test slots would not be linked in.
HALCYRA_WIDGET_TEST_MAIN(TestAutoEqPages)
#include "tst_autoeqpages.moc"

/*
 * Exercises the EQ of one input channel, where the channel's own bands and those of a controller
 * definition meet in a table model, a plot with markers and a switch for the plot's source. Most
 * tests start from buildRig, which gives two own and three controller bands; those that need the
 * whole panel then put an EqPanel on the rig. Changes run both ways: edits go to the live preset
 * and on to the device, while changes from the device or a syncer come back to rows and curves.
 * Local effects are compared at once, those that have to travel are polled with the QTRY macros.
 */
#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

#include "common/plots/curveplotcurve.h"
#include "common/plots/eqmarker.h"
#include "common/plots/eqresponse.h"
#include "common/style/applicationstyle.h"
#include "controller/eq/amp2eqtablemodel.h"
#include "controller/eq/controllereqview.h"
#include "controller/eq/pceqgui.h"
#include "controller/eq/pceqguiplotpicker.h"
#include "controller/eq/pceqtabledelegate.h"
#include "controller/eq/toggleeqsrcplotcontrol.h"
#include "cusconrig.h"
#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/dsp/filter.h"
#include "pxl/core/metatypes.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ControllerEqTest {

using Pxa::TIAddr;
using Model = Amp2EqTableModel;

namespace {

const TIAddr eqInput0{"device", "input", 0};
const QString eqTag = QStringLiteral("eq");

// Bands count from 0, so band(1, "gain") is the gain of the second own band: device, input 0, eq
// 1, gain.
TIAddr band(int n, const char *tag)
{
    return eqInput0.child(eqTag, n).child(QString::fromLatin1(tag));
}

// Quality comes before gain, and both are doubles, so swapped arguments compile without complaint
// and merely give a different band.
Pxa::EqBand eqBand(double frequency, int type, double quality, double gain, bool active)
{
    Pxa::EqBand b;
    b.frequency = frequency;
    b.eqType = type;
    b.quality = quality;
    b.gain = gain;
    b.active = active;
    return b;
}

// The controller's EQ on input 0: three bands, the middle one off.
const Pxa::EqBand toneLow = eqBand(1500.0, Pxa::Bell, 2.0, 6.0, true);
const Pxa::EqBand toneOff = eqBand(300.0, Pxa::LowShelf12, 0.7, -4.0, false);
const Pxa::EqBand toneHigh = eqBand(8000.0, Pxa::HighShelf12, 0.7, -3.0, true);

// The order of the two addControl calls matters: the tests address the controls by position
// through the syncer, 0 for the EQ and 1 for the gain. Both are connected to input 0 of the device
// with the given uid, so the definition only suits the rig it was made for.
QSharedPointer<Pxa::CusConDefinition> toneDefinition(quint32 uid)
{
    auto desk = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Tone"), QColor(Qt::magenta));
    Pxa::CusConCtlDefinition tone;
    tone.name = "Tone";
    tone.type = Pxa::EqParametric;
    tone.connections = {{uid, eqInput0}};
    tone.defaultValueEq = Pxa::CusConEqValue({toneLow, toneOff, toneHigh});
    // A control on the same input that is not an EQ. plotModes changes it to show that such a
    // change does not renew the controller's filter.
    Pxa::CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    level.connections = {{uid, eqInput0}};
    desk->addControl(tone);
    desk->addControl(level);
    return desk;
}

// Two own bands on input 0 of the preset: 1500 Hz Bell at Q 0.8, 200 Hz
// high pass, both on.
void twoOwnBands(Pxa::DPreset &p)
{
    // The count is set first, so that the values below go to bands the preset has.
    p.setChildCount(eqInput0, eqTag, 2);
    p.setValue(band(0, "eqtype"), int(Pxa::Bell));
    p.setValue(band(0, "frequency"), 1500.0);
    p.setValue(band(0, "gain"), -3.0);
    p.setValue(band(0, "quality"), 0.8);
    p.setValue(band(0, "active"), true);
    // The high pass gets no gain here, unlike the Bell above.
    p.setValue(band(1, "eqtype"), int(Pxa::HighPass12));
    p.setValue(band(1, "frequency"), 200.0);
    p.setValue(band(1, "quality"), 0.7);
    p.setValue(band(1, "active"), true);
}

// The result is in viewport coordinates, as visualRect gives them; mouse events have to go to the
// viewport or be mapped from it. Row and column are those of the model the view shows, which in an
// EqPanel is the transposed one.
QPoint cellCentre(QTableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// An item view accepts a double click only on the index it last saw pressed. Without the plain
// click first, it would take the double click for a mere press and open no editor.
void doubleClick(QTableView *view, const QPoint &pos)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

// The response is taken at the angular frequency, and its magnitude turned into dB: a magnitude of
// 1 gives 0 dB, one of 2 about 6.02 dB.
double dbOf(const Pxa::Filter &filter, double hz)
{
    return 20.0 * std::log10(std::abs(filter.response(2.0 * M_PI * hz)));
}

// The index of the plot's frequency point nearest to hz.
size_t pointNear(double hz)
{
    // Distance is measured on a logarithmic scale, as a ratio of frequencies. With points at 1000
    // and 2000 Hz, 1500 Hz is 500 Hz from both, but the logarithms are 0.41 and 0.29, so 2000 Hz
    // wins. On a tie the lower index stays, because the comparison is strict.
    const std::vector<double> &grid = eqFrequencyGrid();
    size_t best = 0;
    for (size_t k = 0; k < grid.size(); ++k)
        if (std::abs(std::log(grid[k] / hz)) < std::abs(std::log(grid[best] / hz)))
            best = k;
    return best;
}

// A channel's EQ as the channel tab shows it: plot above, table below.
struct EqPanel
{
    // The watcher, repo and preset are only borrowed, so the rig has to be declared before the
    // panel and outlive it. The model gets its preset before the view is set up, and the plot its
    // mode before the watcher; plotModes checks the curve that results from this last order.
    EqPanel(Pxl::Cus::DeviceWatcher *watcher, Pxa::DeviceConfigRepo *repo, Pxa::DPreset *live)
    {
        auto *layout = new QVBoxLayout(&widget);
        plot = new PcEqGui(&widget);
        view = new QTableView(&widget);
        layout->addWidget(plot, 3);
        layout->addWidget(view, 2);
        model = new Model(watcher, repo, &widget);
        model->setShortTypeNames(true);
        model->setPreset(live, eqInput0);
        setUpControllerEqView(plot, view, model);
        plot->setMode(3);
        plot->setWatcher(watcher);
        widget.resize(900, 600);
    }

    // Parent of the plot, the view and the model, which are deleted with it; the raw pointers
    // below are valid as long as the panel lives.
    QWidget widget;
    PcEqGui *plot;
    QTableView *view;
    Model *model;
};

} // namespace

// Each test builds its own rig or plot, so no band or value carries over from one to the next.
// Only the registry is shared, while m_tone is replaced by every buildRig call.
class TestControllerEq : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownAndControllerRows();
    void rowsFollowDefinitionsValuesAndBands();
    void resetsAnnounceBeforeTheRowsMove();
    void tableEditsReachTheDevice();
    void qualityStepsFollowTheValue_data();
    void qualityStepsFollowTheValue();
    void plotModes();
    void hoverLinksPlotAndTable();
    void pickerTexts_data();
    void pickerTexts();
    void sourceSwitch();

private:
    // Returns a bool because QVERIFY returns from its function without a value and so cannot be
    // used here; callers have to check the result themselves.
    bool buildRig(CusConRig &rig);
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // The definition of the latest rig. Tests use its id to find the syncer through which they
    // change the controller's values.
    QSharedPointer<Pxa::CusConDefinition> m_tone;
};

void TestControllerEq::initTestCase()
{
    // Registered before any rig exists, since the tests pass their own value types through
    // QVariant and signals.
    Pxl::registerMetaTypes();
    // Numbers as the tests expect them, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

bool TestControllerEq::buildRig(CusConRig &rig)
{
    // Made anew for each rig, because the connections carry the unique id of that rig's device.
    m_tone = toneDefinition(rig.device->uniqueId());
    if (!rig.build(m_tone, m_tone->defaultValues()))
        return false;
    // The address passed along is the last one twoOwnBands writes.
    return rig.changeOnDevice(twoOwnBands, band(1, "active"));
}

void TestControllerEq::ownAndControllerRows()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    Model model(rig.watcher.get(), m_registry.get());
    // Watches the model through every change below and reports a broken model contract as a test
    // failure. It is declared after the model and so destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPreset(rig.live(), eqInput0);
    // Own bands, inactive bands and controller bands, in this order; three different colours let
    // the foreground checks below tell the cases apart.
    model.setColours(QColor(88, 176, 52), QColor(100, 100, 100), QColor(151, 149, 255));

    QCOMPARE(model.ownRowCount(), 2);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 5);
    // Own bands are numbered by their index, controller bands by their row plus one. With two own
    // bands the rows 2, 3 and 4 carry 3, 4 and 5, and the number 2 does not occur.
    const QList<int> numbers{0, 1, 3, 4, 5};
    for (int r = 0; r < 5; ++r) {
        const QModelIndex on = model.index(r, Model::ActiveColumn);
        QCOMPARE(on.data(Model::BandNumberRole).toInt(), numbers.at(r));
        QCOMPARE(on.data(Model::CusConRowRole).toBool(), r >= 2);
        QCOMPARE(on.data(Model::CellKindRole).toString(), r >= 2 ? QStringLiteral("icon") : QStringLiteral("button"));
        QCOMPARE(bool(model.flags(on) & Qt::ItemIsSelectable), r < 2);
        QCOMPARE(bool(model.flags(model.index(r, Model::GainColumn)) & Qt::ItemIsEditable), r < 2);
    }
    // Controller bands in their colour, or the inactive one while off.
    QCOMPARE(model.index(2, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(151, 149, 255));
    QCOMPARE(model.index(3, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(100, 100, 100));
    QCOMPARE(model.index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(88, 176, 52));
    // A controller row offers no minimum, as there is nothing to edit within a range.
    QVERIFY(!model.index(2, 3).data(Model::MinimumRole).isValid());

    // 1500 Hz: in Hz on a controller band, in kHz on an own band.
    QCOMPARE(model.index(2, Model::FrequencyColumn).data().toString(), QStringLiteral("1500 Hz"));
    QCOMPARE(model.index(0, Model::FrequencyColumn).data().toString(), QStringLiteral("1.5 kHz"));
    QCOMPARE(model.index(1, Model::FrequencyColumn).data().toString(), QStringLiteral("200 Hz"));
    QCOMPARE(model.index(2, Model::TypeColumn).data().toString(), QStringLiteral("Bell"));
    QCOMPARE(model.index(3, Model::TypeColumn).data().toString(), QStringLiteral("Low Shelf 12"));
    QCOMPARE(model.index(4, Model::GainColumn).data().toString(), QStringLiteral("-3 dB"));
    QCOMPARE(model.index(3, Model::ActiveColumn).data().toBool(), false);
    // Controller rows take no edits.
    QVERIFY(!model.setData(model.index(2, Model::GainColumn), 1.0));

    // Own and controller bands share the channel's room for bands.
    QVERIFY(model.canAddRow());
    // The limit is 24 bands in total: 21 own and 3 controller bands fill it, 20 and 3 leave room
    // for one more. The model follows the live preset at once, so no waiting is needed.
    rig.live()->setChildCount(eqInput0, eqTag, 21);
    QCOMPARE(model.rowCount(), 24);
    QVERIFY(!model.canAddRow());
    rig.live()->setChildCount(eqInput0, eqTag, 20);
    QVERIFY(model.canAddRow());
    // A model that was never given a preset has no channel to add a band to.
    Model unbound(rig.watcher.get(), m_registry.get());
    QVERIFY(!unbound.canAddRow());
}

void TestControllerEq::rowsFollowDefinitionsValuesAndBands()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    Model model(rig.watcher.get(), m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPreset(rig.live(), eqInput0);
    QCOMPARE(model.rowCount(), 5);

    // New values of the controller's EQ reach the rows with a change signal.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Pxl::Cus::DeviceSyncer *syncer = rig.syncer(m_tone->id());
    const Pxa::EqBand moved = eqBand(2500.0, Pxa::Bell, 1.0, 3.0, true);
    // Control 0 is the EQ. Only its first band differs from the defaults, and the number of bands
    // stays at three, so this has to arrive as changed data in the same five rows.
    syncer->setValue(0, QVariant::fromValue(Pxa::CusConEqValue({moved, toneOff, toneHigh})));
    QTRY_COMPARE(model.index(2, Model::FrequencyColumn).data().toString(), QStringLiteral("2500 Hz"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.rowCount(), 5);

    // Own bands added in the device: the rows are read anew.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Three own and three controller bands make six rows, and the first controller band moves from
    // row 2 to row 3.
    QVERIFY(rig.changeOnDevice([](Pxa::DPreset &p) { p.setChildCount(eqInput0, eqTag, 3); }, band(2, "active")));
    QTRY_COMPARE(model.rowCount(), 6);
    QVERIFY(!reset.isEmpty());
    QCOMPARE(model.index(3, 0).data(Model::CusConRowRole).toBool(), true);

    // Own bands removed: the rows go with a reset.
    reset.clear();
    // Changed directly in the live preset and not in the device, so the rows must be right when
    // the call returns: one own and three controller bands.
    rig.live()->setChildCount(eqInput0, eqTag, 1);
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(!reset.isEmpty());

    // Values with more bands than the definition counts: the rows follow the
    // values and say so.
    reset.clear();
    // The definition's default has three bands, the new value four. With one own band left that
    // makes five rows, and the added band is the last, row 4.
    syncer->setValue(0, QVariant::fromValue(Pxa::CusConEqValue({moved, toneOff, toneHigh, moved})));
    QTRY_COMPARE(model.rowCount(), 5);
    QVERIFY(!reset.isEmpty());
    QCOMPARE(model.index(4, Model::FrequencyColumn).data().toString(), QStringLiteral("2500 Hz"));
}

// Every reset is announced while the model still has the rows the views
// know, and ends with the new ones: bands added and removed in the table or
// in the preset, and the preset replaced as a whole.
void TestControllerEq::resetsAnnounceBeforeTheRowsMove()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    Model model(rig.watcher.get(), m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPreset(rig.live(), eqInput0);
    QTableView view;
    view.setModel(&model);
    QCOMPARE(model.rowCount(), 5);

    QList<int> announced;
    QList<int> done;
    // The row count is read inside the slots, at the very moment of each signal. A model that
    // changed its bands first and announced the reset afterwards would already report the new
    // count here.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, &view, [&] { announced << model.rowCount(); });
    connect(&model, &QAbstractItemModel::modelReset, &view, [&] { done << model.rowCount(); });

    model.addElement();
    QCOMPARE(announced, QList<int>{5});
    QCOMPARE(done, QList<int>{6});
    // This view shows the model as it is, without transposing, so its vertical header has one
    // section for each band.
    QCOMPARE(view.verticalHeader()->count(), 6);

    announced.clear();
    done.clear();
    // Takes away one of the three own bands, which leaves two own and three controller bands.
    model.removeElement(0);
    QCOMPARE(announced, QList<int>{6});
    QCOMPARE(done, QList<int>{5});

    announced.clear();
    done.clear();
    rig.live()->setChildCount(eqInput0, eqTag, 1);
    QCOMPARE(announced, QList<int>{5});
    QCOMPARE(done, QList<int>{4});
    QCOMPARE(model.ownRowCount(), 1);

    // A preset with four own bands copied over the live one.
    const std::unique_ptr<Pxa::DPreset> wider(rig.live()->clone());
    wider->setChildCount(eqInput0, eqTag, 4);
    announced.clear();
    done.clear();
    rig.live()->copyFrom(*wider, true);
    QVERIFY(!announced.isEmpty());
    // The copy may reset the model more than once, so only the first announcement, with the old 1
    // + 3 rows, and the last end, with the new 4 + 3, are fixed.
    QCOMPARE(announced.first(), 4);
    QCOMPARE(done.last(), 7);
    QCOMPARE(model.ownRowCount(), 4);
    QCOMPARE(view.verticalHeader()->count(), 7);
    QVERIFY(model.index(3, Model::FrequencyColumn).data().isValid());
}

void TestControllerEq::tableEditsReachTheDevice()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    EqPanel panel(rig.watcher.get(), m_registry.get(), rig.live());
    QAbstractItemModelTester tester(panel.view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));

    // Bands are columns, parameters rows.
    QTableView *view = panel.view;
    // Both directions count five here, so the sizes alone do not show the transposition; the cell
    // widgets below do. From here on the model's column constants serve as rows of the view.
    QCOMPARE(view->model()->columnCount(), 5);
    QCOMPARE(view->model()->rowCount(), 5);
    // The cell widgets may come after the window is shown, so they are polled. Bands 0 and 1 are
    // own bands with a button to click, columns 2 to 4 controller bands with a mere label.
    QTRY_VERIFY(qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(0, 1))));
    QTRY_VERIFY(qobject_cast<QLabel *>(view->indexWidget(view->model()->index(0, 4))));
    auto *toggle = qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(0, 1)));
    QCOMPARE(toggle->property("eqId").toInt(), 1);
    QVERIFY(toggle->isChecked());
    auto *icon = qobject_cast<QLabel *>(view->indexWidget(view->model()->index(0, 4)));
    QCOMPARE(icon->property("eqId").toInt(), 5);
    QCOMPARE(icon->property("isChecked").toBool(), true);
    SAVE_SCREENSHOT(&panel.widget, QStringLiteral("eq-panel"));

    // The user switches band 2 off: the device follows.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The live preset has the new value as soon as the click returns, while the device gets it
    // through synchronisation and is polled.
    QCOMPARE(rig.live()->value(band(1, "active")).toBool(), false);
    QTRY_COMPARE(rig.amp()->livePreset()->value(band(1, "active")).toBool(), false);

    // The user steps the first band's gain up in the table.
    doubleClick(view, cellCentre(view, Model::GainColumn, 0));
    auto *gain = view->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(gain);
    QTest::keyClick(gain, Qt::Key_Up);
    // Read while the editor is still open: a step counts at once, without Return. Only the
    // direction is checked, from the -3 dB of twoOwnBands upwards, not the size of the step.
    const double raised = rig.live()->value(band(0, "gain")).toDouble();
    QVERIFY(raised > -3.0);
    QTRY_COMPARE(rig.amp()->livePreset()->value(band(0, "gain")).toDouble(), raised);
    SAVE_SCREENSHOT(&panel.widget, QStringLiteral("eq-panel-editing"));
    QTest::keyClick(gain, Qt::Key_Escape);

    // A change in the device reaches table and plot.
    QVERIFY(rig.changeOnDevice(band(0, "frequency"), 2000.0));
    QTRY_COMPARE(view->model()->index(Model::FrequencyColumn, 0).data().toString(), QStringLiteral("2 kHz"));
    // The marker only has to lie within 100 Hz of the new value; its former 1500 Hz would still
    // fail.
    QTRY_VERIFY(std::abs(panel.plot->markers().at(0)->frequency() - 2000.0) < 100.0);
}

void TestControllerEq::qualityStepsFollowTheValue_data()
{
    QTest::addColumn<double>("quality");
    QTest::addColumn<double>("stepped");
    // The step grows with the value: 0.05 at a quality of 0.8, a whole 1 at 12.
    QTest::newRow("0.8") << 0.8 << 0.85;
    QTest::newRow("12") << 12.0 << 13.0;
}

void TestControllerEq::qualityStepsFollowTheValue()
{
    QFETCH(double, quality);
    QFETCH(double, stepped);
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    // Set before the panel is built, so that the editor opens on this value.
    rig.live()->setValue(band(0, "quality"), quality);
    EqPanel panel(rig.watcher.get(), m_registry.get(), rig.live());
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QTableView *view = panel.view;

    doubleClick(view, cellCentre(view, Model::QualityColumn, 0));
    auto *spin = view->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    // Two decimals are needed to show the small step; with one, 0.85 could not be entered.
    QCOMPARE(spin->decimals(), 2);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(rig.live()->value(band(0, "quality")).toDouble(), stepped);
    QTRY_COMPARE(rig.amp()->livePreset()->value(band(0, "quality")).toDouble(), stepped);
}

void TestControllerEq::plotModes()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    EqPanel panel(rig.watcher.get(), m_registry.get(), rig.live());
    PcEqGui *plot = panel.plot;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    // Has to hold before the filter is dereferenced below. The filter's own response then serves
    // as the reference for what the plot draws.
    QVERIFY(plot->cusConFilter());
    const size_t at1500 = pointNear(1500.0);
    const size_t at8000 = pointNear(8000.0);
    const double cus1500 = dbOf(*plot->cusConFilter(), eqFrequencyGrid()[at1500]);
    const double cus8000 = dbOf(*plot->cusConFilter(), eqFrequencyGrid()[at8000]);

    // As the tab leaves it (mode 3, then the watcher): own and controller
    // bands from the start.
    QCOMPARE(plot->mode(), 3);
    const std::vector<double> initial = plot->magnitudes();

    // Own bands only.
    plot->setMode(1);
    const std::vector<double> own = plot->magnitudes();
    // Filters in series multiply their responses, so their levels in dB add up. Near 1500 Hz the
    // own Bell gives about -3 dB and the controller's about +6 dB, which makes a total near +3 dB.
    QVERIFY(std::abs(initial[at1500] - (own[at1500] + cus1500)) < 1e-6);
    QVERIFY(std::abs(initial[at8000] - (own[at8000] + cus8000)) < 1e-6);
    QVERIFY(!plot->totalCurve()->isVisible());
    // Visibility is asked relative to the plot, so the answer does not depend on the state of the
    // windows around it.
    QVERIFY(plot->markers().at(0)->isVisibleTo(plot));

    // Own and controller bands: the sum in dB.
    plot->setMode(3);
    QVERIFY(std::abs(plot->magnitudes()[at1500] - (own[at1500] + cus1500)) < 1e-6);
    QVERIFY(std::abs(plot->magnitudes()[at8000] - (own[at8000] + cus8000)) < 1e-6);
    QVERIFY(plot->markers().at(0)->isVisibleTo(plot));
    SAVE_SCREENSHOT(&panel.widget, QStringLiteral("eq-plot-total"));

    // The controllers' EQ alone: no markers.
    plot->setMode(2);
    QVERIFY(std::abs(plot->magnitudes()[at1500] - cus1500) < 1e-6);
    for (EqMarker *marker : plot->markers())
        QVERIFY(!marker->isVisibleTo(plot));
    SAVE_SCREENSHOT(&panel.widget, QStringLiteral("eq-plot-external"));

    // The initial mode draws the total beside the own curve.
    plot->setMode(0);
    QVERIFY(plot->totalCurve()->isVisible());
    QVERIFY(plot->markers().at(0)->isVisibleTo(plot));
    const QPointF total = plot->totalCurve()->sample(int(at8000));
    QVERIFY(std::abs(total.y() - (own[at8000] + cus8000)) < 1e-6);
    // In this mode magnitudes() still holds the own bands alone; the sum is found only in the
    // total curve.
    QVERIFY(std::abs(plot->magnitudes()[at8000] - own[at8000]) < 1e-9);

    // A change of the controller's gain leaves its EQ curve alone; one of its
    // EQ renews it.
    const Pxa::Filter *before = plot->cusConFilter();
    Pxl::Cus::DeviceSyncer *syncer = rig.syncer(m_tone->id());
    QSignalSpy values(rig.watcher.get(), &Pxl::Cus::DeviceWatcher::cusConValuesChanged);
    syncer->setValue(1, QVariant::fromValue(CusConGainValue{false, -2.0}));
    // Waiting for the signal comes first. Otherwise the comparison below could pass simply because
    // the new gain had not arrived yet.
    QTRY_VERIFY(!values.isEmpty());
    QCOMPARE(plot->cusConFilter(), before);
    syncer->setValue(0, QVariant::fromValue(Pxa::CusConEqValue({toneLow, toneOff, eqBand(8000.0, Pxa::HighShelf12,
                                                                                          0.7, -3.0, false)})));
    QTRY_VERIFY(plot->cusConFilter() != before);

    // No controller band on: the external curve is flat.
    syncer->setValue(0, QVariant::fromValue(Pxa::CusConEqValue(
                            {eqBand(1500.0, Pxa::Bell, 2.0, 6.0, false), toneOff,
                             eqBand(8000.0, Pxa::HighShelf12, 0.7, -3.0, false)})));
    plot->setMode(2);
    QTRY_VERIFY(std::abs(plot->magnitudes()[at1500]) < 1e-9);
    QVERIFY(std::abs(plot->magnitudes()[at8000]) < 1e-9);
}

void TestControllerEq::hoverLinksPlotAndTable()
{
    CusConRig rig(m_registry.get());
    QVERIFY(buildRig(rig));
    EqPanel panel(rig.watcher.get(), m_registry.get(), rig.live());
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QTableView *view = panel.view;
    QAbstractItemModel *shown = view->model();

    // Hovering a marker frames the band's column.
    EqMarker *marker = panel.plot->markers().at(1);
    QVERIFY(marker->isVisibleTo(panel.plot));
    // (The mouse starts away from the table, which would otherwise hold its
    // own band highlighted.)
    QTest::mouseMove(panel.widget.windowHandle(), QPoint(2, 2));
    // The move is sent to the window, so the marker's centre is mapped to window coordinates
    // first.
    QTest::mouseMove(panel.widget.windowHandle(), marker->mapTo(&panel.widget, marker->rect().center()));
    // Band 1 must be framed and band 0 must not, which shows that the highlight is tied to the
    // hovered band.
    QTRY_VERIFY(shown->index(Model::GainColumn, 1).data(Model::HoveredRole).toBool());
    QVERIFY(!shown->index(Model::GainColumn, 0).data(Model::HoveredRole).toBool());
    SAVE_SCREENSHOT(&panel.widget, QStringLiteral("eq-panel-hovered-marker"));

    // Hovering a column of the table highlights the band's marker.
    QTest::mouseMove(panel.widget.windowHandle(),
                     view->viewport()->mapTo(&panel.widget, cellCentre(view, Model::FrequencyColumn, 0)));
    QTRY_VERIFY(panel.plot->markers().at(0)->isHighlighted());
}

void TestControllerEq::pickerTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Bell and shelves show their gain, low pass and allpass only the frequency. The inputs are
    // rounded for display: 999.7 becomes 1,000 and -3.26 becomes -3.3. The comma comes from the
    // locale set in initTestCase.
    QTest::newRow("bell") << 4 << QStringLiteral("Bell\n1,000 Hz | -3.3 dB");
    QTest::newRow("low pass") << 1 << QStringLiteral("LP12\n1,000 Hz");
    QTest::newRow("high shelf") << 8 << QStringLiteral("HS12\n1,000 Hz | -3.3 dB");
    QTest::newRow("allpass") << 9 << QStringLiteral("AP6\n1,000 Hz");
    // A type number outside the known ones falls back to the LP6 text and does not fail.
    QTest::newRow("unknown") << 42 << QStringLiteral("LP6\n1,000 Hz");
}

void TestControllerEq::pickerTexts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    PcEqGui plot;
    auto *picker = qobject_cast<PcEqGuiPlotPicker *>(plot.picker());
    QVERIFY(picker);
    QCOMPARE(picker->bandTrackerString(999.7, -3.26, type), text);
    // Away from a band the text is just the position, always with a level: 1234.4 is cut to 1,234,
    // and -6.04 keeps one decimal as -6.0.
    QCOMPARE(picker->trackerString(QPointF(1234.4, -6.04)), QStringLiteral("1,234 Hz | -6.0 dB"));
}

void TestControllerEq::sourceSwitch()
{
    PcEqGui plot;
    plot.resize(700, 400);
    // A child of the plot, which deletes it; the plot lives on the stack and needs neither preset
    // nor watcher for this test.
    auto *control = new ToggleEqSrcPlotControl(&plot);
    QSignalSpy modes(control, &ToggleEqSrcPlotControl::modeChanged);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    auto *local = control->findChild<QPushButton *>(QStringLiteral("buttonLocal"));
    auto *external = control->findChild<QPushButton *>(QStringLiteral("buttonCusCon"));
    auto *total = control->findChild<QPushButton *>(QStringLiteral("buttonTotal"));
    QVERIFY(local && external && total);
    QCOMPARE(external->text(), QStringLiteral("External"));
    QCOMPARE(external->property("blockPos").toString(), QStringLiteral("centre"));
    // The total is the choice before any click, so the click on the external button below is a
    // real change.
    QVERIFY(total->isChecked());
    SAVE_SCREENSHOT(&plot, QStringLiteral("eq-plot-source-switch"));

    QTest::mouseClick(external, Qt::LeftButton);
    // One click gives exactly one signal, although two buttons change their state.
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.last().first().value<Pc::EqMode>(), Pc::CusCon);
    QVERIFY(external->isChecked() && !total->isChecked());
    QTest::mouseClick(local, Qt::LeftButton);
    QCOMPARE(modes.last().first().value<Pc::EqMode>(), Pc::Local);
}

} // namespace ControllerEqTest

using ControllerEqTest::TestControllerEq;

HALCYRA_WIDGET_TEST_MAIN(TestControllerEq)
#include "tst_controllereq.moc"

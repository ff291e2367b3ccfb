// The extra measured curve: the show box following the selection, the offset
// gain, the input's master and room EQs against the biquads' own responses,
// and which preset changes announce a new curve.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "designer/plots/extracurvepicker.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxl/core/metatypes.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/db/measurementlistmodel.h"
#include "support/designerplotrig.h"
#include "support/widgettestmain.h"

namespace {

// A measurement with a different value at every point.
Pxa::SampledResponse pickerMeasurement(float scale)
{
    Pxa::SampledResponse m;
    m.grid = Pxa::FrequencyGrid::standard();
    m.values.set_size(m.grid.pointCount);
    // Point k holds scale * (1 + 0.001k) - 0.5i * scale, so a mixed-up point shows in the real
    // part and a mixed-up measurement in both parts. Point 0 with scale 2 is 2 - 1i, with scale 3
    // it is 3 - 1.5i; the tests compare these two values.
    for (arma::uword k = 0; k < m.values.n_elem; ++k)
        m.values[k] = std::complex<float>(scale * (1.0f + 0.001f * k), -0.5f * scale);
    return m;
}

// Clicks near the left edge at half height, where a check box has its indicator. A Qt check box
// ignores clicks in the empty space to the right of its text, so a click in the middle of a wide
// one could be lost.
void pickerClick(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// A picker over a list that holds the measurements already.
void pickerShow(ExtraCurvePicker &picker)
{
    // The click toggles, so it is sent only while the curve is hidden; a second click would hide
    // it again.
    if (!picker.isCurveShown())
        pickerClick(picker.showBox());
    QVERIFY(picker.isCurveShown());
}

} // namespace

// Each test slot builds its own rig, list and picker, so no selection or check mark passes from
// one to the next.
class TestExtraCurvePicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void showBoxFollowsTheSelection();
    void offsetGain();
    void inputEqs_data();
    void inputEqs();
    void onlyEqChangesOfTheInputAnnounce();
    void importSelectsTheNewRow();
};

void TestExtraCurvePicker::showBoxFollowsTheSelection()
{
    DesignerPlotRig rig;
    Pxl::MeasurementListModel *list = rig.database->extraMeasurementModel();
    {
        // This picker lives only in the inner block: it is gone before measurements are added, so
        // it cannot react to them.
        ExtraCurvePicker empty(list, rig.simulation.get());
        QVERIFY(!empty.showBox()->isEnabled());
        QVERIFY(empty.curve().values.is_empty());
        // Importing is what an empty list is for: the program's import is behind the button.
        QVERIFY(empty.newButton()->isEnabled());
        // Without an importer the button has nothing to run and is disabled, while the empty list
        // alone leaves it enabled.
        empty.setImporter(ExtraCurvePicker::Importer());
        QVERIFY(!empty.newButton()->isEnabled());
    }
    QVERIFY(list->addMeasurement(QStringLiteral("first"), pickerMeasurement(1.0f)) >= 0);
    QVERIFY(list->addMeasurement(QStringLiteral("second"), pickerMeasurement(2.0f)) >= 0);
    ExtraCurvePicker picker(list, rig.simulation.get());
    QVERIFY(picker.showBox()->isEnabled());
    QVERIFY(!picker.isCurveShown());
    QVERIFY(!picker.offsetGainBox()->isEnabled());
    // The spy starts after the picker is built, so the counts below hold only what the steps of
    // this test cause.
    QSignalSpy changed(&picker, &ExtraCurvePicker::curveChanged);
    // Selecting while the box is clear sets it: one announcement.
    picker.curveSelector()->setCurrentIndex(1);
    QVERIFY(picker.isCurveShown());
    QVERIFY(picker.offsetGainBox()->isEnabled());
    QCOMPARE(changed.count(), 1);
    picker.curveSelector()->setCurrentIndex(0);
    QCOMPARE(changed.count(), 2);
    picker.curveSelector()->setCurrentIndex(1);
    // Row 1 was added with scale 2, which gives 2 - 1i at point 0; row 0 would give 1 - 0.5i.
    QCOMPARE(picker.curve().values[0], std::complex<float>(2.0f, -1.0f));
    // Cleared by hand: the curve is empty whatever else is chosen.
    pickerClick(picker.showBox());
    QVERIFY(!picker.isCurveShown());
    QVERIFY(picker.curve().values.is_empty());
    // Three selections and the click that cleared the box: four announcements.
    QCOMPARE(changed.count(), 4);
    // The box is set again, so that the lost selection below has a shown curve to take away.
    pickerClick(picker.showBox());
    // Losing the selection clears and disables the box.
    picker.curveSelector()->setCurrentIndex(-1);
    QVERIFY(!picker.isCurveShown());
    QVERIFY(!picker.showBox()->isEnabled());
}

// Single precision: 1e-6 relative.
void TestExtraCurvePicker::offsetGain()
{
    DesignerPlotRig rig;
    Pxl::MeasurementListModel *list = rig.database->extraMeasurementModel();
    QVERIFY(list->addMeasurement(QStringLiteral("m"), pickerMeasurement(1.0f)) >= 0);
    ExtraCurvePicker picker(list, rig.simulation.get());
    pickerShow(picker);
    // 6 dB is a factor of 10^(6/20) = 1.9952623, which is applied to the real and the imaginary
    // part alike, so the phase stays.
    picker.offsetGainBox()->setValue(6.0);
    const Pxa::SampledResponse plain = pickerMeasurement(1.0f);
    const Pxa::SampledResponse raised = picker.curve();
    QCOMPARE(raised.values.n_elem, plain.values.n_elem);
    // Every 97th point is enough here, since each point has its own value.
    for (arma::uword k = 0; k < plain.values.n_elem; k += 97) {
        // The bound is relative to the plain value and doubled, because the gain roughly doubles
        // the value and its rounding error. At point 0 it is 2e-6 for an expected 1.9952623.
        QVERIFY(std::abs(raised.values[k].real() - 1.9952623f * plain.values[k].real())
                < 1e-6f * std::abs(plain.values[k].real()) * 2);
        // The imaginary part is -0.5 at every point and about -1 after the gain, so here an
        // absolute bound equals a relative one.
        QVERIFY(std::abs(raised.values[k].imag() - 1.9952623f * plain.values[k].imag()) < 1e-6f);
    }
}

// Each row names the apply boxes to click and the indexes of the EQs that must then shape the
// curve.
void TestExtraCurvePicker::inputEqs_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("room");
    QTest::addColumn<QList<int>>("acting");
    // EQs 0 and 1 are master EQs, 2 a room EQ; EQ 1 is inactive.
    QTest::newRow("only room") << false << true << QList<int>{2};
    QTest::newRow("only master") << true << false << QList<int>{0};
    QTest::newRow("both") << true << true << QList<int>{0, 2};
}

// Against the product of each EQ item's own biquad response, in double
// precision; 1e-5 relative covers the single-precision products.
void TestExtraCurvePicker::inputEqs()
{
    QFETCH(bool, master);
    QFETCH(bool, room);
    QFETCH(QList<int>, acting);
    DesignerPlotRig rig;
    rig.addInputEqs(1, 3, 2);
    // Switched off in the preset before the picker exists. With the master box set, EQ 1 would be
    // applied next to EQ 0 if the picker went by kind alone.
    rig.preset->item(Pxa::TIAddr{"device", "input", 1, "eq", 1})->setChildValue("active", false);
    Pxl::MeasurementListModel *list = rig.database->extraMeasurementModel();
    QVERIFY(list->addMeasurement(QStringLiteral("m"), pickerMeasurement(1.0f)) >= 0);
    ExtraCurvePicker picker(list, rig.simulation.get());
    pickerShow(picker);
    // Must be the input that received the EQs above.
    picker.setInputIndex(1);
    // The apply boxes start clear, so one click sets a box and an unclicked one leaves its EQs
    // out.
    if (master)
        pickerClick(picker.applyMasterEqBox());
    if (room)
        pickerClick(picker.applyRoomEqBox());
    const Pxa::SampledResponse curve = picker.curve();
    const Pxa::SampledResponse plain = pickerMeasurement(1.0f);
    const QVector<double> f = Pxl::gridFrequencies(plain.grid);
    QCOMPARE(curve.values.n_elem, plain.values.n_elem);
    for (arma::uword k = 1; k < plain.values.n_elem; k += 131) {
        std::complex<double> expected(plain.values[k]);
        for (int i : acting) {
            // The filter is built from the same preset item that the picker reads, at 48 kHz, so
            // the expected value follows the preset and not a copied table.
            const auto filter =
                Pxa::filterFromTreeItem(rig.preset->item(Pxa::TIAddr{"device", "input", 1, "eq", i}), 48000.0);
            // response() takes the angular frequency, hence 2 * pi * f. Responses of filters in
            // series multiply, so their order does not matter.
            expected *= filter->response(2.0 * M_PI * f[int(k)]);
        }
        const std::complex<double> got(curve.values[k]);
        // Relative to the expected magnitude, so that raised and lowered points are judged alike.
        QVERIFY2(std::abs(got - expected) <= 1e-5 * std::abs(expected),
                 qPrintable(QStringLiteral("point %1").arg(k)));
    }
}

void TestExtraCurvePicker::onlyEqChangesOfTheInputAnnounce()
{
    DesignerPlotRig rig;
    // Both inputs get EQs, so that a change at the input the picker does not use can be told from
    // one at input 0, which it uses here.
    rig.addInputEqs(0, 1, 1);
    rig.addInputEqs(1, 1, 1);
    Pxl::MeasurementListModel *list = rig.database->extraMeasurementModel();
    QVERIFY(list->addMeasurement(QStringLiteral("m"), pickerMeasurement(1.0f)) >= 0);
    ExtraCurvePicker picker(list, rig.simulation.get());
    pickerShow(picker);
    QSignalSpy changed(&picker, &ExtraCurvePicker::curveChanged);
    // Both apply boxes clear: no EQ change announces.
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "input", 0, "eq", 0, "gain"}, 2.0));
    QCOMPARE(changed.count(), 0);
    // Setting the box changes the curve by itself and counts as the first announcement.
    pickerClick(picker.applyMasterEqBox());
    QCOMPARE(changed.count(), 1);
    // The master box is set now, but this gain belongs to input 1, so the count stays at 1.
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "input", 1, "eq", 0, "gain"}, 2.0));
    QCOMPARE(changed.count(), 1);
    // The gain is 2.0 from the step above, so 3.0 is a real change.
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "input", 0, "eq", 0, "gain"}, 3.0));
    QCOMPARE(changed.count(), 2);
}

void TestExtraCurvePicker::importSelectsTheNewRow()
{
    DesignerPlotRig rig;
    Pxl::MeasurementListModel *list = rig.database->extraMeasurementModel();
    ExtraCurvePicker picker(list, rig.simulation.get());
    QString caption;
    int result = -1;
    // Captures by reference, so the test switches from a cancelled to a successful import by
    // changing result between the two clicks.
    picker.setImporter([&](const QString &text, Pxl::MeasurementListModel *into, QWidget *) {
        caption = text;
        if (result >= 0)
            into->addMeasurement(QStringLiteral("imported"), pickerMeasurement(3.0f));
        // The picker takes a negative number as cancelled and any other as the row to select; 0 is
        // the first row of the list that was empty.
        return result;
    });
    QVERIFY(picker.newButton()->isEnabled());
    // A cancelled import changes nothing.
    pickerClick(picker.newButton());
    // The caption shows that the importer did run, so the unchanged picker below is due to its
    // result.
    QCOMPARE(caption, QStringLiteral("Import Extra Curve"));
    QVERIFY(!picker.isCurveShown());
    result = 0;
    pickerClick(picker.newButton());
    QCOMPARE(picker.curveSelector()->currentIndex(), 0);
    QVERIFY(picker.isCurveShown());
    QCOMPARE(picker.curve().values[0], std::complex<float>(3.0f, -1.5f));
}

// The test class is declared in a source file, so the moc output has to be included here, after
// the class.
HALCYRA_WIDGET_TEST_MAIN(TestExtraCurvePicker)
#include "tst_extracurvepicker.moc"

// The target-response plot of the crossover page: its fixed frequencies and
// axes, the gains it draws for a two-way Linkwitz-Riley crossover of a real
// developer preset against scipy.signal, a flat target, and hiding one curve.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <complex>
#include <tuple>

#include <qwt_scale_div.h>

#include "common/plots/curveplotcurve.h"
#include "designer/pages/targetfrplot.h"
#include "pxa/dsp/crossovertarget.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/channelcrossovertarget.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxl/core/curvestyles.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/pythonoracle.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The macro is a string literal that the compiler joins with the file name, so the script is found
// whatever the working directory is.
const QString targetPlotOracle = QStringLiteral(TARGETFRPLOT_TEST_DIR "/target_response_reference.py");

// A target of constant response.
class TargetPlotConstantTarget : public Pxa::CrossoverTarget
{
public:
    // A plain real number also works as the argument, since it converts to a complex value without
    // an imaginary part.
    explicit TargetPlotConstantTarget(std::complex<double> value) : m_value(value) {}
    // The frequency is ignored, so a curve drawn from this target must have the same gain at each
    // point.
    std::complex<double> response(double) const override { return m_value; }

private:
    std::complex<double> m_value;
};

// For the section values, index selects the edge: 0 is the lower one, a high-pass, and 1 the upper
// one, a low-pass.
Pxa::TIAddr targetPlotFir(int output, const char *tag, int index = 0)
{
    return Pxa::TIAddr{"device", "output", output, "crossover-fir", tag, index};
}

// Reads the samples the curve holds, not what is painted, so values outside the visible axis range
// can be checked too.
QVector<double> targetPlotCurveYs(const CurvePlotCurve *curve)
{
    QVector<double> ys;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        ys.append(curve->sample(int(i)).y());
    return ys;
}

// Index i here belongs to index i of targetPlotCurveYs.
QVector<double> targetPlotCurveXs(const CurvePlotCurve *curve)
{
    QVector<double> xs;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        xs.append(curve->sample(int(i)).x());
    return xs;
}

} // namespace

class TestTargetFrPlot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void frequenciesAxesAndPens();
    void linkwitzRileyTwoWayMatchesScipy();
    void flatTargetDrawsZeroDecibels();
    void hidingOneChannelLeavesTheOthers();
};

void TestTargetFrPlot::frequenciesAxesAndPens()
{
    TargetFrPlot plot;
    // Qwt brings the scale divisions up to date in replot(), so the axis limits are read only
    // after it.
    plot.replot();
    const QVector<double> f = plot.frequencies();
    // Point k lies at 20 e^(k / 72.5) Hz, so the 500 points have the indices 0 to 499.
    QCOMPARE(f.size(), 500);
    QCOMPARE(f.first(), 20.0);
    // 20 e^(499 / 72.5) Hz, the last point just below 19.51 kHz.
    QVERIFY(std::abs(f.last() - 20.0 * std::exp(499.0 / 72.5)) < 1e-9);
    QVERIFY(f.last() > 19500.0 && f.last() < 19510.0);
    // Neighbouring points differ by the factor e^(1 / 72.5), about 1.01389, which spaces them
    // evenly on a logarithmic axis.
    QVERIFY(std::abs(f.at(1) / f.at(0) - 1.0139) < 1e-4);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound(), -30.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 10.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 20.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 20000.0);
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("frequency [Hz]"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("gain [dB]"));
    // Each channel has its curve from the start, without a title, and in the pen used for the net
    // curve of the same output elsewhere.
    for (int channel = 0; channel < TargetFrPlot::ChannelCount; ++channel) {
        QVERIFY(plot.curve(channel));
        QVERIFY(plot.curve(channel)->title().text().isEmpty());
        QCOMPARE(plot.curve(channel)->pen(),
                 Pxl::penForCurve(Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::OutputSide, channel)));
    }
}

void TestTargetFrPlot::linkwitzRileyTwoWayMatchesScipy()
{
    // Output 0 low-passes and output 1 high-passes at 1 kHz, both
    // Linkwitz-Riley of 4th order.
    DeveloperPresets presets;
    // The targets below are given a bare pointer to this preset, so it has to outlive them.
    std::unique_ptr<Pxa::DPreset> preset = presets.make(6500);
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
    // Output 0 uses only its upper edge, while output 1 uses both. The sections sent to the script
    // below have to match this choice.
    preset->setValue(Pxa::TIAddr{"device", "output", 0, "crossover-fir", "low-pass-only"}, true);
    preset->setValue(Pxa::TIAddr{"device", "output", 1, "crossover-fir", "low-pass-only"}, false);
    // Output 1's own upper edge: Linkwitz-Riley of 4th order at 15 kHz.
    for (const auto &[output, edge, frequency] :
         {std::tuple<int, int, double>{0, 1, 1000.0}, {1, 0, 1000.0}, {1, 1, 15000.0}}) {
        preset->setValue(targetPlotFir(output, "characteristic", edge), 3);
        preset->setValue(targetPlotFir(output, "order", edge), 4);
        preset->setValue(targetPlotFir(output, "frequency", edge), frequency);
    }
    // The script is told only about the crossover sections, so an active EQ filter would shift the
    // plotted gains and look like a fault of the crossover.
    for (int output = 0; output < 2; ++output)
        for (const Pxa::TreeItem *eq : preset->itemsMatching(
                 Pxa::TIBA{QVector<Pxa::TIAddr>{Pxa::TIAddr{"device", "output", output, "crossover-fir", "eq", -1}}}))
            QVERIFY(!eq->childValue("active", 0).toBool());
    // Reading the settings back makes a write that did not take effect show up here, and not as an
    // unexplained difference in gain.
    QCOMPARE(preset->value(targetPlotFir(0, "characteristic", 1)).toInt(), 3);
    QCOMPARE(preset->value(targetPlotFir(0, "order", 1)).toInt(), 4);
    QCOMPARE(preset->value(targetPlotFir(1, "frequency", 0)).toDouble(), 1000.0);

    // The sections as the preset holds them now.
    const double fs = Pxa::sampleRateOf(preset.get());
    // The lambda reads the preset rather than repeating the numbers set above, so both sides of
    // the comparison start from the same values.
    const auto section = [&](int output, int edge) {
        QJsonObject s;
        s["type"] = edge == 0 ? "high" : "low";
        s["order"] = preset->value(targetPlotFir(output, "order", edge)).toInt();
        s["fc"] = preset->value(targetPlotFir(output, "frequency", edge)).toDouble();
        return s;
    };
    QCOMPARE(preset->value(targetPlotFir(1, "characteristic", 1)).toInt(), 3);
    QCOMPARE(preset->value(targetPlotFir(1, "frequency", 1)).toDouble(), 15000.0);

    TargetFrPlot plot;
    QJsonObject input;
    input["fs"] = fs;
    // The script works at the plot's own frequencies, so the gains can be compared point by point
    // without interpolation.
    QJsonArray freqs;
    for (double f : plot.frequencies())
        freqs.append(f);
    input["freqs"] = freqs;
    // There is one inner array for each output, in output order: the low-pass for output 0, then
    // the high-pass and low-pass for output 1. The results are read back by the same index.
    input["channels"] = QJsonArray{QJsonArray{section(0, 1)}, QJsonArray{section(1, 0), section(1, 1)}};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(targetPlotOracle, QJsonDocument(input));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray expected = out.json.array();
    QCOMPARE(expected.size(), 2);

    for (int output = 0; output < 2; ++output) {
        const Pxa::ChannelCrossoverTarget target(preset.get(),
                                                 Pxa::TIAddr{"device", "output", output, "crossover-fir"});
        plot.setTarget(output, target);
        const QVector<double> xs = targetPlotCurveXs(plot.curve(output));
        const QVector<double> ys = targetPlotCurveYs(plot.curve(output));
        // The positions must equal the plot's frequencies, otherwise gains of different
        // frequencies would be compared below.
        QCOMPARE(xs, plot.frequencies());
        const QJsonArray gains = expected.at(output).toArray();
        // Equal sizes are needed before the loop, which uses one index for both lists.
        QCOMPARE(ys.size(), gains.size());
        // The filters are the same digital sections; 0.01 dB leaves room only
        // for rounding, far below any fault of order, edge or frequency.
        for (int k = 0; k < ys.size(); ++k)
            QVERIFY2(std::abs(ys.at(k) - gains.at(k).toDouble()) < 0.01,
                     qPrintable(QStringLiteral("output %1 at %2 Hz: %3 dB, scipy %4 dB")
                                    .arg(output)
                                    .arg(xs.at(k))
                                    .arg(ys.at(k))
                                    .arg(gains.at(k).toDouble())));
    }
    // Both meet at -6 dB at the crossover frequency.
    const Pxa::ChannelCrossoverTarget low(preset.get(), Pxa::TIAddr{"device", "output", 0, "crossover-fir"});
    // response() takes the angular frequency, hence the factor 2 pi. A Linkwitz-Riley low-pass has
    // half the amplitude at its edge, and 20 log10(0.5) is -6.0206 dB, so the sum is near 0.
    QVERIFY(std::abs(20.0 * std::log10(std::abs(low.response(2.0 * M_PI * 1000.0))) + 6.0206) < 0.01);
    plot.resize(600, 260);
    SAVE_SCREENSHOT(&plot, QStringLiteral("targetfrplot-lr4-two-way"));
}

void TestTargetFrPlot::flatTargetDrawsZeroDecibels()
{
    TargetFrPlot plot;
    // The value i has magnitude 1 but no real part, so 0 dB comes out only if the gain is taken
    // from the magnitude. The target is a temporary, so the plot has to take its samples during
    // the call.
    plot.setTarget(2, TargetPlotConstantTarget({0.0, 1.0}));
    const QVector<double> ys = targetPlotCurveYs(plot.curve(2));
    QCOMPARE(ys.size(), 500);
    // QCOMPARE allows a relative error, which is nothing at an expected value of 0. Adding 1 to
    // both sides leaves room for rounding.
    for (double y : ys)
        QCOMPARE(y + 1.0, 1.0);
    QCOMPARE(targetPlotCurveXs(plot.curve(2)).first(), 20.0);
    // A gain outside the axis range is drawn as it is; the axis stays fixed.
    plot.setTarget(3, TargetPlotConstantTarget(100.0));
    // The gain is 20 log10(100) = 40 dB, well above the axis limit of 10.
    QCOMPARE(targetPlotCurveYs(plot.curve(3)).first(), 40.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 10.0);
    // A channel that was never given a target has no points.
    QCOMPARE(plot.curve(0)->dataSize(), size_t(0));
    // A target without any response (a filter whose result is not a number)
    // lies below every axis and is drawn without trouble.
    plot.setTarget(4, TargetPlotConstantTarget(0.0));
    // The logarithm of zero is infinite, and the sample keeps that value instead of being cut to a
    // limit.
    QVERIFY(std::isinf(targetPlotCurveYs(plot.curve(4)).first()));
    plot.resize(600, 260);
    // Grabbing the widget makes it paint the infinite samples as well.
    QVERIFY(!plot.grab().isNull());
}

void TestTargetFrPlot::hidingOneChannelLeavesTheOthers()
{
    TargetFrPlot plot;
    // The exponent gives channel c a gain of -5c dB, for example -15 dB for channel 3. As no two
    // channels share a gain, a mix-up of curves would show.
    for (int channel = 0; channel < TargetFrPlot::ChannelCount; ++channel)
        plot.setTarget(channel, TargetPlotConstantTarget(std::pow(10.0, -channel / 4.0)));
    // The visibility comes first and the channel second.
    plot.setChannelVisible(false, 3);
    for (int channel = 0; channel < TargetFrPlot::ChannelCount; ++channel) {
        QCOMPARE(plot.curve(channel)->isVisible(), channel != 3);
        // Hiding must leave the 500 samples in place, so the curve can be shown again without
        // setting its target anew.
        QCOMPARE(plot.curve(channel)->dataSize(), size_t(500));
        QVERIFY(std::abs(targetPlotCurveYs(plot.curve(channel)).first() + 5.0 * channel) < 1e-9);
    }
    plot.setChannelVisible(true, 3);
    QVERIFY(plot.curve(3)->isVisible());
    // Hidden once more so that the screenshot shows the plot without this curve.
    plot.setChannelVisible(false, 3);
    plot.resize(600, 260);
    SAVE_SCREENSHOT(&plot, QStringLiteral("targetfrplot-channel-3-hidden"));
}

// The class is declared in this source file, so its moc output has to be included after it.
HALCYRA_WIDGET_TEST_MAIN(TestTargetFrPlot)
#include "tst_targetfrplot.moc"

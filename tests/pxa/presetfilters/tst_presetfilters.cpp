// Channel filters, crossover targets and the sample rate read from whole presets.
#include "pxa/presetfilters/channelcrossovertarget.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "support/eqtypes.h"
#include "support/testmain.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace Pxa;
using cd = std::complex<double>;

namespace {

// Builds small preset trees in memory and checks what is derived from them: the sample rate, the
// filter chain of an output, a band written back, and a crossover target with its partner
// channels. Each preset is made from a description that buildSchema has filled; setCrossover and
// addEq then give values to single outputs found through crossoverAddress. The expected responses
// come from filters built directly from the same numbers and are compared at the frequencies that
// probe returns. The enumeration selects whether the schema has a sample rate item and of which
// type.
enum class SampleRateItem { None, Number, Text };

// configuration > device > samplerate (0..1, a number or a text), output (1..4)
// output > crossover-fir (1..1) > characteristic[2] (enum), order[2], frequency[2],
//   low-pass-only, eq (0..20) > eqtype (enum), frequency, gain, quality, active
void buildSchema(PresetDescription &d, SampleRateItem sampleRate)
{
    d.setName("dsp-test");
    d.setRootTag("configuration");
    d.setHasRoutingMatrix(false);
    for (const char *tag : {"configuration", "device", "output", "crossover-fir", "eq"})
        d.addItemDescription(QString(tag).toUpper(), tag, QMetaType::Void);
    auto *characteristic = d.addItemDescription("Characteristic", "characteristic", TreeItemDescription::EnumType);
    // Tests store positions in this list: 2 is Butterworth and 3 is Linkwitz-Riley.
    characteristic->setValueList({"Critical", "Bessel", "Butterworth", "Linkwitz-Riley"});
    characteristic->setDefaultValue(1);
    auto *order = d.addItemDescription("Order", "order", QMetaType::Int);
    order->setDefaultValue(2);
    auto *frequency = d.addItemDescription("Frequency", "frequency", QMetaType::Double);
    frequency->minimum = 20;
    frequency->maximum = 24000;
    frequency->setDefaultValue(1000.0);
    d.addItemDescription("Low Pass Only", "low-pass-only", QMetaType::Bool)->setDefaultValue(false);
    auto *eqtype = d.addItemDescription("EQ Type", "eqtype", TreeItemDescription::EnumType);
    eqtype->setValueList(eqTypeNames());
    eqtype->setDefaultValue(4);
    auto *gain = d.addItemDescription("Gain", "gain", QMetaType::Double);
    gain->minimum = -30;
    gain->maximum = 15;
    // Gains are kept in tenths, so 4.5 is stored as 45 steps and comes back unchanged. Test gains
    // therefore have at most one decimal, and qualities, kept in hundredths, at most two.
    gain->setTransformFactor(10);
    gain->setDefaultValue(0.0);
    auto *quality = d.addItemDescription("Quality", "quality", QMetaType::Double);
    quality->minimum = 0.1;
    quality->maximum = 20;
    quality->setTransformFactor(100);
    quality->setDefaultValue(1.0);
    d.addItemDescription("Active", "active", QMetaType::Bool)->setDefaultValue(true);

    d.connectChild("configuration", "device", 1, 1);
    if (sampleRate != SampleRateItem::None) {
        auto *sr = d.addItemDescription("Sample Rate", "samplerate",
                                        sampleRate == SampleRateItem::Number ? QMetaType::Double : QMetaType::QString);
        sr->setDefaultValue(sampleRate == SampleRateItem::Number ? QVariant(48000.0) : QVariant("48000"));
        d.connectChild("device", "samplerate", 1, 1);
    }
    // The lower bound of one gives a new preset its output 0, which biquadWriteBack uses without
    // raising the child count.
    d.connectChild("device", "output", 1, 4);
    d.connectChild("output", "crossover-fir", 1, 1);
    // Each of these occurs twice, once for each crossover edge. The frequency description is
    // shared with the eq node below, so both have the same range and default.
    for (const char *tag : {"characteristic", "order", "frequency"})
        d.connectChild("crossover-fir", tag, 2, 2);
    d.connectChild("crossover-fir", "low-pass-only", 1, 1);
    // A crossover starts without bands; addEq appends them one at a time.
    d.connectChild("crossover-fir", "eq", 0, 20);
    for (const char *tag : {"eqtype", "frequency", "gain", "quality", "active"})
        d.connectChild("eq", tag, 1, 1);
}

// Outputs count from zero, so with three of them the valid numbers are 0 to 2. The output must
// exist before the address is used, because setCrossover and addEq use the item they look up
// without a null check.
TIAddr crossoverAddress(int output) { return TIAddr{"device", "output", output, "crossover-fir"}; }

// Sets the two crossover edges of an output: (characteristic, order, frequency) each.
void setCrossover(DPreset &p, int output, int c0, int o0, double f0, int c1, int o1, double f1)
{
    TreeItem *x = p.item(crossoverAddress(output));
    // Index 0 is the high-pass edge and index 1 the low-pass edge, so f0 is the lower end of the
    // pass band and f1 the upper end.
    x->child("characteristic", 0)->setValue(c0);
    x->child("order", 0)->setValue(o0);
    x->child("frequency", 0)->setValue(f0);
    x->child("characteristic", 1)->setValue(c1);
    x->child("order", 1)->setValue(o1);
    x->child("frequency", 1)->setValue(f1);
}

// Appends a band, so the order of the calls becomes the order of the bands in the filter chain.
// The returned node belongs to the tree and is not deleted by the caller.
TreeItem *addEq(DPreset &p, int output, int type, double f, double gain, double q, bool active)
{
    TreeItem *x = p.item(crossoverAddress(output));
    TreeItem *eq = x->addChild("eq");
    eq->setChildValue("eqtype", type);
    eq->setChildValue("frequency", f);
    eq->setChildValue("gain", gain);
    eq->setChildValue("quality", q);
    eq->setChildValue("active", active);
    return eq;
}

// The result is an angular frequency, not Hz. Steps have a constant ratio: probe(0) stands for 20
// Hz and probe(12) for 20 * 1.25^12, about 291 Hz, each multiplied by 2 pi.
double probe(int i) { return 2 * M_PI * 20.0 * std::pow(1.25, i); } // 20 Hz .. about 21 kHz for i < 32

} // namespace

class TestPresetFilters : public QObject
{
    Q_OBJECT

private slots:
    void sampleRate();
    void channelFilterOfEveryEqType_data();
    void channelFilterOfEveryEqType();
    void biquadWriteBack();
    void crossoverTarget();
};

void TestPresetFilters::sampleRate()
{
    QCOMPARE(sampleRateOf(nullptr), 48000.0);
    // The presets below keep working on these descriptions, so they are declared first and thus
    // destroyed last.
    PresetDescription none, number, text;
    buildSchema(none, SampleRateItem::None);
    buildSchema(number, SampleRateItem::Number);
    buildSchema(text, SampleRateItem::Text);
    DPreset withoutItem(&none);
    QCOMPARE(sampleRateOf(&withoutItem), 48000.0);
    DPreset numeric(&number);
    // 96000 differs both from the item's default and from the fallback of 48000, so the result can
    // only come from the stored value.
    QVERIFY(numeric.setValue(TIAddr{"device", "samplerate"}, 96000.0));
    QCOMPARE(sampleRateOf(&numeric), 96000.0);
    DPreset textual(&text);
    QVERIFY(textual.setValue(TIAddr{"device", "samplerate"}, QString("44100")));
    QCOMPARE(sampleRateOf(&textual), 44100.0);
    // Text that is no number gives 0, not the 48000 used when the preset or the item is missing,
    // so a caller can tell the two cases apart.
    textual.setValue(TIAddr{"device", "samplerate"}, QString("fast"));
    QCOMPARE(sampleRateOf(&textual), 0.0);
}

void TestPresetFilters::channelFilterOfEveryEqType_data()
{
    QTest::addColumn<double>("fs");
    QTest::newRow("48 kHz") << 48000.0;
    QTest::newRow("96 kHz") << 96000.0;
}

// A channel with a Linkwitz-Riley/Butterworth crossover and EQ bands of every
// type (some inactive): its filter is the crossover times the active bands,
// each band exactly the biquad built directly from the same values.
void TestPresetFilters::channelFilterOfEveryEqType()
{
    QFETCH(double, fs);
    PresetDescription d;
    buildSchema(d, SampleRateItem::Number);
    DPreset p(&d);
    p.setValue(TIAddr{"device", "samplerate"}, fs);
    // Outputs 0 to 2 now exist; the test reads output 2 and uses output 1 as the neighbour.
    p.setChildCount(TIAddr{"device"}, "output", 3);
    // High-pass at 120 Hz, Linkwitz-Riley of order 4; low-pass at 2500 Hz, Butterworth of order 3.
    setCrossover(p, 2, 3, 4, 120.0, 2, 3, 2500.0);

    struct Band { int type; double f, gain, q; bool active; };
    // One band for each type from 0 to 10. Types 3 and 7 are inactive, which leaves nine bands for
    // the chain.
    const QVector<Band> bands = {
        {0, 9000, 0.0, 1.0, true}, {1, 12000, 0.0, 0.71, true}, {2, 40, 0.0, 1.0, true},
        {3, 30, 0.0, 0.5, false}, {4, 1000, 4.5, 2.5, true}, {5, 200, -3.0, 1.0, true},
        {6, 150, 6.0, 0.7, true}, {7, 8000, -2.5, 1.0, false}, {8, 6000, 3.5, 0.9, true},
        {9, 700, 0.0, 1.0, true}, {10, 1500, 0.0, 3.0, true}};
    for (const Band &b : bands)
        addEq(p, 2, b.type, b.f, b.gain, b.q, b.active);
    // Another channel's bands do not leak in.
    addEq(p, 1, 4, 500, 12.0, 1.0, true);

    const auto channel = channelFilterOf(&p, crossoverAddress(2));
    // Two crossover edges plus nine active bands: an inactive band is left out and not replaced by
    // a bypass.
    QCOMPARE(channel->filters().size(), size_t(2 + 9));
    const FrequencyGrid grid = FrequencyGrid::forSampleRate(fs);
    // The arguments are frequency, high-pass flag, characteristic and order, while setCrossover
    // takes the characteristic first and the frequency last.
    const IirFilter hp(120.0, 1, 3, 4, grid), lp(2500.0, 0, 2, 3, grid);
    for (int i = 0; i < 32; ++i) {
        const double w = probe(i);
        // The filters run in series, so their complex responses multiply.
        cd expected = hp.response(w) * lp.response(w);
        for (const Band &b : bands) {
            if (b.active)
                expected *= BiquadFilter(b.f, b.type, b.q, b.gain, grid).response(w);
        }
        // The tolerance is absolute up to a magnitude of 1 and grows with the response above it:
        // at a magnitude of 2 it is 2e-12.
        QVERIFY2(std::abs(channel->response(w) - expected) <= 1e-12 * std::max(1.0, std::abs(expected)),
                 qPrintable(QString("at %1 Hz").arg(w / (2 * M_PI))));
    }
    // The chain holds its members in order: crossover, then the active bands.
    const auto *band = dynamic_cast<const BiquadFilter *>(channel->filters()[2].get());
    // The cast gives null if the third member is no biquad. Index 2 is the first place after the
    // two edges, so the band of type 0 must be there.
    QVERIFY(band);
    QCOMPARE(band->type(), 0);
    QCOMPARE(band->grid().sampleRate, fs);

    // Low-pass only drops the high-pass edge.
    p.setValue(crossoverAddress(2).child("low-pass-only"), true);
    // The low-pass edge remains with the nine bands, so members after the crossover move down by
    // one index.
    QCOMPARE(channelFilterOf(&p, crossoverAddress(2))->filters().size(), size_t(1 + 9));
}

void TestPresetFilters::biquadWriteBack()
{
    PresetDescription d;
    buildSchema(d, SampleRateItem::None);
    DPreset p(&d);
    // The band starts inactive and with another frequency, gain and quality, so a value that the
    // write forgets shows up below.
    TreeItem *eq = addEq(p, 0, 4, 1000, 0.0, 1.0, false);
    // Here the quality comes before the gain, the reverse of addEq: 0.8 is the quality and -4.5
    // the gain.
    const BiquadFilter bq(3150.0, HighShelf12, 0.8, -4.5);
    writeBiquadToItem(bq, eq);
    QCOMPARE(eq->childValue("eqtype").toInt(), int(HighShelf12));
    QCOMPARE(eq->childValue("frequency").toDouble(), 3150.0);
    QCOMPARE(eq->childValue("gain").toDouble(), -4.5);
    QCOMPARE(eq->childValue("quality").toDouble(), 0.8);
    QCOMPARE(eq->childValue("active").toBool(), true);
    // Both numbers fit the storage steps, -45 tenths and 80 hundredths, so the filter read back
    // can match the original within rounding.
    const auto back = biquadFromTreeItem(eq, 48000.0);
    for (int i = 0; i < 32; ++i)
        QVERIFY(std::abs(back->response(probe(i)) - bq.response(probe(i))) < 1e-12);
}

void TestPresetFilters::crossoverTarget()
{
    PresetDescription d;
    buildSchema(d, SampleRateItem::None);
    // On the heap, so that the preset can be deleted at the end while the targets are still in
    // use.
    auto *p = new DPreset(&d);
    p->setChildCount(TIAddr{"device"}, "output", 3);
    // Three ways: low 40 Hz .. 300 Hz, mid 250 Hz .. 2.4 kHz, high 2 kHz .. 20 kHz.
    setCrossover(*p, 0, 2, 2, 40.0, 3, 4, 300.0);
    setCrossover(*p, 1, 3, 4, 250.0, 3, 4, 2400.0);
    setCrossover(*p, 2, 3, 4, 2000.0, 2, 2, 20000.0);
    addEq(*p, 1, 4, 1000, -3.0, 2.0, true);

    // Without partners there is nothing to pull, so the target must equal the channel's own filter
    // exactly, with no tolerance.
    ChannelCrossoverTarget alone(p, crossoverAddress(1));
    const auto own = channelFilterOf(p, crossoverAddress(1));
    for (int i = 0; i < 32; ++i)
        QCOMPARE(alone.response(probe(i)), own->response(probe(i)));

    ChannelCrossoverTarget target(p, crossoverAddress(1));
    target.setLowerPartner(crossoverAddress(0), 0.3);
    target.setUpperPartner(crossoverAddress(2), 0.7);
    // Independent evaluation of the rule: each partner moves the magnitude along
    // the own phase towards the pair's crossover target.
    const auto low = channelFilterOf(p, crossoverAddress(0));
    const auto high = channelFilterOf(p, crossoverAddress(2));
    // A pair joins the high-pass edge of the upper channel with the low-pass edge of the lower
    // one: 250 Hz from output 1 with 300 Hz from output 0, then 2000 Hz from output 2 with 2400 Hz
    // from output 1.
    const IirFilter lowerPairHp(250.0, 1, 3, 4), lowerPairLp(300.0, 0, 3, 4);
    const IirFilter upperPairHp(2000.0, 1, 3, 4), upperPairLp(2400.0, 0, 3, 4);
    for (int i = 0; i < 32; ++i) {
        const double w = probe(i);
        cd h = own->response(w);
        // Changes h in place and keeps its phase. With a pair target of 1.0, an own magnitude of
        // 0.5, a partner of 0.3 and a weight of 0.3, c is 0.2 * 0.3 = 0.06 and the magnitude
        // becomes 0.56.
        const auto pull = [&](double pairTarget, double partner, double weight) {
            const double c = (pairTarget - (std::abs(h) + partner)) * weight;
            h += c * std::exp(cd(0.0, std::arg(h)));
        };
        // The order counts: the upper pull starts from the magnitude that the lower pull has
        // already changed.
        pull(std::abs(lowerPairHp.response(w) * lowerPairLp.response(w)), std::abs(low->response(w)), 0.3);
        pull(std::abs(upperPairHp.response(w) * upperPairLp.response(w)), std::abs(high->response(w)), 0.7);
        const cd expected = h;
        QVERIFY2(std::abs(target.response(w) - expected) < 1e-9,
                 qPrintable(QString("at %1 Hz").arg(w / (2 * M_PI))));
    }

    // On the grid's steps (the filters turn the unit-circle point from bin to
    // bin) the same values, within 1e-10 of the largest, alone and pulled.
    const FrequencyGrid g = FrequencyGrid::standard();
    for (const ChannelCrossoverTarget *t : {&alone, &target}) {
        std::vector<cd> steps(g.pointCount);
        // Fills the caller's buffer with the responses at 0, 1, 2 and so on times the angular
        // step, so the buffer must hold as many values as are asked for.
        t->responseOnSteps(g.angularStep, steps.size(), steps.data());
        std::vector<cd> points(g.pointCount);
        double peak = 0.0;
        for (arma::uword i = 0; i < g.pointCount; ++i) {
            points[i] = t->response(double(i) * g.angularStep);
            peak = std::max(peak, std::abs(points[i]));
        }
        // A second loop is needed because the tolerance depends on the largest magnitude, which is
        // known only after all points are evaluated. Measuring against the peak keeps near-zero
        // points from failing on rounding carried along the steps.
        for (arma::uword i = 0; i < g.pointCount; ++i)
            QVERIFY2(std::abs(steps[i] - points[i]) <= 1e-10 * peak, qPrintable(QString("point %1").arg(i)));
    }

    // The filters outlive the preset.
    const cd before = target.response(probe(12));
    delete p;
    QCOMPARE(target.response(probe(12)), before);
    // A new partner has to be read from the preset, so adding one after the deletion is an error,
    // while existing partners go on working.
    QVERIFY_EXCEPTION_THROWN(target.setLowerPartner(crossoverAddress(0), 0.5), std::logic_error);
}

HALCYRA_TEST_MAIN(TestPresetFilters)
#include "tst_presetfilters.moc"

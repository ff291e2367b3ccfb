// Channel filters and limiters written into the outputs of DSP presets of
// both kinds (outputs with IIR "filter" children, type 252, and without,
// type 251), the fold of a channel into one FIR, the log of what an output
// cannot carry, neutral FIRs, the transfer of an array's FIRs and the
// equivalence of presets on their outputs.

#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/channelwriteout.h"
#include "support/testmain.h"

namespace {

// Every expected number below hangs on this chain, so changing a value here means changing the
// tests: a fourth-order Butterworth at 100 Hz, -3 dB at 2 kHz, +2 dB at 8 kHz, a gain of -1.5 dB
// and 46 dB of level terms (20 dBu plus 26 dB external gain). The caller picks the delay in
// samples at 48 kHz.
Pxl::ChannelFilterStackPtr writeoutStack(double delaySamples)
{
    auto stack = std::make_shared<Pxl::ChannelFilterStack>();
    stack->appendIirFilter(std::make_shared<Pxa::IirFilter>(100.0, 1, Pxa::IirFilter::Butterworth, 4));
    stack->appendEqFilter(std::make_shared<Pxa::BiquadFilter>(2000.0, 0, 2.0, -3.0));
    stack->appendEqFilter(std::make_shared<Pxa::BiquadFilter>(8000.0, 0, 1.0, 2.0));
    // The stack holds its delay in seconds; 7.4 samples become about 154 microseconds.
    stack->setDelay(delaySamples / 48000.0);
    stack->setGainDb(-1.5);
    stack->setOutputLevelDbu(20.0);
    stack->setExternalGainDb(26.0);
    return stack;
}

// Thresholds differ from band to band (peak 10, 20, 30; RMS 5, 10, 15), so limiters() can tell
// which band landed in which child and not just that one did.
Pxl::SpeakerComponentDescription::Limiter writeoutLimiter(int peakBands, int rmsBands)
{
    Pxl::SpeakerComponentDescription::Limiter limiter;
    limiter.ampMaxPower = 250.0;
    limiter.speakerImpedance = 4.0;
    for (int i = 0; i < peakBands; ++i) {
        Pxl::SpeakerComponentDescription::Limiter::Band band;
        band.powerThreshold = 10.0 * (i + 1);
        // One equaliser of 0 dB per peak band is enough to show that a band's equalisers travel
        // with it; limiters() counts it.
        band.eqs << std::make_shared<Pxa::BiquadFilter>(1000.0 * (i + 1), 0, 1.0, 0.0);
        limiter.bands << band;
    }
    for (int i = 0; i < rmsBands; ++i) {
        Pxl::SpeakerComponentDescription::Limiter::RmsBand band;
        band.powerThreshold = 5.0 * (i + 1);
        band.timeConstant = 2.0;
        band.releaseRate = 6.0;
        limiter.rmsBands << band;
    }
    return limiter;
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots; a slot ending in _data fills the
// table of rows from which the slot of the same name fetches its arguments.
class TestChannelWriteout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void channelIntoBothKindsOfOutput_data();
    void channelIntoBothKindsOfOutput();
    void foldingKeepsWholeSamples_data();
    void foldingKeepsWholeSamples();
    void foldedChannelCarriesItsChainOnce_data();
    void foldedChannelCarriesItsChainOnce();
    void limiters_data();
    void limiters();
    void preparedPreset();
    void outputStackChecks_data();
    void outputStackChecks();
    void transferredFirsAndEquivalence();

private:
    // Built once in initTestCase() and shared by the tests that need presets. A preset it creates
    // belongs to the caller, which is why each result goes into a unique_ptr.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestChannelWriteout::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestChannelWriteout::channelIntoBothKindsOfOutput_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("filters");
    // "eq" children: type 252 the two equalisers; type 251 the IIR filter's
    // two sections, the two equalisers, raised to its minimum of 8.
    QTest::addColumn<int>("eqs");
    QTest::newRow("with filter children") << 252 << 1 << 2;
    QTest::newRow("without filter children") << 251 << 0 << 8;
}

// Writes one unfolded chain into an output item and reads the children back. With "filter"
// children the IIR filter stays one item with its order; without them it is spread over "eq"
// children placed ahead of the equalisers.
void TestChannelWriteout::channelIntoBothKindsOfOutput()
{
    QFETCH(int, presetType);
    QFETCH(int, filters);
    QFETCH(int, eqs);
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(presetType));
    Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", 0});
    // A delay of 7.4 samples must arrive as the integer 7 further down: the item holds whole
    // samples, and the fraction is lost unless the chain is folded into a FIR first.
    const Pxl::ChannelFilterStackPtr stack = writeoutStack(7.4);
    Pxl::writeChannel(*stack, output);
    QCOMPARE(output->childCount("filter"), filters);
    QCOMPARE(output->childCount("eq"), eqs);
    // Counts the "eq" children taken up by IIR sections, and so ends as the index of the first
    // real equaliser: 0 for type 252, 2 for type 251, where a fourth-order filter gives two
    // sections.
    int k = 0;
    if (filters == 0) {
        const auto *iir = dynamic_cast<const Pxa::IirFilter *>(stack->iirFilters().front().get());
        for (const Pxa::BiquadFilter &section : iir->sections()) {
            const Pxa::TreeItem *eq = output->child("eq", k++);
            QCOMPARE(eq->childValue("active").toBool(), true);
            QCOMPARE(eq->childValue("eqtype").toInt(), section.type());
            QVERIFY(std::abs(eq->childValue("frequency").toDouble() - section.frequency()) < 0.5);
            QVERIFY(std::abs(eq->childValue("quality").toDouble() - section.q()) < 0.01);
        }
    } else {
        QCOMPARE(output->child("filter")->childValue("order").toInt(), 4);
    }
    // The equalisers keep their order behind any IIR sections: the 2 kHz one at k, the 8 kHz one
    // with its +2 dB at k + 1.
    QVERIFY(std::abs(output->child("eq", k)->childValue("frequency").toDouble() - 2000.0) < 0.5);
    QVERIFY(std::abs(output->child("eq", k + 1)->childValue("gain").toDouble() - 2.0) < 0.05);
    QCOMPARE(output->childValue("delay").toInt(), 7);
    QVERIFY(std::abs(output->childValue("extgain").toDouble() - 26.0) < 0.1);
    // The output level is written as a voltage: 20 dBu is 0.7746 V times 10^(20/20), about 7.746
    // V.
    QVERIFY(std::abs(output->childValue("maxv").toDouble() - 7.746) < 0.05);
}

// The whole part is the nearest integer, not the floor: 2.7 gives 3, which leaves the FIR to
// advance the signal by 0.3 samples. It can do so because it has a bulk delay to take that from.
void TestChannelWriteout::foldingKeepsWholeSamples_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("whole");
    QTest::newRow("2.3 samples") << 2.3 << 2;
    QTest::newRow("2.7 samples") << 2.7 << 3;
    QTest::newRow("no delay") << 0.0 << 0;
}

// Checks how folding divides the chain. Whole samples of delay, output level and external gain
// stay on the stack; filters, gain, polarity and the fraction of a sample move into the FIR, so
// the copy must read 0 dB and not inverted.
void TestChannelWriteout::foldingKeepsWholeSamples()
{
    QFETCH(double, delay);
    QFETCH(int, whole);
    const Pxl::ChannelFilterStackPtr stack = writeoutStack(delay);
    stack->setInverted(true);
    const std::vector<Pxl::ChannelFilterStackPtr> folded = Pxl::firizeChannelStacks({stack});
    QCOMPARE(int(folded.size()), 1);
    const Pxl::ChannelFilterStack &copy = *folded.front();
    // The FIR's own 256 samples of bulk delay are not taken off here, so a chain without delay
    // keeps exactly 0 and the value cannot turn negative.
    QVERIFY(std::abs(copy.channelDelay() * 48000.0 - whole) < 1e-9);
    QVERIFY(std::abs(copy.gainDb()) < 1e-9);
    QVERIFY(!copy.isInverted());
    QCOMPARE(copy.outputLevelDbu(), 20.0);
    QCOMPARE(copy.externalGainDb(), 26.0);
    // The stack hands out its FIR through a general filter type; the cast gives access to the
    // taps, and the check after it stops the test before a null pointer is used.
    const auto *fir = dynamic_cast<const Pxa::FirFilter *>(copy.firFilter().get());
    QVERIFY(fir);
    QCOMPARE(int(fir->taps().n_elem), Pxl::foldedFirTapCount);
    // The source is untouched: its delay, gain and polarity stay.
    QVERIFY(std::abs(stack->channelDelay() * 48000.0 - delay) < 1e-9);
    QVERIFY(stack->isInverted());
    QVERIFY(!stack->hasFir());
    // The inversion went into the FIR: at 1 kHz the folded response (after
    // the FIR's bulk delay of 256 samples) is the inverted chain without its
    // level terms and whole samples, within 0.2 dB and 2 degrees.
    const double omega = 2.0 * M_PI * 1000.0;
    // The unfolded response includes output level and external gain, 46 dB or a factor of about
    // 199.5, which the FIR does not carry and which must be divided out.
    const double levels = std::pow(10.0, (20.0 + 26.0) / 20.0);
    // The positive phase takes the whole samples back out, 7.5 degrees each at 1 kHz. The fraction
    // stays in: 0.3 samples are 2.25 degrees, just over the limit below, so a FIR that dropped it
    // would fail.
    const std::complex<double> chain =
        stack->response(omega) / levels * std::polar(1.0, omega * double(whole) / 48000.0);
    // At 1 kHz 256 samples are 5 1/3 periods; without this correction the phase would be 120
    // degrees off.
    const std::complex<double> got = fir->responseAt(omega) * std::polar(1.0, omega * 256.0 / 48000.0);
    const double db = 20.0 * std::log10(std::abs(got) / std::abs(chain));
    QVERIFY2(std::abs(db) < 0.2, qPrintable(QString::number(db)));
    // Taking the angle of the quotient avoids subtracting two phases that may have wrapped
    // differently. A lost inversion would show here as about 180 degrees.
    const double degrees = std::abs(std::arg(got / chain)) * 180.0 / M_PI;
    QVERIFY2(degrees < 2.0, qPrintable(QString::number(degrees)));
    QVERIFY(copy.channelDelay() >= 0.0);
}

void TestChannelWriteout::foldedChannelCarriesItsChainOnce_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<bool>("inverted");
    QTest::newRow("outputs with filter children") << 252 << false;
    QTest::newRow("outputs without filter children, inverted") << 251 << true;
}

// The FIR a chain is folded into replaces the chain: the folded stack as a
// whole, and the output item written from it as the simulation reads it
// back, respond as the unfolded stack does (after the FIR's bulk delay of 256
// samples), within the FIR's design error, at frequencies where the chain's
// IIR filter and equalisers shape it. Filters kept beside the FIR would
// count twice (-3 dB more at 2 kHz, +2 dB more at 8 kHz).
void TestChannelWriteout::foldedChannelCarriesItsChainOnce()
{
    QFETCH(int, presetType);
    QFETCH(bool, inverted);
    // The 2.3 samples split into 2 on the stack and 0.3 in the FIR, so the comparison covers both
    // halves of the delay as well as the filters.
    const Pxl::ChannelFilterStackPtr stack = writeoutStack(2.3);
    stack->setInverted(inverted);
    const std::vector<Pxl::ChannelFilterStackPtr> folded = Pxl::firizeChannelStacks({stack});
    const Pxl::ChannelFilterStack &copy = *folded.front();
    QVERIFY(copy.iirFilters().empty());
    QVERIFY(copy.eqFilters().empty());

    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(presetType));
    Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", 0});
    Pxl::writeChannel(copy, output);
    // Holds for type 252 too, although its outputs can have "filter" children: the IIR filter now
    // lives in the FIR.
    QCOMPARE(output->childCount("filter"), 0);
    // Reading the item back tests what was really stored, including the tap order and the integer
    // delay, rather than the stack it was written from.
    const Pxl::ChannelFilterStackPtr readBack = Pxl::channelFilterStackFromItem(output, 48000.0, true);
    QVERIFY(readBack);

    const double levels = std::pow(10.0, (20.0 + 26.0) / 20.0);
    const double bulk = 256.0 / 48000.0;
    // 2 kHz and 8 kHz are the equalisers' centres, where counting one twice gives an error of 3 or
    // 2 dB against a limit of 0.2 dB.
    for (const double hz : {500.0, 1000.0, 2000.0, 8000.0}) {
        const double omega = 2.0 * M_PI * hz;
        // Here the bulk delay is added to the expected response instead of being removed from the
        // measured one. The whole samples need no correction, as both sides contain them.
        const std::complex<double> expected = stack->response(omega) * std::polar(1.0, -omega * bulk);
        const struct
        {
            const char *what;
            // The folded stack still applies its level terms, while the response read back from
            // the item comes without them; multiplying by levels puts both on the scale of the
            // expected one.
            std::complex<double> response;
        } found[] = {{"folded stack", copy.response(omega)}, {"written output", readBack->response(omega) * levels}};
        for (const auto &f : found) {
            const double db = 20.0 * std::log10(std::abs(f.response) / std::abs(expected));
            // At 8 kHz one sample is 60 degrees, so the limit of 2 degrees pins the total delay to
            // about a thirtieth of a sample.
            const double degrees = std::abs(std::arg(f.response / expected)) * 180.0 / M_PI;
            QVERIFY2(std::abs(db) < 0.2 && degrees < 2.0,
                     qPrintable(QStringLiteral("%1 at %2 Hz: %3 dB, %4 degrees off").arg(f.what).arg(hz).arg(db).arg(degrees)));
        }
    }
}

// An empty warning marks the row in which no message is expected.
void TestChannelWriteout::limiters_data()
{
    QTest::addColumn<int>("peaks");
    QTest::addColumn<int>("rms");
    QTest::addColumn<QString>("warning");
    QTest::newRow("three peak bands for two")
        << 3 << 1 << "DSD defines too many peak limiters: 3 defined 2 allowed";
    QTest::newRow("three RMS bands for two") << 1 << 3 << "DSD defines too many RMS limiters: 3 defined 2 allowed";
    QTest::newRow("as many as allowed") << 2 << 2 << "";
}

// The item has two children of each limiter kind whatever the description holds. Bands fill them
// in order, surplus ones are dropped with a warning, and children left over are inactive.
void TestChannelWriteout::limiters()
{
    QFETCH(int, peaks);
    QFETCH(int, rms);
    QFETCH(QString, warning);
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", 0});
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // The warning has to be announced before this call, because Qt Test matches messages as they
    // arrive and fails the test if an announced one does not appear.
    Pxl::writeLimiters(writeoutLimiter(peaks, rms), output);
    QCOMPARE(output->childValue("impedance").toDouble(), 4.0);
    QCOMPARE(output->childValue("maxw").toDouble(), 250.0);
    QCOMPARE(output->childCount("band-peaklimiter"), 2);
    QCOMPARE(output->childCount("band-rmslimiter"), 2);
    for (int i = 0; i < 2; ++i) {
        const Pxa::TreeItem *peak = output->child("band-peaklimiter", i);
        // With one peak band the second child must be inactive; with three, both are active and
        // the band of threshold 30 has no place.
        QCOMPARE(peak->childValue("active").toBool(), i < peaks);
        if (i < peaks) {
            QCOMPARE(peak->childValue("powerthreshold").toDouble(), 10.0 * (i + 1));
            QCOMPARE(peak->childCount("eq"), 1);
        }
        const Pxa::TreeItem *band = output->child("band-rmslimiter", i);
        QCOMPARE(band->childValue("active").toBool(), i < rms);
        if (i < rms) {
            QCOMPARE(band->childValue("powerthreshold").toDouble(), 5.0 * (i + 1));
            QCOMPARE(band->childValue("timeconstant").toDouble(), 2.0);
            QCOMPARE(band->childValue("release-rate").toDouble(), 6.0);
        }
    }
}

void TestChannelWriteout::preparedPreset()
{
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(251));
    Pxl::preparePresetForChannels(*preset);
    Pxa::TreeItem *device = preset->deviceItem();
    QCOMPARE(device->childCount("xhardwareinput"), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(device->child("xhardwareinput", i)->childValue("active").toBool(), true);
        // The input types run downwards over the three inputs: 2, 1, 0.
        QCOMPARE(device->child("xhardwareinput", i)->childValue("rq-inputtype").toInt(), 2 - i);
    }
    const QVector<float> fir = preset->value(Pxa::TIAddr{"device", "input", "fir"}).value<QVector<float>>();
    // The size check also guards last() below: if the item held another type, value() would give
    // an empty vector.
    QCOMPARE(fir.size(), Pxl::neutralFirTapCount);
    // Taps are stored last first: the unit impulse's 1 stands at the end.
    QCOMPARE(fir.last(), 1.0f);
    // Together with the 1 at the end, this count proves that no other tap differs from zero.
    QCOMPARE(std::count(fir.begin(), fir.end(), 0.0f), fir.size() - 1);
}

// Each faulty row breaks a single condition, so its message can be traced to one check. The gain
// rows bracket the tolerance: 0.04 dB passes, -0.5 dB is reported.
void TestChannelWriteout::outputStackChecks_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("fir");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("fit") << 0.0 << false << 3.0 << true << QStringList();
    QTest::newRow("no FIR") << 0.0 << false << 3.0 << false << QStringList{"output CFS doesn't have FIR defined"};
    QTest::newRow("gain") << -0.5 << false << 3.0 << true
                          << QStringList{"output CFS has a non-zero gain (-0.5 dB) defined (not supported)"};
    QTest::newRow("small gain") << 0.04 << false << 3.0 << true << QStringList();
    QTest::newRow("inverted") << 0.0 << true << 3.0 << true
                              << QStringList{"output CFS is phase inverted (not supported)"};
    QTest::newRow("fraction") << 0.0 << false << 3.5 << true << QStringList{"output CFS has subsample delay: 3.5"};
}

void TestChannelWriteout::outputStackChecks()
{
    QFETCH(double, gain);
    QFETCH(bool, inverted);
    QFETCH(double, delay);
    QFETCH(bool, fir);
    QFETCH(QStringList, messages);
    Pxl::ChannelFilterStack stack;
    stack.setGainDb(gain);
    stack.setInverted(inverted);
    stack.setDelay(delay / 48000.0);
    if (fir)
        stack.setFir(Pxa::FilterPtr(Pxa::makeUnitImpulseFir(4, Pxa::FrequencyGrid::standard()).release()));
    for (const QString &message : messages)
        QTest::ignoreMessage(message.startsWith("output CFS has subsample") ? QtWarningMsg : QtCriticalMsg,
                             qPrintable(message));
    // The log is the sole result examined here, so the messages announced above are the
    // assertions.
    Pxl::checkOutputStack(stack);
}

void TestChannelWriteout::transferredFirsAndEquivalence()
{
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    // Two outputs with different taps and a comparison on the second one show that channel i goes
    // to output i.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 2);
    std::vector<Pxl::BeamsteeringArray::Channel> channels;
    for (int i = 0; i < 2; ++i) {
        auto stack = std::make_shared<Pxl::ChannelFilterStack>();
        arma::fvec taps(8, arma::fill::zeros);
        taps(size_t(i + 1)) = 0.5f;
        stack->setFir(Pxa::FilterPtr(Pxa::makeFirFilter(taps, Pxa::FrequencyGrid::standard(), true).release()));
        stack->setDelay(2.0 / 48000.0);
        channels.push_back({stack, false, false});
    }
    QTest::ignoreMessage(QtDebugMsg, "Building BSA 2 filters ( 2 for beamsteering)");
    const Pxl::BeamsteeringArray array(Pxa::AudioSystem::Speaker(), channels);
    // The copy must be taken before the transfer, since it serves as the unchanged reference for
    // the comparisons below.
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    QTest::ignoreMessage(QtDebugMsg, "Transferring 2 FIRs...");
    Pxl::transferFirs(array, preset.get());
    for (int i = 0; i < 2; ++i) {
        const QVector<float> taps = preset->value(Pxa::TIAddr{"device", "output", i, "fir"}).value<QVector<float>>();
        QCOMPARE(taps.size(), 8);
        // The stored order is reversed: tap i + 1 of 8 lands at index 7 - (i + 1) = 6 - i, so
        // channel 0 has its 0.5 at index 6 and channel 1 at index 5.
        QCOMPARE(taps[6 - i], 0.5f);
        QCOMPARE(preset->value(Pxa::TIAddr{"device", "output", i, "delay"}).toInt(), 2);
    }
    // The FIRs are no part of the comparison; levels are.
    std::unique_ptr<Pxa::DPreset> firOnly(before->clone());
    // Differs from the reference in both length and value of one FIR, and must still count as
    // equivalent.
    firOnly->setValue(Pxa::TIAddr{"device", "output", 1, "fir"}, QVariant::fromValue(QVector<float>{0.25f}));
    QVERIFY(Pxl::presetsEquivalent(firOnly.get(), before.get()));
    Pxa::DPreset *changed = before->clone();
    changed->setValue(Pxa::TIAddr{"device", "output", 1, "maxw"}, 123.0);
    QVERIFY(!Pxl::presetsEquivalent(changed, before.get()));
    delete changed;
    // Presets of different types are not equivalent, even when freshly created.
    std::unique_ptr<Pxa::DPreset> other(m_registry->createPreset(251));
    QVERIFY(!Pxl::presetsEquivalent(other.get(), before.get()));
    // A neutral FIR replaces what the item held.
    Pxl::resetFirItem(preset.get(), Pxa::TIAddr{"device", "output", 0, "fir"});
    // The output held the 8 transferred taps until now, so the new length shows that the FIR was
    // replaced as a whole and not overwritten in place.
    QCOMPARE(preset->value(Pxa::TIAddr{"device", "output", 0, "fir"}).value<QVector<float>>().size(),
             Pxl::neutralFirTapCount);
}

HALCYRA_TEST_MAIN(TestChannelWriteout)
#include "tst_channelwriteout.moc"

// Filters read from parameter nodes of a preset tree, and written back.
#include "pxa/tree/treeerrors.h"
#include "pxa/dsp/bypassfilter.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/eqtypes.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <complex>

using namespace Pxa;
using cd = std::complex<double>;

namespace {

// Item descriptions of the filter nodes, built by hand:
// eq > eqtype (enum), frequency, gain, quality, active; raw-eq the same with an
//   integer eqtype
// iir > frequency, filtertype, characteristic (enum), order, active
// crossover-fir > characteristic[2], order[2], frequency[2], low-pass-only, and
//   the FIR design keys (ir-windowing as a plain integer so that bad values fit)
// fir-delay-only > target-delay
// raw-crossover > characteristic[2] as plain integers, order[2], frequency[2], low-pass-only
struct FilterNodes
{
    // Owns the descriptions. The key is the name and not the tag, because "eq" and "raw-eq" share
    // a tag. Nodes are built on plain pointers into this map, so it must outlive them.
    QMap<QString, QSharedPointer<TreeItemDescription>> d;

    // Stores a description and returns a plain pointer to it for wiring up children. Names must be
    // unique: a second insert under the same name would release the first description and leave
    // its pointer dangling. Without a valid default, as for the group nodes, none is set.
    TreeItemDescription *add(const QString &name, const QString &tag, int type, const QVariant &def = {})
    {
        auto desc = QSharedPointer<TreeItemDescription>::create(name, tag, type);
        if (def.isValid())
            desc->setDefaultValue(def);
        d.insert(name, desc);
        return desc.data();
    }

    FilterNodes()
    {
        auto *eq = add("eq", "eq", QMetaType::Void);
        auto *iir = add("iir", "iir", QMetaType::Void);
        auto *xover = add("crossover-fir", "crossover-fir", QMetaType::Void);
        // Has the same tag as the full crossover but a single child, so reading it shows what
        // happens when the other keys are absent.
        auto *delayOnly = add("fir-delay-only", "crossover-fir", QMetaType::Void);
        // An "eq" whose type is a plain integer item, so that any value fits.
        auto *rawEq = add("raw-eq", "eq", QMetaType::Void);
        auto *rawEqtype = add("raw-eqtype", "eqtype", QMetaType::Int, 4);
        // A crossover whose characteristic is a plain integer item.
        auto *rawXover = add("raw-crossover", "crossover-fir", QMetaType::Void);
        auto *rawCharacteristic = add("raw-characteristic", "characteristic", QMetaType::Int, 2);

        // The raw variants above exist because this item is limited to the listed names, and the
        // tests also need numbers outside them.
        auto *eqtype = add("eqtype", "eqtype", TreeItemDescription::EnumType, 4);
        eqtype->setValueList(eqTypeNames());
        auto *frequency = add("frequency", "frequency", QMetaType::Double, 1000.0);
        auto *gain = add("gain", "gain", QMetaType::Double, 0.0);
        auto *quality = add("quality", "quality", QMetaType::Double, 1.0);
        auto *active = add("active", "active", QMetaType::Bool, true);
        auto *filtertype = add("filtertype", "filtertype", QMetaType::Int, 0);
        auto *characteristic = add("characteristic", "characteristic", TreeItemDescription::EnumType, 2);
        characteristic->setValueList({"Critical", "Bessel", "Butterworth", "Linkwitz-Riley"});
        auto *order = add("order", "order", QMetaType::Int, 2);
        auto *lowPassOnly = add("low-pass-only", "low-pass-only", QMetaType::Bool, false);
        // The reader returns a thousandth of this value: 5.0 here becomes a delay of 0.005.
        auto *targetDelay = add("target-delay", "target-delay", QMetaType::Double, 5.0);
        auto *taps = add("taps", "taps", QMetaType::Int, 512);
        auto *smoothing = add("smoothing-oct-fraction", "smoothing-oct-fraction", QMetaType::Int, 3);
        auto *equalize = add("equalize-measurement", "equalize-measurement", QMetaType::Bool, true);
        auto *targetSpl = add("target-spl", "target-spl", QMetaType::Double, 100.0);
        auto *irWindowing = add("ir-windowing", "ir-windowing", QMetaType::Int, 1);
        auto *windowParameter = add("window-parameter", "window-parameter", QMetaType::Double, 0.5);
        auto *windowType = add("window-type", "window-type", QMetaType::Int, 0);
        auto *useOptimizer = add("use-optimizer", "use-optimizer", QMetaType::Bool, false);

        // Stored values are quantised to their binary step: 0.1 dB, Q in hundredths.
        gain->setTransformFactor(10);
        quality->setTransformFactor(100);
        targetSpl->setTransformFactor(10);
        // Kept in thousandths, so a taper fraction of 0.2 is stored as 200.
        windowParameter->setTransformFactor(1000);

        // The two numbers are the least and greatest count, so each of these children occurs
        // exactly once. One description may serve several parents, which is why frequency and
        // active are created only once.
        for (auto *c : {eqtype, frequency, gain, quality, active})
            eq->addChildSpec(c, 1, 1);
        for (auto *c : {rawEqtype, frequency, gain, quality, active})
            rawEq->addChildSpec(c, 1, 1);
        for (auto *c : {frequency, filtertype, characteristic, order, active})
            iir->addChildSpec(c, 1, 1);
        // Two of each: index 0 and 1 are the high-pass and low-pass edges for the first three, and
        // the two tapers for the window items.
        for (auto *c : {characteristic, order, frequency, windowParameter, windowType})
            xover->addChildSpec(c, 2, 2);
        for (auto *c : {active, lowPassOnly, targetDelay, taps, smoothing, equalize, targetSpl, irWindowing,
                        useOptimizer})
            xover->addChildSpec(c, 1, 1);
        delayOnly->addChildSpec(targetDelay, 1, 1);
        for (auto *c : {rawCharacteristic, order, frequency})
            rawXover->addChildSpec(c, 2, 2);
        rawXover->addChildSpec(lowPassOnly, 1, 1);
    }

    // The name must be a key of the map, since an unknown one gives a null description. The caller
    // owns the node, whose children are present at once so that values can be set straight away.
    std::unique_ptr<TreeItem> make(const QString &name) const
    {
        return std::make_unique<TreeItem>(d.value(name).data(), true);
    }

    // Takes the gain before the quality, while the constructor of BiquadFilter takes the quality
    // first. Values should fit the storage steps of a tenth and a hundredth, or the node will hold
    // rounded ones.
    std::unique_ptr<TreeItem> eqNode(int type, double f, double gain, double q, bool active = true) const
    {
        auto n = make("eq");
        n->setChildValue("eqtype", type);
        n->setChildValue("frequency", f);
        n->setChildValue("gain", gain);
        n->setChildValue("quality", q);
        n->setChildValue("active", active);
        return n;
    }
};

// Compares two filters on a logarithmic sweep and stops at the first difference. The second filter
// is the reference, because the tolerance is scaled by its magnitude.
bool sameResponse(const Filter &a, const Filter &b, double fs)
{
    // Starts at 10 Hz and stays below half the sample rate: 41 points at 48 kHz and 45 at 96 kHz.
    for (double hz = 10.0; hz < fs / 2; hz *= 1.21) {
        const double w = 2 * M_PI * hz;
        if (std::abs(a.response(w) - b.response(w)) > 1e-12 * std::max(1.0, std::abs(b.response(w))))
            return false;
    }
    return true;
}

class TestTreeFilters : public QObject
{
    Q_OBJECT

private slots:
    void eqBandsGiveTheirBiquads_data();
    void eqBandsGiveTheirBiquads();
    void inactiveNodeIsBypass();
    void outOfRangeEnumerations_data();
    void outOfRangeEnumerations();
    void iirNodes();
    void crossoverEdges();
    void firDesignParameters();

private:
    // Shared by the tests of this object. They only make nodes from it and leave the descriptions
    // alone, so their order does not matter.
    FilterNodes m_nodes;
};

} // namespace

void TestTreeFilters::eqBandsGiveTheirBiquads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("fs");
    // Covers both ends of the valid range, 0 and 10; outOfRangeEnumerations tries -1 and 11.
    for (int t = 0; t <= 10; ++t) {
        QTest::newRow(qPrintable(QString("type %1 @48k").arg(t))) << t << 48000.0;
        QTest::newRow(qPrintable(QString("type %1 @96k").arg(t))) << t << 96000.0;
    }
}

// An EQ band read from its node answers exactly as the biquad built directly
// from the same values on the grid of the sample rate.
void TestTreeFilters::eqBandsGiveTheirBiquads()
{
    QFETCH(int, type);
    QFETCH(double, fs);
    // -4.5 is 45 tenths and 1.7 is 170 hundredths, so storing them in the node loses nothing.
    const double f = 850.0, gain = -4.5, q = 1.7;
    auto node = m_nodes.eqNode(type, f, gain, q);
    const std::unique_ptr<BiquadFilter> bq = biquadFromTreeItem(node.get(), fs);
    const BiquadFilter direct(f, type, q, gain, FrequencyGrid::forSampleRate(fs));
    QCOMPARE(bq->type(), type);
    QCOMPARE(bq->frequency(), f);
    QCOMPARE(bq->gain(), gain);
    QCOMPARE(bq->q(), q);
    QCOMPARE(bq->grid().sampleRate, fs);
    // In Hz the step is the sample rate divided by 16384: about 2.93 Hz at 48 kHz and 5.86 Hz at
    // 96 kHz.
    QCOMPARE(bq->grid().angularStep, fs * M_PI / 8192.0);
    QVERIFY(sameResponse(*bq, direct, fs));
    // The general reader has to choose the filter class from the node itself, so the class is
    // checked as well as the response.
    const std::unique_ptr<Filter> generic = filterFromTreeItem(node.get(), fs);
    QVERIFY(dynamic_cast<BiquadFilter *>(generic.get()));
    QVERIFY(sameResponse(*generic, direct, fs));
}

void TestTreeFilters::inactiveNodeIsBypass()
{
    auto node = m_nodes.eqNode(Bell, 1000.0, 6.0, 1.0, false);
    const std::unique_ptr<Filter> f = filterFromTreeItem(node.get(), 96000.0);
    QVERIFY(dynamic_cast<BypassFilter *>(f.get()));
    // The node was read for 96 kHz, yet a bypass keeps the standard 48 kHz grid. Code that needs
    // the sample rate must not take it from such a filter.
    QCOMPARE(f->grid().sampleRate, 48000.0);
    QCOMPARE(f->grid().angularStep, FrequencyGrid::standard().angularStep);
    // An active bell of 6 dB would give about 2 at its centre frequency, so exactly 1 shows that
    // the band's values are ignored.
    QCOMPARE(f->response(2 * M_PI * 1000.0), cd(1.0, 0.0));
    auto iir = m_nodes.make("iir");
    iir->setChildValue("active", false);
    QVERIFY(dynamic_cast<BypassFilter *>(filterFromTreeItem(iir.get(), 48000.0).get()));
}

void TestTreeFilters::outOfRangeEnumerations_data()
{
    // Each row names a node of FilterNodes, the child to spoil and the number to put there. All
    // these children are plain integer items, so the bad number reaches the reader.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("value");
    QTest::newRow("eqtype 11") << "raw-eq" << "eqtype" << 11;
    QTest::newRow("eqtype -1") << "raw-eq" << "eqtype" << -1;
    QTest::newRow("filtertype 2") << "iir" << "filtertype" << 2;
    QTest::newRow("filtertype -1") << "iir" << "filtertype" << -1;
    QTest::newRow("window-type 2") << "crossover-fir" << "window-type" << 2;
    QTest::newRow("ir-windowing 3") << "crossover-fir" << "ir-windowing" << 3;
    QTest::newRow("ir-windowing -1") << "crossover-fir" << "ir-windowing" << -1;
    // A FIR window is allocated from the tap count.
    QTest::newRow("taps 0") << "crossover-fir" << "taps" << 0;
    QTest::newRow("taps -1") << "crossover-fir" << "taps" << -1;
    // One more than a 16-bit count can hold; 65535 is accepted in firDesignParameters.
    QTest::newRow("taps 65536") << "crossover-fir" << "taps" << 65536;
}

void TestTreeFilters::outOfRangeEnumerations()
{
    QFETCH(QString, node);
    QFETCH(QString, tag);
    QFETCH(int, value);
    auto n = m_nodes.make(node);
    n->setChildValue(tag, value);
    // Both are tried with a custom window, the mode in which the taper types and the tap count are
    // used to build it.
    if (tag == "window-type" || tag == "taps")
        n->setChildValue("ir-windowing", 2);
    // A plain try block instead of the Qt macro, because the text of the exception is checked too.
    try {
        // The node name selects the reader; the two crossover cases and the tap counts share the
        // last branch.
        if (node == "raw-eq")
            biquadFromTreeItem(n.get(), 48000.0);
        else if (node == "iir")
            iirFilterFromTreeItem(n.get(), 48000.0);
        else
            firDesignParametersFromTreeItem(n.get());
        // Reached only if the reader accepted the value. QFAIL leaves the function, so the test
        // cannot pass by falling through.
        QFAIL("no exception");
    } catch (const TreeItemDataOutOfRange &e) {
        // The message must name the number and the tag, as in "Illegal value 11 on item of tag
        // eqtype".
        QCOMPARE(QString::fromUtf8(e.what()), QString("Illegal value %1 on item of tag %2").arg(value).arg(tag));
    }
}

void TestTreeFilters::iirNodes()
{
    auto n = m_nodes.make("iir");
    n->setChildValue("frequency", 250.0);
    n->setChildValue("filtertype", 1);
    n->setChildValue("characteristic", 3);
    n->setChildValue("order", 4);
    const std::unique_ptr<IirFilter> iir = iirFilterFromTreeItem(n.get(), 96000.0);
    QCOMPARE(iir->frequency(), 250.0);
    QCOMPARE(iir->highPass(), 1);
    QCOMPARE(iir->characteristic(), 3);
    QCOMPARE(iir->order(), 4);
    // The direct filter needs the grid of the same sample rate, because the node is read for 96
    // kHz and not for the default.
    QVERIFY(sameResponse(*iir, IirFilter(250.0, 1, 3, 4, FrequencyGrid::forSampleRate(96000.0)), 96000.0));

    // Written back into a fresh node and read again, the filter is the same.
    auto copy = m_nodes.make("iir");
    // Starts inactive, so the write must switch the node on; otherwise filterFromTreeItem below
    // would return a bypass.
    copy->setChildValue("active", false);
    writeIirToItem(*iir, copy.get());
    QCOMPARE(copy->childValue("active").toBool(), true);
    QCOMPARE(copy->childValue("order").toInt(), 4);
    QCOMPARE(copy->childValue("filtertype").toInt(), 1);
    // The description turns the stored value into its position in the list, which is the number
    // the filter uses.
    QCOMPARE(copy->child("characteristic")->description()->binaryValueFromVariant(copy->childValue("characteristic")), 3);
    QCOMPARE(copy->childValue("frequency").toDouble(), 250.0);
    QVERIFY(sameResponse(*filterFromTreeItem(copy.get(), 96000.0), *iir, 96000.0));
}

void TestTreeFilters::crossoverEdges()
{
    auto x = m_nodes.make("crossover-fir");
    // Index 0 describes the high-pass edge and index 1 the low-pass edge. Every value differs
    // between the two, so a mixed-up index would be noticed.
    x->child("characteristic", 0)->setValue(3);
    x->child("order", 0)->setValue(4);
    x->child("frequency", 0)->setValue(80.0);
    x->child("characteristic", 1)->setValue(0);
    x->child("order", 1)->setValue(3);
    x->child("frequency", 1)->setValue(1200.0);

    const CrossoverEdge hp = crossoverEdgeFromTreeItem(x.get(), 0), lp = crossoverEdgeFromTreeItem(x.get(), 1);
    QVERIFY(hp.enabled && lp.enabled);
    QCOMPARE(hp.characteristic, 3);
    QCOMPARE(hp.order, 4);
    QCOMPARE(hp.frequency, 80.0);
    QCOMPARE(lp.characteristic, 0);
    QCOMPARE(lp.frequency, 1200.0);

    // The first node supplies the low-pass edge and the second the high-pass edge; passing the
    // same node twice gives its own band-pass.
    const auto band = crossoverFilterOf(x.get(), x.get(), 48000.0);
    QCOMPARE(band->filters().size(), size_t(2));
    const IirFilter hpDirect(80.0, 1, 3, 4), lpDirect(1200.0, 0, 0, 3);
    // The points lie below, on, between and above the two edges, so an error in either filter
    // shows.
    for (double hz : {20.0, 80.0, 400.0, 1200.0, 9000.0}) {
        const double w = 2 * M_PI * hz;
        QVERIFY(std::abs(band->response(w) - hpDirect.response(w) * lpDirect.response(w)) < 1e-12);
    }

    // Low-pass only: the high-pass edge is left out.
    x->setChildValue("low-pass-only", true);
    QVERIFY(!crossoverEdgeFromTreeItem(x.get(), 0).enabled);
    const auto lpOnly = crossoverFilterOf(x.get(), x.get(), 48000.0);
    // The remaining low-pass moves to index 0, so the position in the chain does not tell which
    // edge a filter is.
    QCOMPARE(lpOnly->filters().size(), size_t(1));
    QCOMPARE(static_cast<const IirFilter &>(*lpOnly->filters()[0]).highPass(), 0);

    // Two nodes: the high-pass edge of the upper one with the low-pass edge of the lower one.
    auto upper = m_nodes.make("crossover-fir");
    // Only the high-pass edge is set. The low-pass edge of this node keeps its default of 1000 Hz,
    // which must not turn up in the pair.
    upper->child("frequency", 0)->setValue(1100.0);
    upper->child("characteristic", 0)->setValue(3);
    upper->child("order", 0)->setValue(2);
    // Cleared again, since the flag set above is still stored in the node.
    x->setChildValue("low-pass-only", false);
    const auto pair = crossoverFilterOf(x.get(), upper.get(), 48000.0);
    QCOMPARE(pair->filters().size(), size_t(2));
    const auto &first = static_cast<const IirFilter &>(*pair->filters()[0]);
    const auto &second = static_cast<const IirFilter &>(*pair->filters()[1]);
    // The high-pass comes first in the chain although its node is the second argument.
    QCOMPARE(first.frequency(), 1100.0);
    QCOMPARE(first.highPass(), 1);
    QCOMPARE(second.frequency(), 1200.0);
    QCOMPARE(second.highPass(), 0);

    // An unknown characteristic is logged and read as Butterworth.
    auto raw = m_nodes.make("raw-crossover");
    raw->child("characteristic", 1)->setValue(7);
    // Has to be announced before the call that logs it. The test also fails if the warning does
    // not appear, so the logging itself is checked.
    QTest::ignoreMessage(QtWarningMsg, "Unknown filter type encountered: 7");
    QCOMPARE(crossoverEdgeFromTreeItem(raw.get(), 1).characteristic, 2);
    raw->child("characteristic", 0)->setValue(1);
    QCOMPARE(crossoverEdgeFromTreeItem(raw.get(), 0).characteristic, 1);
}

void TestTreeFilters::firDesignParameters()
{
    auto only = m_nodes.make("fir-delay-only");
    const FirDesignParameters p = firDesignParametersFromTreeItem(only.get());
    // A default-made object is the reference, so the test follows the defaults if they change.
    const FirDesignParameters defaults;
    QCOMPARE(p.targetDelay, 0.005);
    QCOMPARE(p.smoothingOctFraction, defaults.smoothingOctFraction);
    QCOMPARE(p.targetSpl, defaults.targetSpl);
    QCOMPARE(p.taps, defaults.taps);
    QCOMPARE(p.equalizeMeasurement, defaults.equalizeMeasurement);
    QCOMPARE(p.lowPassOnly, defaults.lowPassOnly);
    QCOMPARE(p.irWindowing, defaults.irWindowing);
    // With no window keys in the node, the window stays empty.
    QCOMPARE(p.window.n_elem, arma::uword(0));
    QCOMPARE(p.useOptimizer, defaults.useOptimizer);

    auto x = m_nodes.make("crossover-fir");
    // This and the next four values differ from the defaults of the node, so a key that is not
    // read would show.
    x->setChildValue("taps", 300);
    x->setChildValue("smoothing-oct-fraction", 6);
    x->setChildValue("target-spl", 97.5);
    x->setChildValue("equalize-measurement", false);
    x->setChildValue("use-optimizer", true);
    // 0 turns windowing off, and the reader reports it as false.
    x->setChildValue("ir-windowing", 0);
    FirDesignParameters q = firDesignParametersFromTreeItem(x.get());
    QCOMPARE(q.taps, 300);
    QCOMPARE(q.smoothingOctFraction, 6.0);
    QCOMPARE(q.targetSpl, 97.5);
    // The delay was not set on this node, so this is its default of 5.0 divided by 1000.
    QCOMPARE(q.targetDelay, 0.005);
    QVERIFY(!q.equalizeMeasurement);
    QVERIFY(q.useOptimizer);
    QVERIFY(!q.irWindowing);

    // Custom window: taper kinds and fractions from the node, one value per tap.
    x->setChildValue("ir-windowing", 2);
    x->child("window-type", 0)->setValue(1);
    x->child("window-parameter", 0)->setValue(0.2);
    x->child("window-type", 1)->setValue(0);
    x->child("window-parameter", 1)->setValue(0.7);
    q = firDesignParametersFromTreeItem(x.get());
    QVERIFY(q.irWindowing);
    QCOMPARE(windowTypeAt(x.get(), 0), 1);
    // Type 1 is the Planck taper and type 0 the cosine taper. The comparison is exact and element
    // by element, so the window must be built from the same arguments, with 300 values for 300
    // taps.
    QVERIFY(arma::all(q.window == taperWindow(300, PlanckTaper, 0.2f, CosineTaper, 0.7f)));

    // The ends of the 16-bit tap count are accepted.
    for (int taps : {1, 65535}) {
        // The custom window is still selected, so each count also builds a window: one value for 1
        // tap and 65535 for the largest count.
        x->setChildValue("taps", taps);
        q = firDesignParametersFromTreeItem(x.get());
        QCOMPARE(q.taps, taps);
        QCOMPARE(q.window.n_elem, arma::uword(taps));
    }
}

HALCYRA_TEST_MAIN(TestTreeFilters)
#include "tst_treefilters.moc"

// The optimiser presets: every preset at every priority level against the
// preset table, written out field by field so that a wrong entry of the code
// cannot hide behind the same wrong entry in the test.
#include <QtTest>

#include "pxl/beam/optimizerparams.h"

using Pxl::Mom::OptimizerParams;

namespace {

// The fields a preset may set, in a fixed order.
struct PresetFields
{
    int nBeams, order;
    double silence, spacing, inertia;
    bool gauss, use1kHz;
    int nodes;
    double notBelow;
    bool relPhase;
    int strategy, population;
    bool reduced;
    double initBounds;
};

// The braces fill PresetFields by position, so this list must keep the order of the struct.
// Neighbours of one type, such as silenceWeighting and sampleSpacing, could be swapped without a
// compile error.
PresetFields fieldsOf(const OptimizerParams &p)
{
    return {p.nBeams,          p.order,       p.silenceWeighting, p.sampleSpacing, p.inertiaWeighting,
            p.allowGauss,      p.use1kHzAsTarget, p.nFreqNodes,   p.notBelowFreq,  p.relPhase,
            p.goStrategy,      p.population,  p.goReduced,        p.deInitBounds};
}

} // namespace

// QTest::addColumn and QFETCH carry the struct through a QVariant, which needs this declaration.
// It stands outside the unnamed namespace because the macro specialises a template of Qt's own.
Q_DECLARE_METATYPE(PresetFields)

class TestOptimizerParams : public QObject
{
    Q_OBJECT

private slots:
    // Rows name a preset by its raw number: 0, 1, 2, 4 and 5, each at levels 0 to 4, which makes
    // 25 cases.
    void presetTable_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("level");
        QTest::addColumn<PresetFields>("expected");
        //                                beams ord silence spacing inertia gauss 1k  nodes notBelow rel strat pop red init
        for (int level = 0; level <= 4; ++level)
            QTest::addRow("Quick %d", level) << 0 << level
                                             << PresetFields{1, 2, 0.3, 0.15, 0.05, false, true, 10, 200, true, 0, 200, false, 0.125};
        // Indexed by level and shared by the four presets below; level 3 gives 0.27, for example.
        // Quick expects 0.3 at every level instead.
        const double silence[] = {0.0, 0.13, 0.13, 0.27, 0.4};
        for (int level = 0; level <= 4; ++level) {
            const bool gauss = level >= 2;
            // Three fields of Medium follow the level: level 1 expects 0.13, no gauss and a
            // population of 200, level 2 again 0.13 but with gauss and 300.
            QTest::addRow("Medium %d", level)
                << 1 << level
                << PresetFields{1, 4, silence[level], 0.15, 0.05, gauss, true, 30, 100, true, 0, level <= 1 ? 200 : 300, false, 0.125};
            QTest::addRow("Best %d", level)
                << 2 << level << PresetFields{1, 6, silence[level], 0.15, 1.0, gauss, true, 100, 100, true, 0, 300, false, 0.125};
            QTest::addRow("SplitBeam %d", level)
                << 4 << level << PresetFields{2, 3, silence[level], 0.05, 0.05, gauss, true, 30, 100, true, 1, 300, true, 0.13};
            // Apart from its preset number, this row differs from SplitBeam at the same level only
            // in relPhase.
            QTest::addRow("SplitBeamAlternative %d", level)
                << 5 << level << PresetFields{2, 3, silence[level], 0.05, 0.05, gauss, true, 30, 100, false, 1, 300, true, 0.13};
        }
    }
    void presetTable()
    {
        QFETCH(int, preset);
        QFETCH(int, level);
        QFETCH(PresetFields, expected);
        const OptimizerParams p = OptimizerParams::forPreset(Pxl::Mom::Preset(preset), level);
        const PresetFields got = fieldsOf(p);
        // One QCOMPARE per field lets a failure name the field; the first mismatch ends the row.
        // Doubles are compared with a relative tolerance, so an expected 0.0 is matched by zero
        // alone.
        QCOMPARE(got.nBeams, expected.nBeams);
        QCOMPARE(got.order, expected.order);
        QCOMPARE(got.silence, expected.silence);
        QCOMPARE(got.spacing, expected.spacing);
        QCOMPARE(got.inertia, expected.inertia);
        QCOMPARE(got.gauss, expected.gauss);
        QCOMPARE(got.use1kHz, expected.use1kHz);
        QCOMPARE(got.nodes, expected.nodes);
        QCOMPARE(got.notBelow, expected.notBelow);
        QCOMPARE(got.relPhase, expected.relPhase);
        QCOMPARE(got.strategy, expected.strategy);
        QCOMPARE(got.population, expected.population);
        QCOMPARE(got.reduced, expected.reduced);
        QCOMPARE(got.initBounds, expected.initBounds);
        // No preset touches these.
        const OptimizerParams defaults;
        // The literals pin the values themselves, whereas the comparisons with defaults follow a
        // default that is changed later.
        QCOMPARE(p.volumeWeighting, 0.7);
        QCOMPARE(p.sampleSpacingMRad, 15.0);
        QCOMPARE(p.deParF, 0.8);
        QCOMPARE(p.rolloffUniformity, defaults.rolloffUniformity);
        QCOMPARE(p.localRefine, defaults.localRefine);
        QCOMPARE(p.legacyRef, false);
        QCOMPARE(p.freqInterpolation, 0);
        QCOMPARE(p.tightenULF, false);
        QCOMPARE(p.fixedGauss, false);
    }

    // Custom has no table; levels beyond the slider count as its ends.
    void outsideTheTable()
    {
        QVERIFY(OptimizerParams::forPreset(Pxl::Mom::Custom, 2) == OptimizerParams());
        QVERIFY(OptimizerParams::forPreset(Pxl::Mom::Best, 9) == OptimizerParams::forPreset(Pxl::Mom::Best, 4));
        QVERIFY(OptimizerParams::forPreset(Pxl::Mom::Medium, -3) == OptimizerParams::forPreset(Pxl::Mom::Medium, 0));
    }
};

// No application object is created; the tests only compute and compare values and need no event
// loop.
QTEST_APPLESS_MAIN(TestOptimizerParams)
#include "tst_optimizerparams.moc"

/*
 * Checks the delay arithmetic for device outputs from tables of rows. Each _data slot fills a
 * table, and its partner slot runs one rule per row; apart from the address check, each row gets a
 * fresh preset through make(). Rows write items directly, so a delay can start with a marker or
 * stale value that shows whether the rule wrote it. Refused changes are compared against a clone
 * taken beforehand. Target and measurement delays are in milliseconds, the computed pre-delay is
 * in seconds, and the stored delay items are in samples.
 */
#include <QtTest>

#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/delayrules.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

// Output timing, automatic pre-delay, delay sums, sample-rate rescaling and the
// recommended target-delay range of developer presets.
class TestDelayRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // QtTest finds these slots by name: it calls X_data() first to fill the table, then X() once
    // for each row. A renamed slot needs its partner renamed too, or the rows are no longer found.
    void outputTiming_data();
    void outputTiming();
    void applyAutoPreDelay_data();
    void applyAutoPreDelay();
    void affectsAllPreDelays_data();
    void affectsAllPreDelays();
    void updateDelaySum_data();
    void updateDelaySum();
    void rescaleDelays_data();
    void rescaleDelays();
    void targetDelayRange_data();
    void targetDelayRange();

private:
    std::unique_ptr<Pxa::DPreset> make(int presetTypeId, const QVariantMap &state, const QVariantMap &delays);

    // Created once in initTestCase() and used by each make() call.
    std::unique_ptr<DeveloperPresets> m_presets;
    // Replaced on each make() call, so measurement delays from one row cannot leak into the next.
    // The member keeps a reference to the context while the row uses its preset.
    QSharedPointer<TestPresetContext> m_context;
};

namespace {

// Expected upper limit of the target-delay rows that have no limit.
const double largest = std::numeric_limits<double>::max();

// "output[2]/crossover-fir/taps" names device/output[2]/crossover-fir/taps.
Pxa::TIAddr deviceAddr(const QString &path)
{
    return Pxa::TIAddr::fromString(QStringLiteral("/device/") + path);
}

// Compares with a tolerance of 1e-9, absolute for expected values up to 1 and relative above that.
bool near(double actual, double expected)
{
    // The limit must match exactly, because a relative tolerance on it would be about 1.8e299 and
    // would accept wildly wrong values.
    if (expected == largest)
        return actual == largest;
    return qAbs(actual - expected) <= 1e-9 * qMax(1.0, qAbs(expected));
}

// Collects one item across all outputs through the [*] pattern, so a whole row of delays can be
// compared with one vector indexed by output.
QVector<int> valuesOf(const Pxa::DPreset &preset, const QString &tag)
{
    return Pxl::intValuesAt(preset, Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/") + tag));
}

} // namespace

// QtTest runs this once before the first test function. make() dereferences m_presets, so it has
// to be set here.
void TestDelayRules::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

// A default preset with the items of state written directly (no rules run) and
// the measurement delays (id -> ms) in its context.
std::unique_ptr<Pxa::DPreset> TestDelayRules::make(int presetTypeId, const QVariantMap &state,
                                                   const QVariantMap &delays)
{
    m_context = QSharedPointer<TestPresetContext>::create();
    // QVariantMap keys are strings, so the measurement id is written as text and converted back:
    // {"1", 12.0} sets 12 ms for id 1.
    for (auto it = delays.cbegin(); it != delays.cend(); ++it)
        m_context->setMeasurementDelay(it.key().toInt(), it.value().toDouble());
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, m_context);
    // Each path must name an item this preset type has, since the item is used without a check;
    // output[5], for example, needs a type with six outputs.
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        preset->item(deviceAddr(it.key()))->setValue(it.value());
    return preset;
}

void TestDelayRules::outputTiming_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("output");
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QVariantMap>("delays");
    QTest::addColumn<double>("preDelay");
    QTest::addColumn<double>("sampleRate");

    // No sample rate is set here, so the rows using this state rely on the default of 48 kHz.
    const QVariantMap fir512{{"output[0]/crossover-fir/active", true},
                             {"output[0]/crossover-fir/taps", 512},
                             {"output[0]/crossover-fir/target-delay", 10.0},
                             {"output[0]/measurement-id", 0}};
    // Half the taps count as FIR latency: 512 / 96000 s is 5.3333 ms, which leaves 10 - 5.3333 =
    // 4.6667 ms. The final division by 1000 turns that into seconds.
    QTest::newRow("512 taps at 48 kHz, no measurement")
        << 6500 << 0 << fir512 << QVariantMap() << (10.0 - 512 * 1000.0 / 96000.0) / 1000.0 << 48000.0;
    QTest::newRow("4000") << 4000 << 0 << fir512 << QVariantMap() << 0.0046666666666666671 << 48000.0;
    QTest::newRow("6401 output 3")
        << 6401 << 3
        << QVariantMap{{"output[3]/crossover-fir/active", true},
                       {"output[3]/crossover-fir/taps", 512},
                       {"output[3]/crossover-fir/target-delay", 10.0}}
        << QVariantMap() << 0.0046666666666666671 << 48000.0;
    // Twice the taps at twice the rate give the same 5.3333 ms, so 8 ms leaves 2.6667 ms. Using 48
    // kHz by mistake would give a latency of 10.6667 ms and a result of 0.
    QTest::newRow("1024 taps at 96 kHz")
        << 6500 << 0
        << QVariantMap{{"samplerate", 96000},
                       {"output[0]/crossover-fir/active", true},
                       {"output[0]/crossover-fir/taps", 1024},
                       {"output[0]/crossover-fir/target-delay", 8.0}}
        << QVariantMap() << 0.0026666666666666666 << 96000.0;
    // The latency of 4096 taps is 42.667 ms, far above the 5 ms target; the pre-delay stops at 0
    // instead of going negative.
    QTest::newRow("target below the FIR latency")
        << 6500 << 0
        << QVariantMap{{"output[0]/crossover-fir/active", true},
                       {"output[0]/crossover-fir/taps", 4096},
                       {"output[0]/crossover-fir/target-delay", 5.0}}
        << QVariantMap() << 0.0 << 48000.0;
    // The taps stay at 4096 but must not count, so the full 5 ms remains.
    QTest::newRow("inactive FIR has no latency")
        << 6500 << 0
        << QVariantMap{{"output[0]/crossover-fir/active", false},
                       {"output[0]/crossover-fir/taps", 4096},
                       {"output[0]/crossover-fir/target-delay", 5.0}}
        << QVariantMap() << 0.005 << 48000.0;
    // 12 ms measured, 3.43 m at 343.2146 m/s are 9.99375 ms of flight.
    const QVariantMap measured{{"measurement-mic-distance", 3.43},
                               {"output[0]/crossover-fir/active", false},
                               {"output[0]/crossover-fir/equalize-measurement", true},
                               {"output[0]/crossover-fir/target-delay", 5.0},
                               {"output[0]/measurement-id", 1}};
    // The compensation is 12 - 9.99375 = 2.00625 ms, and it is taken off the target: 5 - 2.00625 =
    // 2.99375 ms.
    QTest::newRow("measured delay less flight time") << 6500 << 0 << measured << QVariantMap{{"1", 12.0}}
                                                     << 0.002993746691767081 << 48000.0;
    QVariantMap notEqualized = measured;
    notEqualized["output[0]/crossover-fir/equalize-measurement"] = false;
    QTest::newRow("measurement not equalized") << 6500 << 0 << notEqualized << QVariantMap{{"1", 12.0}} << 0.005
                                               << 48000.0;
    // The context does hold 12 ms for id 0 here, which shows that id 0 means no measurement
    // whatever the context would answer.
    QVariantMap noMeasurement = measured;
    noMeasurement["output[0]/measurement-id"] = 0;
    QTest::newRow("measurement id 0") << 6500 << 0 << noMeasurement << QVariantMap{{"0", 12.0}} << 0.005 << 48000.0;
    QVariantMap missing = measured;
    missing.remove("measurement-mic-distance"); // the default 4 m: 11.65452 ms of flight
    missing["output[0]/measurement-id"] = 2;
    // Nothing is stored for id 2, and the expected value treats its delay as 0: 5 - (0 - 11.65452)
    // = 16.65452 ms. The negative compensation is kept and lengthens the pre-delay.
    QTest::newRow("missing measurement delay counts as the context answers")
        << 6500 << 0 << missing << QVariantMap{{"1", 12.0}} << 0.016654515092439745 << 48000.0;
}

void TestDelayRules::outputTiming()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, output);
    QFETCH(QVariantMap, state);
    QFETCH(QVariantMap, delays);
    QFETCH(double, preDelay);
    QFETCH(double, sampleRate);

    std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId, state, delays);
    const Pxl::OutputTiming timing = Pxl::outputTiming(*preset, output);
    // 17 significant digits identify a double exactly; the default of 6 could print a failing
    // value that looks the same as the expected one.
    QVERIFY2(near(timing.preDelay, preDelay), qPrintable(QString::number(timing.preDelay, 'g', 17)));
    QCOMPARE(timing.sampleRate, sampleRate);
    // No row sets a temperature, so the same value is expected throughout.
    QCOMPARE(timing.temperature, 20.0);
}

void TestDelayRules::applyAutoPreDelay_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("output");
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<int>("preFirDelay");
    QTest::addColumn<QString>("warning");

    // The pre-FIR delay starts at 77, a value the formula yields in none of these rows, so finding
    // 77 afterwards means the rule left the item alone.
    auto fir = [](int output, int taps, double target, int algorithm) {
        const QString o = QStringLiteral("output[%1]/").arg(output);
        return QVariantMap{{o + "crossover-fir/active", true},
                           {o + "crossover-fir/taps", taps},
                           {o + "crossover-fir/target-delay", target},
                           {o + "crossover-fir/algorithm-id", algorithm},
                           {o + "pre-fir-delay", 77}};
    };
    // 4.6667 ms at 48 kHz is 0.0046667 * 48000 = 224 samples.
    QTest::newRow("4.6667 ms at 48 kHz") << 6500 << 0 << fir(0, 512, 10.0, 0) << 224 << QString();
    QTest::newRow("computed FIR marked for recomputation") << 6500 << 0 << fir(0, 512, 10.0, 3) << 224 << QString();
    QTest::newRow("4000") << 4000 << 0 << fir(0, 512, 10.0, 0) << 224 << QString();
    QTest::newRow("6401 output 5") << 6401 << 5 << fir(5, 512, 10.0, 0) << 224 << QString();
    // 5 ms at 44.1 kHz is 220.5 samples, less half of the 4 taps gives 218.5. Rounding halves to
    // even would give 218, not the expected 219.
    QVariantMap half = fir(0, 4, 5.0, 0);
    half["samplerate"] = 44100;
    QTest::newRow("218.5 samples round away from zero") << 6500 << 0 << half << 219 << QString();
    // The clamped result is still written: 77 becomes 0, unlike the rows below, where the item is
    // not touched.
    QTest::newRow("target below the FIR latency") << 6500 << 0 << fir(0, 4096, 5.0, 0) << 0 << QString();
    QTest::newRow("other FIR algorithm keeps its delay") << 6500 << 0 << fir(0, 512, 10.0, 1) << 77 << QString();
    QVariantMap inactive = fir(0, 512, 10.0, 0);
    inactive["output[0]/crossover-fir/active"] = false;
    QTest::newRow("inactive FIR keeps its delay") << 6500 << 0 << inactive << 77 << QString();

    // With 0 taps there is no latency, so the whole 1000 ms at 192 kHz becomes 192000 samples, too
    // many for the pre-FIR item alone.
    QVariantMap tooLong = fir(0, 0, 1000.0, 0);
    tooLong["samplerate"] = 192000;
    QTest::newRow("more than the item holds")
        << 6500 << 0 << tooLong << 77
        << "Automatic pre-delay not applied: 192000 samples do not fit \"/device[0]/output[0]/pre-fir-delay[0]\" "
           "beside a post-FIR delay of 0";
    // 224 samples would fit the pre-FIR item, but 224 + 65400 = 65624 exceeds the delay sum's
    // maximum of 65534. The limit therefore has to be checked on the sum before anything is
    // written.
    QVariantMap sumTooLong = fir(0, 512, 10.0, 0);
    sumTooLong["output[0]/post-fir-delay"] = 65400;
    QTest::newRow("more than the delay sum holds")
        << 6500 << 0 << sumTooLong << 77
        << "Automatic pre-delay not applied: 224 samples do not fit \"/device[0]/output[0]/pre-fir-delay[0]\" "
           "beside a post-FIR delay of 65400";
}

void TestDelayRules::applyAutoPreDelay()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, output);
    QFETCH(QVariantMap, state);
    QFETCH(int, preFirDelay);
    QFETCH(QString, warning);

    std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId, state, {});
    // Cloned before the rule runs, so that a refused change can be compared with the untouched
    // state.
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    // The expectation has to be registered before the call that emits the warning. QtTest fails
    // the test if the message never arrives, so this checks the wording as well as silencing it.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    Pxl::applyAutoPreDelay(*preset, output);

    const Pxa::TIAddr pre = Pxl::outputAddr(output).child(QStringLiteral("pre-fir-delay"));
    QCOMPARE(preset->value(pre).toInt(), preFirDelay);
    // Compares the whole device subtree, since a refusal must leave the other items unchanged too,
    // not just the pre-FIR delay.
    if (!warning.isEmpty())
        QVERIFY(Pxa::subtreesEqual(before->deviceItem(), preset->deviceItem()));
}

void TestDelayRules::affectsAllPreDelays_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("all");
    // These items sit directly under the device and belong to no single output.
    for (const char *tag : {"measurement-mic-distance", "samplerate", "auto-pre-delay", "delay-locked", "xover-type"})
        QTest::newRow(tag) << QString::fromLatin1(tag) << true;
    // These two addresses name one output, yet a change to them is expected to concern the
    // pre-delays of all outputs.
    QTest::newRow("target-delay") << "output[1]/crossover-fir/target-delay" << true;
    QTest::newRow("algorithm-id") << "output[0]/crossover-fir/algorithm-id" << true;
    // False does not mean without influence: the taps and the measurement id enter outputTiming()
    // for their own output.
    QTest::newRow("taps") << "output[0]/crossover-fir/taps" << false;
    QTest::newRow("measurement-id") << "output[0]/measurement-id" << false;
    QTest::newRow("pre-fir-delay") << "output[0]/pre-fir-delay" << false;
    QTest::newRow("spl-locked") << "spl-locked" << false;
}

void TestDelayRules::affectsAllPreDelays()
{
    QFETCH(QString, path);
    QFETCH(bool, all);
    QCOMPARE(Pxl::affectsAllPreDelays(deviceAddr(path)), all);
}

void TestDelayRules::updateDelaySum_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("pre");
    QTest::addColumn<int>("post");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("warning");

    QTest::newRow("6500") << 6500 << 0 << 3 << 5 << 8 << QString();
    QTest::newRow("odd sums stay odd") << 6401 << 4 << 100 << 1 << 101 << QString();
    QTest::newRow("2000") << 2000 << 0 << 0 << 0 << 0 << QString();
    // 34 + 65500 lands exactly on 65534, the largest sum accepted.
    QTest::newRow("4000 at the maximum") << 4000 << 0 << 34 << 65500 << 65534 << QString();
    // Both parts are stored, but their sum of 70000 does not fit, so the delay keeps its starting
    // value of 9.
    QTest::newRow("beyond the delay item")
        << 6500 << 0 << 40000 << 30000 << 9
        << "Delay sum not applied: 70000 samples do not fit \"/device[0]/output[0]/delay[0]\"";
}

void TestDelayRules::updateDelaySum()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, output);
    QFETCH(int, pre);
    QFETCH(int, post);
    QFETCH(int, delay);
    QFETCH(QString, warning);

    const QString o = QStringLiteral("output[%1]/").arg(output);
    // The delay starts at 9, which no accepted row expects, so an update that silently did nothing
    // would fail those rows.
    std::unique_ptr<Pxa::DPreset> preset =
        make(presetTypeId, {{o + "pre-fir-delay", pre}, {o + "post-fir-delay", post}, {o + "delay", 9}}, {});
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    Pxl::updateDelaySum(*preset, output);
    QCOMPARE(preset->value(deviceAddr(o + "delay")).toInt(), delay);
}

void TestDelayRules::rescaleDelays_data()
{
    QTest::addColumn<int>("oldRate");
    QTest::addColumn<int>("newRate");
    QTest::addColumn<bool>("autoPreDelay");
    QTest::addColumn<QVector<int>>("pre");  // per output of a 6401 preset
    QTest::addColumn<QVector<int>>("post");
    QTest::addColumn<QVector<int>>("expectedPre");
    QTest::addColumn<QVector<int>>("expectedPost");
    QTest::addColumn<QString>("refusal"); // the warning of a refused change

    // Every delay doubles. Output 3 goes from 32767 to 65534 with no pre-FIR delay, so its sum
    // just reaches the maximum and must still be accepted.
    QTest::newRow("48 to 96 kHz") << 48000 << 96000 << false << QVector<int>{3, 0, 1, 0, 100, 7}
                                  << QVector<int>{3, 5, 0, 65534 / 2, 11, 1} << QVector<int>{6, 0, 2, 0, 200, 14}
                                  << QVector<int>{6, 10, 0, 65534, 22, 2} << QString();
    // The ratio is 0.459375 and fractions are dropped: 101 becomes 46.39 and then 46, while 2
    // becomes 0.91875 and then 0, where rounding to nearest would give 1.
    QTest::newRow("96 to 44.1 kHz rounds down") << 96000 << 44100 << false << QVector<int>{101, 0, 1, 2, 3, 4}
                                                << QVector<int>{101, 2, 3, 4, 5, 6} << QVector<int>{46, 0, 0, 0, 1, 1}
                                                << QVector<int>{46, 0, 1, 1, 2, 2} << QString();
    // Only the post-FIR delays double; the sums combine unscaled and scaled parts, as on output 3
    // with 2 + 4 = 6.
    QTest::newRow("automatic pre-delay leaves the pre-FIR delays")
        << 48000 << 96000 << true << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{3, 5, 0, 2, 11, 1}
        << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{6, 10, 0, 4, 22, 2} << QString();
    // A ratio of 1 changes no part, but the sums still have to be rebuilt from the 0 that the test
    // stores.
    QTest::newRow("same rate only mends the sums")
        << 48000 << 48000 << false << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{3, 5, 0, 2, 11, 1}
        << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{3, 5, 0, 2, 11, 1} << QString();
    // 20000 * 4 = 80000 fails on the last output. The five outputs before it would fit, and they
    // must not be left rescaled.
    QTest::newRow("a delay beyond its item refuses the change")
        << 48000 << 192000 << false << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{3, 5, 0, 2, 11, 20000}
        << QVector<int>{3, 0, 1, 2, 100, 7} << QVector<int>{3, 5, 0, 2, 11, 20000}
        << "Sample-rate change refused: \"/device[0]/output[5]/post-fir-delay[0]\" would need 80000 samples";
    // The pre-FIR delay stays at 40000 because automatic pre-delay is on, and the post-FIR delay
    // doubles to 40000. Each part fits, but their sum of 80000 does not.
    QTest::newRow("a sum beyond the delay item refuses the change")
        << 48000 << 96000 << true << QVector<int>{3, 0, 1, 40000, 100, 7} << QVector<int>{3, 5, 0, 20000, 11, 1}
        << QVector<int>{3, 0, 1, 40000, 100, 7} << QVector<int>{3, 5, 0, 20000, 11, 1}
        << "Sample-rate change refused: \"/device[0]/output[3]/delay[0]\" would need 80000 samples";
}

void TestDelayRules::rescaleDelays()
{
    QFETCH(int, oldRate);
    QFETCH(int, newRate);
    QFETCH(bool, autoPreDelay);
    QFETCH(QVector<int>, pre);
    QFETCH(QVector<int>, post);
    QFETCH(QVector<int>, expectedPre);
    QFETCH(QVector<int>, expectedPost);
    QFETCH(QString, refusal);

    QVariantMap state{{"samplerate", oldRate}, {"auto-pre-delay", autoPreDelay}};
    for (int i = 0; i < pre.size(); ++i) {
        const QString o = QStringLiteral("output[%1]/").arg(i);
        state[o + "pre-fir-delay"] = pre[i];
        state[o + "post-fir-delay"] = post[i];
        state[o + "delay"] = 0; // out of step until the rescale mends it
    }
    std::unique_ptr<Pxa::DPreset> preset = make(6401, state, {});
    // The vectors hold one entry per output, so the preset must have exactly that many for the
    // comparisons below to line up.
    QCOMPARE(Pxl::outputCount(*preset), pre.size());
    std::unique_ptr<Pxa::DPreset> before(preset->clone());

    const double ratio = double(newRate) / double(oldRate);
    if (!refusal.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal));
        // A refusal is reported twice, as a warning and as an exception, and must leave the whole
        // device as it was, including the stale sums of 0.
        QVERIFY_EXCEPTION_THROWN(Pxl::rescaleDelaysForSampleRate(*preset, ratio), Pxa::IllegalItemData);
        QVERIFY(Pxa::subtreesEqual(before->deviceItem(), preset->deviceItem()));
        // The checks below expect mended sums, which a refused change does not produce.
        return;
    }
    Pxl::rescaleDelaysForSampleRate(*preset, ratio);

    QCOMPARE(valuesOf(*preset, "pre-fir-delay"), expectedPre);
    QCOMPARE(valuesOf(*preset, "post-fir-delay"), expectedPost);
    // The sum is built from the rounded parts, not rescaled as a whole. Going from 96 to 44.1 kHz,
    // output 5 has 4 and 6 samples, which become 1 + 2 = 3, while 10 samples rescaled together
    // would give 4.
    QVector<int> sums;
    for (int i = 0; i < expectedPre.size(); ++i)
        sums << expectedPre[i] + expectedPost[i];
    QCOMPARE(valuesOf(*preset, "delay"), sums);
    // The new rate itself is stored by the caller.
    QCOMPARE(preset->value(deviceAddr("samplerate")).toInt(), oldRate);
}

void TestDelayRules::targetDelayRange_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("output");
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QVariantMap>("delays");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // The stored delay of 480 samples is 10 ms at 48 kHz. It is also present when automatic
    // pre-delay is on, where it must not affect the range.
    auto measured = [](int output, bool autoPreDelay) {
        const QString o = QStringLiteral("output[%1]/").arg(output);
        return QVariantMap{{"auto-pre-delay", autoPreDelay},
                           {"measurement-mic-distance", 3.43},
                           {o + "crossover-fir/active", true},
                           {o + "crossover-fir/equalize-measurement", true},
                           {o + "crossover-fir/taps", 512},
                           {o + "measurement-id", 1},
                           {o + "delay", 480}};
    };
    // The upper limit counts the whole filter length, (65534 + 512) / 48000 s = 1375.958 ms,
    // whereas the pre-delay from outputTiming() takes off only half the taps.
    const QVariantMap delays{{"1", 12.0}};
    // 12 ms measured less 9.99375 ms of flight; 65534 samples of delay plus 512 taps at 48 kHz.
    QTest::newRow("automatic pre-delay") << 6500 << 0 << measured(0, true) << delays << 2.0062533082329193
                                         << 1375.9583333333335;
    QTest::newRow("4000") << 4000 << 0 << measured(0, true) << delays << 2.0062533082329193 << 1375.9583333333335;
    QTest::newRow("6401 output 4") << 6401 << 4 << measured(4, true) << delays << 2.0062533082329193
                                   << 1375.9583333333335;
    // With automatic pre-delay off, the stored 480 samples shift both ends: 2.00625 + 10 =
    // 12.00625 ms at the bottom and (480 + 512) / 48000 s = 20.6667 ms at the top.
    QTest::newRow("fixed delay") << 6500 << 0 << measured(0, false) << delays << 12.00625330823292
                                 << 20.666666666666668;
    // At 96 kHz the top is (65534 + 1024) / 96000 s = 693.3125 ms. The bottom comes from the
    // measurement alone and does not move with the rate.
    QVariantMap fast = measured(0, true);
    fast["samplerate"] = 96000;
    fast["output[0]/crossover-fir/taps"] = 1024;
    QTest::newRow("96 kHz") << 6500 << 0 << fast << delays << 2.0062533082329193 << 693.3125;
    // In outputTiming() a missing delay yields a negative compensation; here the lower limit stays
    // at 0 instead, and the upper limit is unaffected.
    QVariantMap missing = measured(0, true);
    missing["output[0]/measurement-id"] = 2;
    QTest::newRow("missing measurement delay gives no compensation")
        << 6500 << 0 << missing << delays << 0.0 << 1375.9583333333335;

    // Without a usable measurement the range is unrestricted, even though the FIR is active and
    // has taps.
    QVariantMap none = measured(0, true);
    none["output[0]/measurement-id"] = 0;
    QTest::newRow("measurement id 0") << 6500 << 0 << none << delays << 0.0 << largest;
    QVariantMap notEqualized = measured(0, true);
    notEqualized["output[0]/crossover-fir/equalize-measurement"] = false;
    QTest::newRow("not equalized") << 6500 << 0 << notEqualized << delays << 0.0 << largest;
    // Automatic pre-delay is off here, so this also shows that the stored 480 samples do not
    // narrow the range once the FIR is inactive.
    QVariantMap inactive = measured(0, false);
    inactive["output[0]/crossover-fir/active"] = false;
    QTest::newRow("inactive FIR") << 6500 << 0 << inactive << delays << 0.0 << largest;
}

void TestDelayRules::targetDelayRange()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, output);
    QFETCH(QVariantMap, state);
    QFETCH(QVariantMap, delays);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId, state, delays);
    // The range is offered by the developer description, so the preset's description has to be
    // cast to it. QVERIFY leaves the test on a null result, before the pointer is used.
    auto *description = dynamic_cast<Pxl::DeveloperPresetDescription *>(preset->description());
    QVERIFY(description);
    const QPair<double, double> range = description->targetDelayRange(*preset, output);
    QVERIFY2(near(range.first, minimum), qPrintable(QString::number(range.first, 'g', 17)));
    QVERIFY2(near(range.second, maximum), qPrintable(QString::number(range.second, 'g', 17)));
}

// Q_OBJECT is used in a .cpp file, so the generated .moc must be included after the class, as done
// below; without it the class's meta-object would be undefined at link time.
HALCYRA_TEST_MAIN(TestDelayRules)
#include "tst_delayrules.moc"

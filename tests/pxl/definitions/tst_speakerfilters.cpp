/*
 * Compares filters read from JSON definitions with responses computed by a Python script, and
 * checks the exact messages given for definitions that are refused. initTestCase runs the script
 * once for the whole case list and keeps the answers; strategiesMatchScipy then picks case and
 * answer by the same index, so both lists must stay in the same order. Each case is read twice, as
 * a simulation filter and as a dsp filter stack, and both must match the script. The error tests
 * need no reference data and go through filterFailure.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include <complex>

#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/speakerfilters.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// The name given here becomes the start of the path in error messages, as in
// "speaker_library::$.type". The expected texts below rely on it.
Pxa::JsonPathObject filterJson(const QByteArray &text)
{
    return Pxa::parseJsonObject(text, QStringLiteral("speaker_library"));
}

// Fills the lookup parameter of readSpeakerFilter. No definition passed to that reader here uses
// the "measured" strategy, so the null result plays no part in the checks.
std::shared_ptr<const Pxa::MeasuredFilter> noMeasuredFilter(const QString &, int)
{
    return nullptr;
}

// Returns the message of the exception f throws, or an empty string if it throws nothing. A
// definition that is wrongly accepted therefore fails the comparison with the expected text.
// Exceptions outside Pxa::Exception are not caught here.
template <typename F>
QString filterFailure(F &&f)
{
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return e.message();
    }
    return QString();
}

// Every strategy and its parameters, the way a definition writes them.
const QVector<QPair<QString, QByteArray>> &oracleCases()
{
    // The position in this list is the key that joins a case to its reference data, so a new case
    // needs only an entry here. Each entry goes through both readers and must use a strategy the
    // dsp reader takes as well; "measured", which that reader refuses, would fail.
    static const QVector<QPair<QString, QByteArray>> cases{
        {"gain_delay", R"({"strategy": "gain_delay", "gain_db": -4.5, "delay_ms": 2.0})"},
        {"gain_delay inverted", R"({"strategy": "gain_delay", "gain_db": 3, "delay_ms": 0.25, "phase_invert": true})"},
        {"iir critical LP 3", R"({"strategy": "iir", "type": 0, "freq": 1200, "char": "critical", "order": 3})"},
        {"iir critical HP 2", R"({"strategy": "iir", "type": 1, "freq": 90, "char": "critical", "order": 2})"},
        {"iir bessel LP 4", R"({"strategy": "iir", "type": 0, "freq": 2500, "char": "bessel", "order": 4})"},
        {"iir bessel HP 3", R"({"strategy": "iir", "type": 1, "freq": 400, "char": "bessel", "order": 3})"},
        {"iir butterworth LP 5", R"({"strategy": "iir", "type": 0, "freq": 800, "char": "butterworth", "order": 5})"},
        {"iir butterworth HP 2", R"({"strategy": "iir", "type": 1, "freq": 60, "char": "butterworth", "order": 2})"},
        {"iir linkwitz-riley LP 4", R"({"strategy": "iir", "type": 0, "freq": 1800, "char": "linkwitz-riley", "order": 4})"},
        {"iir linkwitz-riley HP 8", R"({"strategy": "iir", "type": 1, "freq": 1800, "char": "linkwitz-riley", "order": 8})"},
        {"eq 0 LP6", R"({"strategy": "eq", "type": 0, "freq": 3000, "gain": 0, "q": 0.7})"},
        {"eq 1 LP12", R"({"strategy": "eq", "type": 1, "freq": 3000, "gain": 0, "q": 0.9})"},
        {"eq 2 HP6", R"({"strategy": "eq", "type": 2, "freq": 150, "gain": 0, "q": 0.7})"},
        {"eq 3 HP12", R"({"strategy": "eq", "type": 3, "freq": 150, "gain": 0, "q": 1.2})"},
        {"eq 4 bell cut", R"({"strategy": "eq", "type": 4, "freq": 1000, "gain": -6, "q": 2.5})"},
        {"eq 4 bell boost", R"({"strategy": "eq", "type": 4, "freq": 9000, "gain": 4, "q": 1})"},
        {"eq 5 LS6", R"({"strategy": "eq", "type": 5, "freq": 200, "gain": 5, "q": 0.7})"},
        {"eq 6 LS12 cut", R"({"strategy": "eq", "type": 6, "freq": 200, "gain": -3, "q": 0.8})"},
        {"eq 7 HS6 cut", R"({"strategy": "eq", "type": 7, "freq": 6000, "gain": -2, "q": 0.7})"},
        {"eq 8 HS12", R"({"strategy": "eq", "type": 8, "freq": 6000, "gain": 2.5, "q": 0.6})"},
        {"eq 9 AP6", R"({"strategy": "eq", "type": 9, "freq": 500, "gain": 0, "q": 0.7})"},
        {"eq 10 AP12", R"({"strategy": "eq", "type": 10, "freq": 500, "gain": 0, "q": 1.5})"},
        {"serial", R"({"strategy": "serial", "filters": [
            {"strategy": "gain_delay", "gain_db": -1, "delay_ms": 0.5, "phase_invert": true},
            {"strategy": "iir", "type": 1, "freq": 100, "char": "butterworth", "order": 4},
            {"strategy": "eq", "type": 4, "freq": 2000, "gain": -3, "q": 1.4}]})"},
    };
    return cases;
}

} // namespace

class TestSpeakerFilters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void strategiesMatchScipy_data();
    void strategiesMatchScipy();
    void gainDelayReadsItsDefaults();
    void simulationFilterErrors_data();
    void simulationFilterErrors();
    void dspFilterErrors_data();
    void dspFilterErrors();

private:
    // One response per entry of oracleCases, in the same order, with one complex value per grid
    // point.
    QVector<QVector<std::complex<double>>> m_reference;
};

void TestSpeakerFilters::initTestCase()
{
    QJsonArray filters;
    for (const auto &c : oracleCases())
        filters.append(QJsonDocument::fromJson(c.second).object());
    // The sample rate and the number of points go to the script along with the filters, so that
    // both sides evaluate the same frequencies.
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    const HalcyraTest::PythonOracleOutput oracle = HalcyraTest::runPythonOracle(
        QStringLiteral(DEFINITIONS_TEST_DIR "/speaker_filter_reference.py"),
        QJsonDocument(QJsonObject{{"fs", grid.sampleRate}, {"points", int(grid.pointCount)}, {"filters", filters}}));
    QVERIFY2(oracle.error.isEmpty(), qPrintable(oracle.error));
    for (const QJsonValue &v : oracle.json.array()) {
        // Each answer is a pair of parallel arrays, real parts first and imaginary parts second;
        // they are joined here point by point.
        const QJsonArray re = v.toArray().at(0).toArray(), im = v.toArray().at(1).toArray();
        QVector<std::complex<double>> h;
        for (int i = 0; i < re.size(); ++i)
            h.append(std::complex<double>(re.at(i).toDouble(), im.at(i).toDouble()));
        m_reference.append(h);
    }
    // A missing or extra answer would pair cases with the wrong reference or run past the end of
    // the list, so the counts are compared before any case is used.
    QCOMPARE(m_reference.size(), oracleCases().size());
}

void TestSpeakerFilters::strategiesMatchScipy_data()
{
    // Only the index is passed on, since the test needs it both for the definition and for its
    // reference response.
    QTest::addColumn<int>("index");
    for (int i = 0; i < oracleCases().size(); ++i)
        QTest::newRow(qPrintable(oracleCases().at(i).first)) << i;
}

// The same transfer functions through two bilinear transforms in double
// precision: agreement to 1e-9 of the larger of |H| and 1 on all 8193 points
// (deep in a stopband the two roundings differ in the eighth digit, far below
// any audible level), except Bessel, whose prototype table holds four
// significant digits (1e-3).
void TestSpeakerFilters::strategiesMatchScipy()
{
    QFETCH(int, index);
    const QByteArray json = oracleCases().at(index).second;
    const double tolerance = json.contains("bessel") ? 1e-3 : 1e-9;
    const QVector<std::complex<double>> &reference = m_reference.at(index);
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    // Guards the loop below, which reads the reference at each grid point.
    QCOMPARE(reference.size(), int(grid.pointCount));

    const Pxa::FilterPtr simulation = readSpeakerFilter(filterJson(json), &noMeasuredFilter);
    QVERIFY(simulation);
    QVERIFY(!readDspFilterStack(filterJson(json))); // no "class": simulation only

    // The dsp variant is made from the same text, so the two filters differ in nothing but the
    // added "class". It is set on the outer object only; the members of the "serial" case are read
    // without one.
    QJsonObject dspObject = QJsonDocument::fromJson(json).object();
    dspObject.insert("class", "dsp");
    const ChannelFilterStackPtr stack =
        readDspFilterStack(Pxa::JsonPathObject(dspObject, Pxa::JsonPath("speaker_library")));
    QVERIFY(stack);

    // The first element spells out its type because the braced second one takes its type from it.
    // The raw pointers stay valid, as simulation and stack own the filters until the test returns.
    for (const auto &[name, filter] : {std::pair<const char *, const Pxa::Filter *>{"simulation", simulation.get()},
                                       {"dsp stack", stack.get()}}) {
        for (uint32_t i = 0; i < grid.pointCount; ++i) {
            // Points are evenly spaced in angular frequency, starting at zero for i = 0.
            const std::complex<double> h = filter->response(i * grid.angularStep);
            // Limits the error relative to |H| where the response is above 1 and absolutely below
            // that. At 3 dB of gain |H| is about 1.41 and the limit 1.41e-9; at |H| = 0.001 it
            // stays 1e-9 and does not shrink to 1e-12.
            const double scale = std::max(std::abs(reference.at(int(i))), 1.0);
            // The difference is taken between complex values, so a wrong phase fails as well as a
            // wrong magnitude. QFAIL leaves the test at the first bad point, which gives one
            // report per case instead of thousands.
            if (std::abs(h - reference.at(int(i))) > tolerance * scale)
                QFAIL(qPrintable(QStringLiteral("%1 at point %2: %3%4%5i, SciPy %6 %7i")
                                     .arg(name)
                                     .arg(i)
                                     .arg(h.real())
                                     .arg(h.imag() < 0 ? "" : "+")
                                     .arg(h.imag())
                                     .arg(reference.at(int(i)).real())
                                     .arg(reference.at(int(i)).imag())));
        }
    }
}

void TestSpeakerFilters::gainDelayReadsItsDefaults()
{
    // The cast gives null if the reader returns another filter type, which the next check catches
    // before the values are read.
    const auto filter = std::dynamic_pointer_cast<Pxa::GainDelayPhaseFilter>(
        readSpeakerFilter(filterJson(R"({"strategy": "gain_delay", "gain_db": 0, "delay_ms": 2})"), &noMeasuredFilter));
    QVERIFY(filter);
    // The simulation filter holds a linear factor and seconds: 0 dB becomes 1.0 and 2 ms becomes
    // 0.002. The definition has no "phase_invert", and leaving it out means a phase of 0.
    QCOMPARE(filter->gain(), 1.0);
    QCOMPARE(filter->delay(), 0.002);
    QCOMPARE(filter->phase(), 0.0);

    const auto stack = readDspFilterStack(
        filterJson(R"({"class": "dsp", "strategy": "gain_delay", "gain_db": -6, "delay_ms": 1.5, "phase_invert": true})"));
    // The stack keeps its gain in dB, so -6 stays -6 and is not turned into a factor. The delay is
    // converted to seconds as above: 1.5 ms gives 0.0015.
    QCOMPARE(stack->gainDb(), -6.0);
    QCOMPARE(stack->channelDelay(), 0.0015);
    QVERIFY(stack->isInverted());
}

void TestSpeakerFilters::simulationFilterErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // Shared by the rows for 11 and -1, the values just outside 0..10. Messages are compared
    // character by character, so the missing space after "Peak," matters.
    const QString biquadTypes = QStringLiteral("Allowed values for x_filter.type (biquad) are 0..10:\n"
                                               "LP6, LP12, HP6, HP12, Peak,LS6, LS12, HS6, HS12, AP6, AP12");
    // The expected texts come from two exception types. ConfigurationError is given just the key,
    // ConfigurationErrorJP the full path to the value; a reader that switches from one to the
    // other has to be followed here.
    QTest::newRow("unknown strategy")
        << QByteArray(R"({"strategy": "fir"})")
        << Pxa::ConfigurationError("strategy", "Allowed values for x_filter.strategy are \"iir\", \"gain_delay\", "
                                               "\"serial\", \"measured\" and \"eq\".").message();
    QTest::newRow("iir type 2")
        << QByteArray(R"({"strategy": "iir", "type": 2, "freq": 100, "char": "bessel", "order": 2})")
        << Pxa::ConfigurationError("type", "Allowed values for x_filter.type are 0 (LP) or 1 (HP).").message();
    QTest::newRow("iir type -1")
        << QByteArray(R"({"strategy": "iir", "type": -1, "freq": 100, "char": "bessel", "order": 2})")
        << Pxa::ConfigurationError("type", "Allowed values for x_filter.type are 0 (LP) or 1 (HP).").message();
    // Characteristic names are case-sensitive: "butterworth" is accepted, "Butterworth" is not.
    // The path names the filter object as a whole, not its "char" entry.
    QTest::newRow("capital characteristic")
        << QByteArray(R"({"strategy": "iir", "type": 0, "freq": 100, "char": "Butterworth", "order": 2})")
        << Pxa::ConfigurationErrorJP("speaker_library::$", "Unknown filter type \"Butterworth\"").message();
    // The text begins with the filter class, but the error still carries the path of "order" in
    // the definition.
    QTest::newRow("odd linkwitz-riley")
        << QByteArray(R"({"strategy": "iir", "type": 0, "freq": 100, "char": "linkwitz-riley", "order": 3})")
        << Pxa::ConfigurationErrorJP("speaker_library::$.order",
                                     "IirFilter: Linkwitz-Riley filters need an even order, not 3").message();
    QTest::newRow("eq type 11") << QByteArray(R"({"strategy": "eq", "type": 11, "freq": 1, "gain": 0, "q": 1})")
                                << Pxa::ConfigurationErrorJP("speaker_library::$.type", biquadTypes).message();
    QTest::newRow("eq type -1") << QByteArray(R"({"strategy": "eq", "type": -1, "freq": 1, "gain": 0, "q": 1})")
                                << Pxa::ConfigurationErrorJP("speaker_library::$.type", biquadTypes).message();
    // A missing number is reported like a value of the wrong type. There is no default for "q".
    QTest::newRow("eq without q") << QByteArray(R"({"strategy": "eq", "type": 4, "freq": 1, "gain": 0})")
                                  << Pxa::ConfigurationErrorJP("speaker_library::$.q", "Expected a number.").message();
    // The string "0" is not converted to a number. The path includes the member's position,
    // filters[0], so a fault inside a chain can be located.
    QTest::newRow("serial member fails")
        << QByteArray(R"({"strategy": "serial", "filters": [{"strategy": "gain_delay", "gain_db": "0", "delay_ms": 0}]})")
        << Pxa::ConfigurationErrorJP("speaker_library::$.filters[0].gain_db", "Expected a number.").message();
    // A missing strategy is reported as a wrong type with a path, unlike an unknown one, which
    // lists the allowed names.
    QTest::newRow("no strategy") << QByteArray("{}")
                                 << Pxa::ConfigurationErrorJP("speaker_library::$.strategy", "Expected a string.").message();
}

void TestSpeakerFilters::simulationFilterErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // The returned filter is dropped; only the message counts.
    QCOMPARE(filterFailure([&] { readSpeakerFilter(filterJson(json), &noMeasuredFilter); }), error);
}

void TestSpeakerFilters::dspFilterErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // One text serves both rows that use it: a strategy the dsp reader does not know at all and
    // one it does not accept inside a chain.
    const QString dspStrategies = Pxa::ConfigurationError("strategy", "Allowed values for class dsp filter.strategy "
                                                                      "are \"iir\", \"gain_delay\", and \"eq\".").message();
    QTest::newRow("measured") << QByteArray(R"({"class": "dsp", "strategy": "measured", "spk": {"file": "a", "channel": 0}})")
                              << dspStrategies;
    // The outer "serial" is fine, as the "serial" case of strategiesMatchScipy shows; the inner
    // one is refused even though it is empty, so chains cannot be nested.
    QTest::newRow("nested serial")
        << QByteArray(R"({"class": "dsp", "strategy": "serial", "filters": [{"strategy": "serial", "filters": []}]})")
        << dspStrategies;
    // The wording equals that of the simulation reader, but here the error carries the path of
    // "type", so the two expectations are not interchangeable.
    QTest::newRow("iir type 3")
        << QByteArray(R"({"class": "dsp", "strategy": "iir", "type": 3, "freq": 100, "char": "bessel", "order": 2})")
        << Pxa::ConfigurationErrorJP("speaker_library::$.type", "Allowed values for x_filter.type are 0 (LP) or 1 (HP).")
               .message();
}

void TestSpeakerFilters::dspFilterErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QCOMPARE(filterFailure([&] { readDspFilterStack(filterJson(json)); }), error);
}

HALCYRA_TEST_MAIN(TestSpeakerFilters)
#include "tst_speakerfilters.moc"

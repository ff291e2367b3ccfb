// The radiator factory: real builds of a component's radiators from its JSON,
// names and placements of repeated elements, filters per filter setting,
// power ratings, measurements that are not there, and a composite of pistons
// and measured elements against the same radiators assembled by hand.
#include "componentrig.h"

#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/radiatormeasurementballoon.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxl/speakers/speakercomponentdescription.h"
#include "support/testmain.h"

#include <QFutureWatcher>
#include <QSignalSpy>

#include <cmath>

using HalcyraTest::ComponentRig;
using HalcyraTest::configurationErrorText;

namespace {

// A quarter balloon of 30 degree steps whose magnitude falls with the polar
// angle and whose phase turns with the azimuth.
Pxa::RadiatorMeasurementPtr factoryBalloon()
{
    // The balloon spans only the azimuths of quarter symmetry, and the symmetry and both 30 degree
    // steps given here have to match those passed to the constructor below, since files and
    // balloon describe the same grid.
    const HalcyraTest::SpkFileSet files = HalcyraTest::balloonSpkFiles(
        Pxa::AzimuthRange::of(Pxa::MeasurementSymmetry::Quarter), 30, 30, 65, 48000.0,
        [](int azimuth, int polar, uint32_t k) {
            // The magnitude runs from 2.0 at polar 0 over 1.1 at 90 to 0.2 at 180 degrees, so it
            // stays above zero, as std::polar needs. The phase also grows with k: azimuth 30 and k
            // = 10 give 0.3 + 0.2 = 0.5 rad. Different directions therefore give different values,
            // and a radiator turned the wrong way shows up in the responses.
            return std::polar(float(2.0 - polar / 100.0), float(0.01 * azimuth + 0.02 * k));
        });
    // Each call makes a new balloon. A test that compares measurement pointers has to keep the one
    // it put into the library.
    return std::make_shared<Pxa::RadiatorMeasurementBalloon>(Pxa::MeasurementSymmetry::Quarter, files.getter(), 30,
                                                             30, 1.0);
}

// Waits until the future has finished and returns false after ten seconds without that. A
// cancelled future counts as finished too, so callers check isCanceled() separately before they
// take a result.
template<typename T>
bool factoryFinishes(const QFuture<T> &future)
{
    QFutureWatcher<T> watcher;
    // The spy is attached before setFuture(), so a finished signal cannot slip past it. The count
    // is looked at first because wait() only reacts to signals that arrive after it was called.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return finished.count() > 0 || finished.wait(10000);
}

Pxa::Point pointOfFactory(const std::array<double, 3> &p)
{
    return Pxa::Point{p[0], p[1], p[2]};
}

// The entries give five top-level radiators: 1EL, the three copies 2EL1 to 2EL3, and the composite
// 3EL with three members of its own. The two names in each "filter" list belong to "normal" (index
// 0) and "wide" (index 1). The rated squared voltage is power times impedance: 1000 * 8 = 8000,
// 100 * 16 = 1600, 50 * 4 = 200, and 20 * 8 = 160 for the inner members. The tests below rely on
// these numbers and on the order of the entries.
constexpr const char *factoryComponentText = R"({
  "name": "Array", "weight": 40, "cabinet": "cab.json", "next_pivot": [0, 0, -1],
  "reference_point": [0, 0, 0], "filter_settings": ["normal", "wide"], "is_sub": false,
  "type": "composite_radiator",
  "elements": [
    {"type": "piston", "freq_resp_spk": "lf.spk", "radius": 0.12, "position": [0.05, 0.1, 0.3],
     "direction": [90, 0, 0], "max_power_aes": 1000, "impedance": 8, "filter": ["lo", "bypass"]},
    {"type": "measured", "measurement": "hf", "position": [0, 0, 0.1], "direction": [0, 90, 0],
     "max_power_aes": 100, "impedance": 16, "filter": ["hi", "hi"], "repeat": {"count": 3, "shift": [0, 0, -0.2]}},
    {"type": "composite", "position": [0.2, 0, 0], "direction": [10, 20, 30], "max_power_aes": 50, "impedance": 4,
     "filter": ["bypass", "lo"], "elements": [
       {"type": "piston", "freq_resp_spk": "lf.spk", "radius": 0.05, "position": [0, 0.1, 0],
        "max_power_aes": 20, "impedance": 8, "filter": ["hi", "hi"]},
       {"type": "measured", "measurement": "hf", "position": [0, -0.1, 0], "max_power_aes": 20, "impedance": 8,
        "filter": ["bypass", "bypass"], "repeat": {"count": 2, "shift": [0.01, 0, 0]}}]}
  ]
})";

} // namespace

// The tests share no state: each creates its own rig or radiators, so a measurement put into one
// library cannot satisfy the build of another test.
class TestRadiatorFactory : public QObject
{
    Q_OBJECT

private slots:
    void singleRadiatorWithAnUnnamedPiston();
    void repeatedEntriesAreNamedAndShifted();
    void aRepeatOfNoneKeepsTheNumbering();
    void directionsTurnAboutZAndY();
    void filtersFollowTheFilterSetting();
    void measurementThatIsNotThereCancelsARealBuild();
    void buildWaitsForTheMeasurement();
    void failedMeasurementLoadingCancelsTheBuild();
    void cloneOfAMeasuredRadiator();
    void realBuildEvaluatesLikeRadiatorsAssembledByHand();
};

void TestRadiatorFactory::singleRadiatorWithAnUnnamedPiston()
{
    ComponentRig rig;
    const auto d = rig.describe(HalcyraTest::componentJson(R"({
      "name": "Sub", "weight": 1, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "reference_point": [0, 0, 0],
      "filter_settings": ["only"], "is_sub": true, "type": "single_radiator",
      "element": {"type": "piston", "freq_resp_spk": "lf.spk", "radius": 0.2, "max_power_aes": 1000,
                  "impedance": 8, "filter": ["bypass"]}})"));
    // The element of a single radiator gets a fixed name when it has none; the numbered "1EL"
    // scheme belongs to composite radiators.
    QCOMPARE(d->elementNames(), QStringList{"Speaker"});
    QCOMPARE(d->elementCount(), 1);

    // The argument is the index into the filter settings, and this component has just one. Even a
    // single radiator comes back wrapped in a composite with one member.
    const QFuture<Pxa::CompositeRadiator> future = d->buildRadiator(0);
    QVERIFY(factoryFinishes(future));
    QVERIFY(!future.isCanceled());
    const Pxa::CompositeRadiator composite = future.result();
    QCOMPARE(int(composite.radiators().size()), 1);
    const auto *piston = dynamic_cast<const Pxa::PistonRadiator *>(composite.radiators()[0].get());
    QVERIFY(piston);
    QCOMPARE(piston->radius(), 0.2);
    // 1000 W into 8 ohms: U squared = P * R = 8000.
    QCOMPARE(piston->ratedVoltageSquared(), std::optional<double>(8000.0));
    QVERIFY(!piston->filter());
    // The member radiates into the composite's air.
    QCOMPARE(piston->environment(), composite.environment());
}

void TestRadiatorFactory::repeatedEntriesAreNamedAndShifted()
{
    ComponentRig rig;
    // The library looks measurements up by definition id and name together. The entry has to be
    // there before the build starts, because a real build cancels when it finds none.
    rig.library.measurements.insert({rig.definitionId, QStringLiteral("hf")}, factoryBalloon());
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    QCOMPARE(d->elementNames(), (QStringList{"1EL", "2EL1", "2EL2", "2EL3", "3EL"}));
    QCOMPARE(d->elementCount(), 5);

    // The names come back at once, next to the future of the radiators, and have to agree with
    // those found when the description was read.
    const auto build = d->buildElements(0, false);
    QCOMPARE(build.names, d->elementNames());
    QVERIFY(factoryFinishes(build.future));
    QVERIFY(!build.future.isCanceled());
    const Pxa::CompositeRadiator composite = build.future.result();
    QCOMPARE(int(composite.radiators().size()), 5);
    // Index 0 is the piston, so the copies sit at 1 to 3. Their z positions are 0.1, -0.1 and
    // -0.3: the first copy stays at the entry's own position and each further one moves by one
    // shift.
    for (int k = 0; k < 3; ++k) {
        const Pxa::Radiator &copy = *composite.radiators()[size_t(1 + k)];
        QVERIFY(dynamic_cast<const Pxa::MeasuredRadiator *>(&copy));
        QCOMPARE(copy.placement().position.x, 0.0);
        QCOMPARE(copy.placement().position.y, 0.0);
        // A tolerance is used because summing shifts and multiplying by k may round differently in
        // the last bits.
        QVERIFY(std::abs(copy.placement().position.z - (0.1 - 0.2 * k)) < 1e-15);
        // Each copy carries the full rating of the entry, 100 * 16 = 1600; the power is not
        // divided among the copies.
        QCOMPARE(copy.ratedVoltageSquared(), std::optional<double>(1600.0));
    }
    // Inside a composite element the repeat moves the members within the
    // composite's own frame.
    const auto *nested = dynamic_cast<const Pxa::CompositeRadiator *>(composite.radiators()[4].get());
    QVERIFY(nested);
    // One piston and two copies of the measured element.
    QCOMPARE(int(nested->radiators().size()), 3);
    QCOMPARE(nested->placement().position.x, 0.2);
    // The second copy lies at 0 + 1 * 0.01 in x and keeps the entry's y of -0.1. The composite's
    // own offset of 0.2 is not added to its members.
    QCOMPARE(nested->radiators()[2]->placement().position.x, 0.01);
    QCOMPARE(nested->radiators()[2]->placement().position.y, -0.1);
}

// An entry with a count of zero or less yields no element but still uses up its number, so the
// names of later entries do not depend on the repeats before them.
void TestRadiatorFactory::aRepeatOfNoneKeepsTheNumbering()
{
    ComponentRig rig;
    const auto d = rig.describe(HalcyraTest::componentJson(R"({
      "name": "Box", "weight": 1, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "reference_point": [0, 0, 0],
      "filter_settings": ["only"], "is_sub": false, "type": "composite_radiator", "elements": [
        {"type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["bypass"],
         "repeat": {"count": 0, "shift": [0, 0, 1]}},
        {"type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["bypass"],
         "repeat": {"count": -2, "shift": [0, 0, 1]}},
        {"type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["bypass"]}]})"));
    // Entries one and two vanish, and the third is still 3EL rather than 1EL. No measurement is in
    // the library, as only the description is read here.
    QCOMPARE(d->elementNames(), QStringList{"3EL"});
    QCOMPARE(d->elementCount(), 1);
}

void TestRadiatorFactory::directionsTurnAboutZAndY()
{
    ComponentRig rig;
    rig.library.measurements.insert({rig.definitionId, QStringLiteral("hf")}, factoryBalloon());
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    const QFuture<Pxa::CompositeRadiator> future = d->buildRadiator(0);
    QVERIFY(factoryFinishes(future));
    const Pxa::CompositeRadiator composite = future.result();

    // The main axis (+x) of the piston turned by (90, 0, 0) points along -y:
    // a turn about z. The measured element's (0, 90, 0) points it along +z:
    // a turn about y.
    const auto axis = [](const Pxa::Radiator &r) {
        // The images of the unit x vector and of the origin are subtracted, which removes the
        // position and leaves just the turned axis.
        const Pxa::Point tip = r.placement().toParent({1.0, 0.0, 0.0});
        const Pxa::Point origin = r.placement().toParent({0.0, 0.0, 0.0});
        return tip - origin;
    };
    const Pxa::Point pistonAxis = axis(*composite.radiators()[0]);
    // The cosine of 90 degrees comes out near 6e-17 in double precision, so the components are
    // compared with a tolerance instead of with exact zeros.
    QVERIFY(std::abs(pistonAxis.x) < 1e-15 && std::abs(pistonAxis.y + 1.0) < 1e-15 && std::abs(pistonAxis.z) < 1e-15);
    // Index 1 is the first of the three copies, and a repeat shifts without turning, so one copy
    // stands for the entry.
    const Pxa::Point measuredAxis = axis(*composite.radiators()[1]);
    QVERIFY(std::abs(measuredAxis.x) < 1e-15 && std::abs(measuredAxis.y) < 1e-15
            && std::abs(measuredAxis.z - 1.0) < 1e-15);
}

void TestRadiatorFactory::filtersFollowTheFilterSetting()
{
    ComponentRig rig;
    rig.library.measurements.insert({rig.definitionId, QStringLiteral("hf")}, factoryBalloon());
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    // Both builds come from one description and are started before either is waited for, so they
    // must not disturb each other's choice of filter.
    const QFuture<Pxa::CompositeRadiator> normal = d->buildRadiator(0);
    const QFuture<Pxa::CompositeRadiator> wide = d->buildRadiator(1);
    QVERIFY(factoryFinishes(normal));
    QVERIFY(factoryFinishes(wide));
    // The filter objects are shared, not copied; "bypass" leaves none.
    QCOMPARE(normal.result().radiators()[0]->filter(), rig.lo);
    // The piston lists ["lo", "bypass"], so the second setting leaves it without a filter, which
    // shows as a null pointer.
    QVERIFY(!wide.result().radiators()[0]->filter());
    QCOMPARE(wide.result().radiators()[1]->filter(), rig.hi);
    QVERIFY(!normal.result().radiators()[4]->filter());
    // Index 4 is the composite element with ["bypass", "lo"]. It carries a filter of its own,
    // apart from those of its members.
    QCOMPARE(wide.result().radiators()[4]->filter(), rig.lo);
    // The composite element has its own rating too, 50 * 4 = 200, which is not summed from its
    // members.
    QCOMPARE(normal.result().radiators()[4]->ratedVoltageSquared(), std::optional<double>(200.0));
}

// A missing measurement ends a real build with a cancelled future instead of an exception from the
// call that starts it, while reading the description and building in test mode succeed without it.
void TestRadiatorFactory::measurementThatIsNotThereCancelsARealBuild()
{
    ComponentRig rig;
    // The description reads without the measurement: its walk needs none.
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    QCOMPARE(d->elementCount(), 5);

    const QFuture<Pxa::CompositeRadiator> component = d->buildRadiator(0);
    QVERIFY(factoryFinishes(component));
    QVERIFY(component.isCanceled());

    // The element's own future carries the reason.
    const Pxa::JsonPathObject measured =
        d->json().requireArray(QStringLiteral("elements")).requireObjects().at(1);
    // The last argument is an offset added to the entry's position, as a repeat would supply it;
    // zeros leave the position as written.
    const QFuture<Pxa::RadiatorPtr> element = d->buildElement(measured, 0, false, {0.0, 0.0, 0.0});
    QVERIFY(factoryFinishes(element));
    QVERIFY(element.isCanceled());
    // The exception stored in the future is rethrown by result(). The whole text is compared
    // letter by letter, so this expectation has to change together with the message.
    QCOMPARE(ComponentRig::failure([&]() { element.result(); }),
             configurationErrorText("element (of component lib1.box)", "Meaurement \"hf\" not known."));

    // In test mode the same element is built without a measurement.
    const QFuture<Pxa::RadiatorPtr> test = d->buildElement(measured, 0, true, {0.0, 0.0, 1.0});
    QVERIFY(factoryFinishes(test));
    QVERIFY(!test.isCanceled());
    const auto *radiator = dynamic_cast<const Pxa::MeasuredRadiator *>(test.result().get());
    // The radiator has the right type, but its measurement pointer is null, so a test build serves
    // to check structure and not to evaluate responses.
    QVERIFY(radiator && !radiator->measurement());
    // The entry's z of 0.1 plus the offset of 1.0.
    QCOMPARE(radiator->placement().position.z, 1.1);
}

void TestRadiatorFactory::buildWaitsForTheMeasurement()
{
    ComponentRig rig;
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    // A measurement whose loading is still under way. Completing this object later also completes
    // the one handed to the library, so the test decides when loading ends.
    Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> pending;
    rig.library.pendingMeasurements.insert({rig.definitionId, QStringLiteral("hf")}, pending);

    const QFuture<Pxa::CompositeRadiator> future = d->buildRadiator(1);
    // The watcher is set up here instead of through factoryFinishes() because the same spy is
    // asked twice: first that nothing arrives, then that the signal comes.
    QFutureWatcher<Pxa::CompositeRadiator> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    // The pistons are ready, the measured elements are not.
    QVERIFY(!finished.wait(200));
    QVERIFY(!future.isFinished());

    const Pxa::RadiatorMeasurementPtr balloon = factoryBalloon();
    pending.complete(balloon);
    QVERIFY(finished.wait(10000));
    QVERIFY(!future.isCanceled());
    // Index 3 is the last of the three copies, so the one completed measurement has reached the
    // end of the repeat as well.
    const auto *measured = dynamic_cast<const Pxa::MeasuredRadiator *>(future.result().radiators()[3].get());
    QVERIFY(measured);
    // The pointers are compared: the radiator refers to the very balloon that was loaded and holds
    // no copy.
    QCOMPARE(measured->measurement(), balloon);
}

void TestRadiatorFactory::failedMeasurementLoadingCancelsTheBuild()
{
    ComponentRig rig;
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> failing;
    rig.library.pendingMeasurements.insert({rig.definitionId, QStringLiteral("hf")}, failing);
    const Pxa::JsonPathObject measured =
        d->json().requireArray(QStringLiteral("elements")).requireObjects().at(1);
    // The element and the whole component are both started before the failure, so both are waiting
    // on the same measurement when it fails.
    const QFuture<Pxa::RadiatorPtr> element = d->buildElement(measured, 0, false, {0.0, 0.0, 0.0});
    const QFuture<Pxa::CompositeRadiator> component = d->buildRadiator(0);
    failing.fail(Pxa::Exception(QStringLiteral("hf.dat has 12 bytes")));
    QVERIFY(factoryFinishes(element));
    QVERIFY(factoryFinishes(component));
    QVERIFY(component.isCanceled());
    // The loading error reaches the element's future unchanged, without the element prefix that an
    // unknown measurement gets.
    QCOMPARE(ComponentRig::failure([&]() { element.result(); }), QStringLiteral("hf.dat has 12 bytes"));
}

void TestRadiatorFactory::cloneOfAMeasuredRadiator()
{
    const Pxa::RadiatorMeasurementPtr balloon = factoryBalloon();
    Pxa::MeasuredRadiator source(balloon);
    // The angles are in radians and the second one is phi, which the sine check at the end relies
    // on.
    source.setPlacement(Pxa::Placement(0.1, 0.2, 0.3, {1.0, 2.0, 3.0}, false));
    source.setRatedVoltageSquared(800.0);
    const std::unique_ptr<Pxa::Radiator> clone = source.clone();
    const auto *copy = dynamic_cast<const Pxa::MeasuredRadiator *>(clone.get());
    QVERIFY(copy);
    // The clone shares the measurement with its source, while placement and rating are values of
    // its own.
    QCOMPARE(copy->measurement(), balloon);
    QCOMPARE(copy->environment(), source.environment());
    QCOMPARE(copy->ratedVoltageSquared(), std::optional<double>(800.0));
    // Resetting the source after cloning shows that the copy does not follow later changes: it
    // keeps x = 1.0 and phi = 0.2.
    source.setPlacement(Pxa::Placement());
    QCOMPARE(copy->placement().position.x, 1.0);
    QCOMPARE(copy->placement().sinPhi, std::sin(0.2));
}

void TestRadiatorFactory::realBuildEvaluatesLikeRadiatorsAssembledByHand()
{
    ComponentRig rig;
    const Pxa::RadiatorMeasurementPtr balloon = factoryBalloon();
    rig.library.measurements.insert({rig.definitionId, QStringLiteral("hf")}, balloon);
    const auto d = rig.describe(HalcyraTest::componentJson(factoryComponentText));
    const QFuture<Pxa::CompositeRadiator> future = d->buildRadiator(0);
    QVERIFY(factoryFinishes(future));
    QVERIFY(!future.isCanceled());
    const Pxa::CompositeRadiator built = future.result();

    // The same radiators by hand.
    const double degree = M_PI / 180.0;
    // The response is taken from the library the factory reads from, so both sides start from
    // identical data.
    const auto recorded = rig.library.frequencyResponse(rig.definitionId, QStringLiteral("lf.spk"), 0);
    // Gives a radiator what the factory reads from an entry: placement, rating and filter. The
    // direction is in degrees, as in the JSON, and a null filter stands for "bypass".
    const auto place = [&](Pxa::Radiator &r, std::array<double, 3> position, std::array<double, 3> direction,
                           double v2, Pxa::FilterPtr filter) {
        // Placement takes the turn about y first and the one about z second, the reverse of the
        // JSON order: [90, 0, 0] becomes Placement(0, pi/2, 0).
        r.setPlacement(Pxa::Placement(direction[1] * degree, direction[0] * degree, direction[2] * degree,
                                      pointOfFactory(position), false));
        r.setRatedVoltageSquared(v2);
        r.setFilter(std::move(filter));
    };
    Pxa::CompositeRadiator byHand;
    auto piston = std::make_unique<Pxa::PistonRadiator>(0.12);
    piston->setRecordedResponse(recorded);
    // The settings are made before addRadiator(), because the move leaves the local pointer empty.
    place(*piston, {0.05, 0.1, 0.3}, {90, 0, 0}, 8000.0, rig.lo);
    byHand.addRadiator(std::move(piston));
    // Members are added in the order of the JSON entries. A floating-point sum depends on the
    // order of its terms, and the comparison at the end allows no rounding difference.
    for (int k = 0; k < 3; ++k) {
        auto measured = std::make_unique<Pxa::MeasuredRadiator>(balloon);
        place(*measured, {0, 0, 0.1 - 0.2 * k}, {0, 90, 0}, 1600.0, rig.hi);
        byHand.addRadiator(std::move(measured));
    }
    auto inner = std::make_unique<Pxa::CompositeRadiator>();
    auto small = std::make_unique<Pxa::PistonRadiator>(0.05);
    small->setRecordedResponse(recorded);
    place(*small, {0, 0.1, 0}, {0, 0, 0}, 160.0, rig.hi);
    inner->addRadiator(std::move(small));
    for (int k = 0; k < 2; ++k) {
        auto measured = std::make_unique<Pxa::MeasuredRadiator>(balloon);
        place(*measured, {0.01 * k, -0.1, 0}, {0, 0, 0}, 160.0, nullptr);
        inner->addRadiator(std::move(measured));
    }
    // The inner members above were placed in this composite's own frame; its offset, turn and
    // rating are set on the composite alone.
    place(*inner, {0.2, 0, 0}, {10, 20, 30}, 200.0, nullptr);
    byHand.addRadiator(std::move(inner));

    // Angular frequencies for 100 Hz, 1 kHz and 5 kHz.
    const std::vector<double> omegas{2 * M_PI * 100.0, 2 * M_PI * 1000.0, 2 * M_PI * 5000.0};
    // The points lie in front of the array, behind it, to the side and above, off the axes, so
    // that a wrong turn or shift cannot hide behind a symmetry.
    const std::vector<Pxa::Point> points{{3.0, 0.5, -0.2}, {1.0, -2.0, 1.5}, {-2.0, 1.0, 0.3}, {0.5, 0.4, 4.0}};
    for (const Pxa::Point &p : points) {
        const Pxa::Responses expected = byHand.responsesAt(omegas, p);
        const Pxa::Responses actual = built.responsesAt(omegas, p);
        QCOMPARE(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Two silent results would also be equal, so the comparison counts only when the
            // hand-made sum is not zero.
            QVERIFY(std::abs(expected[i]) > 0.0);
            // Same radiators, same operations: equal to the last bit.
            QCOMPARE(actual[i], expected[i]);
        }
    }
}

HALCYRA_TEST_MAIN(TestRadiatorFactory)
#include "tst_radiatorfactory.moc"

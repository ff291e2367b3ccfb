// Speaker component descriptions: reading, the checks of their DSP
// definitions and input routes, and the walk over the radiator structure that
// construction runs for every filter setting.
#include "componentrig.h"

#include "pxl/speakers/speakercomponentdescription.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QThreadPool>

using HalcyraTest::ComponentRig;
using HalcyraTest::configurationErrorText;

namespace {

// The base component with top-level keys replaced by those of the patch; a
// key whose patch value is null is removed.
QJsonObject patchedDescriptionJson(const QByteArray &patch)
{
    QJsonObject object = HalcyraTest::componentJson(HalcyraTest::baseComponentText);
    const QJsonObject changes = HalcyraTest::componentJson(patch.constData());
    // The merge is shallow: a patch with "elements" or "inputs" replaces the whole array of the
    // base component, and nothing inside it is combined with the old one.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

// Builds the message of an error located by JSON path: ".dsps[0].model_id" becomes
// "comp.json::$.dsps[0].model_id". Errors that are tied to an element or an archive file are not
// located this way and use configurationErrorText() directly.
QString descriptionJp(const QString &path, const QString &detail)
{
    return configurationErrorText(QStringLiteral("comp.json::$") + path, detail);
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row, so each row
// of the tables gets a new rig.
class TestSpeakerComponentDescription : public QObject
{
    Q_OBJECT

private slots:
    void readsTheComponent();
    void withoutDspsAndInputs();
    void modelIdLimits_data();
    void modelIdLimits();
    void failures_data();
    void failures();
    void measuredElementsInADefinitionWithoutMeasurements();
    void noFilterSettingsBuildsNothing();
    void elementNameBeyondTheNames();
    void readsOnAWorkerThreadWhileTheGuiThreadWaits();
};

// The base component has two filter settings and four elements, of which three are copies of one
// measured entry. The walk therefore asks for the measurement 2 * 3 = 6 times, which the last
// check counts.
void TestSpeakerComponentDescription::readsTheComponent()
{
    ComponentRig rig;
    const auto d = rig.describe(HalcyraTest::componentJson(HalcyraTest::baseComponentText));
    QCOMPARE(d->componentId(), QStringLiteral("lib1.box"));
    QCOMPARE(d->definitionId(), QStringLiteral("lib1"));
    QCOMPARE(d->geometry().name(), QStringLiteral("Box"));
    QCOMPARE(d->referencePoint(), (std::array<double, 3>{0.1, 0.0, 0.0}));
    QCOMPARE(d->filterSettings(), (QStringList{"normal", "wide"}));
    QCOMPARE(d->isSub(), false);
    QCOMPARE(d->elementNames(), (QStringList{"1EL", "2EL1", "2EL2", "2EL3"}));
    QCOMPARE(d->elementCount(), 4);
    QCOMPARE(d->elementName(2), QStringLiteral("2EL2"));

    QCOMPARE(int(d->dspDefinitions().size()), 1);
    const auto &dsp = d->dspDefinitions()[0];
    QCOMPARE(dsp.modelId, uint16_t(7));
    QCOMPARE(dsp.adcInDbu, std::optional<double>(18.0));
    QCOMPARE(dsp.definitionId, QStringLiteral("lib1"));
    // Filter names are kept as written, including the leading "$" of an alias, and in channel
    // order, so that the routes on the next line match them index by index.
    QCOMPARE(dsp.channelFilterNames(), (QStringList{"lo", "$hf"}));
    QCOMPARE(dsp.channelRoutes(), (QVector<int>{0, 1}));
    QCOMPARE(dsp.channels[1].ampGain, 26.0);
    QCOMPARE(dsp.channels[0].dacOutDbu, 20.0);
    // The limiter named in the JSON is already resolved to the rig's object when reading is done.
    QCOMPARE(dsp.channels[0].limiter, rig.limiter);
    QCOMPARE(d->dspChannelCount(), 2);
    // "lo" is a defined filter and stays out of this set; "$hf" is collected because it is an
    // alias.
    QCOMPARE(d->aliasFilterNames(), (QSet<QString>{"$hf"}));
    // The two inputs together use routes 0 to 3, each once, which is exactly the range that four
    // elements allow.
    QCOMPARE(d->inputRoutes(), (std::vector<std::vector<int32_t>>{{0, 1}, {2, 3}}));

    // The walk asks for the measurement in test mode only, once per filter
    // setting and copy, and never waits for it.
    QCOMPARE(rig.library.measurementRequests, QVector<QString>(6, QStringLiteral("hf (test)")).toList());
}

void TestSpeakerComponentDescription::withoutDspsAndInputs()
{
    ComponentRig rig;
    // Null removes both keys, so this covers absent keys rather than empty arrays. Both are
    // optional and read as empty lists.
    const auto d = rig.describe(patchedDescriptionJson(R"({"dsps": null, "inputs": null})"));
    QVERIFY(d->dspDefinitions().empty());
    QVERIFY(d->inputRoutes().empty());
    QCOMPARE(d->dspChannelCount(), 0);
    QVERIFY(d->aliasFilterNames().isEmpty());

    // "bypass" is a filter every channel may name; it is no alias.
    const auto bypass = rig.describe(patchedDescriptionJson(
        R"({"dsps": [{"model_id": 1, "channels": [
              {"filter": "bypass", "limiter": "lim", "route": 0, "dac_out_dbu": 0, "amp_gain": 0}]}]})"));
    QVERIFY(bypass->aliasFilterNames().isEmpty());
    // Without an ADC level in the JSON the optional stays empty; it does not become 0 dBu, which
    // would be a real level.
    QCOMPARE(bypass->dspDefinitions()[0].adcInDbu, std::optional<double>());
}

void TestSpeakerComponentDescription::modelIdLimits_data()
{
    QTest::addColumn<int>("modelId");
    QTest::addColumn<QString>("error");
    // An empty error means that reading succeeds, since failure() then returns an empty text.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("65535") << 65535 << QString();
    // The id is kept in a uint16_t. Without the range check 65536 would wrap to 0 and -1 to 65535,
    // both of them valid ids, so the rows sit on either side of each limit.
    QTest::newRow("65536") << 65536 << descriptionJp(".dsps[0].model_id", "Value 65536 outside allowed range.");
    QTest::newRow("-1") << -1 << descriptionJp(".dsps[0].model_id", "Value -1 outside allowed range.");
}

void TestSpeakerComponentDescription::modelIdLimits()
{
    QFETCH(int, modelId);
    QFETCH(QString, error);
    ComponentRig rig;
    // The channel list may be empty, which keeps other checks out of the way of the model id.
    const QByteArray patch = QStringLiteral(R"({"dsps": [{"model_id": %1, "channels": []}]})").arg(modelId).toUtf8();
    QCOMPARE(ComponentRig::failure([&]() { rig.describe(patchedDescriptionJson(patch)); }), error);
}

void TestSpeakerComponentDescription::failures_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("error");

    // Errors about the content of an element name the component instead of the JSON path, so they
    // do not tell which entry is at fault. Missing or mistyped fields of an element are still
    // reported by path.
    const QString element = QStringLiteral("element (of component lib1.box)");
    // Wraps the fields of one channel into a complete patch with a single DSP, so the path of any
    // field error begins with ".dsps[0].channels[0]".
    const auto channel = [](const char *fields) {
        return QByteArray(R"({"dsps": [{"model_id": 1, "channels": [)") + fields + "]}]}";
    };

    // The description's own checks.
    QTest::newRow("limiter and filter unknown: the limiter is checked first")
        << channel(R"({"filter": "nope", "limiter": "nolim", "route": 0, "dac_out_dbu": 0, "amp_gain": 0})")
        << configurationErrorText("limiter", "Undefined limiter in DSP definition");
    // The limiter is known here, so the check gets as far as the filter.
    QTest::newRow("filter unknown")
        << channel(R"({"filter": "nope", "limiter": "lim", "route": 0, "dac_out_dbu": 0, "amp_gain": 0})")
        << configurationErrorText("filter", "Undefined filter in DSP definition");
    QTest::newRow("channel without route")
        << channel(R"({"filter": "lo", "limiter": "lim", "dac_out_dbu": 0, "amp_gain": 0})")
        << descriptionJp(".dsps[0].channels[0].route", "Expected an integer.");
    // A number given as text is refused and not converted.
    QTest::newRow("channel gain as text")
        << channel(R"({"filter": "lo", "limiter": "lim", "route": 0, "dac_out_dbu": 0, "amp_gain": "0"})")
        << descriptionJp(".dsps[0].channels[0].amp_gain", "Expected a number.");
    QTest::newRow("dsps not objects") << QByteArray(R"({"dsps": [1]})")
                                      << descriptionJp(".dsps", "Expected an array of objects.");
    // Routes have to be unique over all inputs together. The error names the input that repeats a
    // route, not the one that used it first.
    QTest::newRow("route used by two inputs") << QByteArray(R"({"inputs": [{"route": [0, 1]}, {"route": [1]}]})")
                                              << descriptionJp(".inputs[1].route", "Duplicate route");
    QTest::newRow("route used twice in one input") << QByteArray(R"({"inputs": [{"route": [2, 2]}]})")
                                                   << descriptionJp(".inputs[0].route", "Duplicate route");
    // The base component has four elements, so 0 to 3 are valid and 4 is the first route outside.
    QTest::newRow("route past the elements") << QByteArray(R"({"inputs": [{"route": [0]}, {"route": [4]}]})")
                                             << descriptionJp(".inputs[1].route", "Route out of bounds");
    QTest::newRow("negative route") << QByteArray(R"({"inputs": [{"route": [-1]}]})")
                                    << descriptionJp(".inputs[0].route", "Route out of bounds");
    QTest::newRow("route as text") << QByteArray(R"({"inputs": [{"route": ["0"]}]})")
                                   << descriptionJp(".inputs[0].route", "Expecting numbers");
    // The fraction is cut to 0 and not refused, so it collides with the route 0 of the first
    // input.
    QTest::newRow("fraction reads as 0, which another input has")
        << QByteArray(R"({"inputs": [{"route": [0]}, {"route": [0.5]}]})")
        << descriptionJp(".inputs[1].route", "Duplicate route");
    QTest::newRow("reference point of two") << QByteArray(R"({"reference_point": [1, 2]})")
                                            << descriptionJp(".reference_point", "Expecting an array with 3 coordinates.");
    QTest::newRow("filter setting not a text") << QByteArray(R"({"filter_settings": ["a", 2]})")
                                               << descriptionJp(".filter_settings", "Expected an array of strings.");
    // The null in the patch removes the key, so this is the missing case; is_sub has no default.
    QTest::newRow("is_sub missing") << QByteArray(R"({"is_sub": null})")
                                    << descriptionJp(".is_sub", "Expected a boolean.");

    // The radiator structure, walked once per filter setting.
    QTest::newRow("component type") << QByteArray(R"({"type": "horn_array"})")
                                    << configurationErrorText("type (of component lib1.box)",
                                                              "type \"horn_array\" not supported.");
    // The base component brings "elements", but a single radiator reads "element", which is not
    // there.
    QTest::newRow("single without element") << QByteArray(R"({"type": "single_radiator"})")
                                            << descriptionJp(".element", "Expected an object.");
    QTest::newRow("element type") << QByteArray(R"({"elements": [{"type": "horn", "max_power_aes": 1,
                                                   "impedance": 8, "filter": ["lo", "lo"]}]})")
                                  << configurationErrorText(element, "Unknown type");
    // The base elements list two filters each. The number of filters has to equal the number of
    // settings, so a third setting makes the existing elements invalid.
    QTest::newRow("two filters for three settings")
        << QByteArray(R"({"filter_settings": ["a", "b", "c"]})")
        << configurationErrorText(element, "2 filters, but 3 filter_settings");
    // "lo" lets the walk for the first setting pass; the error appears only because the structure
    // is walked again for the second one.
    QTest::newRow("filter of the second setting unknown")
        << QByteArray(R"({"elements": [{"type": "measured", "measurement": "hf", "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "nope"]}]})")
        << configurationErrorText(element, "filter nope is not defined");
    QTest::newRow("power missing") << QByteArray(R"({"elements": [{"type": "measured", "measurement": "hf",
                                                    "impedance": 8, "filter": ["lo", "lo"]}]})")
                                   << descriptionJp(".elements[0].max_power_aes", "Expected a number.");
    QTest::newRow("piston radius missing")
        << QByteArray(R"({"elements": [{"type": "piston", "freq_resp_spk": "lf.spk", "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "lo"]}]})")
        << descriptionJp(".elements[0].radius", "Expected a number.");
    // The test walk does open the recorded response of a piston, unlike a measurement, so a
    // missing file is found while the description is read.
    QTest::newRow("recorded response not in the archive")
        << QByteArray(R"({"elements": [{"type": "piston", "freq_resp_spk": "nope.spk", "radius": 0.1,
                          "max_power_aes": 1, "impedance": 8, "filter": ["lo", "lo"]}]})")
        << configurationErrorText("nope.spk", "cannot be opened");
    // A file of the wrong kind gives the same message as a missing one.
    QTest::newRow("recorded response not an SPK file")
        << QByteArray(R"({"elements": [{"type": "piston", "freq_resp_spk": "box.png", "radius": 0.1,
                          "max_power_aes": 1, "impedance": 8, "filter": ["lo", "lo"]}]})")
        << configurationErrorText("box.png", "cannot be opened");
    QTest::newRow("repeat without shift")
        << QByteArray(R"({"elements": [{"type": "measured", "measurement": "hf", "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "lo"], "repeat": {"count": 2}}]})")
        << descriptionJp(".elements[0].repeat.shift", "Expected an array.");
    // The count is checked before any copy is made. Without an upper limit this small text would
    // ask for two billion elements in every walk.
    QTest::newRow("repeat count that would run away")
        << QByteArray(R"({"elements": [{"type": "measured", "measurement": "hf", "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "lo"], "repeat": {"count": 2000000000, "shift": [0, 0, 1]}}]})")
        << descriptionJp(".elements[0].repeat.count", "Value 2000000000 outside allowed range.");
    // The base inputs still route to elements 0 to 3, yet the error is not "Route out of bounds":
    // the structure is walked before the routes are checked against the number of elements.
    QTest::newRow("no elements") << QByteArray(R"({"elements": []})")
                                 << configurationErrorText("speaker_component", "Test build failed");
    // A count of 0 is allowed in itself, but a component whose entries all yield nothing is
    // treated like one without elements.
    QTest::newRow("only a repeat of none")
        << QByteArray(R"({"elements": [{"type": "measured", "measurement": "hf", "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "lo"], "repeat": {"count": 0, "shift": [0, 0, 1]}}]})")
        << configurationErrorText("speaker_component", "Test build failed");
    // A composite without members does not count as an element, so the component ends up as empty
    // as in the two rows before.
    QTest::newRow("a composite element without members")
        << QByteArray(R"({"elements": [{"type": "composite", "elements": [], "max_power_aes": 1,
                          "impedance": 8, "filter": ["lo", "lo"]}]})")
        << configurationErrorText("speaker_component", "Test build failed");

    // The mechanical part comes first.
    QTest::newRow("cabinet not in the archive") << QByteArray(R"({"cabinet": "nocab.json"})")
                                                << configurationErrorText("nocab.json", "cannot be opened");
}

void TestSpeakerComponentDescription::failures()
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, error);
    ComponentRig rig;
    // The complete message is compared, so a row also fails when a different check strikes first.
    // This fixes the order of the checks as well as their texts.
    QCOMPARE(ComponentRig::failure([&]() { rig.describe(patchedDescriptionJson(patch)); }), error);
}

void TestSpeakerComponentDescription::measuredElementsInADefinitionWithoutMeasurements()
{
    ComponentRig rig;
    // The definition is now one without any measurements. The test walk notices this although it
    // needs no measurement data, and reports it under the measurement's name instead of the
    // element's.
    rig.library.measuredDefinitions.clear();
    QCOMPARE(ComponentRig::failure([&]() { rig.describe(HalcyraTest::componentJson(HalcyraTest::baseComponentText)); }),
             configurationErrorText("measurement::hf", "Measurement is unknown"));
}

void TestSpeakerComponentDescription::noFilterSettingsBuildsNothing()
{
    ComponentRig rig;
    // Without filter settings the structure is never walked, so even an
    // element of an unknown type passes, and there are no elements to route.
    const auto d = rig.describe(patchedDescriptionJson(
        R"({"filter_settings": [], "inputs": null, "elements": [{"type": "horn"}]})"));
    QVERIFY(d->elementNames().isEmpty());
    QCOMPARE(d->elementCount(), 0);
    // No walk means no request, in contrast to the six that the base component causes.
    QVERIFY(rig.library.measurementRequests.isEmpty());
    // With no elements there is no valid route at all, so even route 0 is out of bounds. This is
    // why the description above removes the inputs.
    QCOMPARE(ComponentRig::failure([&]() {
                 rig.describe(patchedDescriptionJson(R"({"filter_settings": [], "inputs": [{"route": [0]}]})"));
             }),
             descriptionJp(".inputs[0].route", "Route out of bounds"));
}

void TestSpeakerComponentDescription::elementNameBeyondTheNames()
{
    ComponentRig rig;
    // The inputs are removed because the base routes reach up to 3, while these three elements
    // allow only 0 to 2.
    const auto d = rig.describe(patchedDescriptionJson(
        R"({"inputs": null, "elements": [
              {"type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["lo", "lo"]},
              {"name": "mid", "type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["lo", "lo"]},
              {"type": "measured", "measurement": "hf", "max_power_aes": 1, "impedance": 8, "filter": ["lo", "lo"]}]})"));
    // An entry with its own name still uses up its number, so the one after "mid" is 3EL and not
    // 2EL.
    QCOMPARE(d->elementNames(), (QStringList{"1EL", "mid", "3EL"}));
    // An index outside the list gives a made-up name with the plain index instead of an error. The
    // negative index on the next line is handled the same way.
    QCOMPARE(d->elementName(5), QStringLiteral("EL 5"));
    QCOMPARE(d->elementName(-1), QStringLiteral("EL -1"));
}

void TestSpeakerComponentDescription::readsOnAWorkerThreadWhileTheGuiThreadWaits()
{
    // Reading waits for nothing, so a worker finishes a description while the
    // GUI thread blocks on it without running its event loop.
    ComponentRig rig;
    // The semaphore orders the two threads: count is written before release() and read only after
    // the acquire has succeeded.
    QSemaphore done;
    int count = -1;
    QThreadPool::globalInstance()->start([&]() {
        count = rig.describe(HalcyraTest::componentJson(HalcyraTest::baseComponentText))->elementCount();
        done.release();
    });
    // tryAcquire() blocks this thread without handling events. If reading needed the GUI thread's
    // event loop, both would wait for each other; the limit of ten seconds turns that into a
    // failed test instead of a hang.
    QVERIFY(done.tryAcquire(1, 10000));
    // One single element and three copies, the same count as on the GUI thread. The initial -1
    // cannot be mistaken for a result.
    QCOMPARE(count, 4);
}

HALCYRA_TEST_MAIN(TestSpeakerComponentDescription)
#include "tst_speakercomponentdescription.moc"

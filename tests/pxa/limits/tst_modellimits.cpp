#include <QtTest>

#include <optional>

#include "pxa/core/exception.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/limits/modellimits.h"
#include "pxa/tree/tiaddr.h"
#include "support/testmain.h"

using Pxa::DeviceIdentity;
using Pxa::ModelLimits;
using Pxa::TIAddr;

using Range = std::optional<QPair<double, double>>;
Q_DECLARE_METATYPE(Range)

namespace {

const QString Embedded = QStringLiteral(":/fax/model_config.json");

QString prefix(const QString &subject)
{
    return QStringLiteral("ConfigurationError: Couldn't parse \"") + subject + QStringLiteral("\": ");
}

Range range(double min, double max)
{
    return qMakePair(min, max);
}

// A small valid file that the failure rows break one piece at a time.
const char *const GoodPresetLimit = R"({"pti": 4001, "vid": 4, "limits": {"/device/analog-gain": [0, 40]}})";
const char *const GoodHardware =
    R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 22.6, "amps": {"#0": [{"extgain_db": 33.6, "dac_out_dbu": 10.4}]}})";

QByteArray file(const QByteArray &presetLimits, const QByteArray &hardware)
{
    return "{\"preset_limits\": [" + presetLimits + "], \"hardware_params\": [" + hardware + "]}";
}

} // namespace

class TestModelLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void embeddedRanges_data();
    void embeddedRanges();
    void embeddedHardware();
    void emptyLimitsAnswerNothing();
    void identityListBeforeVendorList();
    void loadDetails();
    void failures_data();
    void failures();
    void failedLoadChangesNothing();
    void missingFile();

private:
    QString write(const QByteArray &content);

    QTemporaryDir m_dir;
    ModelLimits m_embedded;
    int m_files = 0;
};

QString TestModelLimits::write(const QByteArray &content)
{
    const QString name = m_dir.filePath(QStringLiteral("model_config_%1.json").arg(++m_files));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture");
    return name;
}

void TestModelLimits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_embedded.load(Embedded);
}

void TestModelLimits::embeddedRanges_data()
{
    QTest::addColumn<int>("pti");
    QTest::addColumn<DeviceIdentity>("identity");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Range>("expected");
    const DeviceIdentity amp(4, 176, {1});
    QTest::newRow("eq gain from the vendor list") << 4001 << amp << "/device/input[2]/eq[3]/gain" << range(-25, 15);
    QTest::newRow("vendor 49") << 4001 << DeviceIdentity(49, 12, {}) << "/device/input/eq[7]/frequency"
                               << range(20, 20000);
    QTest::newRow("quality") << 4001 << amp << "/device/input[1]/eq[0]/quality" << range(0.25, 50);
    QTest::newRow("delay") << 4001 << amp << "/device/input[3]/delay192" << range(0, 65500);
    QTest::newRow("gains") << 4001 << amp << "/device/ultimo-gain" << range(0, 40);
    QTest::newRow("other vendor") << 4001 << DeviceIdentity(7, 176, {1}) << "/device/input[2]/eq[3]/gain" << Range();
    QTest::newRow("other preset type") << 4000 << amp << "/device/input[2]/eq[3]/gain" << Range();
    QTest::newRow("one part fewer") << 4001 << amp << "/device/input[2]/eq[3]" << Range();
    QTest::newRow("one part more") << 4001 << amp << "/device/analog-gain/x" << Range();
    QTest::newRow("6501 first output") << 6501 << DeviceIdentity(36, 300, {}) << "/device/output/eq[9]/frequency"
                                       << range(20, 200);
    QTest::newRow("6501 filter") << 6501 << DeviceIdentity(36, 300, {}) << "/device/output/filter[1]/frequency"
                                 << range(20, 200);
    QTest::newRow("6501 second output") << 6501 << DeviceIdentity(36, 300, {}) << "/device/output[1]/eq[9]/frequency"
                                        << Range();
}

void TestModelLimits::embeddedRanges()
{
    QFETCH(int, pti);
    QFETCH(DeviceIdentity, identity);
    QFETCH(QString, address);
    QFETCH(Range, expected);
    QCOMPARE(m_embedded.valueRange(pti, identity, TIAddr::fromString(address)), expected);
}

void TestModelLimits::embeddedHardware()
{
    const DeviceIdentity amp(4, 176, {1});
    QCOMPARE(m_embedded.adcInputDbu(amp), std::optional<double>(22.6));
    QCOMPARE(m_embedded.adcInputDbu(DeviceIdentity(49, 176, {1})), std::optional<double>(22.6));
    QCOMPARE(m_embedded.adcInputDbu(DeviceIdentity(4, 176, {2})), std::optional<double>());
    // A device with two components never equals an entry of the file.
    QCOMPARE(m_embedded.adcInputDbu(DeviceIdentity(4, 176, {1, 1})), std::optional<double>());

    const std::optional<Pxa::AmpChannelParams> ch3 = m_embedded.ampChannelParams(amp, 0, 3);
    QVERIFY(ch3.has_value());
    QCOMPARE(ch3->extgainDb, 33.6);
    QCOMPARE(ch3->dacOutDbu, 10.417150);
    QVERIFY(!m_embedded.ampChannelParams(amp, 0, 4).has_value());
    QVERIFY(!m_embedded.ampChannelParams(amp, 0, -1).has_value());
    QVERIFY(!m_embedded.ampChannelParams(amp, 1, 0).has_value());
    QVERIFY(!m_embedded.ampChannelParams(DeviceIdentity(), 0, 0).has_value());
}

void TestModelLimits::emptyLimitsAnswerNothing()
{
    const ModelLimits none;
    QCOMPARE(none.valueRange(4001, DeviceIdentity(4, 176, {1}), TIAddr::fromString("/device/analog-gain")), Range());
    QVERIFY(!none.adcInputDbu(DeviceIdentity(4, 176, {1})).has_value());
    QVERIFY(!none.ampChannelParams(DeviceIdentity(4, 176, {1}), 0, 0).has_value());
}

void TestModelLimits::identityListBeforeVendorList()
{
    ModelLimits limits;
    limits.load(write(file(R"({"pti": 10, "vid": 4, "limits": {"/device/gain": [-10, 10], "/device/delay": [0, 5]}},
                              {"pti": 10, "vid": 4, "dti": 176, "mid": 1, "limits": {"/device/gain": [-3, 3]}})",
                           "")));
    const DeviceIdentity model(4, 176, {1});
    QCOMPARE(limits.valueRange(10, model, TIAddr::fromString("/device/gain")), range(-3, 3));
    // Only the vendor list knows this address.
    QCOMPARE(limits.valueRange(10, model, TIAddr::fromString("/device/delay")), range(0, 5));
    // Another model of the vendor has only the vendor list.
    QCOMPARE(limits.valueRange(10, DeviceIdentity(4, 176, {2}), TIAddr::fromString("/device/gain")), range(-10, 10));
    QCOMPARE(limits.valueRange(10, DeviceIdentity(5, 176, {1}), TIAddr::fromString("/device/gain")), Range());
}

void TestModelLimits::loadDetails()
{
    ModelLimits limits;
    limits.load(write(file(R"({"pti": 1, "vid": 2, "limits": {"/a": [10, 10], "/b": ["x", 5], "/c, /d[*]/e": [1, 2]}},
                              {"pti": 1, "vid": 3, "limits": {"/a": [0, 1]}},
                              {"pti": 1, "vid": 3, "limits": {"/a": [0, 2]}})",
                           R"({"vid": 2, "dti": 3, "mid": 4, "adc_in_dbu": -1,
                               "amps": {"x": 5, "#0": [{"extgain_db": 1, "dac_out_dbu": 2}],
                                        "#00": [{"extgain_db": 3, "dac_out_dbu": 4}],
                                        "#2": []}})")));
    const DeviceIdentity v2(2, 0, {});
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/a")), range(10, 10));
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/b")), range(0, 5)); // a non-number counts as 0
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/c")), range(1, 2));
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/d[4]/e")), range(1, 2));
    QCOMPARE(limits.valueRange(1, DeviceIdentity(3, 0, {}), TIAddr::fromString("/a")), range(0, 2)); // later entry wins

    const DeviceIdentity hw(2, 3, {4});
    QCOMPARE(limits.adcInputDbu(hw), std::optional<double>(-1));
    // "#0" and "#00" both name amplifier 0; "#00" comes later in key order.
    QCOMPARE(limits.ampChannelParams(hw, 0, 0), std::optional<Pxa::AmpChannelParams>(Pxa::AmpChannelParams{3, 4}));
    QVERIFY(!limits.ampChannelParams(hw, 2, 0).has_value());

    // A second file adds to the maps; equal keys are replaced.
    limits.load(write(file(R"({"pti": 1, "vid": 2, "limits": {"/z": [7, 8]}})", R"({"vid": 9, "dti": 9, "mid": 9, "adc_in_dbu": 3})")));
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/a")), Range());
    QCOMPARE(limits.valueRange(1, v2, TIAddr::fromString("/z")), range(7, 8));
    QCOMPARE(limits.valueRange(1, DeviceIdentity(3, 0, {}), TIAddr::fromString("/a")), range(0, 2));
    QCOMPARE(limits.adcInputDbu(hw), std::optional<double>(-1));
    QCOMPARE(limits.adcInputDbu(DeviceIdentity(9, 9, {9})), std::optional<double>(3));
}

void TestModelLimits::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    // The message with FILE standing for the fixture's name.
    QTest::addColumn<QString>("message");

    const QByteArray good = GoodPresetLimit;
    const QByteArray hw = GoodHardware;
    const QString at = QStringLiteral("FILE::$");

    QTest::newRow("not JSON") << QByteArray("{\"preset_limits\": [") << "JP"
                              << prefix("::$") + "Failed parsing JSON:\n";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "JP" << prefix("::$") + "File is not a JSON object.";
    QTest::newRow("preset_limits missing") << QByteArray(R"({"hardware_params": []})") << "JP"
                                           << prefix(at + ".preset_limits") + "Expected an array.";
    QTest::newRow("hardware_params not an array") << QByteArray(R"({"preset_limits": [], "hardware_params": {}})")
                                                  << "JP" << prefix(at + ".hardware_params") + "Expected an array.";
    QTest::newRow("preset limit not an object") << file(good + ", 5", hw) << "JP"
                                                << prefix(at + ".preset_limits") + "Expected an array of objects.";
    QTest::newRow("hardware entry not an object") << file(good, "[]") << "JP"
                                                  << prefix(at + ".hardware_params") + "Expected an array of objects.";
    QTest::newRow("pti not a number") << file(R"({"pti": "4001", "vid": 4, "limits": {}})", hw) << "JP"
                                      << prefix(at + ".preset_limits[0].pti") + "Expected an integer.";
    QTest::newRow("mid out of range")
        << file(good + R"(, {"pti": 1, "vid": 4, "dti": 176, "mid": 65536, "limits": {}})", hw) << "JP"
        << prefix(at + ".preset_limits[1].mid") + "Value 65536 outside allowed range.";
    QTest::newRow("hardware mid negative")
        << file(good, R"({"vid": 4, "dti": 176, "mid": -1, "adc_in_dbu": 1})") << "JP"
        << prefix(at + ".hardware_params[0].mid") + "Value -1 outside allowed range.";
    QTest::newRow("vid out of range") << file(R"({"pti": 1, "vid": 256, "limits": {}})", hw) << "JP"
                                      << prefix(at + ".preset_limits[0].vid") + "Expected VendorId";
    QTest::newRow("vid missing") << file(good, R"({"dti": 176, "mid": 1, "adc_in_dbu": 1})") << "JP"
                                 << prefix(at + ".hardware_params[0].vid") + "Expected an integer.";
    QTest::newRow("dti out of range") << file(good, hw + R"(, {"vid": 4, "dti": 70000, "mid": 1, "adc_in_dbu": 1})")
                                      << "JP" << prefix(at + ".hardware_params[1].dti") + "Expected DeviceTypeId";
    QTest::newRow("dti missing") << file(good, R"({"vid": 4, "mid": 1, "adc_in_dbu": 1})") << "JP"
                                 << prefix(at + ".hardware_params[0].dti") + "Expected an integer.";
    QTest::newRow("dti without mid") << file(R"({"pti": 1, "vid": 4, "dti": 176, "limits": {}})", hw) << "JP"
                                     << prefix(at + ".preset_limits[0].mid") + "Expected an integer.";
    QTest::newRow("mid without dti") << file(R"({"pti": 1, "vid": 4, "mid": 1, "limits": {}})", hw) << "JP"
                                     << prefix(at + ".preset_limits[0].dti") + "Expected an integer.";
    QTest::newRow("limits not an object") << file(R"({"pti": 1, "vid": 4, "limits": []})", hw) << "JP"
                                          << prefix(at + ".preset_limits[0].limits") + "Expected an object.";
    QTest::newRow("amps not an object") << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 1, "amps": []})")
                                        << "JP" << prefix(at + ".hardware_params[0].amps") + "Expected an object.";
    QTest::newRow("limit key not a pattern") << file(R"({"pti": 1, "vid": 4, "limits": {"device/gain": [0, 1]}})", hw)
                                             << "address" << "Address \"device/gain\" invalid: must start with a '/'";
    QTest::newRow("limit of one number") << file(R"({"pti": 1, "vid": 4, "limits": {"/a": [10]}})", hw) << "CE"
                                         << prefix("limits") + "Expecting an interval";
    QTest::newRow("limit of three numbers") << file(R"({"pti": 1, "vid": 4, "limits": {"/a": [1, 2, 3]}})", hw)
                                            << "CE" << prefix("limits") + "Expecting an interval";
    QTest::newRow("limit not an array") << file(R"({"pti": 1, "vid": 4, "limits": {"/a": 5}})", hw) << "CE"
                                        << prefix("limits") + "Expecting an interval";
    QTest::newRow("limit descending") << file(R"({"pti": 1, "vid": 4, "limits": {"/a": [10, 9]}})", hw) << "CE"
                                      << prefix("limits") + "Must be in ascending order";
    QTest::newRow("adc_in_dbu not a number") << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": "22.6"})")
                                             << "JP" << prefix(at + ".hardware_params[0].adc_in_dbu") + "Expected a number.";
    QTest::newRow("extgain_db missing")
        << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 1,
                          "amps": {"#3": [{"extgain_db": 1, "dac_out_dbu": 2}, {"dac_out_dbu": 2}]}})")
        << "JP" << prefix(at + ".hardware_params[0].amps.#3[1].extgain_db") + "Expected a number.";
    QTest::newRow("dac_out_dbu not a number")
        << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 1, "amps": {"#0": [{"extgain_db": 1, "dac_out_dbu": null}]}})")
        << "JP" << prefix(at + ".hardware_params[0].amps.#0[0].dac_out_dbu") + "Expected a number.";
    QTest::newRow("amplifier key #x")
        << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 1, "amps": {"#x": []}})") << "JP"
        << prefix(at + ".hardware_params[0].amps") + "Keys must be numeric if starting with '#'";
    QTest::newRow("amplifier channels not objects")
        << file(good, R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": 1, "amps": {"#1": [1]}})") << "JP"
        << prefix(at + ".hardware_params[0].amps.#1") + "Expected an array of objects.";
}

void TestModelLimits::failures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString name = write(content);
    message.replace(QStringLiteral("FILE"), name);
    ModelLimits limits;
    try {
        limits.load(name);
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationErrorJP &e) {
        QCOMPARE(QStringLiteral("JP"), kind);
        if (message.endsWith(QLatin1Char('\n')))
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        else
            QCOMPARE(e.message(), message);
    } catch (const Pxa::ConfigFileNotFoundError &) {
        QFAIL("file not found");
    } catch (const Pxa::ConfigurationError &e) {
        QCOMPARE(QStringLiteral("CE"), kind);
        QCOMPARE(e.message(), message);
    } catch (const Pxa::TreeItemAddressError &e) {
        QCOMPARE(QStringLiteral("address"), kind);
        QCOMPARE(e.message(), message);
    }
}

void TestModelLimits::failedLoadChangesNothing()
{
    ModelLimits limits;
    limits.load(Embedded);
    // The preset limits are read before the broken hardware entry is reached.
    const QString broken = write(file(R"({"pti": 4001, "vid": 4, "limits": {"/device/input[*]/eq[*]/gain": [-1, 1]}})",
                                      R"({"vid": 4, "dti": 176, "mid": 1, "adc_in_dbu": "x"})"));
    QVERIFY_EXCEPTION_THROWN(limits.load(broken), Pxa::ConfigurationErrorJP);
    QCOMPARE(limits.valueRange(4001, DeviceIdentity(4, 176, {1}), TIAddr::fromString("/device/input/eq/gain")),
             range(-25, 15));
    QCOMPARE(limits.adcInputDbu(DeviceIdentity(4, 176, {1})), std::optional<double>(22.6));
}

void TestModelLimits::missingFile()
{
    const QString name = m_dir.filePath(QStringLiteral("absent.json"));
    ModelLimits limits;
    try {
        limits.load(name);
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationError &e) {
        QVERIFY(dynamic_cast<const Pxa::ConfigFileNotFoundError *>(&e));
        QCOMPARE(e.message(), prefix(name) + "Failed to open config file");
    }
}

HALCYRA_TEST_MAIN(TestModelLimits)
#include "tst_modellimits.moc"

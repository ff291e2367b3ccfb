#include <QtTest>

#include <functional>

#include "pxa/core/exception.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpath.h"
#include "pxa/json/jsonpathobject.h"
#include "support/testmain.h"

using Pxa::JsonPath;
using Pxa::JsonPathArray;
using Pxa::JsonPathObject;

namespace {

const QString File = QStringLiteral(":/fax/model_config.json");

JsonPathObject fixture(const char *json)
{
    return Pxa::parseJsonObject(QByteArray(json), File);
}

QString prefix(const QString &path)
{
    return QStringLiteral("ConfigurationError: Couldn't parse \"") + path + QStringLiteral("\": ");
}

using Getter = std::function<void(const JsonPathObject &)>;

// Every strict getter by name, called with the key "v".
Getter getter(const QString &name)
{
    const QString k = QStringLiteral("v");
    static const QHash<QString, Getter> getters = {
        {"requireString", [k](const JsonPathObject &o) { o.requireString(k); }},
        {"requireDouble", [k](const JsonPathObject &o) { o.requireDouble(k); }},
        {"requireInt", [k](const JsonPathObject &o) { o.requireInt(k); }},
        {"requireBool", [k](const JsonPathObject &o) { o.requireBool(k); }},
        {"requireVendorId", [k](const JsonPathObject &o) { o.requireVendorId(k); }},
        {"requireDeviceTypeId", [k](const JsonPathObject &o) { o.requireDeviceTypeId(k); }},
        {"requireUInt16", [k](const JsonPathObject &o) { o.requireUInt16(k); }},
        {"requireArray", [k](const JsonPathObject &o) { o.requireArray(k); }},
        {"requireObject", [k](const JsonPathObject &o) { o.requireObject(k); }},
        {"requireDoubleVector", [k](const JsonPathObject &o) { o.requireDoubleVector(k); }},
        {"requireStringList", [k](const JsonPathObject &o) { o.requireStringList(k); }},
        {"requireVector3", [k](const JsonPathObject &o) { o.requireVector3(k); }},
        {"requireObjects", [k](const JsonPathObject &o) { o.requireArray(k).requireObjects(); }},
        {"requireArrays", [k](const JsonPathObject &o) { o.requireArray(k).requireArrays(); }},
        {"toDoubleVector", [k](const JsonPathObject &o) { o.requireArray(k).toDoubleVector(); }},
        {"array requireVector3", [k](const JsonPathObject &o) { o.requireArray(k).requireVector3(); }},
        {"nested element", [](const JsonPathObject &o) {
             o.requireObject("v").requireArray("hardware_params").requireObjects().at(1).requireDeviceTypeId("dti");
         }},
        {"nested arrays", [](const JsonPathObject &o) {
             o.requireArray("v").requireArrays().at(1).requireObjects();
         }},
    };
    return getters.value(name);
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void pathText();
    void strictFailures_data();
    void strictFailures();
    void strictValues();
    void lenientGetters();
    void parseFailures_data();
    void parseFailures();
    void loadFile();
};

void TestJson::pathText()
{
    QCOMPARE(JsonPath().toString(), QStringLiteral("::$"));
    const JsonPath p = JsonPath(QStringLiteral("f.json")).child(QStringLiteral("amps")).child(0).child(QStringLiteral("extgain_db"));
    QCOMPARE(p.toString(), QStringLiteral("f.json::$.amps[0].extgain_db"));
    QCOMPARE(JsonPath().child(12).child(3).toString(), QStringLiteral("::$[12][3]"));
    QCOMPARE(JsonPath(QStringLiteral("x")).child(QString()).toString(), QStringLiteral("x::$."));
    // Children of one position share it and leave it and each other alone.
    const JsonPath amps = JsonPath(QStringLiteral("f.json")).child(QStringLiteral("amps"));
    const JsonPath first = amps.child(0);
    const JsonPath name = amps.child(QStringLiteral("name"));
    QCOMPARE(amps.toString(), QStringLiteral("f.json::$.amps"));
    QCOMPARE(first.child(QStringLiteral("gain")).toString(), QStringLiteral("f.json::$.amps[0].gain"));
    QCOMPARE(name.toString(), QStringLiteral("f.json::$.amps.name"));
    QCOMPARE(first.parts().size(), 2);
    QCOMPARE(first.parts().at(0).key, QStringLiteral("amps"));
    QCOMPARE(first.parts().at(1).index, 0);
    QCOMPARE(first.fileName(), QStringLiteral("f.json"));
}

void TestJson::strictFailures_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("detail");

    const QString v = File + QStringLiteral("::$.v");
    QTest::newRow("string: number") << R"({"v": 1})" << "requireString" << v << "Expected a string.";
    QTest::newRow("string: missing") << R"({})" << "requireString" << v << "Expected a string.";
    QTest::newRow("double: string") << R"({"v": "1.5"})" << "requireDouble" << v << "Expected a number.";
    QTest::newRow("double: null") << R"({"v": null})" << "requireDouble" << v << "Expected a number.";
    QTest::newRow("int: string") << R"({"v": "3"})" << "requireInt" << v << "Expected an integer.";
    QTest::newRow("int: missing") << R"({"w": 3})" << "requireInt" << v << "Expected an integer.";
    QTest::newRow("bool: number") << R"({"v": 1})" << "requireBool" << v << "Expected a boolean.";
    QTest::newRow("vendor: 256") << R"({"v": 256})" << "requireVendorId" << v << "Expected VendorId";
    QTest::newRow("vendor: -1") << R"({"v": -1})" << "requireVendorId" << v << "Expected VendorId";
    QTest::newRow("vendor: missing") << R"({})" << "requireVendorId" << v << "Expected an integer.";
    QTest::newRow("type: -1") << R"({"v": -1})" << "requireDeviceTypeId" << v << "Expected DeviceTypeId";
    QTest::newRow("type: 65536") << R"({"v": 65536})" << "requireDeviceTypeId" << v << "Expected DeviceTypeId";
    QTest::newRow("uint16: 65536") << R"({"v": 65536})" << "requireUInt16" << v << "Value 65536 outside allowed range.";
    QTest::newRow("uint16: -1") << R"({"v": -1})" << "requireUInt16" << v << "Value -1 outside allowed range.";
    QTest::newRow("array: object") << R"({"v": {}})" << "requireArray" << v << "Expected an array.";
    QTest::newRow("object: array") << R"({"v": []})" << "requireObject" << v << "Expected an object.";
    QTest::newRow("doubles: not array") << R"({"v": 1})" << "requireDoubleVector" << v << "Expected an array.";
    QTest::newRow("doubles: string element") << R"({"v": [1, "a"]})" << "requireDoubleVector" << v
                                              << "Expected an array of numbers.";
    QTest::newRow("strings: not array") << R"({"v": "a"})" << "requireStringList" << v << "Expected an array.";
    QTest::newRow("strings: number element") << R"({"v": ["a", 1]})" << "requireStringList" << v
                                              << "Expected an array of strings.";
    QTest::newRow("vector3: not array") << R"({"v": 1})" << "requireVector3" << v << "Expected an array.";
    QTest::newRow("vector3: two") << R"({"v": [1, 2]})" << "requireVector3" << v << "Expecting an array with 3 coordinates.";
    QTest::newRow("vector3: four") << R"({"v": [1, 2, 3, 4]})" << "requireVector3" << v
                                   << "Expecting an array with 3 coordinates.";
    QTest::newRow("objects: number element") << R"({"v": [{}, 2]})" << "requireObjects" << v
                                              << "Expected an array of objects.";
    QTest::newRow("arrays: object element") << R"({"v": [[], {}]})" << "requireArrays" << v
                                            << "Expected an array of arrays.";
    QTest::newRow("array doubles: bool element") << R"({"v": [true]})" << "toDoubleVector" << v
                                                 << "Expected an array of numbers.";
    QTest::newRow("array vector3: empty") << R"({"v": []})" << "array requireVector3" << v
                                          << "Expecting an array with 3 coordinates.";
    QTest::newRow("element of an element")
        << R"({"v": {"hardware_params": [{"dti": 1}, {"dti": 70000}]}})" << "nested element"
        << File + "::$.v.hardware_params[1].dti" << "Expected DeviceTypeId";
    QTest::newRow("array in an array") << R"({"v": [[], [{}, 5]]})" << "nested arrays" << File + "::$.v[1]"
                                       << "Expected an array of objects.";
}

void TestJson::strictFailures()
{
    QFETCH(QString, json);
    QFETCH(QString, getter);
    QFETCH(QString, path);
    QFETCH(QString, detail);
    const JsonPathObject o = fixture(json.toUtf8().constData());
    const Getter g = ::getter(getter);
    QVERIFY(g);
    try {
        g(o);
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationErrorJP &e) {
        QCOMPARE(e.message(), prefix(path) + detail);
    }
}

void TestJson::strictValues()
{
    const JsonPathObject o = fixture(R"({
        "s": "text", "d": 2.5, "i": 3.0, "half": 3.5, "big": 1e10, "min": -2147483648,
        "b": false, "vid": 255, "vid0": 0, "dti": 65535, "u": 65535, "u0": 0,
        "a": [1, 2.5, -3], "o": {"k": 1}, "names": ["a", "b"], "pos": [1, "x", 3]})");
    QCOMPARE(o.requireString("s"), QStringLiteral("text"));
    QCOMPARE(o.requireDouble("d"), 2.5);
    QCOMPARE(o.requireDouble("i"), 3.0);
    QCOMPARE(o.requireInt("i"), 3);
    QCOMPARE(o.requireInt("half"), 0);
    QCOMPARE(o.requireInt("big"), 0);
    QCOMPARE(o.requireInt("min"), std::numeric_limits<int>::min());
    QCOMPARE(o.requireBool("b"), false);
    QCOMPARE(o.requireVendorId("vid"), Pxa::VendorId(255));
    QCOMPARE(o.requireVendorId("vid0"), Pxa::VendorId(0));
    QCOMPARE(o.requireDeviceTypeId("dti"), Pxa::DeviceTypeId(65535));
    QCOMPARE(o.requireUInt16("u"), quint16(65535));
    QCOMPARE(o.requireUInt16("u0"), quint16(0));
    QCOMPARE(o.requireDoubleVector("a"), (QVector<double>{1, 2.5, -3}));
    QCOMPARE(o.requireStringList("names"), (QStringList{"a", "b"}));
    QCOMPARE(o.requireVector3("pos"), (std::array<double, 3>{1, 0, 3}));
    QCOMPARE(o.requireVector3("a"), (std::array<double, 3>{1, 2.5, -3}));

    const JsonPathObject inner = o.requireObject("o");
    QCOMPARE(inner.path().toString(), File + "::$.o");
    QCOMPARE(inner.requireInt("k"), 1);
    const JsonPathArray a = o.requireArray("a");
    QCOMPARE(a.path().toString(), File + "::$.a");
    QCOMPARE(a.size(), 3);

    const JsonPathObject list = fixture(R"({"l": [{"x": 1}, {"x": 2}], "m": [[1], [2, 3]]})");
    const auto objects = list.requireArray("l").requireObjects();
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects.at(1).path().toString(), File + "::$.l[1]");
    QCOMPARE(objects.at(1).requireInt("x"), 2);
    const auto arrays = list.requireArray("m").requireArrays();
    QCOMPARE(arrays.at(1).path().toString(), File + "::$.m[1]");
    QCOMPARE(arrays.at(1).toDoubleVector(), (QVector<double>{2, 3}));
}

void TestJson::lenientGetters()
{
    const JsonPathObject o = fixture(R"({"a": [1], "o": {}, "b": true, "i": 2.5, "j": 7, "d": 1.25,
                                         "s": "x", "two": [1, 2], "three": [4, 5, 6]})");
    QVERIFY(o.optionalArray("a").has_value());
    QCOMPARE(o.optionalArray("a")->path().toString(), File + "::$.a");
    QVERIFY(!o.optionalArray("o").has_value());
    QVERIFY(!o.optionalArray("none").has_value());
    QVERIFY(o.optionalObject("o").has_value());
    QCOMPARE(o.optionalObject("o")->path().toString(), File + "::$.o");
    QVERIFY(!o.optionalObject("a").has_value());

    QCOMPARE(o.arrayOrEmpty("a").size(), 1);
    QCOMPARE(o.arrayOrEmpty("o").size(), 0);
    QCOMPARE(o.arrayOrEmpty("o").path().toString(), QStringLiteral("::$"));

    QCOMPARE(o.boolOr("b", false), true);
    QCOMPARE(o.boolOr("j", false), false);
    QCOMPARE(o.intOr("j", -1), 7);
    QCOMPARE(o.intOr("i", -1), -1);
    QCOMPARE(o.intOr("s", -1), -1);
    QCOMPARE(o.doubleOr("d", 0), 1.25);
    QCOMPARE(o.doubleOr("s", 9.5), 9.5);
    QCOMPARE(o.stringOr("s", "y"), QStringLiteral("x"));
    QCOMPARE(o.stringOr("j", "y"), QStringLiteral("y"));
    const std::array<double, 3> up{0, 0, 1};
    QCOMPARE(o.vector3Or("two", up), up);
    QCOMPARE(o.vector3Or("none", up), up);
    QCOMPARE(o.vector3Or("three", up), (std::array<double, 3>{4, 5, 6}));
}

void TestJson::parseFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QJsonParseError error;
    QJsonDocument::fromJson("{\"a\": ", &error);
    QTest::newRow("truncated") << QByteArray("{\"a\": ")
                               << prefix("::$") + "Failed parsing JSON:\n" + error.errorString();
    QJsonDocument::fromJson("", &error);
    QTest::newRow("empty") << QByteArray() << prefix("::$") + "Failed parsing JSON:\n" + error.errorString();
    QTest::newRow("array") << QByteArray("[1, 2]") << prefix("::$") + "File is not a JSON object.";
}

void TestJson::parseFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        Pxa::parseJsonObject(bytes, File);
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationErrorJP &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestJson::loadFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    try {
        Pxa::loadJsonFile(missing);
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationError &e) {
        QVERIFY(dynamic_cast<const Pxa::ConfigFileNotFoundError *>(&e));
        QVERIFY(!dynamic_cast<const Pxa::ConfigurationErrorJP *>(&e));
        QCOMPARE(e.message(), prefix(missing) + "Failed to open config file");
    }

    const QString name = dir.filePath(QStringLiteral("limits.json"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(R"({"hardware_params": [{"dti": 1}, 2]})") > 0);
    f.close();
    const JsonPathObject o = Pxa::loadJsonFile(name);
    QCOMPARE(o.path().toString(), name + "::$");
    try {
        o.requireArray("hardware_params").requireObjects();
        QFAIL("no exception");
    } catch (const Pxa::ConfigurationErrorJP &e) {
        QCOMPARE(e.message(), prefix(name + "::$.hardware_params") + "Expected an array of objects.");
    }
}

HALCYRA_TEST_MAIN(TestJson)
#include "tst_json.moc"

/*
 * Checks how a preset library description is read from JSON and written back to it. Raw JSON goes
 * through xovRead, which parses it under the root name "xov", so the expected error paths start
 * with that name. Key lists are flattened to text before they are compared. The last test closes
 * the loop: it generates a JSON object from preset lists and signatures, then reads that object
 * with the same description class.
 */
#include <QtTest>

#include <QJsonDocument>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

using namespace Pxl;
using XovKey = Pxa::XoverPresetInfoList::Key;

namespace {

// The product line id already carries its manufacturer, so a key reads like "kv.line.x/top/p1"
// when a comparison fails.
QString xovKeyText(const XovKey &k)
{
    return k.productLineId + QLatin1Char('/') + k.speakerComponentId + QLatin1Char('/') + k.presetId;
}

QStringList xovKeyTexts(const QVector<XovKey> &keys)
{
    QStringList texts;
    for (const XovKey &k : keys)
        texts << xovKeyText(k);
    return texts;
}

XovPresetLibDescription xovRead(const QByteArray &json)
{
    return XovPresetLibDescription(Pxa::parseJsonObject(json, QStringLiteral("xov")));
}

} // namespace

class TestXovPresetLib : public QObject
{
    Q_OBJECT
private slots:
    void readsSignaturesAndKeys();
    void readErrorsNameTheirPath_data();
    void readErrorsNameTheirPath();
    void generatedObjectReadsBackToTheListsKeys();
};

void TestXovPresetLib::readsSignaturesAndKeys()
{
    // Component "sub" has no presets and manufacturer "o" no product lines. Neither yields a key,
    // yet "o" still has to appear among the names.
    const XovPresetLibDescription d = xovRead(R"({
        "ddd_signatures": ["AAEC", "A*AEC"],
        "manufacturers": [
          {"id": "kv", "name": "Kelvorn", "product_lines": [
             {"id": "line.x", "components": [{"id": "top", "preset_ids": ["p1", "p2"]}, {"id": "sub", "preset_ids": []}]},
             {"id": "b", "components": [{"id": "c", "preset_ids": ["q"]}]}]},
          {"id": "o", "name": "Other", "product_lines": []}]})");
    QCOMPARE(d.dddSignatures().size(), size_t(2));
    // "AAEC" is base64 for the bytes 0, 1, 2. The length is passed because the leading zero byte
    // would otherwise end the literal.
    QCOMPARE(d.dddSignatures().at(0), QByteArray("\x00\x01\x02", 3));
    // Characters outside the alphabet are skipped.
    QCOMPARE(d.dddSignatures().at(1), QByteArray("\x00\x01\x02", 3));
    // A line id is prefixed with its manufacturer's id and a dot, so "kv" and "line.x" give
    // "kv.line.x". Keys keep document order.
    QCOMPARE(xovKeyTexts(d.presetKeys()), (QStringList{"kv.line.x/top/p1", "kv.line.x/top/p2", "kv.b/c/q"}));
    const QVector<QPair<QString, QString>> names{{"kv", "Kelvorn"}, {"o", "Other"}};
    QCOMPARE(d.manufacturerNames(), names);

    QVERIFY(xovRead(R"({"ddd_signatures": [], "manufacturers": []})").presetKeys().isEmpty());
}

void TestXovPresetLib::readErrorsNameTheirPath_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("no name") << QByteArray(R"({"ddd_signatures": [], "manufacturers": [{"id": "a", "product_lines": []}]})")
                             << Pxa::ConfigurationErrorJP("xov::$.manufacturers[0].name", "Expected a string.").message();
    // A wrong array element is reported at the array's path without an index; a bad member inside
    // an element carries the index, as in manufacturers[0].name.
    QTest::newRow("signature not a string")
        << QByteArray(R"({"ddd_signatures": [1], "manufacturers": []})")
        << Pxa::ConfigurationErrorJP("xov::$.ddd_signatures", "Expected an array of strings.").message();
    QTest::newRow("manufacturer not an object")
        << QByteArray(R"({"ddd_signatures": [], "manufacturers": [3]})")
        << Pxa::ConfigurationErrorJP("xov::$.manufacturers", "Expected an array of objects.").message();
    QTest::newRow("no preset ids")
        << QByteArray(R"({"ddd_signatures": [], "manufacturers": [{"id": "a", "name": "a", "product_lines":
                          [{"id": "l", "components": [{"id": "c"}]}]}]})")
        << Pxa::ConfigurationErrorJP("xov::$.manufacturers[0].product_lines[0].components[0].preset_ids",
                                     "Expected an array.").message();
    QTest::newRow("no manufacturers") << QByteArray(R"({"ddd_signatures": []})")
                                      << Pxa::ConfigurationErrorJP("xov::$.manufacturers", "Expected an array.").message();
}

void TestXovPresetLib::readErrorsNameTheirPath()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // Stays empty when nothing is thrown, which then fails against the expected message.
    QString got;
    try {
        xovRead(json);
    } catch (const Pxa::Exception &e) {
        got = e.message();
    }
    QCOMPARE(got, error);
}

void TestXovPresetLib::generatedObjectReadsBackToTheListsKeys()
{
    // Two definitions share kv.line.x / top; "b" comes first by id.
    const QMap<QString, Pxa::XoverPresetInfoList> lists{
        {"b.def", xoverList({xoverInfo("kv.line.x", "top", "p2", storeRow(0)), xoverInfo("kv.line.x", "top", "p1", storeRow(1)),
                             xoverInfo("solo", "c", "q", storeRow(2))})},
        {"a.def", xoverList({xoverInfo("kv.line.x", "top", "p1", storeRow(0)), xoverInfo("kv.line.x", "top", "p3", storeRow(1))})}};
    const QMap<QString, QByteArray> signatures{{"a.def", "same"}, {"b.def", "same"}};

    // QMap iterates in key order, so a.def gives p1 and p3 before b.def adds p2; the repeated p1
    // is kept once.
    const QJsonObject json = xovPresetLibJson(lists, signatures);
    const QJsonArray manufacturers = json.value("manufacturers").toArray();
    QCOMPARE(manufacturers.size(), 2);
    // The generator gets no display names, so each name repeats the id.
    for (const QJsonValue &m : manufacturers)
        QCOMPARE(m.toObject().value("name"), m.toObject().value("id"));
    // Signatures are not merged: two definitions with equal bytes give two equal base64 entries.
    QCOMPARE(json.value("ddd_signatures").toArray(), (QJsonArray{"c2FtZQ==", "c2FtZQ=="}));

    const XovPresetLibDescription back(Pxa::JsonPathObject(json, Pxa::JsonPath("gen")));
    // The union of the shared component in first-seen order; a line without a
    // dot is a manufacturer with an empty product line.
    QCOMPARE(xovKeyTexts(back.presetKeys()),
             (QStringList{"kv.line.x/top/p1", "kv.line.x/top/p3", "kv.line.x/top/p2", "solo./c/q"}));
    QCOMPARE(back.dddSignatures(), (std::vector<QByteArray>{"same", "same"}));
}

HALCYRA_TEST_MAIN(TestXovPresetLib)
#include "tst_xovpresetlib.moc"

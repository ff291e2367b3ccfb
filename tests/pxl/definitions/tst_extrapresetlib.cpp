/*
 * Checks how an extra preset library is read from a zip archive: its changelog is reduced to the
 * list of current presets, the preset files are parsed, and checksums are compared on request. The
 * changelog rules run as a table against readChangelog alone, while the other tests write whole
 * archives into one shared temporary directory and construct the library from them. initTestCase
 * builds the registry that those constructors take, so it has to run first. Failures are compared
 * as complete texts, built with Pxa's own exception classes.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxa/preset/dpreset.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/ziparchive.h"
#include "pxl/registry/dcruniversal.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// A file that cannot be opened and an empty one both give an empty array, so a caller that depends
// on the content has to test for emptiness itself.
QByteArray extraLibResource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives 32 lower-case hex digits, the form written into the index below and the form the expected
// mismatch message matches.
QString md5Text(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// An empty result stands for "nothing thrown", which lets a table row with an empty error column
// expect success. Exceptions outside the Pxa::Exception family pass through and fail the test.
template <typename F>
QString extraLibFailure(F &&f)
{
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return e.message();
    }
    return QString();
}

// Joins id and file name in list order, such as "A=a2.xml", so one list comparison covers
// renaming, file replacement and order together.
QStringList currentIds(const ExtraPresetLib::Changelog &log)
{
    QStringList ids;
    for (const auto &ref : log.current)
        ids << ref.id + QLatin1Char('=') + ref.fnam;
    return ids;
}

} // namespace

class TestExtraPresetLib : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void changelogRules_data();
    void changelogRules();
    void readsPresetsAndVerifiesChecksums();
    void missingFilesFailTheLibrary();

private:
    // Owned here and lent to the libraries as a raw pointer; they are locals or temporaries of the
    // test methods and so end before it does.
    std::unique_ptr<DCRUniversal> m_registry;
    // Shared by the tests and deleted with its content when the object is destroyed; each archive
    // therefore has a file name of its own.
    QTemporaryDir m_dir;
};

void TestExtraPresetLib::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    QVERIFY(m_dir.isValid());
}

// The changelog column holds just the array, and an empty error means that the row must succeed.
// In rows that expect an error the current column is a placeholder that is not compared.
void TestExtraPresetLib::changelogRules_data()
{
    QTest::addColumn<QByteArray>("changelog");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QString>("error");

    auto ce = [](const char *subject, const QString &detail) { return Pxa::ConfigurationError(subject, detail).message(); };
    // Version 0 gives a, b, c. Version 2 then renames a to A in its place, drops b, and gives c
    // another file under its old id, leaving A and c in their first order. The jump from 0 to 2 is
    // accepted: versions must ascend but need not be consecutive.
    QTest::newRow("add, replace with new id, remove keep order")
        << QByteArray(R"([{"lib_version": 0, "presets": [
                            {"fnam": "a.xml", "change": "add", "checksum": "1", "id": "a"},
                            {"fnam": "b.xml", "change": "add", "checksum": "2", "id": "b"},
                            {"fnam": "c.xml", "change": "add", "checksum": "3", "id": "c"}]},
                          {"lib_version": 2, "presets": [
                            {"fnam": "a2.xml", "change": "replace", "checksum": "4", "id": "a", "new_id": "A"},
                            {"fnam": "", "change": "remove", "checksum": "", "id": "b"},
                            {"fnam": "c2.xml", "change": "replace", "checksum": "5", "id": "c"}]}])")
        << QStringList{"A=a2.xml", "c=c2.xml"} << "";
    // Both adds stay although they share the id. The remove drops the earlier entry, a.xml, so
    // b.xml is what remains under "a".
    QTest::newRow("add keeps a repeated id; remove takes the first")
        << QByteArray(R"([{"lib_version": 1, "presets": [
                            {"fnam": "a.xml", "change": "add", "checksum": "1", "id": "a"},
                            {"fnam": "b.xml", "change": "add", "checksum": "1", "id": "a"},
                            {"fnam": "", "change": "remove", "checksum": "", "id": "a"}]}])")
        << QStringList{"a=b.xml"} << "";
    QTest::newRow("empty") << QByteArray("[]") << QStringList{}
                           << ce("extra_preset_lib_index:changelog", "Empty changelog.");
    // The text shows -1 on both sides: the first entry is measured against -1 too, which makes 0
    // the lowest version that passes.
    QTest::newRow("version below 0")
        << QByteArray(R"([{"lib_version": -1, "presets": []}])") << QStringList{}
        << ce("extra_preset_lib_index", "Versions in changelog need to be ascending and positive: -1 < -1");
    // Equal neighbours fail, so the order is strictly ascending.
    QTest::newRow("version repeated")
        << QByteArray(R"([{"lib_version": 3, "presets": []}, {"lib_version": 3, "presets": []}])") << QStringList{}
        << ce("extra_preset_lib_index", "Versions in changelog need to be ascending and positive: 3 < 3");
    QTest::newRow("remove unknown")
        << QByteArray(R"([{"lib_version": 0, "presets": [{"fnam": "", "change": "remove", "checksum": "", "id": "x"}]}])")
        << QStringList{} << ce("extra_preset_lib_index", "remove refers to unknown preset: x");
    QTest::newRow("replace unknown")
        << QByteArray(R"([{"lib_version": 0, "presets": [{"fnam": "", "change": "replace", "checksum": "", "id": "x"}]}])")
        << QStringList{} << ce("extra_preset_lib_index", "replace refers to unknown preset: x");
    // Errors in the JSON itself carry a path that starts with the document name given to the
    // parser, unlike the rule violations above, which name the index as a whole.
    QTest::newRow("unknown change")
        << QByteArray(R"([{"lib_version": 0, "presets": [{"fnam": "", "change": "move", "checksum": "", "id": "x"}]}])")
        << QStringList{}
        << Pxa::ConfigurationErrorJP("index.json::$.changelog[0].presets[0]", "Unknown change type: move").message();
    // An empty checksum passes for a remove, as the first row shows, but leaving the field out
    // fails with the path of that field.
    QTest::newRow("remove needs its checksum too")
        << QByteArray(R"([{"lib_version": 0, "presets": [{"fnam": "", "change": "remove", "id": "x"}]}])")
        << QStringList{}
        << Pxa::ConfigurationErrorJP("index.json::$.changelog[0].presets[0].checksum", "Expected a string.").message();
    QTest::newRow("description not strings")
        << QByteArray(R"([{"lib_version": 0, "description": [1], "presets": []}])") << QStringList{}
        << Pxa::ConfigurationErrorJP("index.json::$.changelog[0].description", "Expected an array of strings.").message();
}

void TestExtraPresetLib::changelogRules()
{
    QFETCH(QByteArray, changelog);
    QFETCH(QStringList, current);
    QFETCH(QString, error);
    ExtraPresetLib::Changelog log;
    // The array is wrapped in an object because readChangelog takes the whole index, and the name
    // passed to the parser becomes the "index.json::$" prefix of the expected paths. If the call
    // throws, log keeps its default state, hence the condition before the second comparison.
    QCOMPARE(extraLibFailure([&] {
                 log = ExtraPresetLib::readChangelog(
                     Pxa::parseJsonObject("{\"changelog\": " + changelog + "}", QStringLiteral("index.json")));
             }),
             error);
    if (error.isEmpty())
        QCOMPARE(currentIds(log), current);
}

void TestExtraPresetLib::readsPresetsAndVerifiesChecksums()
{
    const QByteArray xover = extraLibResource(":/resources/presets/default-xover.xml");
    const QByteArray zor = extraLibResource(":/resources/presets/default-zor-2way.xml");
    QVERIFY(!xover.isEmpty() && !zor.isEmpty());
    // Both checksums are computed from the very bytes that go into the archive, so the index
    // matches its files whatever the resources contain.
    const QByteArray index = QStringLiteral(R"({"changelog": [
        {"lib_version": 1, "description": ["first"], "presets": [
           {"fnam": "x.xml", "change": "add", "checksum": "%1", "id": "x"},
           {"fnam": "z.xml", "change": "add", "checksum": "%2", "id": "z"}]},
        {"lib_version": 4, "description": ["second", "lines"], "presets": []}]})")
                                 .arg(md5Text(xover), md5Text(zor))
                                 .toUtf8();
    const QString path = m_dir.filePath("good.hysd");
    QVERIFY(writeZipArchive(path, {{"lib/index.json", index}, {"lib/x.xml", xover}, {"lib/z.xml", zor}}));

    // The model ids show the conversion to 16 bits: the repeated 3 collapses in the set, the
    // string "x" becomes 0, and 70000 wraps to 70000 - 65536 = 4464.
    const QJsonObject entry{{"dsp_type_id", 176}, {"model_ids", QJsonArray{3, 3, "x", 70000}}, {"index_file", "lib/index.json"}};
    const ExtraPresetLib lib(Pxa::JsonPathObject(entry, Pxa::JsonPath("speaker_library")), path, m_registry.get());
    QCOMPARE(lib.dspTypeId(), 176);
    QCOMPARE(lib.modelIds(), (QSet<quint16>{3, 0, quint16(70000)}));
    // The version comes from the last changelog entry, even though that entry changes no presets.
    QCOMPARE(lib.libVersion(), 4);
    const QMap<int, QStringList> log{{1, {"first"}}, {4, {"second", "lines"}}};
    QCOMPARE(lib.changelog(), log);
    QCOMPARE(lib.presets().size(), size_t(2));
    QCOMPARE(lib.presets().at(0)->presetTypeId(), 4000);
    QVERIFY(lib.presets().at(1)->presetTypeId() != 4000);
    QVERIFY(lib.verifyChecksums());

    // The same library whose second file changed after its index was written.
    const QString tampered = m_dir.filePath("tampered.hysd");
    // The trailing space leaves z.xml readable as XML but alters its MD5. Construction therefore
    // succeeds, and the change shows up first in verifyChecksums().
    QVERIFY(writeZipArchive(tampered, {{"lib/index.json", index}, {"lib/x.xml", xover}, {"lib/z.xml", zor + " "}}));
    const ExtraPresetLib changed(Pxa::JsonPathObject(entry, Pxa::JsonPath("speaker_library")), tampered, m_registry.get());
    // Has to be registered before the call that logs it; Qt also fails the test if the announced
    // message does not appear.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Hash mismatch for z.xml , is [0-9a-f]{32} should be [0-9a-f]{32}$"));
    QVERIFY(!changed.verifyChecksums());
}

void TestExtraPresetLib::missingFilesFailTheLibrary()
{
    const QString path = m_dir.filePath("broken.hysd");
    const QByteArray index = R"({"changelog": [{"lib_version": 0, "presets": [
        {"fnam": "x.xml", "change": "add", "checksum": "0", "id": "x"}]}]})";
    // The archive holds an index but no x.xml, so the index loads and the preset it names is what
    // fails.
    QVERIFY(writeZipArchive(path, {{"index.json", index}, {"./bad.xml", "<nope/>"}}));
    const auto entryFor = [](const char *indexFile) {
        return Pxa::JsonPathObject(QJsonObject{{"dsp_type_id", 176}, {"model_ids", QJsonArray{}}, {"index_file", indexFile}},
                                   Pxa::JsonPath("speaker_library"));
    };
    QCOMPARE(extraLibFailure([&] { ExtraPresetLib(entryFor("missing.json"), path, m_registry.get()); }),
             Pxa::ConfigurationError("missing.json", "cannot be opened").message());
    // An index without a folder names its presets below ".".
    QCOMPARE(extraLibFailure([&] { ExtraPresetLib(entryFor("index.json"), path, m_registry.get()); }),
             Pxa::ConfigurationError("extra_preset_lib::preset", "./x.xml could not be read").message());

    // A preset whose first output gain lies far beyond its range fails the library, naming the value.
    QByteArray wild = extraLibResource(":/resources/presets/default-xover.xml");
    // The 6 is the length of "<gain>", so start points at the first character of the value and the
    // replacement ends just before the closing tag. The first gain in the file is the one reported
    // as /device/output[0]/gain[0].
    const int start = wild.indexOf("<gain>") + 6;
    wild.replace(start, wild.indexOf("</gain>", start) - start, "1e9");
    const QString wildPath = m_dir.filePath("wild.hysd");
    QVERIFY(writeZipArchive(wildPath, {{"index.json", index}, {"./x.xml", wild}}));
    QTest::ignoreMessage(QtWarningMsg, "Refusing a preset with a value its description does not allow: "
                                       "/device/output[0]/gain[0]: 1e+09 is outside -80 to 20");
    // The index still lists the checksum "0", yet the error is about the gain: construction judges
    // values, not checksums. The reason from the log follows the file name in the exception text.
    QCOMPARE(extraLibFailure([&] { ExtraPresetLib(entryFor("index.json"), wildPath, m_registry.get()); }),
             Pxa::ConfigurationError("extra_preset_lib::preset",
                                     "./x.xml could not be read: /device/output[0]/gain[0]: 1e+09 is outside "
                                     "-80 to 20")
                 .message());
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
HALCYRA_TEST_MAIN(TestExtraPresetLib)
#include "tst_extrapresetlib.moc"

/*
 * Checks the reading of definition ids and of the small JSON descriptions built on them:
 * filtersets with their aliases, rules that choose a filterset, and frames with pin points and
 * limits. The tests run the reading code through idsFailure, which turns a thrown exception into
 * its message. One string comparison thus covers both outcomes, with an empty string meaning the
 * input was accepted. Where a table expects an error, the value columns of that row are
 * placeholders or go unread, because the test stops at the message.
 */
#include <QtTest>

#include <QJsonDocument>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/definitionid.h"
#include "pxl/definitions/filtersetdescription.h"
#include "pxl/definitions/framedescription.h"
#include "support/fakespeakerlibrary.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

Pxa::JsonPathObject idsJson(const QByteArray &text)
{
    // The name becomes the front of the path in error messages, as in
    // "speaker_library::$.component_id".
    return Pxa::parseJsonObject(text, QStringLiteral("speaker_library"));
}

// The message of the exception the call throws; empty when it does not throw.
template <typename F>
QString idsFailure(F &&f)
{
    // Only the project's own exception type is turned into text. Anything else passes through and
    // fails the test.
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return e.message();
    }
    return QString();
}

// Builds the expected message with the exception class itself, so the rows spell out only path and
// detail and do not depend on how the two are joined.
QString jp(const QString &path, const QString &detail)
{
    return Pxa::ConfigurationErrorJP(path, detail).message();
}

} // namespace

class TestDefinitionIds : public QObject
{
    Q_OBJECT
private slots:
    void idRule_data();
    void idRule();
    void filtersetReadsAliasesAndChecksItsId();
    void aliasesAreDefinedWithoutTheirDollar_data();
    void aliasesAreDefinedWithoutTheirDollar();
    void ruleReadsCountsOrFails_data();
    void ruleReadsCountsOrFails();
    void frameReadsPinPointsAndLimits_data();
    void frameReadsPinPointsAndLimits();
};

// The rows run through the checks in the order of their codes. Mode 0 checks nothing, mode 1
// checks the form of the id, and mode 2 also demands the definition's own prefix. A leading "~."
// is replaced by the definition id before these checks.
void TestDefinitionIds::idRule_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("dsdId");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error"); // empty: accepted

    // Four characters plus 27 make 31, the longest length allowed. The dot put at position 13
    // splits the x's into two sections of 13, so neither the section limit of 15 nor the brand
    // limit of 9 interferes.
    const QString l31 = QStringLiteral("abc.") + QString(27, QLatin1Char('x')).replace(13, 1, QLatin1Char('.'));
    // The added character makes the id too long and illegal at once. The expected message is about
    // length, which pins that check ahead of the one for characters.
    const QString l32 = l31 + QLatin1Char('!');
    QTest::newRow("31 chars pass") << l31 << "" << 1 << l31 << "";
    QTest::newRow("32 chars, illegal too: code 1")
        << l32 << "" << 1 << l32 << QStringLiteral("Id \"%1\" too long (max 31 chars)").arg(l32);
    QTest::newRow("empty: code 2") << "" << "" << 1 << "" << "Id must not be empty";
    QTest::newRow("slash: code 3") << "a/b" << "" << 1 << "a/b"
                                   << "Id \"a/b\" contains illegal characters (allowed are [a-zA-Z0-9_.+-])";
    // The limit applies to each section and not to the whole: this id has 18 characters, but its
    // longest section has exactly 15.
    QTest::newRow("section of 15 passes") << "ab.123456789012345" << "" << 1 << "ab.123456789012345" << "";
    QTest::newRow("section of 16: code 4")
        << "ab.1234567890123456" << "" << 1 << "ab.1234567890123456"
        << "Id \"ab.1234567890123456\" contains overly long section(s) (max 15 chars)";
    QTest::newRow("two dots: code 5") << "a..b" << "" << 1 << "a..b" << "Id \"a..b\" contains empty section(s)";
    QTest::newRow("dots only: code 5") << ".." << "" << 1 << ".." << "Id \"..\" contains empty section(s)";
    QTest::newRow("leading dot: code 5") << ".a" << "" << 1 << ".a" << "Id \".a\" contains empty section(s)";
    QTest::newRow("trailing dot: code 5") << "a." << "" << 1 << "a." << "Id \"a.\" contains empty section(s)";
    // The first section has a tighter limit than the others, 9 instead of 15, so the ten letters
    // in the next row pass as a section and fail as a brand.
    QTest::newRow("brand of 9 passes") << "abcdefghi.x" << "" << 1 << "abcdefghi.x" << "";
    QTest::newRow("brand of 10: code 6")
        << "abcdefghij.x" << "" << 1 << "abcdefghij.x"
        << "Brand id (first section of global id) in \"abcdefghij.x\" is too long (max 9 chars)";
    // The same id and definition id as in the next row; only the mode decides whether the foreign
    // prefix matters.
    QTest::newRow("other prefix, mode 1") << "zz.top" << "spk.a" << 1 << "zz.top" << "";
    QTest::newRow("other prefix, mode 2: code 7")
        << "zz.top" << "spk.a" << 2 << "zz.top" << "Global id must start with dsd_id or ~";
    QTest::newRow("own prefix, mode 2") << "spk.a.top" << "spk.a" << 2 << "spk.a.top" << "";
    // Passes the prefix test because "~." has already become "spk.a." when the test runs.
    QTest::newRow("tilde, mode 2") << "~.top" << "spk.a" << 2 << "spk.a.top" << "";
    QTest::newRow("tilde, mode 1") << "~.top" << "spk.a" << 1 << "spk.a.top" << "";
    QTest::newRow("empty definition id: no prefix test") << "zz.top" << "" << 2 << "zz.top" << "";
    // Needs mode 0: the tilde is not an allowed character, so an unexpanded one would be refused
    // in mode 1.
    QTest::newRow("tilde not before a dot stays") << "~top" << "spk" << 0 << "~top" << "";
    QTest::newRow("mode 0 takes anything") << "../x" << "spk" << 0 << "../x" << "";
    QTest::newRow("parent: code 3") << "../x" << "" << 1 << "../x"
                                    << "Id \"../x\" contains illegal characters (allowed are [a-zA-Z0-9_.+-])";
}

void TestDefinitionIds::idRule()
{
    QFETCH(QString, written);
    QFETCH(QString, dsdId);
    QFETCH(int, mode);
    QFETCH(QString, stored);
    QFETCH(QString, error);

    QJsonObject o{{QStringLiteral("component_id"), written}};
    const Pxa::JsonPathObject object(o, Pxa::JsonPath(QStringLiteral("speaker_library")));
    QString got;
    // The value is assigned only if the call returns, so it is compared only in rows that expect
    // no error.
    const QString failure = idsFailure([&] { got = readDefinitionId(object, "component_id", dsdId, mode); });
    if (error.isEmpty()) {
        QCOMPARE(failure, QString());
        QCOMPARE(got, stored);
    } else {
        QCOMPARE(failure, jp("speaker_library::$.component_id", error));
    }
}

// The filterset's own id is expanded and checked, while the alias targets are kept as written:
// "~.lp" retains its tilde. A target that is not a string, such as 3, becomes an empty string and
// its key stays in the map.
void TestDefinitionIds::filtersetReadsAliasesAndChecksItsId()
{
    const FiltersetDescription set(
        idsJson(R"({"filterset_id": "~.fs", "name": "Main", "filtermap": {"lf": "~.lp", "hf": 3, "x": "bypass"}})"),
        "spk");
    QCOMPARE(set.id(), QStringLiteral("spk.fs"));
    QCOMPARE(set.name(), QStringLiteral("Main"));
    const QMap<QString, QString> expected{{"lf", "~.lp"}, {"hf", ""}, {"x", "bypass"}};
    QCOMPARE(set.aliases(), expected);

    QCOMPARE(idsFailure([] { FiltersetDescription(idsJson(R"({"filterset_id": "a..b", "name": "n", "filtermap": {}})"), "a"); }),
             jp("speaker_library::$.filterset_id", "Id \"a..b\" contains empty section(s)"));
    // A missing filtermap is an error, although an empty object is accepted.
    QCOMPARE(idsFailure([] { FiltersetDescription(idsJson(R"({"filterset_id": "a.b", "name": "n"})"), "a"); }),
             jp("speaker_library::$.filtermap", "Expected an object."));
}

// The aliases asked for carry a dollar and the keys of the map do not: "$lf" is looked up as "lf".
// A key written as "$lf" is therefore never hit. Every alias asked for must be present, so an
// empty set is satisfied by any map, even an empty one.
void TestDefinitionIds::aliasesAreDefinedWithoutTheirDollar_data()
{
    QTest::addColumn<QByteArray>("filtermap");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<bool>("defined");
    QTest::newRow("plain key") << QByteArray(R"({"lf": "a"})") << QStringList{"$lf"} << true;
    QTest::newRow("key written with dollar") << QByteArray(R"({"$lf": "a"})") << QStringList{"$lf"} << false;
    QTest::newRow("one missing") << QByteArray(R"({"lf": "a"})") << QStringList{"$lf", "$hf"} << false;
    QTest::newRow("empty set") << QByteArray("{}") << QStringList{} << true;
}

void TestDefinitionIds::aliasesAreDefinedWithoutTheirDollar()
{
    QFETCH(QByteArray, filtermap);
    QFETCH(QStringList, aliases);
    QFETCH(bool, defined);
    const FiltersetDescription set(
        idsJson(R"({"filterset_id": "a.fs", "name": "n", "filtermap": )" + filtermap + "}"), "a");
    QCOMPARE(set.definesAliases(QSet<QString>(aliases.begin(), aliases.end())), defined);
}

// A topCount of -1 stands for no count for "a.top". The filterset name comes back as written, with
// "~.fs" unexpanded.
void TestDefinitionIds::ruleReadsCountsOrFails_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("topCount");
    QTest::addColumn<QString>("error");
    QTest::newRow("counts") << QByteArray(R"({"use_filterset": "~.fs", "if_contains": {"a.top": 2}})") << "~.fs" << 2
                            << "";
    // if_contains may be left out and then gives an empty map; use_filterset may not.
    QTest::newRow("no if_contains") << QByteArray(R"({"use_filterset": "x"})") << "x" << -1 << "";
    // The error path ends at if_contains and does not name the key whose count is wrong.
    QTest::newRow("string count")
        << QByteArray(R"({"use_filterset": "x", "if_contains": {"a.top": "2"}})") << "" << -1
        << jp("speaker_library::$.if_contains", "Expected an integer value on the RHS");
    QTest::newRow("if_contains not an object")
        << QByteArray(R"({"use_filterset": "x", "if_contains": [1]})") << "" << -1
        << jp("speaker_library::$.if_contains", "Expected an object.");
    QTest::newRow("no use_filterset") << QByteArray("{}") << "" << -1
                                      << jp("speaker_library::$.use_filterset", "Expected a string.");
}

void TestDefinitionIds::ruleReadsCountsOrFails()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, use);
    QFETCH(int, topCount);
    QFETCH(QString, error);
    FiltersetRule rule;
    // The rule lives outside the lambda so that it can be examined afterwards. If the constructor
    // throws, it keeps its default state and the test ends below.
    QCOMPARE(idsFailure([&] { rule = FiltersetRule(idsJson(json)); }), error);
    if (!error.isEmpty())
        return;
    QCOMPARE(rule.useFilterset(), use);
    QCOMPARE(rule.ifContains().value("a.top", -1), topCount);
}

// Mistakes in the limits are treated in two ways. If "limit" or "number" is not an object, the
// frame simply has no limits; once both are objects, a value that is not an integer is an error
// with its full path.
void TestDefinitionIds::frameReadsPinPointsAndLimits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("pins");
    QTest::addColumn<int>("total");  // -1: none
    QTest::addColumn<QString>("error");
    QTest::newRow("limits") << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [[0,0,1],[1,2,3]],
                                             "limit": {"number": {"total": 4, "a.top": 2}}})")
                            << 2 << 4 << "";
    QTest::newRow("no limit") << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": []})") << 0 << -1 << "";
    QTest::newRow("limit not an object") << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [], "limit": 3})") << 0
                                         << -1 << "";
    QTest::newRow("number not an object")
        << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [], "limit": {"number": []}})") << 0 << -1 << "";
    QTest::newRow("limit not an integer")
        << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [], "limit": {"number": {"total": "4"}}})") << 0 << -1
        << jp("speaker_library::$.limit.number.total", "Expected an integer.");
    // A pin point needs exactly three numbers. The path in the message names the whole array, not
    // the position of the bad entry.
    QTest::newRow("pin of two")
        << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [[0,1]]})") << 0 << -1
        << jp("speaker_library::$.pin_points", "Expecting an array with 3 coordinates.");
    QTest::newRow("pin of text")
        << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "frame_category": 2, "pin_points": [[0,1,"2"]]})") << 0 << -1
        << jp("speaker_library::$.pin_points", "Expecting an array with 3 coordinates.");
    QTest::newRow("no category") << QByteArray(R"({"name": "Frame", "weight": 3, "cabinet": "cab.json", "next_pivot": [0, 0, 0], "pin_points": []})") << 0 << -1
                                 << jp("speaker_library::$.frame_category", "Expected an integer.");
}

void TestDefinitionIds::frameReadsPinPointsAndLimits()
{
    QFETCH(QByteArray, json);
    QFETCH(int, pins);
    QFETCH(int, total);
    QFETCH(QString, error);
    // Declared before the library, so the library is destroyed first and the directory with the
    // archive is removed after it.
    QTemporaryDir dir;
    HalcyraTest::FakeSpeakerLibrary library;
    const QString archive = dir.filePath("frames.zip");
    // The frames in the table name "cab.json" as their cabinet, so an archive holding a cabinet
    // without edges is loaded before any frame is built.
    QVERIFY(HalcyraTest::writeSpeakerZip(archive, {{"cab.json", R"({"format_version": 1, "edges": []})"}}));
    QVERIFY(library.loadZip(archive));
    FrameDescription frame;
    QCOMPARE(idsFailure([&] { frame = FrameDescription(idsJson(json), "a", "a.frame", archive, library); }), error);
    if (!error.isEmpty())
        return;
    QCOMPARE(frame.id(), QStringLiteral("a.frame"));
    QCOMPARE(frame.geometry().name(), QStringLiteral("Frame"));
    QCOMPARE(frame.category(), 2);
    QCOMPARE(frame.pinPoints().size(), pins);
    QCOMPARE(frame.numberLimit("total").value_or(-1), total);
    // Only the "limits" row has two pins, so this picks it out. Three different coordinates show
    // up a swapped axis, which the zeros of the first pin could hide.
    if (pins == 2) {
        QCOMPARE(frame.pinPoints().at(1), (PinPoint{1, 2, 3}));
        QCOMPARE(frame.numberLimit("a.top").value_or(-1), 2);
    }
}

HALCYRA_TEST_MAIN(TestDefinitionIds)
#include "tst_definitionids.moc"

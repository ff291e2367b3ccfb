// The mechanical part of speaker components and rigging frames: its fields,
// its picture, and the rigging connections with their lookups.
#include "componentrig.h"

#include "pxl/geometry/geomjsonrenderer.h"
#include "pxl/speakers/componentgeometry.h"
#include "support/testmain.h"

#include <QLocale>

// Builds rigging frames from short JSON texts and compares what the geometry object reports with
// values worked out by hand. Each test creates its own ComponentRig, so the archive and library
// are fresh, and the helpers below wrap a JSON fragment into a complete frame and construct the
// geometry from it. Malformed input is checked through the exact text of the thrown exception,
// while values that are merely tolerated are checked through the defaults they leave behind.
// Connection tests then query one constructed object by target and configuration.
Q_DECLARE_METATYPE(std::optional<double>)

using HalcyraTest::ComponentRig;
using HalcyraTest::configurationErrorText;

namespace {

// A frame of the definition "lib1" with the given extra keys.
QJsonObject frameJson(const QByteArray &extra)
{
    // The closing brace is left off so that further keys can be appended. All four keys here are
    // valid, so a test that passes only its own keys depends on nothing else in the object.
    QByteArray text = R"({"name": "Frame", "weight": 30.5, "cabinet": "cab.json", "next_pivot": [0.1, 0.2, -0.5])";
    // The comma is added only when something follows it, because a trailing comma is invalid JSON
    // and componentJson ends the process on a parse error.
    if (!extra.isEmpty())
        text += ", " + extra;
    text += "}";
    return HalcyraTest::componentJson(text.constData());
}

// The part id is fixed to "lib1.frame", which is the name the picture warnings are expected to
// carry. The definition id "lib1" is passed separately, and a leading "~" in connection ids stands
// for it.
Pxl::ComponentGeometry readFrame(ComponentRig &rig, const QByteArray &extra)
{
    return Pxl::ComponentGeometry(rig.json(frameJson(extra)), rig.definitionId, QStringLiteral("lib1.frame"),
                                  rig.library.archive, rig.library);
}

// Builds the expected message for an error at a JSON path below the root of the rig's "comp.json".
// For example ".name" gives the subject "comp.json::$.name".
QString frameJp(const QString &path, const QString &detail)
{
    return configurationErrorText(QStringLiteral("comp.json::$") + path, detail);
}

// Two connections to T, one unrestricted and one for configuration C, and one
// each to a frame U and to a part the system does not list.
constexpr const char *frameConnections = R"("connections": [
    {"to": "T", "allowed_angles": [0, 5], "shift": [0, 0, -0.1], "load_limit": 100},
    {"to": "T", "restrict_to_configuration": "C", "allowed_angles": [1, 2, 3],
     "allowed_angle_names": ["flat", "mid", "steep"], "shift": [0.5, 0, 0]},
    {"to": "U", "allowed_angles": []},
    {"to": "elsewhere", "allowed_angles": [7]}])";

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestComponentGeometry : public QObject
{
    Q_OBJECT

private slots:
    void readsThePart();
    void defaultsAndLenientCoordinates();
    void failures_data();
    void failures();
    void loadLimit_data();
    void loadLimit();
    void laterEntryReplacesAnEarlierOne();
    void restrictedConnectionsTakePrecedence();
    void angleNamesFromTheAngles();
    void localIdsOfTargetsAndConfigurations();
    void pictures();
};

void TestComponentGeometry::readsThePart()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(
        rig, R"("is_turned_on_ground": false, "is_hidden_in_parts_list": true, "picture": "box.png",
               "gravity_centre": [0, 0.1, 0.2], "ground_position": [1, 2, 3], "move": [4, 5, 6], "rotate": [1, 2, 3])");
    QCOMPARE(g.id(), QStringLiteral("lib1.frame"));
    QCOMPARE(g.name(), QStringLiteral("Frame"));
    QCOMPARE(g.weight(), 30.5);
    QCOMPARE(g.turnedOnGround(), false);
    QCOMPARE(g.hiddenInPartsList(), true);
    // QVERIFY leaves the test on failure, so the next line dereferences the cabinet only when
    // there is one.
    QVERIFY(g.cabinet());
    QCOMPARE(g.cabinet()->edges().size(), 1);
    QCOMPARE(g.pictureName(), QStringLiteral("box.png"));
    QCOMPARE(g.picture().size(), QSize(8, 6));
    QCOMPARE(g.nextPivot(), (std::array<double, 3>{0.1, 0.2, -0.5}));
    QCOMPARE(g.gravityCentre(), (std::array<double, 3>{0.0, 0.1, 0.2}));
    QCOMPARE(g.groundPosition(), (std::array<double, 3>{1.0, 2.0, 3.0}));
    QCOMPARE(g.move(), (std::array<double, 3>{4.0, 5.0, 6.0}));
    // The angles come back in reverse order: "rotate" [1, 2, 3] is reported as {3, 2, 1}. The
    // other triples keep the order of the JSON.
    QCOMPARE(g.rotation(), (std::array<double, 3>{3.0, 2.0, 1.0}));
    // The frame has no key for this point, so it stays at the origin.
    QCOMPARE(g.auxPoint(), (std::array<double, 3>{0.0, 0.0, 0.0}));
    QVERIFY(g.connections().empty());
    // Single precision: (3, 4, 12) has the length 13 exactly either way.
    const Pxl::ComponentGeometry h = Pxl::ComponentGeometry(
        rig.json(HalcyraTest::componentJson(
            R"({"name": "F", "weight": 1, "cabinet": "cab.json", "next_pivot": [3, 4, 12]})")),
        rig.definitionId, QStringLiteral("f"), rig.library.archive, rig.library);
    QCOMPARE(h.pivotDistance(), 13.0);
    // The expected value is computed in float and only then widened: the square root of 0.01 +
    // 0.04 + 0.25, about 0.5477. QCOMPARE allows doubles a relative difference of only about
    // 1e-12, so float rounding matters and the f suffixes must stay.
    QCOMPARE(g.pivotDistance(), double(std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 0.5f * 0.5f)));
}

void TestComponentGeometry::defaultsAndLenientCoordinates()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(
        rig, R"("is_turned_on_ground": "no", "is_hidden_in_parts_list": 1, "move": [1, 2],
               "gravity_centre": [1, "x", 3], "ground_position": 5, "rotate": [1, 2, 3, 4])");
    // Values of the wrong type are not converted: the text "no" leaves the default true, and the
    // number 1 below leaves the default false.
    QCOMPARE(g.turnedOnGround(), true);
    QCOMPARE(g.hiddenInPartsList(), false);
    // An array of any length but three is dropped as a whole, so [1, 2] does not become {1, 2, 0}.
    // The four values of "rotate" are treated the same way.
    QCOMPARE(g.move(), (std::array<double, 3>{0.0, 0.0, 0.0}));
    // With the right length, only the unusable element becomes 0 and its neighbours are kept.
    QCOMPARE(g.gravityCentre(), (std::array<double, 3>{1.0, 0.0, 3.0}));
    QCOMPARE(g.groundPosition(), (std::array<double, 3>{0.0, 0.0, 0.0}));
    QCOMPARE(g.rotation(), (std::array<double, 3>{0.0, 0.0, 0.0}));
    QVERIFY(g.pictureName().isEmpty());
    QVERIFY(g.picture().isNull());
}

void TestComponentGeometry::failures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // This fragment has no braces and no "next_pivot": rows append what they need, and failures()
    // adds the braces.
    const QByteArray part = R"("name": "F", "weight": 1, "cabinet": "cab.json")";
    QTest::newRow("next pivot of two") << QByteArray(part + R"(, "next_pivot": [1, 2])")
                                       << frameJp(".next_pivot", "Expecting an array with 3 coordinates.");
    // Unlike the optional triples, "next_pivot" is required, and a wrong length is an error
    // instead of a fallback to zero.
    QTest::newRow("next pivot missing") << part << frameJp(".next_pivot", "Expected an array.");
    QTest::newRow("name missing") << QByteArray(R"("weight": 1, "cabinet": "cab.json", "next_pivot": [0, 0, 0])")
                                  << frameJp(".name", "Expected a string.");
    // The pivot is missing here too, so the row also fixes the order of reading: the weight has to
    // be reported before the pivot.
    QTest::newRow("weight as text") << QByteArray(R"("name": "F", "weight": "1", "cabinet": "cab.json")")
                                    << frameJp(".weight", "Expected a number.");
    // A file that cannot be opened is reported under its own name, not under the JSON path that
    // refers to it.
    QTest::newRow("cabinet not in the archive")
        << QByteArray(R"("name": "F", "weight": 1, "cabinet": "none.json", "next_pivot": [0, 0, 0])")
        << configurationErrorText("none.json", "cannot be opened");
    QTest::newRow("cabinet of another version")
        << QByteArray(R"("name": "F", "weight": 1, "cabinet": "cab2.json", "next_pivot": [0, 0, 0])")
        << configurationErrorText("cab2.json::$.format_version", "Unsupported version: 2");
    QTest::newRow("picture not in the archive")
        << QByteArray(part + R"(, "picture": "none.png", "next_pivot": [0, 0, 0])")
        << configurationErrorText("none.png", "cannot be opened");
    // Two angles with one name. The subject of this error is the bare key, without file or path.
    QTest::newRow("angle names of another length")
        << QByteArray(part + R"(, "next_pivot": [0, 0, 0], "connections": [
             {"to": "T", "allowed_angles": [1, 2], "allowed_angle_names": ["one"]}])")
        << configurationErrorText("allowed_angle_names", "Size needs to match allowed_angles");
    QTest::newRow("angles missing")
        << QByteArray(part + R"(, "next_pivot": [0, 0, 0], "connections": [{"to": "T"}])")
        << frameJp(".connections[0].allowed_angles", "Expected an array.");
    QTest::newRow("target missing")
        << QByteArray(part + R"(, "next_pivot": [0, 0, 0], "connections": [{"allowed_angles": [1]}])")
        << frameJp(".connections[0].to", "Expected a string.");
}

void TestComponentGeometry::failures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // The extra cabinet is in the archive for every row, but only the row about another version
    // refers to it.
    ComponentRig rig({{QStringLiteral("cab2.json"), QByteArrayLiteral(R"({"format_version": 2, "edges": []})")}});
    // failure() returns an empty string when nothing is thrown, so a row whose input is accepted
    // fails the comparison too.
    QCOMPARE(ComponentRig::failure([&]() {
                 Pxl::ComponentGeometry(rig.json(HalcyraTest::componentJson("{" + json + "}")), rig.definitionId,
                                        QStringLiteral("f"), rig.library.archive, rig.library);
             }),
             error);
}

void TestComponentGeometry::loadLimit_data()
{
    QTest::addColumn<QByteArray>("value");
    // A std::optional can be a column, and be fetched again, only because it is declared as a
    // metatype at the top.
    QTest::addColumn<std::optional<double>>("limit");
    // Zero, negative numbers, text and a missing key all mean that there is no limit; only a
    // positive number is kept.
    QTest::newRow("0") << QByteArray(R"(, "load_limit": 0)") << std::optional<double>();
    QTest::newRow("negative") << QByteArray(R"(, "load_limit": -3)") << std::optional<double>();
    QTest::newRow("text") << QByteArray(R"(, "load_limit": "5")") << std::optional<double>();
    QTest::newRow("missing") << QByteArray() << std::optional<double>();
    QTest::newRow("0.5") << QByteArray(R"(, "load_limit": 0.5)") << std::optional<double>(0.5);
}

void TestComponentGeometry::loadLimit()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<double>, limit);
    ComponentRig rig;
    const Pxl::ComponentGeometry g =
        readFrame(rig, R"("connections": [{"to": "T", "allowed_angles": [0])" + value + "}]");
    QCOMPARE(g.connection(QStringLiteral("T"), QString()).loadLimit, limit);
}

void TestComponentGeometry::laterEntryReplacesAnEarlierOne()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(rig, R"("connections": [
        {"to": "T", "allowed_angles": [1, 2]}, {"to": "T", "allowed_angles": [3], "rear_anchor": [0, 1, 0]}])");
    // Both entries have the same target and no configuration, so they share one place. The later
    // one replaces the earlier one completely: the angles are {3}, not {1, 2, 3}.
    QCOMPARE(int(g.connections().size()), 1);
    const Pxl::ComponentGeometry::Connection c = g.connection(QStringLiteral("T"), QStringLiteral("any"));
    QCOMPARE(c.allowedAngles, std::vector<double>{3.0});
    QCOMPARE(c.rearAnchor, (std::array<double, 3>{0.0, 1.0, 0.0}));
}

void TestComponentGeometry::restrictedConnectionsTakePrecedence()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(rig, frameConnections);
    const QString t = QStringLiteral("T");

    QCOMPARE(g.connection(t, QStringLiteral("C")).allowedAngles, (std::vector<double>{1.0, 2.0, 3.0}));
    QCOMPARE(g.allowedAngleNames(t, QStringLiteral("C")), (QStringList{"flat", "mid", "steep"}));
    // The shift of the chosen connection is added to the frame's own pivot: 0.1 + 0.5 gives 0.6 in
    // x. The arrays are compared exactly, without tolerance.
    QCOMPARE(g.nextPivotFor(t, QStringLiteral("C")), (std::array<double, 3>{0.6, 0.2, -0.5}));
    // No entry is restricted to "D", so the lookup falls back to the unrestricted one, whose shift
    // turns z from -0.5 into -0.6 below.
    QCOMPARE(g.connection(t, QStringLiteral("D")).allowedAngles, (std::vector<double>{0.0, 5.0}));
    QCOMPARE(g.connection(t, QStringLiteral("D")).loadLimit, std::optional<double>(100.0));
    QCOMPARE(g.nextPivotFor(t, QStringLiteral("D")), (std::array<double, 3>{0.1, 0.2, -0.6}));

    // Unknown targets give the empty connection.
    const Pxl::ComponentGeometry::Connection none = g.connection(QStringLiteral("nobody"), QStringLiteral("C"));
    QVERIFY(none.allowedAngles.empty() && none.allowedAngleNamesList.isEmpty() && !none.loadLimit);
    QVERIFY(g.allowedAngleNames(QStringLiteral("nobody"), QString()).isEmpty());
    QCOMPARE(g.nextPivotFor(QStringLiteral("nobody"), QString()), g.nextPivot());

    const QStringList components{QStringLiteral("T")};
    const QStringList frames{QStringLiteral("U")};
    // T appears twice because both its restricted and its unrestricted entry apply to "C". U
    // counts although it has no allowed angles, and "elsewhere" is left out because it is in
    // neither list.
    QCOMPARE(g.connectableIds(components, frames, QStringLiteral("C")), (QStringList{"T", "T", "U"}));
    QCOMPARE(g.connectableIds(components, frames, QStringLiteral("D")), (QStringList{"T", "U"}));
    QCOMPARE(g.connectableIds({}, frames, QStringLiteral("C")), QStringList{"U"});
}

void TestComponentGeometry::angleNamesFromTheAngles()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(rig, R"("connections": [{"to": "T", "allowed_angles": [0, 2.5, 10]}])");
    // A default-constructed QLocale takes on the current default, so this keeps the setting that
    // the last line restores for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(g.allowedAngleNames(QStringLiteral("T"), QString()),
             (QStringList{QStringLiteral("0.0°"), QStringLiteral("2.5°"), QStringLiteral("10.0°")}));
    // The same object now answers with decimal commas, so the names have to be formatted on each
    // call and not stored when the frame is read.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(g.allowedAngleNames(QStringLiteral("T"), QString()),
             (QStringList{QStringLiteral("0,0°"), QStringLiteral("2,5°"), QStringLiteral("10,0°")}));
    QLocale::setDefault(before);
}

void TestComponentGeometry::localIdsOfTargetsAndConfigurations()
{
    ComponentRig rig;
    const Pxl::ComponentGeometry g = readFrame(rig, R"("connections": [
        {"to": "~.frame_a", "restrict_to_configuration": "~.setup", "allowed_angles": [1]},
        {"to": "other.frame_b", "allowed_angles": [2]}])");
    QCOMPARE(g.connection(QStringLiteral("lib1.frame_a"), QStringLiteral("lib1.setup")).allowedAngles,
             std::vector<double>{1.0});
    QCOMPARE(g.connection(QStringLiteral("other.frame_b"), QString()).allowedAngles, std::vector<double>{2.0});
    // The "~" is replaced when the connection is read, not in the lookup, so callers must pass
    // full ids.
    QVERIFY(g.connection(QStringLiteral("~.frame_a"), QStringLiteral("~.setup")).allowedAngles.empty());
}

void TestComponentGeometry::pictures()
{
    // The widths lie on both sides of the limit: 4097 is one pixel too wide and 4096 is just
    // accepted.
    ComponentRig rig({{QStringLiteral("huge.png"), HalcyraTest::componentPng(4097, 2)},
                      {QStringLiteral("edge.png"), HalcyraTest::componentPng(4096, 1)},
                      {QStringLiteral("broken.png"), QByteArrayLiteral("\x89PNG\r\n\x1a\nnot really")}});
    // The expectation has to be registered before the frame is read. Qt Test also fails the test
    // if the message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "Picture huge.png of lib1.frame is larger than 4096 x 4096 pixels; it is not shown.");
    QVERIFY(readFrame(rig, R"("picture": "huge.png")").picture().isNull());
    QCOMPARE(readFrame(rig, R"("picture": "edge.png")").picture().size(), QSize(4096, 1));
    // Only the start is matched, since the text after the colon is the reason for the failed
    // decoding.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Picture broken.png of lib1.frame cannot be decoded: "));
    const Pxl::ComponentGeometry broken = readFrame(rig, R"("picture": "broken.png")");
    QVERIFY(broken.picture().isNull());
    // An undecodable picture does not stop the frame from being read, and its name is kept. A
    // picture missing from the archive throws instead, as the failure table shows.
    QCOMPARE(broken.pictureName(), QStringLiteral("broken.png"));
}

HALCYRA_TEST_MAIN(TestComponentGeometry)
#include "tst_componentgeometry.moc"

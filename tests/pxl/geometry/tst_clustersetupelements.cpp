// Local ids of speaker definitions and the elements of cluster setups read
// from their JSON objects.
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/geometry/localid.h"
#include "support/testmain.h"

using Pxl::ClusterSetupElement;

namespace {

// Feeds small JSON documents to Pxl::readClusterSetupElements and compares the elements it
// returns, or the text of the ConfigurationError it throws. A row of readsElements holds a single
// object, which the test puts in brackets. A row of rejectsElements holds a whole array, because
// the index of the failing object is part of the expected message. Both go through elementObjects,
// which parses under the file name below, so that name comes back in the error paths. The look-up
// of component names is a stand-alone function that knows one id.
const QString ElementsFile = QStringLiteral("def.json");

// The path is either a file name with a JSON path, as in "def.json::$.elements[0].position", or a
// bare key: the error about too few directions names just "direction". Rows append the reason
// after the closing colon and blank.
QString elementsErrorPrefix(const QString &path)
{
    return QStringLiteral("ConfigurationError: Couldn't parse \"") + path + QStringLiteral("\": ");
}

// The entries of the "elements" array of a document {"elements": [...]}.
QVector<Pxa::JsonPathObject> elementObjects(const QByteArray &elementsJson)
{
    // The text is spliced in unchanged, so it must be a complete JSON array: "[]" gives
    // {"elements": []}.
    const Pxa::JsonPathObject top =
        Pxa::parseJsonObject(QByteArray("{\"elements\": ") + elementsJson + "}", ElementsFile);
    // The objects remember where they were found, which is how a later error can name
    // $.elements[1].
    return top.requireArray(QStringLiteral("elements")).requireObjects();
}

// The library's speaker components: one known id.
QString elementsComponentName(const QString &id)
{
    // Ids arrive here already expanded. An unknown id yields a null string, which compares equal
    // to the "" that the rows expect.
    return id == QLatin1String("abc.box.sub1") ? QStringLiteral("Sub One") : QString();
}

} // namespace

class TestClusterSetupElements : public QObject
{
    Q_OBJECT

private slots:
    // Only a leading "~." is local: it is replaced by the definition id and a dot. Text without it
    // must come back unchanged, whatever the definition id is.
    void expandLocalId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("definitionId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("local") << "~.sub1" << "abc.box" << "abc.box.sub1";
        // The dot is kept even when there is no id to put before it.
        QTest::newRow("local, empty definition id") << "~.x" << "" << ".x";
        QTest::newRow("only the leading tilde") << "~.a~.b" << "d" << "d.a~.b";
        // The tilde needs its dot to count, so this and the lone tilde stay as they are.
        QTest::newRow("tilde without dot") << "~x" << "abc.box" << "~x";
        QTest::newRow("lone tilde") << "~" << "abc.box" << "~";
        QTest::newRow("empty") << "" << "abc.box" << "";
        QTest::newRow("inside") << "a~.b" << "abc.box" << "a~.b";
        QTest::newRow("global") << "abc.box.sub1" << "abc.box" << "abc.box.sub1";
        // Nothing has to follow the dot: the result is the id with a trailing dot.
        QTest::newRow("bare prefix") << "~." << "abc" << "abc.";
    }
    void expandLocalId()
    {
        QFETCH(QString, text);
        QFETCH(QString, definitionId);
        QFETCH(QString, expected);
        QCOMPARE(Pxl::expandLocalId(text, definitionId), expected);
    }

    void defaultElement()
    {
        const ClusterSetupElement e;
        QVERIFY(e.componentId.isEmpty());
        QCOMPARE(e.elementName, QStringLiteral("?"));
        QCOMPARE(e.position, (std::array<double, 3>{0, 0, 0}));
        QCOMPARE(e.direction, (std::array<double, 3>{0, 0, 0}));
        // Past the end of a list, a defaulting look-up yields the "?" element.
        const QVector<ClusterSetupElement> three(3, ClusterSetupElement{QStringLiteral("a"), QStringLiteral("A"), {}, {}});
        // Index 3 is one past the last of three elements. QVector::value() returns a
        // default-constructed element there, whereas operator[] requires a valid index.
        QCOMPARE(three.value(3).elementName, QStringLiteral("?"));
    }

    // The vectors are columns of QVector<double>, which Qt's meta-type system handles without a
    // declaration; the std::array of the element would need one.
    void readsElements_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("componentId");
        QTest::addColumn<QString>("elementName");
        QTest::addColumn<QVector<double>>("position");
        QTest::addColumn<QVector<double>>("direction");
        QTest::newRow("all keys, local id")
            << QByteArray(R"({"direction": [1, 2, 3], "component_id": "~.sub1", "element_name": "Left",)"
                          R"( "position": [0.5, -1, 2.25]})")
            << "abc.box.sub1" << "Left" << QVector<double>{0.5, -1, 2.25} << QVector<double>{1, 2, 3};
        // Of four directions the first three are kept and 40 is dropped. A position is stricter
        // and must have exactly three entries. The name is empty because "x.y" is unknown to the
        // look-up.
        QTest::newRow("further directions ignored")
            << QByteArray(R"({"direction": [10, 20, 30, 40], "component_id": "x.y", "position": [0, 0, 0]})")
            << "x.y" << "" << QVector<double>{0, 0, 0} << QVector<double>{10, 20, 30};
        QTest::newRow("no name: the component's")
            << QByteArray(R"({"direction": [0, 0, 0], "component_id": "abc.box.sub1", "position": [1, 2, 3]})")
            << "abc.box.sub1" << "Sub One" << QVector<double>{1, 2, 3} << QVector<double>{0, 0, 0};
        // A name of the wrong type is treated like a missing one. The look-up must get the
        // expanded id, since "~.sub1" itself is not known to it.
        QTest::newRow("name not a string: the component's")
            << QByteArray(R"({"direction": [0, 0, 0], "component_id": "~.sub1", "element_name": 5, "position": [1, 2, 3]})")
            << "abc.box.sub1" << "Sub One" << QVector<double>{1, 2, 3} << QVector<double>{0, 0, 0};
        QTest::newRow("unknown component: empty name, no error")
            << QByteArray(R"({"direction": [0, 0, 0], "component_id": "~.nope", "position": [1, 2, 3]})")
            << "abc.box.nope" << "" << QVector<double>{1, 2, 3} << QVector<double>{0, 0, 0};
        // The entry true reads as 0, so [1, true, 2] becomes (1, 0, 2). The same kind of entry in
        // "direction" is an error.
        QTest::newRow("position entry not a number counts as 0")
            << QByteArray(R"({"direction": [0, 0, 0], "component_id": "a", "element_name": "E", "position": [1, true, 2]})")
            << "a" << "E" << QVector<double>{1, 0, 2} << QVector<double>{0, 0, 0};
    }
    void readsElements()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, componentId);
        QFETCH(QString, elementName);
        QFETCH(QVector<double>, position);
        QFETCH(QVector<double>, direction);
        const QVector<ClusterSetupElement> elements =
            Pxl::readClusterSetupElements(elementObjects("[" + json + "]"), elementsComponentName,
                                          QStringLiteral("abc.box"));
        // This has to come before first(), which must not be called on an empty list; a failing
        // QCOMPARE leaves the function.
        QCOMPARE(elements.size(), 1);
        const ClusterSetupElement &e = elements.first();
        QCOMPARE(e.componentId, componentId);
        QCOMPARE(e.elementName, elementName);
        QCOMPARE(QVector<double>(e.position.begin(), e.position.end()), position);
        QCOMPARE(QVector<double>(e.direction.begin(), e.direction.end()), direction);
    }

    // The rows follow the order in which the keys are read: direction, component_id, position. To
    // reach a later key, a row must give valid values for the earlier ones.
    void rejectsElements_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const QString at0 = ElementsFile + QStringLiteral("::$.elements[0]");
        const QString at1 = ElementsFile + QStringLiteral("::$.elements[1]");
        // A complete object, placed first in the last row so that the failure happens at index 1.
        // The third object there has one direction and would fail with another message, so the
        // expected text shows that reading stopped at the second.
        const QByteArray good = R"({"direction": [0, 0, 0], "component_id": "a", "position": [0, 0, 0]})";
        QTest::newRow("direction missing")
            << QByteArray(R"([{"component_id": "a", "position": [0, 0, 0]}])")
            << elementsErrorPrefix(at0 + ".direction") + "Expected an array.";
        QTest::newRow("direction not numbers")
            << QByteArray(R"([{"direction": [0, "x", 0], "component_id": "a", "position": [0, 0, 0]}])")
            << elementsErrorPrefix(at0 + ".direction") + "Expected an array of numbers.";
        // "direction" is read first: its count decides though the other keys are missing.
        QTest::newRow("two directions") << QByteArray(R"([{"direction": [10, 20]}])")
                                        << elementsErrorPrefix("direction") + "needs three elements (phi, theta, psi)";
        QTest::newRow("component id not a string")
            << QByteArray(R"([{"direction": [0, 0, 0], "component_id": 3, "position": [0, 0, 0]}])")
            << elementsErrorPrefix(at0 + ".component_id") + "Expected a string.";
        QTest::newRow("position missing") << QByteArray(R"([{"direction": [0, 0, 0], "component_id": "a"}])")
                                          << elementsErrorPrefix(at0 + ".position") + "Expected an array.";
        QTest::newRow("two coordinates")
            << QByteArray(R"([{"direction": [0, 0, 0], "component_id": "a", "position": [1, 2]}])")
            << elementsErrorPrefix(at0 + ".position") + "Expecting an array with 3 coordinates.";
        // Too many coordinates fail like too few; nothing is cut off as it is for directions.
        QTest::newRow("four coordinates")
            << QByteArray(R"([{"direction": [0, 0, 0], "component_id": "a", "position": [1, 2, 3, 4]}])")
            << elementsErrorPrefix(at0 + ".position") + "Expecting an array with 3 coordinates.";
        // The first failing object decides, and nothing is returned.
        QTest::newRow("second of three fails")
            << QByteArray("[" + good + R"(, {"direction": [0, 0, 0], "component_id": "a"}, )"
                          R"({"direction": [1]}])")
            << elementsErrorPrefix(at1 + ".position") + "Expected an array.";
    }
    void rejectsElements()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            // The result is dropped because the call is expected to throw. Parsing is inside the
            // try block as well, so a broken row shows up as a wrong message.
            Pxl::readClusterSetupElements(elementObjects(json), elementsComponentName, QStringLiteral("abc.box"));
            // QFAIL records the failure and returns; it throws nothing that the handler below
            // could catch.
            QFAIL("no exception");
        } catch (const Pxa::ConfigurationError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void listKeepsOrder()
    {
        // An empty array is valid input and gives an empty list.
        QVERIFY(Pxl::readClusterSetupElements(elementObjects("[]"), elementsComponentName, QString()).isEmpty());
        // The ids run c, b, a while the names count upwards, so sorting by id would be noticed.
        // The objects carry their own names, so no look-up function is needed and nullptr will do.
        const QVector<ClusterSetupElement> elements = Pxl::readClusterSetupElements(
            elementObjects(R"([{"direction": [0, 0, 0], "component_id": "c", "element_name": "first", "position": [0, 0, 0]},
                               {"direction": [0, 0, 0], "component_id": "b", "element_name": "second", "position": [0, 0, 1]},
                               {"direction": [0, 0, 0], "component_id": "a", "element_name": "third", "position": [0, 0, 2]}])"),
            nullptr, QString());
        QCOMPARE(elements.size(), 3);
        QCOMPARE(elements[0].elementName, QStringLiteral("first"));
        QCOMPARE(elements[1].componentId, QStringLiteral("b"));
        QCOMPARE(elements[2].position[2], 2.0);
        QCOMPARE(elements.value(3).elementName, QStringLiteral("?"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so moc's output for it has to be included
// after it; otherwise its meta-object would be undefined at link time.
HALCYRA_TEST_MAIN(TestClusterSetupElements)
#include "tst_clustersetupelements.moc"

/*
 * Feeds XML text to PresetDescriptionReader and inspects the resulting description, the errors and
 * the log lines. A base configuration is read first and kept by the reader under its name; later
 * documents refer to it through <inherit>. Most tests use short documents held in memory, some use
 * files in a temporary directory, and the last one reads the embedded configurations. The tests
 * also fix which mistakes end the reading with an exception and which are just logged or skipped.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "support/logcapture.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/treeitem.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// A minimal base configuration in the form of the shipped base file.
const char baseXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration name="system-base" type="abstract">
  <root-item>configuration</root-item>
  <routing-matrix>false</routing-matrix>
  <tree-item-properties>
    <name>Gain</name><xml-tag>gain</xml-tag><type bits="16">double</type>
    <unit>dB</unit><min>-80</min><max>20</max><step>0.1</step>
    <default-value>0</default-value>
    <transform-factor>10</transform-factor><transform-offset>800</transform-offset>
  </tree-item-properties>
  <tree-item-properties wrapper="generate">
    <xml-tag>name</xml-tag><type>QString</type><name>Name</name>
    <max>22</max><default-value> Default </default-value>
  </tree-item-properties>
  <tree-item-properties>
    <name>IR windowing</name><xml-tag>ir-windowing</xml-tag><type>QString</type>
    <value-list>
      <value0>Off</value0><alt-value>false</alt-value>
      <value1>Automatic</value1><alt-value>true</alt-value>
    </value-list>
  </tree-item-properties>
</configuration>
)";

// Reads a document from memory. Exceptions of the reader pass through, so that readError can catch
// them. The data is set before the buffer is opened, because QBuffer ignores setData while it is
// open.
void readInto(PresetDescriptionReader &reader, const QByteArray &xml, PresetDescription *description)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    reader.read(&buffer, description);
}

// A derived configuration around the given body, inheriting the base above.
QByteArray derived(const QByteArray &body)
{
    // The inherit line precedes the body because the reader refuses it once an item has been
    // defined. The tests must have read the base into the same reader beforehand.
    return "<configuration name=\"zor\">\n<inherit>system-base</inherit>\n" + body + "\n</configuration>\n";
}

// Turns the PresetDescriptionError thrown by f into its text; an empty string means that f threw
// nothing. Exceptions of other types are not caught and fail the test.
QString readError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PresetDescriptionError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Writes the content to a file in dir and returns its path, or an empty string if the file can't
// be opened or the write comes up short. The file is closed when the function returns, so the
// reader can open it by its path.
QString writeTemp(QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Three items without values for use as parents. They come without rules, so each test adds the
// family it needs, and tags such as gain and name come from the base.
const QByteArray containers = R"(
<tree-item-properties><name>Configuration</name><xml-tag>configuration</xml-tag><type>void</type></tree-item-properties>
<tree-item-properties><name>Device</name><xml-tag>device</xml-tag><type>void</type></tree-item-properties>
<tree-item-properties><name>Output</name><xml-tag>output</xml-tag><type>void</type></tree-item-properties>
)";

} // namespace

class TestPresetDescriptionReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void baseFile();
    void derivedFile();
    void failures_data();
    void failures();
    void fileFailures();
    void documentElement_data();
    void documentElement();
    void routingMatrixFlag_data();
    void routingMatrixFlag();
    void itemProperties();
    void defaultValues_data();
    void defaultValues();
    void valueListOrder();
    void logsAndSkips();
    void valueTypes_data();
    void valueTypes();
    void embeddedFiles();

private:
    // The directory and its files are removed together with the test object, so they last for all
    // test functions.
    QTemporaryDir m_dir;
    QString m_basePath;
};

void TestPresetDescriptionReader::initTestCase()
{
    // Qt Test calls this slot once before the others. If a check fails here, the remaining tests
    // don't run, so they can rely on m_basePath.
    QVERIFY(m_dir.isValid());
    m_basePath = writeTemp(m_dir, "system_base.fax", baseXml);
    QVERIFY(!m_basePath.isEmpty());
}

void TestPresetDescriptionReader::baseFile()
{
    PresetDescriptionReader reader;
    // Announces the one log line the next read has to produce. It must be set up before the read,
    // and the test fails if the line doesn't come. Each further read needs its own announcement.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + m_basePath + " ..."));
    reader.readBaseFile(m_basePath);
    const PresetDescription *base = reader.baseDescription("system-base");
    QVERIFY(base);
    QCOMPARE(base->rootTag(), QString("configuration"));
    QVERIFY(!base->hasRoutingMatrix());
    // The keys come back in alphabetical order, not in the order of the document.
    QCOMPARE(base->items().keys(), (QStringList{"gain", "ir-windowing", "name"}));

    const TreeItemDescription *gain = base->itemDescription("gain");
    QCOMPARE(gain->name(), QString("Gain"));
    QCOMPARE(gain->unit(), QString("dB"));
    QCOMPARE(gain->minimum, -80.0);
    QCOMPARE(gain->maximum, 20.0);
    QCOMPARE(gain->transformFactor(), 10.0);
    QCOMPARE(gain->transformOffset(), 800.0);
    // The stored value is value * factor + offset: -3.04 * 10 + 800 = 769.6, which is rounded to
    // 770 and not cut to 769.
    QCOMPARE(gain->binaryValueFromVariant(-3.04), 770);
    const TreeItemDescription *name = base->itemDescription("name");
    // For a text item the same field holds the <max> of its definition, here 22.
    QCOMPARE(name->maximum, 22.0);
    // The blanks around the text in the document are dropped.
    QCOMPARE(name->defaultValue(), QVariant(QString("Default")));
    const TreeItemDescription *windowing = base->itemDescription("ir-windowing");
    QCOMPARE(windowing->valueList(), (QStringList{"Off", "Automatic"}));
    // An <alt-value> belongs to the value just before it, so "false" finds Off at 0 and "true"
    // finds Automatic at 1.
    QCOMPARE(windowing->indexOfValue("false"), 0);
    QCOMPARE(windowing->indexOfValue("true"), 1);

    // Reading the base again keeps the first description.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + m_basePath + " ..."));
    reader.readBaseFile(m_basePath);
    QCOMPARE(reader.baseDescription("system-base"), base);
}

void TestPresetDescriptionReader::derivedFile()
{
    PresetDescriptionReader reader;
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + m_basePath + " ..."));
    reader.readBaseFile(m_basePath);
    // One family holds several parents, and each child belongs to the nearest <parent> before it.
    // The document also contains elements and attributes such as helper, omit and bits, to show
    // that they don't disturb the rules.
    const QString path = writeTemp(m_dir, "dsp.fax", derived(containers + R"(
<routing-matrix>true</routing-matrix>
<family>
  <helper type="block-address"><reference>x</reference><bytes>4</bytes></helper>
  <parent>configuration</parent>
  <child omit="true"><xml-tag>device</xml-tag></child>
  <parent>device</parent>
  <child bits="8"><xml-tag>name</xml-tag></child>
  <child><xml-tag>output</xml-tag><min-elements>1</min-elements><max-elements> 999 </max-elements></child>
  <parent>output</parent>
  <child><xml-tag>gain</xml-tag><min-elements>0</min-elements><max-elements>4</max-elements><bits>3</bits></child>
</family>
)"));
    PresetDescription d;
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + path + " ..."));
    reader.readFile(path, &d);
    QCOMPARE(d.name(), QString("zor"));
    QCOMPARE(d.rootTag(), QString("configuration"));
    // The document's own flag wins over the false taken from the base.
    QVERIFY(d.hasRoutingMatrix());
    // Comparing pointers shows that the inherited item is the very object of the base and not a
    // copy.
    QCOMPARE(d.itemDescription("gain"), reader.baseDescription("system-base")->itemDescription("gain"));
    // A child without counts must occur exactly once, so both limits are 1. The omit attribute
    // doesn't drop the rule.
    QCOMPARE(d.maxChildCount("configuration", "device"), 1);
    QCOMPARE(d.itemDescription("configuration")->childSpec("device").minCount, 1);
    // The count is written with blanks around it and is still read as a number.
    QCOMPARE(d.maxChildCount("device", "output"), 999);
    QCOMPARE(d.maxChildCount("output", "gain"), 4);
    QCOMPARE(d.itemDescription("output")->childSpec("gain").minCount, 0);
    // Only readBaseFile makes a description available for inheriting; readFile just fills the one
    // passed in.
    QVERIFY(!reader.baseDescription("zor"));

    // Defaults follow the order of the rules.
    TreeItem root(d.itemDescription("configuration"), true);
    // The root was built with its default subtree, so device already has the children that its
    // rules demand.
    QStringList tags;
    for (const TreeItem *c : root.child("device")->children())
        tags << c->xmlTag();
    QCOMPARE(tags, (QStringList{"name", "output"}));
    // The default set in the base reaches an item created through a rule of the derived
    // configuration.
    QCOMPARE(root.child("device")->childValue("name"), QVariant(QString("Default")));
}

void TestPresetDescriptionReader::failures_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    // The word after "in" tells the stage that failed: xmlreader for the document as a whole,
    // xmlread for a text that can't be used as a value, and the configuration's name for a break
    // of the schema rules.
    QTest::newRow("malformed") << QByteArray("<configuration name=\"zor\"><root-item>x</root></configuration>")
                               << "PresetDescriptionError in xmlreader: Opening and ending tag mismatch.";
    QTest::newRow("unterminated") << QByteArray("<configuration name=\"zor\"><root-item>x</root-item>")
                                  << "PresetDescriptionError in xmlreader: Premature end of document.";
    QTest::newRow("empty document") << QByteArray()
                                    << "PresetDescriptionError in xmlreader: Premature end of document.";
    QTest::newRow("no configuration") << QByteArray("<presets/>")
                                      << "PresetDescriptionError in xmlreader: No configuration element found.";
    // Whole numbers are strict: 0.5 is refused and not rounded.
    QTest::newRow("readInt") << derived(R"(<tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>int</type>
                                           <transform-offset>0.5</transform-offset></tree-item-properties>)")
                             << "PresetDescriptionError in xmlread: readInt failed on: 0.5";
    QTest::newRow("readInt default") << derived(R"(<tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>int</type>
                                                   <default-value>ten</default-value></tree-item-properties>)")
                                     << "PresetDescriptionError in xmlread: readInt failed on: ten";
    QTest::newRow("readInt count") << derived(containers + R"(<family><parent>device</parent>
                                                <child><xml-tag>output</xml-tag><max-elements>many</max-elements></child></family>)")
                                   << "PresetDescriptionError in xmlread: readInt failed on: many";
    // Numbers use a decimal point; a comma is an error whatever the user's language.
    QTest::newRow("readDouble") << derived(R"(<tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>double</type>
                                              <min>-1,5</min></tree-item-properties>)")
                                << "PresetDescriptionError in xmlread: readDouble failed on: -1,5";
    // An empty element is no number either. The message then ends with the blank after the colon,
    // which is part of the expected text.
    QTest::newRow("readDouble factor") << derived(R"(<tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>double</type>
                                              <transform-factor></transform-factor></tree-item-properties>)")
                                       << "PresetDescriptionError in xmlread: readDouble failed on: ";
    QTest::newRow("alt-value first") << derived(R"(<tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>QString</type>
                                                   <value-list><alt-value>false</alt-value><value0>Off</value0></value-list>
                                                   </tree-item-properties>)")
                                     << "PresetDescriptionError in xmlread: Error in config file: <alt-value> false of x defined before any value.";
    // The name is trimmed before the lookup, so the message shows it without the blanks.
    QTest::newRow("unknown base") << QByteArray("<configuration name=\"zor\"><inherit> dsp-base </inherit></configuration>")
                                  << "PresetDescriptionError in zor: Base dsp-base not available";
    QTest::newRow("late inherit") << QByteArray("<configuration name=\"zor\">" + containers
                                                + "<inherit>system-base</inherit></configuration>")
                                  << "PresetDescriptionError in zor: inheritFrom can't be called after descriptions are assigned";
    // The second copy already fails at its first item, so the message names configuration.
    QTest::newRow("duplicate own") << derived(containers + containers)
                                   << "PresetDescriptionError in zor: Duplicate definition of configuration";
    QTest::newRow("duplicate inherited") << derived(R"(<tree-item-properties><name>Gain</name><xml-tag>gain</xml-tag>
                                                       <type>double</type></tree-item-properties>)")
                                         << "PresetDescriptionError in zor: Duplicate definition of gain";
    QTest::newRow("child before parent") << derived(containers + R"(<family><child><xml-tag>device</xml-tag></child></family>)")
                                         << "PresetDescriptionError in zor: Error in config file: <child> in <family> defined before <parent>.";
    // The current parent is forgotten at the end of its family, so a child in the next family has
    // none.
    QTest::newRow("parent in other family") << derived(containers + R"(<family><parent>device</parent></family>
                                                         <family><child><xml-tag>output</xml-tag></child></family>)")
                                            << "PresetDescriptionError in zor: Error in config file: <child> in <family> defined before <parent>.";
    QTest::newRow("child without tag") << derived(containers + R"(<family><parent>device</parent><child><max-elements>2</max-elements></child></family>)")
                                       << "PresetDescriptionError in zor: Error in config file: <child> of device has no <xml-tag>.";
    // A tag of nothing but blanks counts as missing and gives the same message as the row above.
    QTest::newRow("child with empty tag") << derived(containers + R"(<family><parent>device</parent><child><xml-tag> </xml-tag></child></family>)")
                                          << "PresetDescriptionError in zor: Error in config file: <child> of device has no <xml-tag>.";
    QTest::newRow("unknown child tag") << derived(containers + R"(<family><parent>device</parent><child><xml-tag>input</xml-tag></child></family>)")
                                       << "PresetDescriptionError in zor: Can't add <child> input to <parent> device.";
    QTest::newRow("unknown parent tag") << derived(containers + R"(<family><parent>input</parent><child><xml-tag>gain</xml-tag></child></family>)")
                                        << "PresetDescriptionError in zor: Can't add <child> gain to <parent> input.";
    // Rules are resolved while reading. Although configuration is defined further down, it is
    // still unknown when the family is reached, so definitions have to come first.
    QTest::newRow("rule before definition") << derived(R"(<family><parent>configuration</parent><child><xml-tag>gain</xml-tag></child></family>)" + containers)
                                            << "PresetDescriptionError in zor: Can't add <child> gain to <parent> configuration.";
    QTest::newRow("self") << derived(containers + R"(<family><parent>output</parent><child><xml-tag>output</xml-tag></child></family>)")
                          << "PresetDescriptionError in zor: Can't connect output to itself";
}

void TestPresetDescriptionReader::failures()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    // Each row gets a new reader and reads the base again, so nothing left over from a failed
    // document can influence the next row.
    PresetDescriptionReader reader;
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + m_basePath + " ..."));
    reader.readBaseFile(m_basePath);
    PresetDescription d;
    QCOMPARE(readError([&] { readInto(reader, xml, &d); }), error);
}

void TestPresetDescriptionReader::fileFailures()
{
    PresetDescriptionReader reader;
    const QString missing = m_dir.filePath("missing.fax");
    // The line is logged before the file is opened, so it appears even for a file that doesn't
    // exist.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + missing + " ..."));
    // With no configuration read yet there is no name to report, so the message gives the path
    // instead.
    QCOMPARE(readError([&] { reader.readBaseFile(missing); }),
             "PresetDescriptionError in " + missing + ": Could not open");
    PresetDescription d;
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Reading " + missing + " ..."));
    QCOMPARE(readError([&] { reader.readFile(missing, &d); }),
             "PresetDescriptionError in " + missing + ": Could not open");
    QVERIFY(!reader.baseDescription(QString()));
}

void TestPresetDescriptionReader::documentElement_data()
{
    QTest::addColumn<QByteArray>("xml");
    // The element name is compared without regard to case.
    QTest::newRow("capital C") << QByteArray("<Configuration name=\"zor\"><root-item>device</root-item></Configuration>");
    QTest::newRow("all capitals") << QByteArray("<CONFIGURATION name=\"zor\"><root-item>device</root-item></CONFIGURATION>");
    QTest::newRow("prolog and comment") << QByteArray("<?xml version=\"1.0\"?>\n<!-- generated -->\n"
                                                      "<configuration name=\"zor\"><root-item> device </root-item></configuration>");
    // The configuration need not be the outermost element: the reader passes over others until it
    // finds one. Without any, it fails as in the row "no configuration" of the failures.
    QTest::newRow("wrapped") << QByteArray("<files><meta/><configuration name=\"zor\"><root-item>device</root-item>"
                                           "</configuration></files>");
}

void TestPresetDescriptionReader::documentElement()
{
    QFETCH(QByteArray, xml);
    PresetDescriptionReader reader;
    PresetDescription d;
    readInto(reader, xml, &d);
    QCOMPARE(d.name(), QString("zor"));
    QCOMPARE(d.rootTag(), QString("device"));
}

void TestPresetDescriptionReader::routingMatrixFlag_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("flag");
    QTest::newRow("true") << QByteArray("true") << true;
    // The text is true if it starts with exactly "true"; what follows doesn't matter. Blanks are
    // not trimmed here, unlike in most other elements, and the case counts.
    QTest::newRow("true with tail") << QByteArray("trueish") << true;
    QTest::newRow("leading blank") << QByteArray(" true") << false;
    QTest::newRow("capital") << QByteArray("True") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestPresetDescriptionReader::routingMatrixFlag()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, flag);
    PresetDescriptionReader reader;
    PresetDescription d;
    // The flag starts out true, so the rows that expect false prove that the element was read and
    // not just skipped.
    QVERIFY(d.hasRoutingMatrix());
    readInto(reader, "<configuration><routing-matrix>" + text + "</routing-matrix></configuration>", &d);
    QCOMPARE(d.hasRoutingMatrix(), flag);
    QVERIFY(d.name().isEmpty());
}

void TestPresetDescriptionReader::itemProperties()
{
    PresetDescriptionReader reader;
    PresetDescription d;
    LogCapture log;
    // Each item tries a different order or gap. An item comes into being once name, tag and type
    // are all known. Later copies of these three are ignored, as with c, while a later unit still
    // applies, as with a.
    readInto(reader, R"(<configuration name="zor">
      <tree-item-properties><name>A</name><unit>Hz</unit><xml-tag>a</xml-tag><type>double</type><unit>dB</unit></tree-item-properties>
      <tree-item-properties><name>B</name><unit>Hz</unit><type>double</type><xml-tag>b</xml-tag></tree-item-properties>
      <tree-item-properties><name>No tag</name><type>double</type><unit>dB</unit></tree-item-properties>
      <tree-item-properties><xml-tag>no-name</xml-tag><type>int</type></tree-item-properties>
      <tree-item-properties><name>C</name><xml-tag>c</xml-tag><type>bool</type>
        <name>Renamed</name><xml-tag>d</xml-tag><type>int</type></tree-item-properties>
      <tree-item-properties><name>Vector</name><xml-tag>fir</xml-tag><type>FloatVector</type></tree-item-properties>
      <tree-item-properties><name>Colour</name><xml-tag>colour</xml-tag><type>QColor</type></tree-item-properties>
      <tree-item-properties><name>Mode</name><xml-tag>mode</xml-tag><type>enum</type>
        <value-list><value0>Off</value0><value1>On</value1></value-list></tree-item-properties>
      <something-else><tree-item-properties><name>Hidden</name><xml-tag>hidden</xml-tag><type>int</type></tree-item-properties></something-else>
    </configuration>)", &d);
    // Items without a tag or a name are dropped without a log line, and so is an unknown element
    // with all it contains. That is why "hidden" doesn't appear among the keys below.
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(d.items().keys(), (QStringList{"a", "b", "c", "colour", "fir", "mode"}));
    QCOMPARE(d.itemDescription("a")->unit(), QString("dB"));
    // A unit before the type is lost.
    QCOMPARE(d.itemDescription("b")->unit(), QString());
    QCOMPARE(d.itemDescription("c")->name(), QString("C"));
    QCOMPARE(d.itemDescription("c")->valueType(), int(QMetaType::Bool));
    // The id of this type is given out at run time, so it comes from a function and not from a
    // constant.
    QCOMPARE(d.itemDescription("fir")->valueType(), floatVectorTypeId());
    QCOMPARE(d.itemDescription("colour")->valueType(), int(QMetaType::QColor));
    QCOMPARE(d.itemDescription("mode")->valueType(), int(TreeItemDescription::EnumType));
    // Without a <default-value> the first entry of the value list becomes the default, stored as
    // its index 0.
    QCOMPARE(d.itemDescription("mode")->defaultValue(), QVariant(0));
}

void TestPresetDescriptionReader::defaultValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("bool true") << "bool" << "true" << QVariant(true);
    // Booleans are taken as written: a leading blank or capitals give false. Numbers and texts are
    // trimmed first, as the rows below show.
    QTest::newRow("bool blank true") << "bool" << " true" << QVariant(false);
    QTest::newRow("bool TRUE") << "bool" << "TRUE" << QVariant(false);
    QTest::newRow("int blanks") << "int" << " 42 " << QVariant(42);
    QTest::newRow("double") << "double" << "-3.5" << QVariant(-3.5);
    QTest::newRow("string trimmed") << "QString" << "  Main  " << QVariant(QString("Main"));
}

void TestPresetDescriptionReader::defaultValues()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    PresetDescriptionReader reader;
    PresetDescription d;
    // Passing both texts to one arg call replaces the two markers in a single step, so a percent
    // sign in the first text can't be taken for a marker.
    readInto(reader, QString("<configuration><tree-item-properties><name>X</name><xml-tag>x</xml-tag><type>%1</type>"
                             "<default-value>%2</default-value></tree-item-properties></configuration>")
                         .arg(type, text).toUtf8(), &d);
    const QVariant actual = d.itemDescription("x")->defaultValue();
    // QVariant may treat values of different types as equal, so the types are compared on their
    // own first.
    QCOMPARE(actual.userType(), expected.userType());
    QCOMPARE(actual, expected);
}

void TestPresetDescriptionReader::valueListOrder()
{
    PresetDescriptionReader reader;
    PresetDescription d;
    readInto(reader, R"(<configuration>
      <tree-item-properties><name>A</name><xml-tag>a</xml-tag><type>enum</type>
        <default-value>Two</default-value>
        <value-list><value7>One</value7><value0> Two </value0><value>Three</value><alt-value>3</alt-value></value-list>
      </tree-item-properties>
      <tree-item-properties><name>B</name><xml-tag>b</xml-tag><type>enum</type>
        <value-list><value0>One</value0><value1>Two</value1></value-list>
        <default-value>Two</default-value>
      </tree-item-properties>
      <tree-item-properties><name>C</name><xml-tag>c</xml-tag><type>enum</type>
        <value-list></value-list>
      </tree-item-properties>
    </configuration>)", &d);
    const TreeItemDescription *a = d.itemDescription("a");
    // The position in the list decides the index and the digit in the tag is ignored: value7 comes
    // first and gets 0, value0 gets 1 and the plain value gets 2.
    QCOMPARE(a->valueList(), (QStringList{"One", "Two", "Three"}));
    QCOMPARE(a->indexOfValue("3"), 2);
    // A default given before the list stays, one given after it overrides the list's first entry.
    QCOMPARE(a->defaultValue(), QVariant(1));
    QCOMPARE(d.itemDescription("b")->defaultValue(), QVariant(1));
    QVERIFY(d.itemDescription("c")->valueList().isEmpty());
    // An empty list has no first entry to serve as default, so the default stays invalid.
    QVERIFY(!d.itemDescription("c")->defaultValue().isValid());
}

void TestPresetDescriptionReader::logsAndSkips()
{
    PresetDescriptionReader reader;
    PresetDescription d;
    LogCapture log;
    readInto(reader, R"(<configuration name="zor">
      <tree-item-properties><name>Odd</name><xml-tag>odd</xml-tag><type>QUnknownThing</type>
        <default-value>5</default-value></tree-item-properties>
      <tree-item-properties><name>Colour</name><xml-tag>colour</xml-tag><type>QColor</type>
        <default-value>#ff0000</default-value></tree-item-properties>
      <tree-item-properties><name>M</name><xml-tag>m</xml-tag><type>QString</type>
        <value-list><value0>A</value0><bogus>x</bogus></value-list></tree-item-properties>
      <tree-item-properties><name>D</name><xml-tag>device</xml-tag><type>void</type></tree-item-properties>
      <family><parent>device</parent><child><xml-tag>m</xml-tag><omit>yes</omit></child><sibling/></family>
    </configuration>)", &d);
    // None of these mistakes throws; reading goes on to the end. The comparison covers the whole
    // log in order of occurrence, so a line too many fails as well. The <omit> inside the child
    // has no line, as it is passed over without a message.
    QCOMPARE(log.lines(), (QStringList{
                              "critical: Unknown type in Config file: QUnknownThing",
                              "critical: readData called for unsupported type 0 : default-value",
                              QString("critical: readData called for unsupported type %1 : default-value").arg(int(QMetaType::QColor)),
                              "critical: Unknown element in value list: bogus x Ignoring.",
                              "warning: Unknown element tag in family: sibling",
                          }));
    // An unknown type still defines the item, with type 0, and that is the 0 in the second log
    // line.
    QCOMPARE(d.itemDescription("odd")->valueType(), 0);
    // QColor is a valid type, but the reader has no conversion from text for it, so the default is
    // logged and dropped.
    QVERIFY(!d.itemDescription("colour")->defaultValue().isValid());
    // The unknown element is left out, and the valid entry before it stays.
    QCOMPARE(d.itemDescription("m")->valueList(), QStringList{"A"});
    // Neither <omit> nor the unknown sibling keeps the rule from being added.
    QCOMPARE(d.maxChildCount("device", "m"), 1);
}

void TestPresetDescriptionReader::valueTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type"); // 0: unknown
    // Void has an id of its own, different from the 0 of an unknown type, so an item without a
    // value can be told from a faulty one.
    QTest::newRow("void") << "void" << int(QMetaType::Void);
    QTest::newRow("bool") << "bool" << int(QMetaType::Bool);
    QTest::newRow("int") << "int" << int(QMetaType::Int);
    QTest::newRow("double") << "double" << int(QMetaType::Double);
    QTest::newRow("QString") << "QString" << int(QMetaType::QString);
    QTest::newRow("QColor") << "QColor" << int(QMetaType::QColor);
    QTest::newRow("FloatVector") << "FloatVector" << floatVectorTypeId();
    QTest::newRow("enum") << "enum" << int(TreeItemDescription::EnumType);
    // Types Qt knows by name that a tree item cannot hold.
    QTest::newRow("QPixmap") << "QPixmap" << 0;
    QTest::newRow("QBitmap") << "QBitmap" << 0;
    QTest::newRow("QVariantMap") << "QVariantMap" << 0;
    QTest::newRow("QByteArray") << "QByteArray" << 0;
    QTest::newRow("float") << "float" << 0;
    QTest::newRow("QObject*") << "QObject*" << 0;
    // Type names are matched with regard to case.
    QTest::newRow("lower case string") << "qstring" << 0;
}

void TestPresetDescriptionReader::valueTypes()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    PresetDescriptionReader reader;
    PresetDescription d;
    LogCapture log;
    // The name is escaped so that it can't break the markup, and it is set between blanks to show
    // that the reader trims it: the log line has to contain the bare name.
    readInto(reader, QString("<configuration><tree-item-properties><name>X</name><xml-tag>x</xml-tag>"
                             "<type> %1 </type></tree-item-properties></configuration>")
                         .arg(name.toHtmlEscaped()).toUtf8(), &d);
    // Accepted types must leave the log empty, and refused ones must produce exactly this one
    // line.
    QCOMPARE(log.lines(), type ? QStringList() : QStringList{"critical: Unknown type in Config file: " + name});
    QVERIFY(d.itemDescription("x"));
    QCOMPARE(d.itemDescription("x")->valueType(), type);
}

void TestPresetDescriptionReader::embeddedFiles()
{
    struct Expect { const char *file; const char *name; int ownItems; };
    // Lists each embedded file with the name it must declare and the number of items it adds to
    // the base. Two files share the name zor, which causes no clash because derived configurations
    // are not registered with the reader.
    const Expect files[] = {
        {"dsp.fax", "zor", 17},
        {"dsp1.fax", "mv7", 15},
        {"dsp2.fax", "zor", 16},
        {"dsp_user.fax", "zor-user", 11},
        {"virtual_matrix.fax", "virtual-matrix", 6},
        {"rq.fax", "rq", 18},
        {"gesk.fax", "rq-core", 14},
        {"dsp_amp_xover.fax", "dsp-amp-xover", 22},
        {"dsp_amp_global.fax", "dsp-amp-global", 12},
    };
    PresetDescriptionReader reader;
    // Collects the log of all reads, so they need no announcement one by one; the lines are
    // checked at the end.
    LogCapture log;
    reader.readBaseFile(":/fax/system_base.fax");
    const PresetDescription *base = reader.baseDescription("system-base");
    QVERIFY(base);
    // This number and the ones in the table have to be changed along with the configuration files.
    QCOMPARE(base->items().size(), 82);
    QCOMPARE(base->rootTag(), QString("configuration"));
    QVERIFY(!base->hasRoutingMatrix());
    for (const Expect &e : files) {
        // Each file gets a new description, because inheriting is refused for one that already has
        // items.
        PresetDescription d;
        reader.readFile(QStringLiteral(":/fax/") + e.file, &d);
        QCOMPARE(d.name(), QString(e.name));
        // The total includes the shared items of the base. For dsp.fax it is 82 + 17 = 99, which
        // leaves 17 after subtraction.
        QCOMPARE(d.items().size() - base->items().size(), e.ownItems);
        QCOMPARE(d.rootTag(), QString("configuration"));
        // Every file gives the root a device with its default subtree.
        TreeItem root(d.itemDescription("configuration"), true);
        QVERIFY2(root.findChild("device"), e.file);
        // The base switches the routing matrix off and no file switches it on again.
        QVERIFY(!d.hasRoutingMatrix());
    }
    // Nothing but the lines announcing a read may appear, so an unknown type or element in one of
    // the files fails here even though the reader itself carries on.
    for (const QString &line : log.lines())
        QVERIFY2(line.startsWith("debug: Reading :/fax/"), qPrintable(line));
}

HALCYRA_TEST_MAIN(TestPresetDescriptionReader)
#include "tst_presetdescriptionreader.moc"

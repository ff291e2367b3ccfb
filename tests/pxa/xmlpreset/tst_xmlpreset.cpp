/*
 * Checks how presets are written to XML and read back, and how differently the two kinds of reader
 * treat doubtful content. The plain reader fills gaps with defaults and accepts many odd values,
 * while the reader for outside files refuses a value that breaks its description and names it by
 * its address. Most tests build a small document from text, read it through an unopened buffer and
 * look at the resulting tree and routing matrix. A null preset means refusal, and the expected log
 * lines are announced before the call that causes them. All tests share one repository, which
 * describes a larger "amp" type and a tiny type without outputs.
 */
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/logcapture.h"
#include "support/testmain.h"
#include "support/testrepository.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/xmlpreset/xmlpreseterrors.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeutils.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "support/treetesthelpers.h"

using namespace Pxa;

namespace {

// Hands the reader an unopened buffer, so opening it is the reader's task. The caller owns the
// result, which is null when the document is refused.
std::unique_ptr<DPreset> readBytes(const QByteArray &bytes, const DeviceConfigRepo &repo)
{
    // QBuffer wants an array it may write to, so it cannot work on the const argument.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    return std::unique_ptr<DPreset>(readPresetXml(&buffer, &repo));
}

// A document of the "amp" type around the given device content and trailer.
QByteArray ampDocument(const QByteArray &device, const QByteArray &trailer = QByteArray())
{
    // Both parts go in as they are, without escaping, so a test can also place broken markup. The
    // trailer lands after the device but still inside the configuration, which is where routing
    // connections belong.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration preset-type-id=\"100\">\n<device>" + device
           + "</device>" + trailer + "</configuration>\n";
}

// The gain of -6, the delay of 1.5 and the two flags are fixed, and routingConnections() compares
// with them. Inputs and outputs are given as text, counted from 1 in the document, so that a test
// can pass words or numbers out of range.
QByteArray connection(const QByteArray &input, const QByteArray &output, const QByteArray &extra = QByteArray())
{
    return "<routing-connection><routing-input>" + input + "</routing-input><routing-output>" + output
           + "</routing-output><routing-gain>-6</routing-gain><routing-delay>1.5</routing-delay>"
             "<routing-active>1</routing-active><routing-exclude>0</routing-exclude>"
           + extra + "</routing-connection>";
}

} // namespace

class TestXmlPreset : public QObject
{
    Q_OBJECT
private slots:
    void documentLayout();
    void roundTrip();
    void routingOnlyWithMatrixFlag();
    void refusedDocuments_data();
    void refusedDocuments();
    void tolerated_data();
    void tolerated();
    void defaultsFillMissingChildren();
    void fileElementsOverwriteDefaultsInOrder();
    void routingConnections();
    void unreadableDevice();
    void outsideFilesRefuseValuesOutOfRange_data();
    void outsideFilesRefuseValuesOutOfRange();
    void outsideFilesNameANumberWithoutStoredForm();
    void outsideFilesAreCheckedWholeAgainstTheirDescription_data();
    void outsideFilesAreCheckedWholeAgainstTheirDescription();
    void files();
    void inputTypeDebug();

private:
    // Nothing resets the repository between tests, so each test creates its presets anew and
    // changes those, not the repository.
    TestRepository m_repo;
};

void TestXmlPreset::documentLayout()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::TinyPti));
    // The file is expected to say -3, so the digits beyond the precision of a gain do not reach
    // the document.
    preset->setValue(A("/device/input/gain"), -3.04, false);
    // Text stands on a line of its own between indented tags. Reading must therefore strip the
    // surrounding white space, or the name would come back with line breaks in it.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<configuration preset-type-id=\"101\">\n"
                                "    <device>\n"
                                "        <name>\n"
                                "            Preset\n"
                                "        </name>\n"
                                "        <input>\n"
                                "            <gain>\n"
                                "                -3\n"
                                "            </gain>\n"
                                "        </input>\n"
                                "    </device>\n"
                                "</configuration>\n";
    QCOMPARE(QString::fromUtf8(presetToXmlBytes(preset.get())), QString::fromUtf8(expected));
}

void TestXmlPreset::roundTrip()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    // The children must exist before they can be addressed: input[2] is valid once there are three
    // inputs, and eq[3] once that input has four bands.
    preset->setChildCount(A("/device"), "input", 3);
    preset->setChildCount(A("/device"), "output", 2);
    preset->setChildCount(A("/device/input[2]"), "eq", 4);
    // A letter outside ASCII tests the encoding, and the ampersand and angle brackets test the
    // escaping.
    preset->setValue(A("/device/name"), QStringLiteral("K\u00e4fer & <Co>"), false);
    preset->setValue(A("/device/samplerate"), QStringLiteral("96000"), false);
    preset->setValue(A("/device/input[1]/mute"), true, false);
    preset->setValue(A("/device/input[2]/eq[3]/eqtype"), 9, false);
    preset->setValue(A("/device/input[2]/eq[3]/quality"), 0.7, false);
    preset->setValue(A("/device/output[1]/colour"), QColor(0x12, 0x34, 0x56), false);
    // The vector is compared exactly after reading, so the text must keep enough digits to give
    // back the same floats, even for a value as small as -1e-7.
    preset->setValue(A("/device/output[1]/fir"), QVariant::fromValue(FloatVector{1.0f, 0.5f, -1e-7f}), false);
    // An empty vector has to survive as well and must not turn into a missing element.
    preset->setValue(A("/device/output[0]/fir"), QVariant::fromValue(FloatVector{}), false);
    // Entries count from 0, so this is the last input of three and the last output of two. A
    // matrix that did not grow with the child counts would refuse it.
    QVERIFY(preset->routingMatrix()->setEntry(2, 1, -6.5, 0.25, true, true));

    const QByteArray bytes = presetToXmlBytes(preset.get());
    std::unique_ptr<DPreset> read = readBytes(bytes, m_repo);
    QVERIFY(read);
    QCOMPARE(read->presetTypeId(), int(TestRepository::AmpPti));
    QVERIFY(subtreesEqual(preset->deviceItem(), read->deviceItem()));
    QCOMPARE(read->value(A("/device/name")).toString(), QStringLiteral("K\u00e4fer & <Co>"));
    QCOMPARE(read->value(A("/device/output[1]/fir")).value<FloatVector>(), (FloatVector{1.0f, 0.5f, -1e-7f}));
    QCOMPARE(read->routingMatrix()->inputCount(), 3);
    QCOMPARE(read->routingMatrix()->outputCount(), 2);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j)
            QCOMPARE(read->routingMatrix()->entry(i, j), preset->routingMatrix()->entry(i, j));
    }
    // Writing the result again must give the same bytes. This catches details that the comparisons
    // above do not look at.
    QCOMPARE(presetToXmlBytes(read.get()), bytes);
}

void TestXmlPreset::routingOnlyWithMatrixFlag()
{
    std::unique_ptr<DPreset> amp(m_repo.createPreset(TestRepository::AmpPti));
    // A new amp preset has one input and one output, which makes exactly one connection.
    QCOMPARE(presetToXmlBytes(amp.get()).count("<routing-connection>"), 1);
    std::unique_ptr<DPreset> tiny(m_repo.createPreset(TestRepository::TinyPti));
    QVERIFY(!presetToXmlBytes(tiny.get()).contains("routing"));

    // Reading takes routing connections whatever the flag says.
    const QByteArray doc = "<configuration preset-type-id=\"101\"><device><name>x</name></device>"
                           + connection("1", "1") + "</configuration>";
    // The tiny type has no output, so connection 1 to 1 has no place in its matrix. The reader
    // logs that and drops the connection but still accepts the document.
    QTest::ignoreMessage(QtCriticalMsg, "Failed to write data to RoutingModel");
    QVERIFY(readBytes(doc, m_repo));
}

// An empty second column means that the test announces no log line for that row. Errors around the
// document's frame are refused without one here, while errors inside the device or a connection
// come with a text that names the cause.
void TestXmlPreset::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("warning");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("no document element") << QByteArray("<?xml version=\"1.0\"?><presets/>") << QString();
    // A number with a letter behind it must not be read as 6500: the whole attribute has to be a
    // number.
    QTest::newRow("type id not a number")
        << QByteArray("<configuration preset-type-id=\"6500x\"><device/></configuration>") << QString();
    QTest::newRow("type id missing") << QByteArray("<configuration><device/></configuration>") << QString();
    QTest::newRow("type id unknown")
        << QByteArray("<configuration preset-type-id=\"999\"><device/></configuration>") << QString();
    QTest::newRow("no device") << QByteArray("<configuration preset-type-id=\"100\"></configuration>") << QString();
    QTest::newRow("unknown top-level element") << ampDocument("", "<garbage/>") << QString();
    QTest::newRow("known tag at top level")
        << QByteArray("<configuration preset-type-id=\"100\"><eq/></configuration>") << QString();
    // One device comes from ampDocument() itself and the second from the trailer.
    QTest::newRow("second device")
        << ampDocument("", "<device/>")
        << "There seems to be more than one device defined in the file. Cannot parse.";
    QTest::newRow("eqtype not a value")
        << ampDocument("<input><eq><eqtype>Sharp</eqtype></eq></input>")
        << "Failed to readSubTree (Pxa::TreeItemError): Illegal data Sharp (QString) for item of tag eqtype.";
    QTest::newRow("value list text not a value")
        << ampDocument("<samplerate>32000</samplerate>")
        << "Failed to readSubTree (Pxa::TreeItemError): Illegal data 32000 (QString) for item of tag samplerate.";
    QTest::newRow("more children than allowed")
        << ampDocument("<input/><input/><input/><input/><input/>")
        << "Failed to readSubTree (Pxa::TreeItemError): FailedChildCreationError: device could not create input: "
           "Add not allowed.";
    // The tag is known and allowed below an output, but not below an input: the parent decides.
    QTest::newRow("tag not allowed there")
        << ampDocument("<input><colour>red</colour></input>")
        << "Failed to readSubTree (Pxa::TreeItemError): FailedChildCreationError: input could not create colour: "
           "Child xml-tag not known.";
    QTest::newRow("malformed")
        << QByteArray("<configuration preset-type-id=\"100\"><device><name>x</device></configuration>")
        << "Failed to readSubTree: Opening and ending tag mismatch.";
    // The message carries nothing but the offending text, so the same kind of error looks alike
    // for connection numbers and gains.
    QTest::newRow("routing number not a number")
        << ampDocument("", connection("one", "1")) << "Failed to readSubTree (Pxa::ParsingError): one";
    QTest::newRow("routing gain not a number")
        << ampDocument("", "<routing-connection><routing-gain>loud</routing-gain></routing-connection>")
        << "Failed to readSubTree (Pxa::ParsingError): loud";
}

void TestXmlPreset::refusedDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, warning);
    // This row logs two warnings: the item reports the child it could not add before the reader
    // reports the failure. Both must be announced, since each announcement covers a single
    // message.
    if (!warning.isEmpty() && QByteArray(QTest::currentDataTag()) == "more children than allowed")
        QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: device , failed to add child: input");
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(!readBytes(document, m_repo));
}

// Lists what the plain reader lets pass, with the value that ends up in the tree. Several of these
// documents are refused by the reader for outside files in a later test.
void TestXmlPreset::tolerated_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    // A flag's text is not checked: "untrue" becomes true, while the next row shows that "false"
    // is recognised with blanks around it.
    QTest::newRow("untrue is true") << ampDocument("<input><mute>untrue</mute></input>") << QString()
                                    << "/device/input/mute" << QVariant(true);
    QTest::newRow("false") << ampDocument("<input><mute>  false </mute></input>") << QString()
                           << "/device/input/mute" << QVariant(false);
    QTest::newRow("double not a number")
        << ampDocument("<input><gain>loud</gain></input>") << "Error while parsing item: gain loud"
        << "/device/input/gain" << QVariant(0.0);
    // Five hex digits are no colour notation, so the tree gets an invalid colour and a warning is
    // logged.
    QTest::newRow("colour not a colour")
        << ampDocument("<output><colour>#12345</colour></output>") << "Error while parsing item: colour #12345"
        << "/device/output/colour" << QVariant(QColor());
    // One bad part discards the whole vector: neither 1 nor 2 is kept.
    QTest::newRow("vector part not a number")
        << ampDocument("<output><fir>1 x 2</fir></output>") << "Error while parsing item: fir 1 x 2"
        << "/device/output/fir" << QVariant::fromValue(FloatVector());
    // The description knows 48k as another spelling, and the tree stores the main one, 48000.
    QTest::newRow("alternative text") << ampDocument("<samplerate>48k</samplerate>") << QString()
                                      << "/device/samplerate" << QVariant(QStringLiteral("48000"));
    // An unknown element is skipped with everything in it. If the reader merely ignored its tags,
    // the inner gain of 5 would be taken for the input's own.
    QTest::newRow("unknown tag skipped")
        << ampDocument("<input><whatever><gain>5</gain></whatever><gain>-2</gain></input>") << QString()
        << "/device/input/gain" << QVariant(-2.0);
    QTest::newRow("capital C") << QByteArray("<Configuration preset-type-id=\"100\"><device><name>A</name></device>"
                                             "</Configuration>")
                               << QString() << "/device/name" << QVariant(QStringLiteral("A"));
    QTest::newRow("subtree") << QByteArray("<!-- x --><subtree preset-type-id=\"100\"><device><name>B</name></device>"
                                           "</subtree>")
                             << QString() << "/device/name" << QVariant(QStringLiteral("B"));
    // An empty element is still a value: the name becomes empty instead of keeping the default
    // "Preset".
    QTest::newRow("empty name") << ampDocument("<name/>") << QString() << "/device/name" << QVariant(QString(""));
}

void TestXmlPreset::tolerated()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, warning);
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    std::unique_ptr<DPreset> preset = readBytes(document, m_repo);
    QVERIFY(preset);
    const QVariant actual = preset->value(TIAddr::fromString(address));
    // Vectors and colours are taken out of their variants first, so that the contents themselves
    // are compared and a failure is reported in terms of their type.
    if (value.userType() == qMetaTypeId<FloatVector>())
        QCOMPARE(actual.value<FloatVector>(), value.value<FloatVector>());
    else if (value.userType() == QMetaType::QColor)
        QCOMPARE(actual.value<QColor>(), value.value<QColor>());
    else
        QCOMPARE(actual, value);
}

// The document names nothing but an output's gain. The name, the input, the two bands of the
// output and a routing matrix of one by one must all come from the description.
void TestXmlPreset::defaultsFillMissingChildren()
{
    std::unique_ptr<DPreset> preset = readBytes(ampDocument("<output><gain>-1</gain></output>"), m_repo);
    QVERIFY(preset);
    QCOMPARE(preset->value(A("/device/name")).toString(), QString("Preset"));
    QCOMPARE(preset->childCount(A("/device"), "input"), 1);
    QCOMPARE(preset->childCount(A("/device/output"), "eq"), 2);
    QCOMPARE(preset->value(A("/device/output/eq[1]/frequency")).toDouble(), 1000.0);
    QCOMPARE(preset->value(A("/device/output/gain")).toDouble(), -1.0);
    QCOMPARE(preset->routingMatrix()->inputCount(), 1);
    QCOMPARE(preset->routingMatrix()->outputCount(), 1);
}

void TestXmlPreset::fileElementsOverwriteDefaultsInOrder()
{
    // Inputs have no default bands: the file's two bands are all there is.
    // Outputs have two default bands: the file's one band overwrites the first.
    const QByteArray doc = ampDocument("<input><eq><gain>1</gain></eq><eq><gain>2</gain></eq></input>"
                                       "<output><eq><frequency>50</frequency></eq></output>");
    std::unique_ptr<DPreset> preset = readBytes(doc, m_repo);
    QVERIFY(preset);
    QCOMPARE(preset->childCount(A("/device/input"), "eq"), 2);
    // Index 1 is the second band of the file, which shows that the two elements became two bands
    // in their order.
    QCOMPARE(preset->value(A("/device/input/eq[1]/gain")).toDouble(), 2.0);
    // The file gives this band a gain but no type. A band made for a file element still receives
    // the defaults for what the file leaves out, here type 4.
    QCOMPARE(preset->value(A("/device/input/eq[1]/eqtype")).toInt(), 4);
    QCOMPARE(preset->childCount(A("/device/output"), "eq"), 2);
    QCOMPARE(preset->value(A("/device/output/eq[0]/frequency")).toDouble(), 50.0);
    // The second default band has no counterpart in the file and keeps its frequency of 1000.
    QCOMPARE(preset->value(A("/device/output/eq[1]/frequency")).toDouble(), 1000.0);
}

void TestXmlPreset::routingConnections()
{
    // Two inputs and three outputs make a matrix of two by three. The first connection, "2" to
    // "3", is thus its last entry and is found at (1, 2) below, even though an unknown element
    // sits in it.
    const QByteArray doc = ampDocument("<input/><input/><output/><output/><output/>",
                                       connection("2", "3", "<routing-note>x</routing-note>")
                                           + connection("0", "1") + connection("1", "9")
                                           + "<routing-connection><routing-gain>3</routing-gain></routing-connection>");
    QTest::ignoreMessage(QtWarningMsg, "Skipping unknown element in routing matrix routing-note");
    // Input 0 and output 9 lie outside; the connection without input and output is dropped silently.
    QTest::ignoreMessage(QtCriticalMsg, "Failed to write data to RoutingModel");
    // The same text is announced twice because two connections fail, and each announcement covers
    // one message.
    QTest::ignoreMessage(QtCriticalMsg, "Failed to write data to RoutingModel");
    std::unique_ptr<DPreset> preset = readBytes(doc, m_repo);
    QVERIFY(preset);
    const RoutingItem entry = preset->routingMatrix()->entry(1, 2);
    QCOMPARE(entry.gain, -6.0);
    QCOMPARE(entry.delay, 1.5);
    QVERIFY(entry.active);
    QVERIFY(!entry.exclude);
    // The refused connections named input 1 or output 1. The first entry must still equal a
    // default one, which shows that a bad number is not moved to the nearest valid place.
    QCOMPARE(preset->routingMatrix()->entry(0, 0), RoutingItem());
}

// A device that cannot be opened must give null, whether the caller passes the file object or its
// path.
void TestXmlPreset::unreadableDevice()
{
    QFile missing(QDir::temp().filePath("no-such-dir-for-halcyra/none.xml"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to open inputStream for reading: "));
    QVERIFY(!readPresetXml(&missing, &m_repo));
    QVERIFY(!readPresetXmlFile(missing.fileName(), &m_repo));
}

// Both limits belong to the range: a gain of 20 and a frequency of 20 are accepted. The expected
// text gives the address with an index at every level below the device, then the value and the
// range.
void TestXmlPreset::outsideFilesRefuseValuesOutOfRange_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("outOfRange"); // empty: accepted
    QTest::newRow("in range, at the limits")
        << QByteArray("<input><gain>20</gain><eq><frequency>20</frequency></eq></input>") << QString();
    QTest::newRow("gain far above")
        << QByteArray("<input><gain>1e9</gain></input>") << "/device/input[0]/gain[0]: 1e+09 is outside -80 to 20";
    QTest::newRow("gain just below") << QByteArray("<input><gain>-80.5</gain></input>")
                                     << "/device/input[0]/gain[0]: -80.5 is outside -80 to 20";
    // "inf" is read as a number, so it is the range check that refuses it.
    QTest::newRow("infinite") << QByteArray("<output><gain>inf</gain></output>")
                              << "/device/output[0]/gain[0]: inf is outside -80 to 20";
    // The frequency of 5 stands before the gain of 99 in the document, so it is the one reported;
    // one value is enough to refuse the whole preset.
    QTest::newRow("the first of two is named")
        << QByteArray("<input><eq><frequency>5</frequency></eq><gain>99</gain></input>")
        << "/device/input[0]/eq[0]/frequency[0]: 5 is outside 20 to 24000";
    // The index counts the elements with the same tag from 0, so the second input is input[1].
    QTest::newRow("second input") << QByteArray("<input/><input><gain>21</gain></input>")
                                  << "/device/input[1]/gain[0]: 21 is outside -80 to 20";
}

void TestXmlPreset::outsideFilesRefuseValuesOutOfRange()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, outOfRange);
    QByteArray bytes = ampDocument(device);
    QBuffer buffer(&bytes);
    if (!outOfRange.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Refusing a preset with a value its description does not allow: " + outOfRange));
    // Starts with a text that no row expects, so an accepted document also proves that the reader
    // clears the name.
    QString named = QStringLiteral("untouched");
    std::unique_ptr<DPreset> read(readOutsidePresetXml(&buffer, &m_repo, &named));
    QCOMPARE(named, outOfRange);
    QCOMPARE(!read, !outOfRange.isEmpty());
    // Stored presets keep what they hold: the plain reader takes the same document.
    QVERIFY(readBytes(bytes, m_repo));

    // From a file, the refusal text names the file and the value.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.hydp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is still buffered; without it the reader could find an incomplete
    // file.
    file.close();
    if (!outOfRange.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Refusing a preset with a value its description does not allow: " + outOfRange));
    read.reset(readOutsidePresetXmlFile(path, &m_repo, &named));
    QCOMPARE(!read, !outOfRange.isEmpty());
    // With an empty name the text consists of its first sentence alone. It is built from its two
    // arguments without looking at the file, so it can be checked for accepted rows too.
    QCOMPARE(unreadablePresetFileText(path, named),
             outOfRange.isEmpty()
                 ? QStringLiteral("The preset file %1 could not be read.").arg(path)
                 : QStringLiteral("The preset file %1 could not be read.\nA value does not fit the preset's description: %2")
                       .arg(path, outOfRange));
    // A folder or a missing file reads nothing and names no value.
    QVERIFY(!readOutsidePresetXmlFile(dir.path(), &m_repo, &named));
    // After a refused row the variable still held that row's value. A file that cannot be read
    // must clear it, or the user would be told about a value from another file.
    QVERIFY(named.isEmpty());
    QVERIFY(!readOutsidePresetXmlFile(dir.filePath(QStringLiteral("missing")), &m_repo, &named));
}

void TestXmlPreset::outsideFilesNameANumberWithoutStoredForm()
{
    // A gain that is no number at all makes the tree refuse it; the refusal still names it.
    QByteArray bytes = ampDocument("<input><gain>nan</gain></input>");
    QBuffer buffer(&bytes);
    // Two warnings are due: the tree refuses the value while reading, and the outside check then
    // names it. The preset is lost at the first step, yet the caller still learns the address.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to readSubTree \\(Pxa::TreeItemError\\):"));
    QTest::ignoreMessage(QtWarningMsg, "Refusing a preset with a value its description does not allow: "
                                       "/device/input[0]/gain[0]: nan is outside -80 to 20");
    QString named;
    QVERIFY(!readOutsidePresetXml(&buffer, &m_repo, &named));
    // A comparison with nan is false in both directions, so a check that only looks for "too
    // small" or "too large" would let it through.
    QCOMPARE(named, QStringLiteral("/device/input[0]/gain[0]: nan is outside -80 to 20"));
}

void TestXmlPreset::outsideFilesAreCheckedWholeAgainstTheirDescription_data()
{
    // What the plain reader passes over or takes as it stands is refused from
    // outside: the type, the length, the value list and every vector element.
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("refused"); // empty: accepted
    // The name's limit is 22 characters: exactly 22 pass and one more is refused.
    const QByteArray name22(22, 'n');
    QTest::newRow("name at its length") << QByteArray("<name>" + name22 + "</name>") << QString();
    QTest::newRow("name one too long")
        << QByteArray("<name>" + name22 + "x</name>") << "/device/name[0]: a text of 23 characters is longer than 22";
    QTest::newRow("name of 5000") << QByteArray("<name>" + QByteArray(5000, 'n') + "</name>")
                                  << "/device/name[0]: a text of 5000 characters is longer than 22";
    // The plain reader turns the same word into 0.0 with a warning. From outside it is refused,
    // and the message quotes the text since there is no number to show.
    QTest::newRow("gain a word") << QByteArray("<input><gain>loud</gain></input>")
                                 << "/device/input[0]/gain[0]: \"loud\" is not a number";
    QTest::newRow("gain empty") << QByteArray("<input><gain></gain></input>")
                                << "/device/input[0]/gain[0]: \"\" is not a number";
    // Numbers need a decimal point whatever the user's locale, so 5,5 is not read as five and a
    // half.
    QTest::newRow("gain decimal comma") << QByteArray("<input><gain>5,5</gain></input>")
                                        << "/device/input[0]/gain[0]: \"5,5\" is not a number";
    QTest::newRow("mute neither") << QByteArray("<input><mute>untrue</mute></input>")
                                  << "/device/input[0]/mute[0]: \"untrue\" is neither true nor false";
    QTest::newRow("mute true") << QByteArray("<input><mute> true </mute></input>") << QString();
    QTest::newRow("colour no colour") << QByteArray("<output><colour>#12345</colour></output>")
                                      << "/device/output[0]/colour[0]: \"#12345\" is not a colour";
    QTest::newRow("value list text unknown") << QByteArray("<samplerate>32000</samplerate>")
                                             << "/device/samplerate[0]: \"32000\" is none of its values";
    // The other spelling is part of the description and is therefore accepted here as well.
    QTest::newRow("value list alternative") << QByteArray("<samplerate>48k</samplerate>") << QString();
    QTest::newRow("enumeration text unknown") << QByteArray("<input><eq><eqtype>Sharp</eqtype></eq></input>")
                                              << "/device/input[0]/eq[0]/eqtype[0]: \"Sharp\" is none of its values";
    // A tap may be very large as long as it is finite: -1e30 still fits into a float.
    QTest::newRow("taps finite") << QByteArray("<output><fir>0.5 -1e30 2</fir></output>") << QString();
    // Elements count from 0, so nan in the middle is value 1. The range shown is that of a double,
    // which leaves finite numbers alone and catches nan and the infinities.
    QTest::newRow("tap nan") << QByteArray("<output><fir>0.5 nan 2</fir></output>")
                             << "/device/output[0]/fir[0]: value 1 (nan) is outside -1.79769e+308 to 1.79769e+308";
    QTest::newRow("tap inf") << QByteArray("<output><fir>-inf</fir></output>")
                             << "/device/output[0]/fir[0]: value 0 (-inf) is outside -1.79769e+308 to 1.79769e+308";
    QTest::newRow("tap a word") << QByteArray("<output><fir>1 x 2</fir></output>")
                                << "/device/output[0]/fir[0]: value 1 (\"x\") is not a number of its type";
    // A document that breaks off inside a value fails whole and names no value.
    QTest::newRow("broken off in a flag") << QByteArray("<input><mute>tr") << QString("untouched");
}

void TestXmlPreset::outsideFilesAreCheckedWholeAgainstTheirDescription()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, refused);
    QByteArray bytes = ampDocument(device);
    QBuffer buffer(&bytes);
    QString named = QStringLiteral("untouched");
    std::unique_ptr<DPreset> read;
    QStringList lines;
    {
        // The log is collected instead of announced, because some rows also log parsing errors
        // that are of no interest here. The lines are copied before the capture goes out of scope
        // at the end of this block.
        LogCapture log;
        read.reset(readOutsidePresetXml(&buffer, &m_repo, &named));
        lines = log.lines();
    }
    // The marker in the row stands for a document that fails as a whole: no preset comes back, and
    // the name is cleared rather than left at its starting text.
    if (refused == QLatin1String("untouched")) {
        QVERIFY(!read);
        QCOMPARE(named, QString());
        return;
    }
    QCOMPARE(named, refused);
    QCOMPARE(!read, !refused.isEmpty());
    if (!refused.isEmpty())
        QVERIFY2(lines.contains("warning: Refusing a preset with a value its description does not allow: " + refused),
                 qPrintable(lines.join(QLatin1Char('\n'))));
}

void TestXmlPreset::files()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    preset->setValue(A("/device/name"), QStringLiteral("Stage left"), false);
    const QString path = dir.filePath("preset.xml");
    writePresetXml(preset.get(), path);
    // The parent owns the preset read into it and deletes it at the end of the test, so the plain
    // pointer below needs no clean-up.
    QObject parent;
    DPreset *read = nullptr;
    {
        // The file object is gone after this block, so the checks that follow also show that the
        // preset no longer needs it.
        QFile file(path);
        read = readPresetXmlWithParent(&file, &m_repo, &parent);
    }
    QVERIFY(read);
    QCOMPARE(read->parent(), &parent);
    QCOMPARE(read->value(A("/device/name")).toString(), QString("Stage left"));
    // Without a parent the caller owns the result, hence the smart pointer.
    std::unique_ptr<DPreset> again(readPresetXmlFile(path, &m_repo));
    QVERIFY(again);

    const QString bad = dir.filePath("missing-folder/preset.xml");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error while creating file .*missing-folder/preset.xml: "));
    // The writer reports failure by its return value, while writePresetXml() throws for the same
    // cause. Both log the error, so the message is announced once for each.
    QVERIFY(!XmlPresetWriter(preset.get()).writeFile(bad));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error while creating file "));
    try {
        writePresetXml(preset.get(), bad);
        // Reached only if no exception was thrown, so a save that fails silently does not pass.
        QFAIL("saving into a missing folder must fail");
    } catch (const PresetSaveFailed &e) {
        QCOMPARE(e.message(), QStringLiteral("Failed to save preset \"%1\".").arg(bad));
    }
    QVERIFY(!QFile::exists(bad));
}

// A value is printed by its name, whether it is given as a number or as an enumerator: 16 prints
// as Off.
void TestXmlPreset::inputTypeDebug()
{
    QString text;
    QDebug(&text).nospace() << Inputtype(16);
    QCOMPARE(text, QString("E::Inputtype(Off)"));
    text.clear();
    QDebug(&text).nospace() << AesSum34;
    QCOMPARE(text, QString("E::Inputtype(AesSum34)"));
    // A number that has no name throws instead of printing something made up.
    QVERIFY_EXCEPTION_THROWN(QDebug(&text) << Inputtype(26), std::out_of_range);
}

// The generated code is included below because the test class, which needs it for its slots, is
// defined in this source file and not in a header.
HALCYRA_TEST_MAIN(TestXmlPreset)
#include "tst_xmlpreset.moc"

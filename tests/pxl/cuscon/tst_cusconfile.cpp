/*
 * Checks that a control definition and its values survive being saved as a JSON document and
 * loaded again, and that documents outside the format's limits are refused. initTestCase() writes
 * one good file; most tests read its text, change one spot and load the result, from disk or
 * straight from memory through readCusConDocument. Loading returns a pair, the definition first
 * and the values second, and either may be empty. Problems while loading are reported as log
 * messages, which a test must announce with ignoreMessage before the call, while saving reports
 * them by throwing.
 */
#include <QtTest>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "pxa/cuscon/cusconerrors.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/cusconfileerror.h"
#include "support/cusconvaluefixture.h"
#include "support/testmain.h"

using namespace Pxa;
using Pxl::Cus::loadCusConFile;
using Pxl::Cus::saveCusConFile;

namespace {

// Leaving out eq gives a null EQ value, which is what the sample's controls other than the EQ
// carry.
CusConCtlDefinition control(const char *name, CusConCtlType type, const QList<CusConConnection> &connections,
                            const CusConEqValue &eq = CusConEqValue())
{
    CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    c.connections = connections;
    c.defaultValueEq = eq;
    return c;
}

// Two gain controls, a mute, a level meter and an EQ over two devices.
CusConDefinition sampleDefinition()
{
    // Tests address the controls by position, so the order matters: 0 Level, 1 Trim, 2 Mute, 3
    // Meter, 4 Delay, 5 Tone. documentLayout() also spells out every key in this order, so a new
    // control means changes there too.
    CusConDefinition d(QStringLiteral("Front Fill"), QColor(0x11, 0x22, 0x33));
    // Device 0x20 is named before 0x10 on purpose: the data sources are expected in ascending
    // order, 16 then 32, whatever the order of the connections.
    d.addControl(control("Level", Gain, {{0x20, TIAddr{"device", "input", 0}}, {0x10, TIAddr{"device", "input", 1}}}));
    d.addControl(control("Trim", Gain, {{0x10, TIAddr{"device", "output", 3, "gain"}}}));
    d.addControl(control("Mute", Mute, {{0x20, TIAddr{"device", "input", 2}}}));
    d.addControl(control("Meter", LevelMeter, {}));
    d.addControl(control("Delay", Delay, {{0x10, TIAddr{"device", "input", 0}}}));
    // 0.1 + 0.2 and 1.0 / 3 have no short decimal form, so they lose digits if the writer rounds
    // too early.
    d.addControl(control("Tone", EqParametric, {{0x10, TIAddr{"device", "input", 0}}},
                         CusConEqValue({eqBand(100, 4, 0.7, -1.5, true), eqBand(0.1 + 0.2, 10, 1.0 / 3, 0, false)})));
    return d;
}

// Starts from the definition's defaults, so there is one value of the right type for each control,
// and then changes some. Index 3, the meter, keeps its default, which holds no value at all.
CusConValues sampleValues(const CusConDefinition &d)
{
    CusConValues v = d.defaultValues();
    v.isBypass = true;
    v.ctlValues[0].value = QVariant::fromValue(CusConGainValue(true, -3.25));
    // Only the bypass flag changes here, so the gain stays at its default of unmuted and 0.0,
    // which roundTrip() expects.
    v.ctlValues[1].isBypass = true;
    v.ctlValues[2].value = QVariant::fromValue(Muted);
    v.ctlValues[4].value = 960;
    // Two bands, as many as the Tone control has by default. valuesThatDoNotFit() shows that
    // another count makes the whole file be refused.
    v.ctlValues[5].value = QVariant::fromValue(CusConEqValue({eqBand(1000, 7, 2, 6, true), eqBand(50, 0, 0.5, 0, true)}));
    return v;
}

// A file that cannot be opened gives an empty array, which then fails the caller's contains or
// compare check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The checks return from this helper alone: a failure marks the test
// as failed, but the caller carries on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Collects the quoted names that are directly followed by a colon, in the order of the text. This
// is a plain text search that ignores nesting, so it suits documents whose string values contain
// no such pattern.
QStringList keysInOrder(const QByteArray &text)
{
    static const QRegularExpression key(QStringLiteral("\"([A-Za-z0-9_]+)\":"));
    QStringList keys;
    auto it = key.globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        keys.append(it.next().captured(1));
    return keys;
}

void compareEq(const CusConEqValue &a, const CusConEqValue &b)
{
    QCOMPARE(a.isNull(), b.isNull());
    // A differing count returns here, before the loop could index past the end of the shorter
    // list.
    QCOMPARE(a.bandCount(), b.bandCount());
    for (int i = 0; i < a.bandCount(); ++i) {
        const EqBand &x = a.bands().at(size_t(i));
        const EqBand &y = b.bands().at(size_t(i));
        QCOMPARE(x.frequency, y.frequency); // exact: doubles round-trip
        QCOMPARE(x.eqType, y.eqType);
        QCOMPARE(x.quality, y.quality);
        QCOMPARE(x.gain, y.gain);
        QCOMPARE(x.active, y.active);
    }
}

// A definition of the given size: every control a gain with the number of
// connections to one input of device 1, the data sources 1 up to sources.
// Class versions only in the first object of each type, as written.
QByteArray generatedDocument(int controls, int connections, int sources)
{
    QByteArray text = "{\"CusConDefinition\": {\"cereal_class_version\": 1, \"id\": \"generated\", \"controls\": [";
    for (int c = 0; c < controls; ++c) {
        // Only the first object of a type opens with a version, so the later ones start with the
        // separator and go straight to their name.
        text += c == 0 ? "{\"cereal_class_version\": 0, " : ", {";
        text += "\"name\": \"C" + QByteArray::number(c) + "\", \"type\": 0, \"connections\": [";
        for (int k = 0; k < connections; ++k) {
            text += k == 0 ? "{" : ", {";
            // Connections are counted across the whole document: the first one of control 1 is not
            // the first of its type and gets no version.
            if (c == 0 && k == 0)
                text += "\"cereal_class_version\": 0, ";
            text += "\"deviceUniqueId\": 1, \"address\": \"/device[0]/input[0]\"}";
        }
        text += "], \"defaultValueEq\": {";
        if (c == 0)
            text += "\"cereal_class_version\": 0, ";
        // value0 is false for a null EQ, and no list of bands follows.
        text += "\"value0\": false}}";
    }
    text += "], \"displayName\": \"Generated\", \"dataSources\": [";
    for (int i = 1; i <= sources; ++i)
        text += (i == 1 ? "" : ", ") + QByteArray::number(i);
    text += "], \"nDevicesInvolved\": " + QByteArray::number(std::min(sources, 255))
            + ", \"value0\": true, \"value1\": true, \"value2\": 4278190335}}";
    return text;
}

} // namespace

// Qt Test runs the slots in the order they are declared, initTestCase() first, and calls a slot
// ending in _data to fill the rows for the test of the same name.
class TestCusConFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip();
    void documentLayout();
    void definitionOnly();
    void versionZeroHasNoColour();
    void unreadableFiles_data();
    void unreadableFiles();
    void unreadableValues_data();
    void unreadableValues();
    void valuesThatDoNotFit();
    void deepNestingIsRefused();
    void unknownValueTypeIsNotSaved();
    void failedSaveIsReported();
    void numbersReadAsTheyAre_data();
    void numbersReadAsTheyAre();
    void fieldsBeyondTheirRecords_data();
    void fieldsBeyondTheirRecords();
    void countsBeyondAController_data();
    void countsBeyondAController();
    void savingRefusesWhatLoadingRefuses();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Removes the folder and the files in it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the file written once by initTestCase(). Tests that need a changed document edit a
    // copy of its text and leave the file alone, since later tests read it again.
    QString m_good;
    // The definition behind m_good, kept so that tests compare with the very object that was
    // saved, including its id, and not with another call of sampleDefinition().
    CusConDefinition m_saved = sampleDefinition();
};

void TestCusConFile::initTestCase()
{
    Pxl::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    m_good = path(QStringLiteral("good.hycd"));
    const CusConValues v = sampleValues(m_saved);
    saveCusConFile(m_saved, &v, m_good);
}

void TestCusConFile::roundTrip()
{
    const CusConDefinition &d = m_saved;
    const CusConValues v = sampleValues(d);
    const auto loaded = loadCusConFile(m_good);
    // Both halves are checked before they are dereferenced below, because either may be empty.
    QVERIFY(loaded.first);
    QVERIFY(loaded.second);
    const CusConDefinition &l = *loaded.first;
    QCOMPARE(l.id(), d.id());
    QCOMPARE(l.displayNameBytes(), d.displayNameBytes());
    QCOMPARE(l.colour(), d.colour());
    QCOMPARE(l.dataSources(), d.dataSources());
    // Five of the six controls have connections, but these lead to just two devices, 0x10 and
    // 0x20.
    QCOMPARE(l.nDevicesInvolved(), 2u);
    QVERIFY(l.isConsistent());
    QVERIFY(l.isFormatSupported());
    QCOMPARE(l.headerSize(), 36);
    QCOMPARE(l.controls().size(), d.controls().size());
    for (int i = 0; i < d.controls().size(); ++i) {
        QCOMPARE(l.controls().at(i).name, d.controls().at(i).name);
        QCOMPARE(l.controls().at(i).type, d.controls().at(i).type);
        QCOMPARE(l.controls().at(i).connections, d.controls().at(i).connections);
        compareEq(l.controls().at(i).defaultValueEq, d.controls().at(i).defaultValueEq);
    }
    const CusConValues &lv = *loaded.second;
    QVERIFY(lv.isBypass);
    QCOMPARE(lv.ctlValues.size(), v.ctlValues.size());
    for (int i = 0; i < v.ctlValues.size(); ++i) {
        QCOMPARE(lv.ctlValues.at(i).type, v.ctlValues.at(i).type);
        QCOMPARE(lv.ctlValues.at(i).isBypass, v.ctlValues.at(i).isBypass);
    }
    QCOMPARE(lv.ctlValues.at(0).value.value<CusConGainValue>(), CusConGainValue(true, -3.25));
    QCOMPARE(lv.ctlValues.at(1).value.value<CusConGainValue>(), CusConGainValue(false, 0.0));
    // A mute value reads back as a bool.
    QCOMPARE(lv.ctlValues.at(2).value, QVariant(true));
    // The meter has no value. Its entry is still there, with type and bypass flag, so the
    // positions of values and controls keep matching.
    QVERIFY(!lv.ctlValues.at(3).value.isValid());
    QCOMPARE(lv.ctlValues.at(4).value.toInt(), 960);
    compareEq(lv.ctlValues.at(5).value.value<CusConEqValue>(), v.ctlValues.at(5).value.value<CusConEqValue>());

    // Saving what was loaded writes the same document.
    const QString again = path(QStringLiteral("again.hycd"));
    // The mute value is now a bool where the original held an enum value. The texts still have to
    // match byte for byte, so both forms must be written alike.
    saveCusConFile(l, &lv, again);
    QCOMPARE(readAll(again), readAll(m_good));
}

void TestCusConFile::documentLayout()
{
    const QByteArray text = readAll(m_good);
    // Members in their order; class versions only in the first object of each type.
    const QStringList cereal{QStringLiteral("cereal_class_version")};
    // Versions belong to the document, not to its two top-level parts: the EQ and band types
    // already appear in the definition, so the EQ under CusConValues carries no version. The gain
    // value type first appears among the values and gets its version there.
    QStringList expected;
    expected << "CusConDefinition" << cereal << "id" << "controls"
             // Level: first control, first connection, first EQ object
             << cereal << "name" << "type" << "connections" << cereal << "deviceUniqueId" << "address"
             << "deviceUniqueId" << "address" << "defaultValueEq" << cereal << "value0"
             // Trim, Mute, Meter, Delay
             << "name" << "type" << "connections" << "deviceUniqueId" << "address" << "defaultValueEq" << "value0"
             << "name" << "type" << "connections" << "deviceUniqueId" << "address" << "defaultValueEq" << "value0"
             << "name" << "type" << "connections" << "defaultValueEq" << "value0"
             << "name" << "type" << "connections" << "deviceUniqueId" << "address" << "defaultValueEq" << "value0"
             // Tone with its two bands; the first band settings carry the version
             << "name" << "type" << "connections" << "deviceUniqueId" << "address" << "defaultValueEq" << "value0"
             << "value1" << "first" << cereal << "freq" << "type" << "q" << "gain" << "second"
             << "first" << "freq" << "type" << "q" << "gain" << "second"
             << "displayName" << "dataSources" << "nDevicesInvolved" << "value0" << "value1" << "value2"
             << "CusConValues" << cereal << "isBypass" << "ctlValues"
             << "type" << "value" << cereal << "isMute" << "gain" << "isBypass"
             << "type" << "value" << "isMute" << "gain" << "isBypass"
             << "type" << "value" << "isBypass"
             << "type" << "isBypass"
             << "type" << "value" << "isBypass"
             << "type" << "value" << "value0" << "value1" << "first" << "freq" << "type" << "q" << "gain" << "second"
             << "first" << "freq" << "type" << "q" << "gain" << "second" << "isBypass";
    QCOMPARE(keysInOrder(text), expected);
    // The definition's version is 1, the one that has a colour; versionZeroHasNoColour() relies on
    // finding exactly this text.
    QVERIFY(text.startsWith("{\n    \"CusConDefinition\": {\n        \"cereal_class_version\": 1,\n"));
    // The opaque colour 0x112233 as QRgb with alpha 255 in the top byte.
    QVERIFY(text.contains("\"value2\": 4279312947\n"));
    // A part given without an index is written with index 0, so "gain" becomes gain[0].
    QVERIFY(text.contains("\"address\": \"/device[0]/output[3]/gain[0]\""));
    QVERIFY(text.contains("\"dataSources\": [\n            16,\n            32\n        ]"));
    // A double keeps the digits it needs to read back (roundTrip compares exactly).
    QVERIFY(text.contains("\"q\": 0.333333333333333"));
    QVERIFY(text.contains("\"value\": 960,"));
    // Type 2 is the mute control, whose value is written as a JSON bool and not as a number.
    QVERIFY(text.contains("\"type\": 2,\n                \"value\": true,"));
}

void TestCusConFile::definitionOnly()
{
    const QString file = path(QStringLiteral("definition.hycd"));
    const CusConDefinition d = sampleDefinition();
    saveCusConFile(d, nullptr, file);
    QVERIFY(!readAll(file).contains("CusConValues"));
    // Missing values are no error, so the message has debug level. The path is escaped because it
    // may contain characters with a meaning in a regular expression.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^No CusCon values in ")
                                                        + QRegularExpression::escape(file) + QStringLiteral(" : ")));
    const auto loaded = loadCusConFile(file);
    QVERIFY(loaded.first);
    QVERIFY(!loaded.second);
    QCOMPARE(loaded.first->id(), d.id());
}

// Turns the good file into a version 0 document by lowering the version and taking out the colour.
// The definition and the values must still load, with the colour left invalid.
void TestCusConFile::versionZeroHasNoColour()
{
    QByteArray text = readAll(m_good);
    text.replace("\"cereal_class_version\": 1,", "\"cereal_class_version\": 0,");
    const int at = text.indexOf(",\n        \"value2\"");
    QVERIFY(at > 0);
    // value2 is the last member, so the comma before it has to go too or the JSON would be
    // malformed. at is the position of that comma and at + 1 the line break; searching from at + 2
    // finds the end of the value2 line, whose own break stays.
    text.remove(at, text.indexOf('\n', at + 2) - at);
    const QString file = path(QStringLiteral("v0.hycd"));
    writeAll(file, text);
    const auto loaded = loadCusConFile(file);
    QVERIFY(loaded.first);
    QVERIFY(loaded.second);
    QVERIFY(!loaded.first->colour().isValid());
    QCOMPARE(loaded.first->displayName(), QStringLiteral("Front Fill"));
}

// Each row replaces one piece of the good text so that the definition itself cannot be read. In
// that case the values are dropped as well.
void TestCusConFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("missing key") << QByteArray("\"id\":") << QByteArray("\"identity\":");
    QTest::newRow("wrong type") << QByteArray("\"nDevicesInvolved\": 2") << QByteArray("\"nDevicesInvolved\": \"2\"");
    QTest::newRow("negative count") << QByteArray("\"nDevicesInvolved\": 2") << QByteArray("\"nDevicesInvolved\": -2");
    QTest::newRow("bad address") << QByteArray("/device[0]/output[3]/gain[0]") << QByteArray("device[0]/output[3]");
    QTest::newRow("not json") << QByteArray("{") << QByteArray("[[");
    // The first match is the type of the Delay control in the definition. Cut to a byte, 256 would
    // become 0 and pass as a gain, so the range has to be checked before the number is narrowed.
    QTest::newRow("control type beyond a byte") << QByteArray("\"type\": 1,") << QByteArray("\"type\": 256,");
}

void TestCusConFile::unreadableFiles()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QByteArray text = readAll(m_good);
    QVERIFY(text.contains(from));
    const int at = text.indexOf(from);
    // Changes the first match only; the "not json" row would otherwise replace every brace in the
    // document.
    text.replace(at, from.size(), to);
    const QString file = path(QStringLiteral("broken.hycd"));
    writeAll(file, text);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CusCon ") + QRegularExpression::escape(file)
                                                          + QStringLiteral(" not readable: .+")));
    const auto loaded = loadCusConFile(file);
    QVERIFY(!loaded.first);
    QVERIFY(!loaded.second);
}

// Damage confined to the values: the definition is still returned and the reason is logged at
// debug level. An empty reason means that the test checks just the start of the message.
void TestCusConFile::unreadableValues_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("reason");
    // The pattern spans two lines because the definition also has a control of type 1. Only the
    // entry among the values is followed by "value": 960.
    QTest::newRow("unknown value type") << QByteArray("\"type\": 1,\n                \"value\": 960")
                                        << QByteArray("\"type\": 7,\n                \"value\": 960")
                                        << QStringLiteral("IllegalCusConValue: Unknown value type 0x07");
    QTest::newRow("delay of another type") << QByteArray("\"value\": 960") << QByteArray("\"value\": \"960\"")
                                           << QString();
    // The ctlValues key after the line break picks the flag of the whole set, not one of the flags
    // that each value carries.
    QTest::newRow("missing isBypass") << QByteArray("\"isBypass\": true,\n        \"ctlValues\"")
                                      << QByteArray("\"bypass\": true,\n        \"ctlValues\"") << QString();
}

void TestCusConFile::unreadableValues()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, reason);
    QByteArray text = readAll(m_good);
    QVERIFY(text.contains(from));
    text.replace(from, to);
    const QString file = path(QStringLiteral("values.hycd"));
    writeAll(file, text);
    const QString start = QStringLiteral("No CusCon values in ") + file + QStringLiteral(" : ");
    // ignoreMessage compares a plain string with the whole message, but a regular expression may
    // match just a part, so the open-ended case needs the pattern.
    if (reason.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start)));
    else
        QTest::ignoreMessage(QtDebugMsg, qPrintable(start + reason));
    const auto loaded = loadCusConFile(file);
    QVERIFY(loaded.first);
    QVERIFY(!loaded.second);
}

// Values that are readable but do not fit the definition are treated more strictly than unreadable
// ones: the definition is refused too, with a warning.
void TestCusConFile::valuesThatDoNotFit()
{
    // One value more than controls, and an EQ value whose band count differs from its control's.
    const CusConDefinition d = sampleDefinition();
    CusConValues extra = sampleValues(d);
    // Seven values for six controls. The copied entry is valid in itself, so the count alone is
    // wrong.
    extra.ctlValues.append(extra.ctlValues.at(4));
    CusConValues bands = sampleValues(d);
    bands.ctlValues[5].value = QVariant::fromValue(CusConEqValue({eqBand(1000, 4, 1, 0, true)}));
    for (const CusConValues &values : {extra, bands}) {
        const QString file = path(QStringLiteral("misfit.hycd"));
        // Saving accepts both misfits; they are noticed when the file is loaded.
        saveCusConFile(d, &values, file);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("CusCon values inconsistent in ") + file));
        const auto loaded = loadCusConFile(file);
        QVERIFY(!loaded.first);
        QVERIFY(!loaded.second);
    }

    // An EQ of 22 bands could never reach a device: it is not saved, and a
    // file that holds one is refused.
    CusConDefinition wide(QStringLiteral("Wide"), Qt::red);
    // One band more than the 21 that fit. The same list, shortened by one, then shows that the
    // limit itself is accepted.
    std::vector<EqBand> many(22, eqBand(1000, 4, 1, 0, true));
    wide.addControl(control("EQ", EqParametric, {{1, TIAddr{"device", "input", 0}}}, CusConEqValue(many)));
    const QString file = path(QStringLiteral("wide.hycd"));
    QVERIFY_EXCEPTION_THROWN(saveCusConFile(wide, nullptr, file), IllegalCusConValue);
    QVERIFY(!QFile::exists(file));
    many.pop_back();
    CusConDefinition fits(QStringLiteral("Fits"), Qt::red);
    fits.addControl(control("EQ", EqParametric, {{1, TIAddr{"device", "input", 0}}}, CusConEqValue(many)));
    const CusConValues values = fits.defaultValues();
    saveCusConFile(fits, &values, file);
    QByteArray text = readAll(file);
    const auto loaded = loadCusConFile(file);
    QVERIFY(loaded.first);
    QCOMPARE(loaded.first->controls().at(0).defaultValueEq.bandCount(), 21);
    QVERIFY(loaded.second);

    // The definition's last band once more: 22 bands.
    const int first = text.indexOf("\"first\"", text.indexOf("\"first\"") + 1);
    // The search above stops at the second "first" key, because the first band's object carries
    // the class version and a copy of it would not look like a later band. The brace before the
    // key opens the band's pair.
    const int start = text.lastIndexOf('{', first);
    // The first closing brace after the key ends the band settings and the next one ends the pair;
    // + 1 moves past it, so that mid() copies the pair whole.
    const int end = text.indexOf('}', text.indexOf('}', first) + 1) + 1;
    QVERIFY(first > 0 && start > 0 && end > start);
    // The copy and a comma go in front of the band they came from, which keeps the list valid JSON
    // and makes the band count the only fault.
    text.insert(start, text.mid(start, end - start) + ",");
    writeAll(file, text);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("CusCon ") + file
                                                  + QStringLiteral(" not readable: IllegalCusConValue: EQ of 22 "
                                                                   "bands, more than 21 fit")));
    QVERIFY(!loadCusConFile(file).first);
}

void TestCusConFile::deepNestingIsRefused()
{
    // A million nested arrays would exhaust the stack of a recursive parser.
    const QByteArray deep = QByteArray(1000000, '[') + QByteArray(1000000, ']');
    // The depth is limited to 32, far below a million, so the document is turned down long before
    // recursion gets deep.
    QTest::ignoreMessage(QtWarningMsg, "CusCon deep.hycd not readable: nested more than 32 levels deep");
    QVERIFY(!Pxl::Cus::readCusConDocument(deep, QStringLiteral("deep.hycd")).first);
    // A malformed number is refused before the parser reads a prefix of it.
    const QByteArray malformed = "{\"CusConDefinition\": {\"version\": 0." + QByteArray(60, '0') + ".0}}";
    // The number is quoted up to 40 characters: "0." and 38 of its 60 zeros, followed by dots.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("CusCon number.hycd not readable: malformed number 0.")
                                    + QString(38, QLatin1Char('0')) + QStringLiteral("...")));
    QVERIFY(!Pxl::Cus::readCusConDocument(malformed, QStringLiteral("number.hycd")).first);
    // Brackets inside strings do not count (a member the reader does not ask
    // for holds them: a display name has room for 32 bytes only).
    QByteArray text = readAll(m_good);
    QVERIFY(text.startsWith("{\n"));
    // Position 2 is just after the opening brace and its line break. Each run of 40 brackets alone
    // would pass the limit of 32, and the escaped quote between them checks that the scan does not
    // take it for the end of the string.
    text.insert(2, "    \"note\": \"" + QByteArray(40, '[') + "\\\"" + QByteArray(40, '{') + "\",\n");
    const auto loaded = Pxl::Cus::readCusConDocument(text, QStringLiteral("strings.hycd"));
    QVERIFY(loaded.first);
    QCOMPARE(loaded.first->displayName(), QStringLiteral("Front Fill"));
}

void TestCusConFile::unknownValueTypeIsNotSaved()
{
    const CusConDefinition d = sampleDefinition();
    CusConValues values = sampleValues(d);
    // Changes the type of the meter's entry, which holds no value, so the type must be checked
    // even where there is nothing to write.
    values.ctlValues[3].type = 0x1F;
    const QString file = path(QStringLiteral("unknown.hycd"));
    try {
        saveCusConFile(d, &values, file);
        // Reached only if nothing was thrown. QVERIFY_EXCEPTION_THROWN would check the type of the
        // exception but not its message, hence the try block.
        QFAIL("saved a value of an unknown type");
    } catch (const IllegalCusConValue &e) {
        QCOMPARE(e.message(), QStringLiteral("IllegalCusConValue: Unknown value type 0x1f"));
    }
    // The refusal must leave no file behind, not even an empty or half-written one.
    QVERIFY(!QFile::exists(file));
}

void TestCusConFile::failedSaveIsReported()
{
    const CusConDefinition d = sampleDefinition();
    const QString missingFolder = path(QStringLiteral("no/such/folder/x.hycd"));
    // Missing parent folders are not created; saving throws instead.
    QVERIFY_EXCEPTION_THROWN(saveCusConFile(d, nullptr, missingFolder), Pxl::Cus::CusConFileError);
    QVERIFY(!QFile::exists(missingFolder));
    // A folder in the file's place: nothing is written and the failure is reported.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("taken.hycd")));
    QVERIFY_EXCEPTION_THROWN(saveCusConFile(d, nullptr, path(QStringLiteral("taken.hycd"))),
                             Pxl::Cus::CusConFileError);
    // The folder must still be there: a save that cannot succeed may not remove what stands in its
    // place.
    QVERIFY(QFileInfo(path(QStringLiteral("taken.hycd"))).isDir());
}

void TestCusConFile::numbersReadAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<double>("gain");
    // RapidJSON 1.1.0 in full precision crashed on the first (past its table
    // of powers), read the second as an arbitrary value and the third one
    // unit in the last place too high.
    QTest::newRow("0. and 360 zeros, then 1") << QByteArray("0.") + QByteArray(360, '0') + "1" << 0.0;
    QTest::newRow("0e100") << QByteArray("0e100") << 0.0;
    QTest::newRow("23 significant digits") << QByteArray("56703223590848339595382e-37") << 5.6703223590848336e-15;
    // A zero stays zero whatever its exponent, so 400 must not lead to infinity, and the minus
    // sign has to survive.
    QTest::newRow("-0.000e400") << QByteArray("-0.000e400") << -0.0;
    QTest::newRow("1e-400") << QByteArray("1e-400") << 0.0;
    QTest::newRow("smallest subnormal") << QByteArray("4.9406564584124654e-324") << 4.9406564584124654e-324;
    QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << 1.7976931348623157e308;
    // Has no fraction or exponent but is too large for a 64-bit integer, so it has to be read as a
    // double.
    QTest::newRow("integer beyond 64 bits") << QByteArray("123456789012345678901234567890")
                                            << 123456789012345678901234567890.0;
    QTest::newRow("plain") << QByteArray("-3.25") << -3.25;
}

// Puts the number into two places, a gain among the values and a frequency in the definition,
// since both must read numbers the same way.
void TestCusConFile::numbersReadAsTheyAre()
{
    QFETCH(QByteArray, number);
    QFETCH(double, gain);
    QByteArray text = readAll(m_good);
    QVERIFY(text.contains("\"gain\": -3.25"));
    text.replace("\"gain\": -3.25", "\"gain\": " + number);
    const auto loaded = Pxl::Cus::readCusConDocument(text, QStringLiteral("number.hycd"));
    QVERIFY(loaded.first);
    QVERIFY(loaded.second);
    // The gain value is a pair with the mute flag first and the gain second.
    const double read = loaded.second->ctlValues.at(0).value.value<CusConGainValue>().second;
    // Exactly the double the text stands for, zero with its sign.
    QCOMPARE(QByteArray::number(read, 'g', 17), QByteArray::number(gain, 'g', 17));
    // Needed for the zero rows: 0.0 and -0.0 compare equal as numbers and differ only in this bit.
    QCOMPARE(std::signbit(read), std::signbit(gain));
    QVERIFY(loaded.first->isConsistent());

    // The same number in the definition: a band's frequency.
    QByteArray inDefinition = readAll(m_good);
    // The trailing ".0," keeps the 1000.0 of the values' EQ from matching; this is band 0 of the
    // Tone control.
    QVERIFY(inDefinition.contains("\"freq\": 100.0,"));
    inDefinition.replace("\"freq\": 100.0,", "\"freq\": " + number + ",");
    const auto definition = Pxl::Cus::readCusConDocument(inDefinition, QStringLiteral("number.hycd"));
    QVERIFY(definition.first);
    QCOMPARE(QByteArray::number(definition.first->controls().at(5).defaultValueEq.bands().at(0).frequency, 'g', 17),
             QByteArray::number(gain, 'g', 17));
}

// Each row makes one field too long or too large, or gives it an address that cannot be encoded,
// and expects the reason to quote the offending text. Lengths count bytes, so a name with
// non-ASCII characters reaches the limit with fewer letters.
void TestCusConFile::fieldsBeyondTheirRecords_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("reason");
    const QByteArray n25(25, 'n');
    // The text limits are 24 bytes for a control name, 32 for a display name and 23 for an id;
    // these three rows are each one byte over.
    QTest::newRow("control name of 25 bytes")
        << QByteArray("\"name\": \"Level\"") << "\"name\": \"" + n25 + "\""
        << QStringLiteral("IllegalCusConValue: Control name \"%1\" of 25 bytes, more than 24 fit").arg(QString::fromLatin1(n25));
    QTest::newRow("display name of 33 bytes")
        << QByteArray("\"displayName\": \"Front Fill\"") << "\"displayName\": \"" + QByteArray(33, 'd') + "\""
        << QStringLiteral("IllegalCusConValue: Display name \"%1\" of 33 bytes, more than 32 fit")
               .arg(QString(33, QLatin1Char('d')));
    QTest::newRow("id of 24 bytes") << "\"id\": \"" + m_saved.id() + "\"" << "\"id\": \"" + QByteArray(24, 'i') + "\""
                                    << QStringLiteral("IllegalCusConValue: Id \"%1\" of 24 bytes, more than 23 fit")
                                           .arg(QString(24, QLatin1Char('i')));
    QTest::newRow("index 300") << QByteArray("/device[0]/input[1]") << QByteArray("/device[0]/input[300]")
                               << QStringLiteral("IllegalCusConValue: Index 300 in connection address "
                                                 "/device[0]/input[300], more than 255 fit");
    // output, eq, gain and active make four parts. The leading device part is not counted.
    QTest::newRow("four parts below the device")
        << QByteArray("/device[0]/output[3]/gain[0]") << QByteArray("/device[0]/output[3]/eq[1]/gain[0]/active[0]")
        << QStringLiteral("IllegalCusConValue: 4 parts below the device in connection address "
                          "/device[0]/output[3]/eq[1]/gain[0]/active[0], more than 3 fit");
    // The address is well formed, but volume is not a known tag, so it has no number to be stored
    // as.
    QTest::newRow("tag without id") << QByteArray("/device[0]/output[3]/gain[0]")
                                    << QByteArray("/device[0]/output[3]/volume[0]")
                                    << QStringLiteral("IllegalCusConValue: Tag volume of connection address "
                                                      "/device[0]/output[3]/volume[0] has no id");
    QTest::newRow("not below the device") << QByteArray("/device[0]/input[1]") << QByteArray("/matrix[0]/input[1]")
                                          << QStringLiteral("IllegalCusConValue: Connection address "
                                                            "/matrix[0]/input[1] is not below the device");
    QTest::newRow("256 devices involved") << QByteArray("\"nDevicesInvolved\": 2") << QByteArray("\"nDevicesInvolved\": 256")
                                          << QStringLiteral("IllegalCusConValue: 256 devices involved, more than 255 fit");
}

void TestCusConFile::fieldsBeyondTheirRecords()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, reason);
    QByteArray text = readAll(m_good);
    QVERIFY(text.contains(from));
    // Replaces the first match only, so that a single field is at fault and the reason is
    // unambiguous.
    text.replace(text.indexOf(from), from.size(), to);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("CusCon field.hycd not readable: ") + reason));
    const auto loaded = Pxl::Cus::readCusConDocument(text, QStringLiteral("field.hycd"));
    QVERIFY(!loaded.first);
    QVERIFY(!loaded.second);
}

// Pairs each limit of 255 with the first count beyond it. An empty reason marks a document that
// has to load.
void TestCusConFile::countsBeyondAController_data()
{
    QTest::addColumn<int>("controls");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("sources");
    QTest::addColumn<QString>("reason");
    QTest::newRow("255 controls") << 255 << 1 << 1 << QString();
    QTest::newRow("256 controls") << 256 << 1 << 1 << QStringLiteral("256 controls, more than 255 fit");
    QTest::newRow("255 connections") << 1 << 255 << 1 << QString();
    // Both controls have 256 connections, yet the message names C0: reading stops at the first
    // control that does not fit.
    QTest::newRow("256 connections") << 2 << 256 << 1
                                     << QStringLiteral("256 connections of control \"C0\", more than 255 fit");
    QTest::newRow("255 data sources") << 1 << 1 << 255 << QString();
    QTest::newRow("256 data sources") << 1 << 1 << 256 << QStringLiteral("256 data sources, more than 255 fit");
    // Cut to a byte, 200000 would be 64 and look acceptable, so this shows that the full count is
    // checked.
    QTest::newRow("200000 data sources") << 1 << 1 << 200000
                                         << QStringLiteral("200000 data sources, more than 255 fit");
}

void TestCusConFile::countsBeyondAController()
{
    QFETCH(int, controls);
    QFETCH(int, connections);
    QFETCH(int, sources);
    QFETCH(QString, reason);
    const QByteArray text = generatedDocument(controls, connections, sources);
    // A message must be expected either way: the generated document has no values, so even a
    // successful load logs the debug message, and an expected message that never arrives fails the
    // test.
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("CusCon generated.hycd not readable: IllegalCusConValue: ") + reason));
    else
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^No CusCon values in generated.hycd : ")));
    const auto loaded = Pxl::Cus::readCusConDocument(text, QStringLiteral("generated.hycd"));
    // Compared as a bool so that one line covers both outcomes: loaded when no reason is given,
    // refused otherwise.
    QCOMPARE(bool(loaded.first), reason.isEmpty());
    if (loaded.first) {
        QCOMPARE(loaded.first->controls().size(), controls);
        QCOMPARE(loaded.first->controls().at(0).connections.size(), connections);
        QCOMPARE(int(loaded.first->dataSources().size()), sources);
    }
}

void TestCusConFile::savingRefusesWhatLoadingRefuses()
{
    // Two devices' shares of 200 connections each: more than a control holds.
    CusConDefinition d(QStringLiteral("Wide"), Qt::red);
    QList<CusConConnection> connections;
    // Even i go to device 1 and odd i to device 2, for example i = 5 to input 1 of device 2. Each
    // share of 200 would fit by itself, but the limit holds for the control as a whole. Repeated
    // connections count each time.
    for (int i = 0; i < 400; ++i)
        connections.append({quint32(1 + i % 2), TIAddr{"device", "input", i % 4}});
    d.addControl(control("Level", Gain, connections));
    const QString file = path(QStringLiteral("toowide.hycd"));
    try {
        saveCusConFile(d, nullptr, file);
        QFAIL("saved a file that cannot be loaded");
    } catch (const IllegalCusConValue &e) {
        // Saving names the control by its position, 0, where loading names it by its name, as in
        // countsBeyondAController_data().
        QCOMPARE(e.message(), QStringLiteral("IllegalCusConValue: 400 connections of control 0, more than 255 fit"));
    }
    QVERIFY(!QFile::exists(file));
}

// Creates the main function that runs the slots. The .moc include has to follow the class, as the
// class is declared in this source file.
HALCYRA_TEST_MAIN(TestCusConFile)
#include "tst_cusconfile.moc"

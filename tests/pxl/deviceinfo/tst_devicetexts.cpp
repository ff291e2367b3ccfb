/*
 * Checks the functions that turn raw device data and link state into the texts, feature names and
 * sort keys of a device list. Most cases are table rows: a literal input, the exact expected
 * result, and one test body that builds the input and compares. Inputs that need a device come
 * from byte-patched device data, a fake device or a preset list rig, built afresh for each row, so
 * no state passes from one row to the next. Functions that take a device or syncer pointer are
 * also called with null.
 */
#include <QtTest>

#include "pxa/identity/deviceidentity.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "support/testmain.h"

#include "support/devicedatafixture.h"
#include "support/presetlistrig.h"
#include "support/requestfakes.h"

using namespace Pxl;
using Index = Pxa::PresetInfoList::Index;

// Lets a HardwareFeature travel through QVariant, which Qt Test uses to store the "expected"
// column of hardwareFeatures_data and to fetch it again.
Q_DECLARE_METATYPE(Pxl::HardwareFeature)

namespace {

// Device data of one component with the diagnostic state and hardware option
// word written in.
Pxa::DeviceData deviceData(quint16 type, const char *firmware, quint8 vendor = 255, quint8 diagnostic = 0,
                           quint32 options = 0)
{
    // The fixture fills in the whole entry first; the bytes below are then overwritten in place,
    // so the order matters.
    Pxa::DeviceData data = device(type, firmware, vendor);
    char *entry = data.mutableFirstEntry();
    // Byte 3 of an entry is where the diagnostic state is written, one bit per condition.
    entry[3] = char(diagnostic);
    // The option word goes to bytes 22 to 25, lowest byte first: 0x1FF becomes FF 01 00 00.
    for (int i = 0; i < 4; ++i)
        entry[22 + i] = char((options >> (8 * i)) & 0xFF);
    return data;
}

// The data of a device whose components carry the names given.
Pxa::DeviceData componentsNamed(const QStringList &names, quint8 diagnostic)
{
    // Each name gets a complete one-entry device data of its own, whose raw entry is then appended
    // to the result. All components carry the same diagnostic state, so rows with two names differ
    // in the name alone.
    Pxa::DeviceData data;
    for (const QString &name : names) {
        Pxa::DeviceData component = deviceData(128, "1.0.4.0", 255, diagnostic);
        component.setName(name);
        // The name must be set before this copy. QByteArray takes its own copy of the EntrySize
        // bytes, so the local component may go out of scope afterwards.
        data.append(QByteArray(component.firstEntry(), Pxa::DeviceData::EntrySize));
    }
    return data;
}

// Expected texts, compared character for character. From the rows below, the first five stand for
// diagnostic bits 0, 2, 3, 4 and 5 in this order; the last two come from the component names and
// the preset library version.
const QString failedDiscovery = QStringLiteral("Device failed to discover other components.");
const QString notAppropriate = QStringLiteral("The current preset on device is not appropriate for its type.");
const QString flashState = QStringLiteral("Device reports an inconsistent flash state.");
const QString maintenance = QStringLiteral("Device is currently set to maintenance mode.");
const QString emergency = QStringLiteral("Device is in emergency mode.");
const QString nameMismatch = QStringLiteral("Device name is inconsistent among components.");
const QString libraryMissing = QStringLiteral("Preset Library on device is missing or incomplete");

} // namespace

// Vendor names, connection, current preset, problems, hardware features,
// categories and cleaned names of devices.
class TestDeviceTexts : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots as tests. One ending in _data is not a test itself: it fills the
    // table for the slot of the same name, which then runs once per row.
    void vendorDisplayName_data();
    void vendorDisplayName();
    void vendorPrefix();
    void connectionText_data();
    void connectionText();
    void currentPresetDisplayText_data();
    void currentPresetDisplayText();
    void diagnostics_data();
    void diagnostics();
    void problems_data();
    void problems();
    void problemTextEscapesHtml();
    void presetLibVersion_data();
    void presetLibVersion();
    void hardwareFeatures_data();
    void hardwareFeatures();
    void hardwareOptions_data();
    void hardwareOptions();
    void outputCategories_data();
    void outputCategories();
    void sanitizedNames_data();
    void sanitizedNames();
    void modelSortKeys_data();
    void modelSortKeys();
};

void TestDeviceTexts::vendorDisplayName_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("tableEntry"); // the table's name for the vendor; none when empty
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 default") << 1 << QString() << "Vantrel";
    QTest::newRow("255 default") << 255 << QString() << "NOT SET";
    // Ids without a name are shown in lower-case hexadecimal without padding, so 171 gives 0xab
    // and 10 gives 0xa, not 0x0a.
    QTest::newRow("171 hex") << 171 << QString() << "0xab";
    QTest::newRow("10 without leading zero") << 10 << QString() << "0xa";
    QTest::newRow("0") << 0 << QString() << "0x0";
    QTest::newRow("table wins over default") << 1 << "Kelvorn" << "Kelvorn";
    QTest::newRow("table for other id") << 4 << "Partner" << "Partner";
}

void TestDeviceTexts::vendorDisplayName()
{
    QFETCH(int, vendor);
    QFETCH(QString, tableEntry);
    QFETCH(QString, expected);
    // Id 200 is used by no row, so without a table entry the map is filled but has no match, which
    // exercises the failed lookup rather than an empty map.
    VendorNameMap names{{200, QStringLiteral("Elsewhere")}};
    if (!tableEntry.isEmpty())
        names.insert(quint8(vendor), tableEntry);
    QCOMPARE(vendorIdDisplayName(quint8(vendor), &names), expected);
    // No match, no map and an empty map must all lead to the same default text.
    if (tableEntry.isEmpty()) {
        QCOMPARE(vendorIdDisplayName(quint8(vendor)), expected);
        const VendorNameMap empty;
        QCOMPARE(vendorIdDisplayName(quint8(vendor), &empty), expected);
    }
}

void TestDeviceTexts::vendorPrefix()
{
    const VendorPrefixMap prefixes{{4, QStringLiteral("KV")}};
    QCOMPARE(vendorIdPrefix(4, &prefixes), QStringLiteral("KV"));
    // Prefixes have no numeric fallback, unlike display names: an unmatched id gives an empty
    // string.
    QCOMPARE(vendorIdPrefix(5, &prefixes), QString());
    QCOMPARE(vendorIdPrefix(4), QString());
    const VendorPrefixMap empty;
    // Vendor 1 has a built-in display name but no built-in prefix.
    QCOMPARE(vendorIdPrefix(1, &empty), QString());
}

void TestDeviceTexts::connectionText_data()
{
    QTest::addColumn<QString>("link"); // "ip", "serial" or "none"
    QTest::addColumn<QString>("online"); // one character per unit
    QTest::addColumn<QString>("expected");
    QTest::newRow("ip") << "ip" << "1" << "127.0.0.5";
    // Only the last part of the path is shown: /dev/ttyUSB3 becomes ttyUSB3.
    QTest::newRow("serial") << "serial" << "1" << "ttyUSB3";
    QTest::newRow("neither") << "none" << "1" << "Virtual";
    QTest::newRow("no units counts as online") << "none" << "" << "Virtual";
    // A single offline unit is enough to replace the address with "Offline"; "10" means the first
    // unit is online and the second is not.
    QTest::newRow("one unit offline") << "ip" << "10" << "Offline";
    QTest::newRow("offline without link") << "none" << "0" << "Offline";
}

void TestDeviceTexts::connectionText()
{
    QFETCH(QString, link);
    QFETCH(QString, online);
    QFETCH(QString, expected);
    // For "none" this stays default-constructed, with neither address nor serial port, which is
    // the case shown as "Virtual".
    Pxa::ConnectionInfo info;
    if (link == QLatin1String("ip"))
        info = Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.5")));
    else if (link == QLatin1String("serial"))
        info = Pxa::ConnectionInfo::fromSerialLocation(QStringLiteral("/dev/ttyUSB3"));
    // Declared before the device that is given its address, so it is destroyed after it.
    FakeCommunicator comm;
    FakeDevice dev(&comm, info);
    // One bit per character; an empty string gives an empty bit array, the case of a device
    // without units.
    dev.states = QBitArray(online.size());
    for (int i = 0; i < online.size(); ++i)
        dev.states.setBit(i, online.at(i) == QLatin1Char('1'));
    QCOMPARE(deviceConnectionText(&dev), expected);
    QCOMPARE(deviceConnectionText(nullptr), QStringLiteral("Offline"));
}

void TestDeviceTexts::currentPresetDisplayText_data()
{
    QTest::addColumn<bool>("referenced");
    QTest::addColumn<Index>("current");
    QTest::addColumn<Index>("base");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("expected");
    const Index first(0, false, 0);
    const Index second(1, false, 0);
    const Index third(2, false, 0);
    // Index 9 is never loaded into the rig, which holds 0, 1 and 2, so it stands for a preset the
    // list doesn't know.
    const Index unknown(9, false, 0);
    QTest::newRow("no reference yet") << false << first << first << false << "fallback";
    // The star belongs to the current preset and comes before the base: current 2 is Gamma, base 0
    // is Alpha.
    QTest::newRow("modified, based on another")
        << true << third << first << true << "Gamma* (based on Alpha)";
    QTest::newRow("based on itself") << true << second << second << false << "Beta";
    QTest::newRow("modified, based on itself") << true << second << second << true << "Beta*";
    // A base that can't be named drops the "based on" part, while a current preset that can't be
    // named gives the fallback, even with a known base.
    QTest::newRow("base not in the list") << true << second << unknown << false << "Beta";
    QTest::newRow("current not in the list") << true << unknown << first << false << "fallback";
}

void TestDeviceTexts::currentPresetDisplayText()
{
    QFETCH(bool, referenced);
    QFETCH(Index, current);
    QFETCH(Index, base);
    QFETCH(bool, dirty);
    QFETCH(QString, expected);
    PresetListRig rig;
    rig.loadPresetList({{Index(0, false, 0), "Alpha"}, {Index(1, false, 0), "Beta"}, {Index(2, false, 0), "Gamma"}});
    // Skipping the call leaves the syncer without references, which must give the fallback
    // although the list is loaded.
    if (referenced)
        rig.syncer->setActivePresetReferences(current, base, dirty);
    QCOMPARE(Pxl::currentPresetDisplayText(rig.syncer, QStringLiteral("fallback")), expected);
    // Without a syncer the answer is a question mark, not the fallback passed in.
    QCOMPARE(Pxl::currentPresetDisplayText(nullptr, QStringLiteral("fallback")), QStringLiteral("?"));
}

void TestDeviceTexts::diagnostics_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    const QStringList one{"Amp"};
    QTest::newRow("healthy") << 0x00 << one << QStringList();
    QTest::newRow("discovery failed") << 0x01 << one << QStringList{failedDiscovery};
    // Bits 1, 6 and 7 have no text of their own. If one is set, the whole state byte is shown as
    // eight binary digits.
    QTest::newRow("bit 7 alone") << 0x80 << one << QStringList{"Device reports diagnostic state 0b10000000"};
    // 0x3D is 0b00111101: bits 0, 2, 3, 4 and 5. With named bits alone, no binary line is added.
    QTest::newRow("five named bits")
        << 0x3D << one << QStringList{failedDiscovery, notAppropriate, flashState, maintenance, emergency};
    QTest::newRow("bits 1 and 6") << 0x42 << one << QStringList{"Device reports diagnostic state 0b01000010"};
    // 0x22 sets bits 5 and 1. The binary line shows the full byte, including bit 5, which already
    // has its text.
    QTest::newRow("named bit and unnamed bit")
        << 0x22 << one << QStringList{emergency, "Device reports diagnostic state 0b00100010"};
    QTest::newRow("names differ") << 0x00 << QStringList{"Amp", "Other"} << QStringList{nameMismatch};
    // Fixes the order: texts of named bits, then the name mismatch, then the binary line.
    QTest::newRow("names differ after the state texts")
        << 0x84 << QStringList{"Amp", "Other"}
        << QStringList{notAppropriate, nameMismatch, "Device reports diagnostic state 0b10000100"};
    QTest::newRow("same names") << 0x00 << QStringList{"Amp", "Amp"} << QStringList();
}

void TestDeviceTexts::diagnostics()
{
    QFETCH(int, state);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QCOMPARE(deviceDiagnostics(componentsNamed(names, quint8(state))), expected);
}

// Version 0xFF counts as a missing library for type 176 with vendor 4. The last two rows change
// one of these at a time and expect no problem.
void TestDeviceTexts::problems_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("libraryVersion"); // -1: none reported
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 176 << 4 << 0 << 3 << QStringList() << QString();
    QTest::newRow("one problem is a plain line")
        << 176 << 4 << 0x10 << 3 << QStringList{maintenance} << maintenance;
    // 0x11 sets bits 0 and 4. From two problems on, the text becomes an HTML list in the order of
    // deviceProblems.
    QTest::newRow("two problems make a list")
        << 176 << 4 << 0x11 << 3 << QStringList{failedDiscovery, maintenance}
        << "<ul><li>" + failedDiscovery + "</li><li>" + maintenance + "</li></ul>";
    QTest::newRow("library missing") << 176 << 4 << 0 << 0xFF << QStringList{libraryMissing} << libraryMissing;
    QTest::newRow("library missing after diagnostics")
        << 176 << 4 << 0x20 << 0xFF << QStringList{emergency, libraryMissing}
        << "<ul><li>" + emergency + "</li><li>" + libraryMissing + "</li></ul>";
    QTest::newRow("no version reported") << 176 << 4 << 0 << -1 << QStringList() << QString();
    QTest::newRow("other vendor") << 176 << 1 << 0 << 0xFF << QStringList() << QString();
    QTest::newRow("other type") << 154 << 4 << 0 << 0xFF << QStringList() << QString();
}

void TestDeviceTexts::problems()
{
    QFETCH(int, type);
    QFETCH(int, vendor);
    QFETCH(int, state);
    QFETCH(int, libraryVersion);
    QFETCH(QStringList, expected);
    QFETCH(QString, text);
    PresetListRig rig;
    rig.setDevice(deviceData(quint16(type), "1.0.0.0", quint8(vendor), quint8(state)));
    // A plain cast would turn -1 into 0xFF, the very value that means a missing library, so "none
    // reported" is passed as an empty optional.
    rig.loadPresetList({{Index(0, false, 0), "A"}},
                       libraryVersion < 0 ? std::nullopt : std::optional<quint8>(quint8(libraryVersion)));
    QCOMPARE(deviceProblems(&rig.device), expected);
    QCOMPARE(deviceProblemText(&rig.device), text);
    QCOMPARE(deviceProblems(nullptr), QStringList());
    QCOMPARE(deviceProblemText(nullptr), QString());
}

void TestDeviceTexts::problemTextEscapesHtml()
{
    // Holds the characters that HTML treats specially. In a list they must be escaped, or the name
    // would be read as markup.
    const QString name = QStringLiteral("Stage <b>&\"");
    QCOMPARE(problemListText({name, QStringLiteral("Second")}),
             QStringLiteral("<ul><li>Stage &lt;b&gt;&amp;&quot;</li><li>Second</li></ul>"));
    // A single problem is plain text and stays as it is.
    QCOMPARE(problemListText({name}), name);
}

void TestDeviceTexts::presetLibVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown") << 7 << false << "-";
    // When the version isn't known its value is ignored: 255 gives a dash here and "invalid" only
    // in the known case. 254 is the highest value shown as a number.
    QTest::newRow("unknown 255") << 255 << false << "-";
    QTest::newRow("invalid") << 255 << true << "invalid";
    QTest::newRow("zero") << 0 << true << "v0";
    QTest::newRow("decimal") << 12 << true << "v12";
    QTest::newRow("254") << 254 << true << "v254";
}

void TestDeviceTexts::presetLibVersion()
{
    QFETCH(int, version);
    QFETCH(bool, known);
    QFETCH(QString, expected);
    QCOMPARE(presetLibVersionText(quint8(version), known), expected);
}

void TestDeviceTexts::hardwareFeatures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bit");
    QTest::addColumn<HardwareFeature>("expected");
    // Builds the entry for a bit that has a name; the flag after the name is true for each of
    // them, so rows give just the last two. A default-constructed value stands for bits without a
    // name.
    const auto f = [](const char *name, bool fixed, bool listed) {
        return HardwareFeature{QString::fromLatin1(name), true, fixed, listed};
    };
    const HardwareFeature none;
    QTest::newRow("176 bit 0") << 176 << 0 << f("Dante", true, true);
    QTest::newRow("176 bit 1") << 176 << 1 << none;
    QTest::newRow("273 bit 0") << 273 << 0 << f("Analog", false, true);
    QTest::newRow("273 bit 2") << 273 << 2 << f("Dante", true, true);
    QTest::newRow("273 bit 3") << 273 << 3 << f("AES Out", false, false);
    QTest::newRow("273 bit 4") << 273 << 4 << f("Analog|AES Switch", false, false);
    QTest::newRow("273 bit 5") << 273 << 5 << f("ADC8to4Mode", false, false);
    QTest::newRow("273 bit 6") << 273 << 6 << f("Analog 2", false, true);
    QTest::newRow("273 bit 7") << 273 << 7 << none;
    // The same bit can mean different things by type: bit 0 is "Analog" on 273 but "Analog 2" on
    // 154.
    QTest::newRow("154 bit 0") << 154 << 0 << f("Analog 2", false, true);
    QTest::newRow("154 bit 3") << 154 << 3 << f("SR Converter", false, true);
    QTest::newRow("154 bit 8") << 154 << 8 << f("DSP v4", true, false);
    QTest::newRow("154 bit 9") << 154 << 9 << none;
    QTest::newRow("amplifier 128 bit 1") << 128 << 1 << f("AES", false, true);
    QTest::newRow("amplifier 65 bit 2") << 65 << 2 << f("Dante", true, true);
    QTest::newRow("amplifier 140 bit 6") << 140 << 6 << f("Ext MCU", false, false);
    QTest::newRow("amplifier 157 bit 7") << 157 << 7 << f("Input Shift", false, false);
    // 134 lies between the family members 128 and 140, so the family can't be tested as one plain
    // range.
    QTest::newRow("134 is not of the family") << 134 << 0 << none;
    QTest::newRow("64 is not of the family") << 64 << 0 << none;
    QTest::newRow("257 is not of the family") << 257 << 0 << none;
}

void TestDeviceTexts::hardwareFeatures()
{
    QFETCH(int, type);
    QFETCH(int, bit);
    QFETCH(HardwareFeature, expected);
    const HardwareFeature actual = hardwareFeatureName(type, bit);
    // Compared member by member, so a failure shows which one differs.
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.known, expected.known);
    QCOMPARE(actual.fixed, expected.fixed);
    QCOMPARE(actual.listed, expected.listed);
}

void TestDeviceTexts::hardwareOptions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<uint>("options");
    QTest::addColumn<uint>("expected");
    QTest::newRow("amplifier before 1.0.4.0") << 128 << "1.0.3.255" << 0x1FFu << 0x0FFu;
    QTest::newRow("amplifier at 1.0.4.0") << 128 << "1.0.4.0" << 0x1FFu << 0x1FFu;
    // A minor number of 200 doesn't make up for major 0. Bit 9 of 0x300 survives, leaving 0x200.
    QTest::newRow("amplifier 157 old minor") << 157 << "0.200.9.9" << 0x300u << 0x200u;
    QTest::newRow("amplifier later") << 135 << "2.0.0.0" << 0x100u << 0x100u;
    QTest::newRow("154 keeps bit 8") << 154 << "0.1.0.0" << 0x100u << 0x100u;
    QTest::newRow("134 keeps bit 8") << 134 << "0.1.0.0" << 0x100u << 0x100u;
    // Type 65 shares the amplifier feature names above, yet keeps bit 8 on old firmware; the two
    // groups of types are not the same.
    QTest::newRow("65 keeps bit 8") << 65 << "0.1.0.0" << 0x100u << 0x100u;
    QTest::newRow("273 keeps bit 8") << 273 << "0.1.0.0" << 0xFFFFFFFFu << 0xFFFFFFFFu;
}

void TestDeviceTexts::hardwareOptions()
{
    QFETCH(int, type);
    QFETCH(QString, firmware);
    QFETCH(uint, options);
    QFETCH(uint, expected);
    FakeCommunicator comm;
    FakeDevice dev(&comm, Pxa::ConnectionInfo());
    // The temporary byte array from toLatin1 lives until the end of this statement, so the pointer
    // stays valid for the whole call.
    dev.data = deviceData(quint16(type), firmware.toLatin1().constData(), 255, 0, options);
    QCOMPARE(uint(deviceHardwareOptions(&dev)), expected);
    QCOMPARE(uint(deviceHardwareOptions(nullptr)), 0u);
}

void TestDeviceTexts::outputCategories_data()
{
    QTest::addColumn<uint>("category");
    QTest::addColumn<QString>("expected");
    // The position in the list is the category number, from 0 to 11, so the order must not change.
    // 12 is the first number shown in hexadecimal.
    const QStringList rows{"undefined", "INFRA", "SUB", "LF",   "LMF",  "MF",
                           "MHF",       "HF",    "FR",  "SIDE", "REAR", "MON"};
    // The cast is needed because Qt Test rejects a value whose type differs from the column's,
    // here uint.
    for (int i = 0; i < rows.size(); ++i)
        QTest::addRow("%d", i) << uint(i) << rows.at(i);
    QTest::newRow("12") << 12u << "category 0xc";
    QTest::newRow("255") << 255u << "category 0xff";
    QTest::newRow("4096") << 4096u << "category 0x1000";
}

void TestDeviceTexts::outputCategories()
{
    QFETCH(uint, category);
    QFETCH(QString, expected);
    QCOMPARE(outputCategoryName(category), expected);
}

void TestDeviceTexts::sanitizedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Outer blanks go first, then each sign outside ASCII letters, digits, blanks, parentheses and
    // underscore becomes one underscore; inner blanks stay.
    QTest::newRow("blanks trimmed, signs replaced") << "  Main L/R #1  " << "Main L_R _1";
    QTest::newRow("three blanks") << "   " << "(unnamed)";
    QTest::newRow("empty") << "" << "(unnamed)";
    // Names are cut to 22 characters, here after the letter v; the next row sits exactly at the
    // limit and is left whole.
    QTest::newRow("30 characters") << "abcdefghijklmnopqrstuvwxyz0123" << "abcdefghijklmnopqrstuv";
    QTest::newRow("22 characters") << "abcdefghijklmnopqrstuv" << "abcdefghijklmnopqrstuv";
    QTest::newRow("parentheses and underscore kept") << "(Top)_x y" << "(Top)_x y";
    // Each sign is replaced on its own and runs are not merged: two dots and a slash give three
    // underscores.
    QTest::newRow("path signs") << "../a\\b:c" << "___a_b_c";
    QTest::newRow("tab inside") << "a\tb" << "a_b";
    // The placeholder is for names that are empty after trimming; one made of signs alone still
    // yields underscores.
    QTest::newRow("only signs") << "/*" << "__";
    // One underscore per letter, not per UTF-8 byte.
    QTest::newRow("letters outside ASCII") << QStringLiteral("K\u00e4se \u00e9t\u00e9") << "K_se _t_";
}

void TestDeviceTexts::sanitizedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(sanitizedName(name), expected);
}

void TestDeviceTexts::modelSortKeys_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<quint16>>("models");
    QTest::addColumn<int>("expected");
    // A single model of vendor 29 and type 273 gives the low byte of its number: 0x1234 yields
    // 0x34. With no model, several models, another vendor or another type the key is 255.
    QTest::newRow("low byte") << 29 << 273 << QVector<quint16>{0x1234} << 0x34;
    QTest::newRow("two models") << 29 << 273 << QVector<quint16>{0x0001, 0x0002} << 255;
    QTest::newRow("no model") << 29 << 273 << QVector<quint16>() << 255;
    // Model 0x0005 would give 5 if the vendor were ignored, so 255 shows that it is checked; the
    // next row does the same for the type.
    QTest::newRow("other vendor") << 4 << 273 << QVector<quint16>{0x0005} << 255;
    QTest::newRow("other type") << 29 << 176 << QVector<quint16>{0x0005} << 255;
}

void TestDeviceTexts::modelSortKeys()
{
    QFETCH(int, vendor);
    QFETCH(int, type);
    QFETCH(QVector<quint16>, models);
    QFETCH(int, expected);
    QCOMPARE(int(modelSortKey(Pxa::DeviceIdentity(quint8(vendor), type, models))), expected);
}

// The .moc include after this line is needed because a class with Q_OBJECT is defined in this
// source file rather than in a header.
HALCYRA_TEST_MAIN(TestDeviceTexts)
#include "tst_devicetexts.moc"

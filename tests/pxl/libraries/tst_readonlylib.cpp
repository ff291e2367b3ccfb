// The read-only device library of a scenario: naming convention, groups,
// duplicates, missing encoder assignments, upload indexes, the encoder
// mapping and its bytes, the summary and the version; and the name check of
// presets of the scenario's library.

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include "pxl/db/storedpresetxml.h"
#include "pxl/libraries/readonlylib.h"
#include "pxl/libraries/userpresetlocalnamevalidator.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "support/presetlibraryfixture.h"
#include "support/testmain.h"

using Pxl::LibSlot;
using Pxl::ReadOnlyLib;

namespace {

// Written in hex these specs read 0x1d:0111:0001 and 0x1d:0111:0002, the form the expected HTML
// below shows. The third differs only in its second number, 272 instead of 273, which is enough to
// keep its presets out of the library.
const Pxl::PresetDeviceSpec readOnlyM = PresetLibraryFixture::amplifierSpec(29, 273, 1);
const Pxl::PresetDeviceSpec readOnlyMS = PresetLibraryFixture::amplifierSpec(29, 273, 2);
const Pxl::PresetDeviceSpec readOnlyOther = PresetLibraryFixture::amplifierSpec(29, 272, 1);

// Flattens each missing slot to text such as "MS/A01", so that one comparison covers model code,
// slot and order, and a failure prints readable lists.
QStringList readOnlySlotTexts(const QVector<ReadOnlyLib::Missing> &missing)
{
    QStringList texts;
    for (const auto &m : missing)
        texts << Pxl::modelCodeText(m.modelCode) + QLatin1Char('/') + m.slot.text();
    return texts;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first, and feeds each
// test that has a _data() partner one row at a time. Apart from the registry, the tests share
// nothing: those that need presets build their own scenario.
class TestReadOnlyLib : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void namingConvention_data();
    void namingConvention();
    void codesAndTexts();
    void version_data();
    void version();
    void groupsCountsAndSummary();
    void duplicatesBlockTheSummary();
    void missingAssignments();
    void resolutionOfEncoderPositions();
    void uploadIndexesRunOverBanks();
    void nameValidator_data();
    void nameValidator();
    void nameValidatorFollowsTheDevice();

private:
    // Built once in initTestCase() and lent to the fixtures as a raw pointer. The fixtures are
    // local to their tests, so the registry outlives them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestReadOnlyLib::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestReadOnlyLib::namingConvention_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("letter");
    QTest::addColumn<int>("number");
    // The expected letter and number count from zero, while the name counts from 01: D is the
    // fourth letter, so 3, and 09 becomes 8.
    QTest::newRow("D09 My Preset") << "D09 My Preset" << true << 3 << 8;
    QTest::newRow("A01") << "A01" << true << 0 << 0;
    QTest::newRow("A10") << "A10" << true << 0 << 9;
    QTest::newRow("A15") << "A15" << true << 0 << 14;
    QTest::newRow("O15") << "O15" << true << 14 << 14;
    // A space after the slot is enough, even with nothing behind it. Without the space any further
    // character spoils the name, as the "A01x" row shows.
    QTest::newRow("A01 with empty rest") << "A01 " << true << 0 << 0;
    QTest::newRow("lower case") << "a01 x" << false << 0 << 0;
    QTest::newRow("letter beyond O") << "P01" << false << 0 << 0;
    QTest::newRow("one digit") << "A1 x" << false << 0 << 0;
    QTest::newRow("no space") << "A01x" << false << 0 << 0;
    // Numbers run from 01 to 15. The rows for 00, 16 and 19 are well formed with two digits, so it
    // is the range that rejects them.
    QTest::newRow("number 00") << "A00" << false << 0 << 0;
    QTest::newRow("number 16") << "A16" << false << 0 << 0;
    QTest::newRow("number 19") << "B19 x" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestReadOnlyLib::namingConvention()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(int, letter);
    QFETCH(int, number);
    const std::optional<LibSlot> slot = Pxl::parseLibSlot(name);
    QCOMPARE(slot.has_value(), valid);
    // Rejected names give an empty optional that must not be dereferenced. The zeros in the letter
    // and number columns of those rows are only fillers.
    if (valid) {
        QCOMPARE(int(slot->letter), letter);
        QCOMPARE(int(slot->number), number);
    }
}

void TestReadOnlyLib::codesAndTexts()
{
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as a separator between macro arguments.
    QCOMPARE((LibSlot{0, 0}.text()), QStringLiteral("A01"));
    QCOMPARE((LibSlot{14, 14}.text()), QStringLiteral("O15"));
    QCOMPARE((LibSlot{3, 8}.text()), QStringLiteral("D09"));
    // Only codes 1 to 3 have names of their own. The others become "dsi" with two lower-case hex
    // digits, so 10 gives "dsi0a" and 0 keeps both its digits.
    const QVector<QPair<int, QString>> codes{{1, "M"}, {2, "MS"}, {3, "MSS"}, {0, "dsi00"}, {10, "dsi0a"}, {255, "dsiff"}};
    for (const auto &code : codes)
        QCOMPARE(Pxl::modelCodeText(quint8(code.first)), code.second);
    // The model code is the low byte of the single value in the list: 0x0102 gives 2. A different
    // first or second number, or a second value in the list, gives 255 instead, as the next three
    // lines check.
    QCOMPARE(int(Pxl::readOnlyLibModelCode(Pxa::DeviceIdentity(29, 273, {0x0102}))), 2);
    QCOMPARE(int(Pxl::readOnlyLibModelCode(Pxa::DeviceIdentity(28, 273, {1}))), 255);
    QCOMPARE(int(Pxl::readOnlyLibModelCode(Pxa::DeviceIdentity(29, 272, {1}))), 255);
    QCOMPARE(int(Pxl::readOnlyLibModelCode(Pxa::DeviceIdentity(29, 273, {1, 1}))), 255);
}

void TestReadOnlyLib::version_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("version");
    QTest::newRow("sentence") << "Encoder library, Version: 7" << 7;
    QTest::newRow("upper case, two spaces") << "VERSION:  12" << 12;
    // The version is a single byte, so 300 = 256 + 44 leaves 44.
    QTest::newRow("cut to the low byte") << "version:300" << 44;
    QTest::newRow("first match wins") << "version: 3, version: 4" << 3;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no colon") << "version 5" << 0;
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit integer can hold, and
    // yields 0. The next row is the largest value that fits; its low byte is 255.
    QTest::newRow("beyond 32 bits") << "version: 4294967296" << 0;
    QTest::newRow("largest 32-bit value") << "version: 4294967295" << 255;
}

void TestReadOnlyLib::version()
{
    QFETCH(QString, description);
    QFETCH(int, version);
    QCOMPARE(int(Pxl::readOnlyLibVersion(description)), version);
}

void TestReadOnlyLib::groupsCountsAndSummary()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    // Added out of slot order, with presets that take no part.
    QVERIFY(scenario.addPreset(QStringLiteral("C01 Hall"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("B02"), readOnlyMS));
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), readOnlyM));
    // Right device but no slot in the name: this preset counts as outside the naming convention
    // and is left out of its group's list and upload count.
    QVERIFY(scenario.addPreset(QStringLiteral("Speech <b>"), readOnlyM));
    // The device decides before the name does. With the other spec, "A01" neither forms a group
    // nor collides with the A01 above, and "x" is not counted as outside the naming convention.
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), readOnlyOther));
    QVERIFY(scenario.addPreset(QStringLiteral("x"), readOnlyOther));
    QVERIFY(scenario.addPreset(QStringLiteral("A05"), readOnlyM));

    const ReadOnlyLib lib(scenario.presets());
    QCOMPARE(lib.groups().size(), 2);
    QCOMPARE(lib.groups().at(0).spec->spec(), readOnlyM);
    QCOMPARE(int(lib.groups().at(0).modelCode), 1);
    QStringList names;
    for (const auto &entry : lib.groups().at(0).presets)
        names << entry.first->name();
    // Slot order, not the order of adding, which was C01, A01, A05.
    QCOMPARE(names, (QStringList{"A01", "A05", "C01 Hall"}));
    QCOMPARE(int(lib.groups().at(1).modelCode), 2);
    QCOMPARE(lib.outsideNamingConvention().size(), 1);
    QCOMPARE(lib.outsideNamingConvention().at(0).count, 1);
    QVERIFY(!lib.hasDuplicates());
    QCOMPARE(lib.deviceIdentities(),
             (QList<Pxa::DeviceIdentity>{Pxa::DeviceIdentity(29, 273, {1}), Pxa::DeviceIdentity(29, 273, {2})}));
    // Model code 2 starts at B: its letter A is missing; nothing for code 3.
    QCOMPARE(readOnlySlotTexts(lib.missingEncoderAssignments()), (QStringList{"MS/A01", "MS/B01", "MSS/A01"}));
    // Missing assignments are only listed; they do not suppress the upload section. The count of 3
    // for the first device leaves out "Speech <b>", which appears in the last section instead.
    QCOMPARE(lib.summaryHtml(7),
             QStringLiteral("<h3>Presets to be uploaded</h3><ul>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0001)</strong>: 3 Preset(s)</li>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0002)</strong>: 1 Preset(s)</li></ul>"
                            "<h3>Missing encoder assignments</h3>The application needs presets to be defined for "
                            "at least these indexes, or the encoder definition will be incomplete.<ul>"
                            "<li><strong>MS</strong>: A01</li><li><strong>MS</strong>: B01</li>"
                            "<li><strong>MSS</strong>: A01</li></ul>"
                            "<h3>Presets outside naming convention</h3><ul>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0001)</strong>: 1 Preset(s)</li></ul>"
                            "<p>Version: 7</p>"));
    QCOMPARE(lib.duplicatesHtml(), QString());

    const ReadOnlyLib empty(QList<Pxl::PresetObject *>{});
    // With no presets the upload list shows "-", and the section on the naming convention
    // disappears altogether. The missing section stays, because A01 is required for all three
    // model codes even when they have no group.
    QCOMPARE(empty.summaryHtml(0),
             QStringLiteral("<h3>Presets to be uploaded</h3><ul><li>-</li></ul>"
                            "<h3>Missing encoder assignments</h3>The application needs presets to be defined for "
                            "at least these indexes, or the encoder definition will be incomplete.<ul>"
                            "<li><strong>M</strong>: A01</li><li><strong>MS</strong>: A01</li>"
                            "<li><strong>MSS</strong>: A01</li></ul><p>Version: 0</p>"));
    QVERIFY(empty.deviceIdentities().isEmpty());
}

void TestReadOnlyLib::duplicatesBlockTheSummary()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), readOnlyM));
    // The markup in this name must stay raw in the duplicates list but come out escaped in both
    // HTML texts.
    QVERIFY(scenario.addPreset(QStringLiteral("B01 <i>"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("A01 Speech"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("B01"), readOnlyM));
    // Slots are compared within one device only, so this A01 does not clash with those of the
    // first spec.
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), readOnlyMS));

    const ReadOnlyLib lib(scenario.presets());
    QVERIFY(lib.hasDuplicates());
    // One string for each slot used twice, naming its presets in the order they were added.
    QCOMPARE(lib.groups().at(0).duplicates, (QStringList{"A01, A01 Speech", "B01 <i>, B01"}));
    QVERIFY(lib.groups().at(1).duplicates.isEmpty());
    // Duplicates replace the upload, missing and naming sections; only the version remains. Slots
    // are separated by a semicolon, and a group without duplicates is still listed, with "-".
    QCOMPARE(lib.summaryHtml(3),
             QStringLiteral("<h3>Preset Lib contains duplicate assignments</h3><ul>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0001)</strong>: "
                            "A01, A01 Speech; B01 &lt;i&gt;, B01</li>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0002)</strong>: -</li></ul>"
                            "<p>Version: 3</p>"));
    // Same list as in the summary, under a different heading and without the version line.
    QCOMPARE(lib.duplicatesHtml(),
             QStringLiteral("<h3>Preset Lib not valid: contains duplicate assignments</h3><ul>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0001)</strong>: "
                            "A01, A01 Speech; B01 &lt;i&gt;, B01</li>"
                            "<li><strong>Unknown Amplifier (0x1d:0111:0002)</strong>: -</li></ul>"));
}

void TestReadOnlyLib::missingAssignments()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    // Letter A starts at 02, so A01 is missing. C03 and C07 together lack C01, which is reported
    // once. E01 is complete, and the empty letters B and D are passed over.
    QVERIFY(scenario.addPreset(QStringLiteral("A02"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("C03"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("C07"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("E01"), readOnlyM));
    const ReadOnlyLib lib(scenario.presets());
    QCOMPARE(readOnlySlotTexts(lib.missingEncoderAssignments()),
             (QStringList{"M/A01", "M/C01", "MS/A01", "MSS/A01"}));
}

// Checks the fallback that gives each encoder position a preset: the nearest lower number within
// the letter, or, if the letter has no presets, the nearest earlier letter that has some. Then
// follows the mapping through its byte form and back.
void TestReadOnlyLib::resolutionOfEncoderPositions()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    QVERIFY(scenario.addPreset(QStringLiteral("C01"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("A05"), readOnlyM));
    QVERIFY(scenario.addPreset(QStringLiteral("A01"), readOnlyM));
    const ReadOnlyLib lib(scenario.presets());
    const QVector<Pxl::ReadOnlyLibUploadEntry> list = lib.uploadList(1);
    QCOMPARE(list.size(), 3);
    // Slot texts can serve as keys because the scenario has presets for one model code only, each
    // in its own slot.
    QHash<QString, Pxl::ReadOnlyLibUploadEntry> bySlot;
    for (const auto &entry : list) {
        bySlot.insert(entry.slot.text(), entry);
        QCOMPARE(entry.crc, entry.preset->xmlChecksum());
        QCOMPARE(int(entry.index.bank), 1);
    }
    // Indexes follow the group's slot order; the list is sorted by slot.
    QCOMPARE(int(bySlot.value("A01").index.index), 0);
    QCOMPARE(int(bySlot.value("A05").index.index), 1);
    QCOMPARE(int(bySlot.value("C01").index.index), 2);
    QCOMPARE(list.at(0).slot.text(), QStringLiteral("A01"));

    const QVector<Pxl::EncoderMappingEntry> mapping = Pxl::buildEncoderMapping(list);
    // 3 model codes with 15 letters of 15 numbers each: 3 * 15 * 15 = 675.
    QCOMPARE(mapping.size(), 675);
    // Which preset each position of model code 1 selects, by letter and number.
    auto selected = [&](int code, int letter, int number) -> QString {
        // Each model code takes 225 positions and each letter 15. Code 1, letter 1, number 7 is at
        // 0 + 15 + 7 = 22.
        const Pxl::EncoderMappingEntry &e = mapping.at((code - 1) * 225 + letter * 15 + number);
        if (e.letter != letter || e.number != number)
            return QStringLiteral("misplaced");
        // An unassigned position has index and bank 255 and a zero checksum. Its model code is 0
        // too, not the code whose block it lies in.
        if (e.index == 255 && e.bank == 255 && e.crc == 0 && e.modelCode == 0)
            return QStringLiteral("-");
        for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
            if (it->index.index == e.index && it->index.bank == e.bank && it->crc == e.crc && e.modelCode == code)
                return it.key();
        }
        // The entry points at something that is not in the upload list. The "?" equals none of the
        // expected texts, so the comparison fails.
        return QStringLiteral("?");
    };
    const struct
    {
        int letter;
        int number;
        const char *preset;
    } expected[] = {{0, 0, "A01"}, {0, 3, "A01"}, {0, 4, "A05"}, {0, 14, "A05"}, {1, 2, "A01"}, {1, 6, "A05"},
                    {2, 0, "C01"}, {2, 14, "C01"}, {3, 5, "C01"}, {14, 14, "C01"}};
    for (const auto &e : expected)
        QCOMPARE(selected(1, e.letter, e.number), QString::fromLatin1(e.preset));
    // Model codes 2 and 3 have no presets, and nothing is borrowed from model code 1: all their
    // positions stay unassigned.
    for (int n = 0; n < 225; ++n) {
        QCOMPARE(selected(2, n / 15, n % 15), QStringLiteral("-"));
        QCOMPARE(selected(3, n / 15, n % 15), QStringLiteral("-"));
    }

    const QByteArray bytes = Pxl::encoderMappingBytes(list);
    // 675 records of 6 bytes each: index and bank take one byte each, the checksum four.
    QCOMPARE(bytes.size(), 4050);
    // Record of M/B07 (position 22): A05 at index 1, bank 1, crc little-endian.
    QByteArray b07(6, '\0');
    b07[0] = 1;
    b07[1] = 1;
    // Fills bytes 2 to 5 in a fixed byte order, so the expected record is the same on any host.
    qToLittleEndian<quint32>(bySlot.value("A05").crc, b07.data() + 2);
    QCOMPARE(bytes.mid(22 * 6, 6), b07);
    // Record 225 is the first of model code 2, which has no presets: two 0xff bytes and a zero
    // checksum.
    QCOMPARE(bytes.mid(225 * 6, 6), QByteArray::fromHex("ffff00000000"));
    // The size does not depend on the presets: an empty list still gives the full table, never an
    // empty array.
    QCOMPARE(Pxl::encoderMappingBytes(QVector<Pxl::ReadOnlyLibUploadEntry>{}).size(), 4050);

    // Read back from records, the positions come from the record order.
    QVector<QByteArray> records;
    for (int n = 0; n < 675; ++n)
        records << bytes.mid(n * 6, 6);
    const QVector<Pxl::EncoderMappingEntry> back = Pxl::encoderMappingFromRecords(records);
    QCOMPARE(back.size(), 675);
    QCOMPARE(back.at(22).crc, mapping.at(22).crc);
    // Position 300 is 225 + 5 * 15 + 0, hence model code 2, letter 5, number 0. The record is an
    // unassigned one and holds no model code, so the 2 can only come from its place.
    QCOMPARE(int(back.at(300).modelCode), 2);
    QCOMPARE(int(back.at(300).letter), 5);
    QCOMPARE(int(back.at(300).number), 0);
}

void TestReadOnlyLib::uploadIndexesRunOverBanks()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    // 150 presets for each of two model codes: letters A to J, numbers 01 to 15.
    for (const Pxl::PresetDeviceSpec &spec : {readOnlyM, readOnlyMS}) {
        // The last preset, n = 149, gets letter 9 and number 14, which is J15. No slot repeats, so
        // there are no duplicates.
        for (int n = 0; n < 150; ++n)
            QVERIFY(scenario.addPreset(LibSlot{quint8(n / 15), quint8(n % 15)}.text(), spec));
    }
    const QVector<Pxl::ReadOnlyLibUploadEntry> list = ReadOnlyLib(scenario.presets()).uploadList(1);
    QCOMPARE(list.size(), 300);
    for (int n = 0; n < 300; ++n) {
        const Pxl::ReadOnlyLibUploadEntry &entry = list.at(n);
        QCOMPARE(int(entry.modelCode), n < 150 ? 1 : 2);
        // Numbering runs on across the groups: entry 150, the first of model code 2, has index
        // 150. After index 255 it starts again at 0 in the next bank, so entry 256 is index 0 of
        // bank 2 and the last entry is index 43.
        QCOMPARE(int(entry.index.index), n % 256);
        QCOMPARE(int(entry.index.bank), n < 256 ? 1 : 2);
        QCOMPARE(entry.index.up, false);
    }
}

void TestReadOnlyLib::nameValidator_data()
{
    // "named" is the preset whose name is being edited, empty for none, and "text" is what is
    // typed.
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // -1: anything but Acceptable.
    const int acceptable = QValidator::Acceptable;
    const int intermediate = QValidator::Intermediate;
    QTest::newRow("empty") << "Club" << "" << -1;
    QTest::newRow("leading space") << "Club" << " Bar" << -1;
    QTest::newRow("trailing space") << "Club" << "Bar " << -1;
    QTest::newRow("23 characters") << "Club" << QString(23, QLatin1Char('x')) << -1;
    QTest::newRow("22 characters") << "Club" << QString(22, QLatin1Char('x')) << acceptable;
    QTest::newRow("inner spaces and accents") << "Club" << QString::fromUtf8("Bar \xc3\xa9t\xc3\xa9") << acceptable;
    QTest::newRow("own name") << "Hall" << "Hall" << acceptable;
    // A taken name is Intermediate, not Invalid, so a line edit lets the user type on, for example
    // to "Hall 2".
    QTest::newRow("taken for the same profile") << "Club" << "Hall" << intermediate;
    QTest::newRow("other letter case") << "Club" << "hall" << acceptable;
    QTest::newRow("taken for another profile only") << "Club" << "Foyer" << acceptable;
    // With no preset set, names are compared with those of presets that have a default-constructed
    // spec. Only "Lobby" is stored that way, so "Hall" is free.
    QTest::newRow("nothing named: empty profile counts") << "" << "Lobby" << intermediate;
    QTest::newRow("nothing named: other profiles do not") << "" << "Hall" << acceptable;
}

void TestReadOnlyLib::nameValidator()
{
    QFETCH(QString, named);
    QFETCH(QString, text);
    QFETCH(int, state);
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    const Pxl::PresetDeviceSpec amp = PresetLibraryFixture::amplifierSpec(4, 176, 1);
    QHash<QString, Pxl::PresetObject *> presets;
    presets.insert("Hall", scenario.addPreset(QStringLiteral("Hall"), amp));
    presets.insert("Club", scenario.addPreset(QStringLiteral("Club"), amp));
    presets.insert("Foyer", scenario.addPreset(QStringLiteral("Foyer"), readOnlyM));
    presets.insert("Lobby", scenario.addPreset(QStringLiteral("Lobby"), Pxl::PresetDeviceSpec()));
    for (auto *preset : presets)
        QVERIFY(preset);

    Pxl::UserPresetLocalNameValidator validator(scenario.presets());
    // Must be connected before setPreset() is called, or the signal would be missed.
    QSignalSpy changed(&validator, &QValidator::changed);
    if (!named.isEmpty()) {
        validator.setPreset(presets.value(named));
        QCOMPARE(changed.count(), 1);
    }
    // validate() takes text and position by reference and may change both. Working on copies lets
    // the checks below prove that it leaves them alone.
    int position = text.size();
    QString input = text;
    const QValidator::State result = validator.validate(input, position);
    if (state < 0)
        QVERIFY(result != QValidator::Acceptable);
    else
        QCOMPARE(int(result), state);
    QCOMPARE(input, text);
    QCOMPARE(position, text.size());

    // A preset that is gone counts as unset.
    if (!named.isEmpty()) {
        presets.value(named)->removeFromDb();
        // The reference spec falls back to the default one instead of keeping that of the removed
        // preset.
        QVERIFY(validator.referenceSpec() == Pxl::PresetDeviceSpec());
    }
}

void TestReadOnlyLib::nameValidatorFollowsTheDevice()
{
    std::unique_ptr<Pxa::DPreset> working = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    PresetLibraryFixture scenario(m_registry.get(),
                                  PresetLibraryFixture::amplifier2Rows(Pxl::encodeStoredPresetXml(*working)));
    QVERIFY(scenario.isReady());
    // value(0) gives a null pointer when the scenario has no amplifier, which the next check turns
    // into an ordinary test failure.
    Pxl::Amplifier2Object *amplifier = scenario.manager->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(amplifier);
    // This preset takes the amplifier's own spec, whereas "Club" gets a different one. The last
    // two checks depend on that difference.
    QVERIFY(scenario.addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec()));
    QVERIFY(scenario.addPreset(QStringLiteral("Club"), PresetLibraryFixture::amplifierSpec(4, 176, 1)));

    Pxl::UserPresetLocalNameValidator validator(scenario.presets());
    QSignalSpy changed(&validator, &QValidator::changed);
    // Takes the text by value because validate() needs a modifiable string; the position is of no
    // interest here.
    auto check = [&validator](QString text) {
        int position = 0;
        return validator.validate(text, position);
    };
    // Without a device the asterisk is accepted, so the rejection further down comes from
    // setDevice().
    QCOMPARE(check(QStringLiteral("A*B")), QValidator::Acceptable);
    validator.setDevice(amplifier);
    QCOMPARE(changed.count(), 1);
    // Type 176 names leave out "*" and everything beyond printable ASCII.
    QVERIFY(check(QStringLiteral("A*B")) != QValidator::Acceptable);
    QVERIFY(check(QString::fromUtf8("\xc3\xa9t\xc3\xa9")) != QValidator::Acceptable);
    // The device also sets the spec for taken names: "Hall" belongs to the amplifier's spec and
    // clashes, "Club" does not.
    QCOMPARE(check(QStringLiteral("Hall")), QValidator::Intermediate);
    QCOMPARE(check(QStringLiteral("Club")), QValidator::Acceptable);
}

// The class with Q_OBJECT is defined in this source file, not in a header, so the moc output has
// to be included after it, as the last line does.
HALCYRA_TEST_MAIN(TestReadOnlyLib)
#include "tst_readonlylib.moc"

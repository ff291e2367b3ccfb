/*
 * Checks how user presets get a default name, which names a validator accepts, and what a drag of
 * presets from a device carries. PresetListRig supplies a preset list syncer that can be given a
 * device and a list of names. The validator takes its pattern from the syncer's device and the
 * names in use from the list, so the tests set these up in different orders and watch the changed
 * signal. The drag tests read the text and the source details back from the mime data.
 */
#include <QtTest>

#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/userpresets/userpresetmimedata.h"
#include "pxl/userpresets/userpresetnames.h"
#include "support/testmain.h"

#include "support/devicedatafixture.h"
#include "support/presetlistrig.h"

using namespace Pxl;
using Index = Pxa::PresetInfoList::Index;

namespace {

// The pattern expected once a validator is unbound. One visible character, then optionally up to
// 20 characters and a last visible one, which makes 1 + 20 + 1 = 22 at most and keeps blanks off
// both ends. The optional group is what lets a single character pass.
const QString latin1Pattern =
    QStringLiteral("[[:graph:]\\xc0-\\xff](?:[[:print:]\\xc0-\\xff]{0,20}[[:graph:]\\xc0-\\xff])?");

// The text is taken by value because validate() wants a modifiable string and cursor position. The
// cursor is placed at the end, as after typing the name.
QValidator::State stateOf(const QValidator &validator, QString text)
{
    int pos = text.size();
    return validator.validate(text, pos);
}

// A model-information record (type 4) of 50 bytes with the model id at 26.
QByteArray modelElement(quint16 modelId)
{
    QByteArray record(50, '\0');
    record[0] = char(4);
    record[1] = char(50);
    // The id is stored low byte first: 0x0012 puts 0x12 at byte 26 and 0 at byte 27.
    record[26] = char(modelId & 0xFF);
    record[27] = char(modelId >> 8);
    return record;
}

} // namespace

// Default names, the name validator bound to a device's preset list, and the
// drag data of a device's user presets.
class TestUserPresetNames : public QObject
{
    Q_OBJECT
private slots:
    void defaultName();
    void patterns_data();
    void patterns();
    void namesOnTheDevice();
    void bindingSignals();
    void rebindingLeavesTheOldSyncer();
    void dragData();
    void dragDataWithoutDevice();
};

void TestUserPresetNames::defaultName()
{
    const QString format = QStringLiteral("yy-MM-dd HH:mm");
    // The minute can change while the name is being made, so the name may match the time taken
    // before or the time taken after the call.
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = Pup::defaultUserPresetName();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY2(name == "Preset " + before.toString(format) || name == "Preset " + after.toString(format),
             qPrintable(name));
    // Checks the shape apart from the clock: two digits in each place, with a fixed "Preset " in
    // front.
    QVERIFY(QRegularExpression(QStringLiteral("^Preset \\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d$")).match(name).hasMatch());
}

void TestUserPresetNames::patterns_data()
{
    // binding: "initial" (as constructed), "none" (unbound again) or a device type.
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("acceptable");
    const QString twentyTwo(22, QLatin1Char('a'));
    const QString twentyThree(23, QLatin1Char('a'));
    // The rules on length and blanks are the same for each binding, so these eight rows are
    // repeated for all six. The rows after the loop cover the characters, where the bindings
    // differ.
    for (const char *binding : {"initial", "none", "154", "176", "128", "273"}) {
        QTest::addRow("%s single character", binding) << binding << "x" << true;
        QTest::addRow("%s 22 characters", binding) << binding << twentyTwo << true;
        QTest::addRow("%s 23 characters", binding) << binding << twentyThree << false;
        QTest::addRow("%s leading blank", binding) << binding << " Vocal" << false;
        QTest::addRow("%s trailing blank", binding) << binding << "Vocal " << false;
        QTest::addRow("%s single blank", binding) << binding << " " << false;
        QTest::addRow("%s inner blank", binding) << binding << "Lead Vocal" << true;
        QTest::addRow("%s empty", binding) << binding << "" << false;
    }
    // A validator that was never bound takes ASCII only, while one that was bound and released
    // takes Latin-1. The next row shows the same name accepted.
    QTest::newRow("initial is ASCII") << "initial" << QStringLiteral("K\u00e4se") << false;
    QTest::newRow("none is Latin-1") << "none" << QStringLiteral("K\u00e4se") << true;
    QTest::newRow("none takes the asterisk") << "none" << "Drums*" << true;
    QTest::newRow("154 is Latin-1") << "154" << QStringLiteral("K\u00e4se") << true;
    QTest::newRow("154 takes the asterisk") << "154" << "Drums*" << true;
    // Type 176 is the one binding in this table that refuses the asterisk, at the end of a name as
    // well as at the start.
    QTest::newRow("176 refuses the asterisk") << "176" << "Drums*" << false;
    QTest::newRow("176 refuses a leading asterisk") << "176" << "*Drums" << false;
    QTest::newRow("176 is ASCII") << "176" << QStringLiteral("K\u00e4se") << false;
    QTest::newRow("main amplifier is ASCII") << "128" << QStringLiteral("K\u00e4se") << false;
    QTest::newRow("main amplifier takes the asterisk") << "128" << "Drums*" << true;
    QTest::newRow("273 is Latin-1") << "273" << QStringLiteral("\u00c9cho") << true;
    // The degree sign U+00B0 belongs to Latin-1 but lies below the range from 0xC0 that the
    // pattern allows.
    QTest::newRow("Latin-1 below 0xC0 refused") << "273" << QStringLiteral("a\u00b0b") << false;
}

void TestUserPresetNames::patterns()
{
    QFETCH(QString, binding);
    QFETCH(QString, name);
    QFETCH(bool, acceptable);
    // The rig is declared before the validator and so is destroyed after it, which keeps the
    // syncer alive for as long as the validator is bound.
    PresetListRig rig;
    UserPresetNameValidator validator;
    if (binding == QLatin1String("none")) {
        // Binding first is necessary: passing null to a new validator would be no change, and the
        // row would test the "initial" pattern instead.
        validator.setPresetListSyncer(rig.syncer);
        validator.setPresetListSyncer(nullptr);
    } else if (binding != QLatin1String("initial")) {
        // The device is set before the binding, so that its type is known when the validator takes
        // the syncer.
        rig.setDevice(device(quint16(binding.toInt()), "1.0.0.0"));
        validator.setPresetListSyncer(rig.syncer);
    }
    // Only Acceptable counts as accepted. Intermediate and Invalid are both treated as a refusal
    // here; namesOnTheDevice tells them apart.
    QCOMPARE(stateOf(validator, name) == QValidator::Acceptable, acceptable);
}

void TestUserPresetNames::namesOnTheDevice()
{
    PresetListRig rig;
    rig.setDevice(device(154, "1.0.0.0"));
    UserPresetNameValidator validator;
    validator.setPresetListSyncer(rig.syncer);
    // A syncer that has read no list knows no names.
    QCOMPARE(stateOf(validator, "Vocal"), QValidator::Acceptable);

    rig.loadPresetList({{Index(0, true, 0), "Vocal"}, {Index(1, true, 0), "Drums"}});
    // A name in use is Intermediate, not Invalid, so that the user can type on from "Vocal" to the
    // free name "Vocal 2". The comparison respects case, as the next line shows.
    QCOMPARE(stateOf(validator, "Vocal"), QValidator::Intermediate);
    QCOMPARE(stateOf(validator, "vocal"), QValidator::Acceptable);
    QCOMPARE(stateOf(validator, "Drums"), QValidator::Intermediate);
    QCOMPARE(stateOf(validator, "Vocal 2"), QValidator::Acceptable);
    // A name the pattern refuses stays refused.
    QCOMPARE(stateOf(validator, QString(23, QLatin1Char('a'))), QValidator::Invalid);

    // Releasing the syncer also drops its names, so "Vocal" is free again.
    validator.setPresetListSyncer(nullptr);
    QCOMPARE(stateOf(validator, "Vocal"), QValidator::Acceptable);
}

void TestUserPresetNames::bindingSignals()
{
    PresetListRig rig;
    rig.setDevice(device(176, "1.0.0.0"));
    UserPresetNameValidator validator;
    QSignalSpy changed(&validator, &QValidator::changed);

    validator.setPresetListSyncer(rig.syncer);
    QCOMPARE(changed.count(), 1);
    // Binding the same syncer again is no change and gives no signal.
    validator.setPresetListSyncer(rig.syncer);
    QCOMPARE(changed.count(), 1);

    // Every list the syncer reads asks for the names to be checked again.
    rig.loadPresetList({{Index(0, true, 0), "Vocal"}});
    QCOMPARE(changed.count(), 2);

    // Unbinding counts as a change, and the pattern moves from that of type 176 to the Latin-1
    // one. A second null below stays silent.
    validator.setPresetListSyncer(nullptr);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(validator.regularExpression().pattern(), latin1Pattern);
    validator.setPresetListSyncer(nullptr);
    QCOMPARE(changed.count(), 3);
}

void TestUserPresetNames::rebindingLeavesTheOldSyncer()
{
    PresetListRig first;
    PresetListRig second;
    first.setDevice(device(154, "1.0.0.0"));
    second.setDevice(device(154, "1.0.0.0"));
    first.loadPresetList({{Index(0, true, 0), "Vocal"}});
    UserPresetNameValidator validator;
    validator.setPresetListSyncer(first.syncer);
    validator.setPresetListSyncer(second.syncer);
    // The spy starts after both bindings, so it counts only the signals caused by lists that are
    // read later.
    QSignalSpy changed(&validator, &QValidator::changed);
    // Reading a list on the first syncer must no longer reach the validator. A connection left
    // over from the first binding would raise the count to 1.
    first.loadPresetList({{Index(0, true, 0), "Vocal"}});
    QCOMPARE(changed.count(), 0);
    // The names are those of the bound device.
    QCOMPARE(stateOf(validator, "Vocal"), QValidator::Acceptable);
    second.loadPresetList({{Index(0, true, 0), "Vocal"}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stateOf(validator, "Vocal"), QValidator::Intermediate);
}

void TestUserPresetNames::dragData()
{
    PresetListRig rig;
    Pxa::DeviceData data = device(176, "1.2.3.4", 4);
    data.setName(QStringLiteral("Stage"));
    // The identity expected below is put together from both arguments: the type 176 from the
    // device data and the model id 0x0012 from the record.
    rig.setDevice(data, {modelElement(0x0012)});
    rig.loadPresetList({{Index(0, true, 0), "Kick"}, {Index(1, true, 0), "Snare"}, {Index(2, true, 0), "Hat"}});

    // Deliberately not in list order: the text and the indexes must keep the order of the drag, so
    // "Hat" comes before "Kick".
    const QList<Index> dragged{Index(2, true, 0), Index(0, true, 0)};
    DeviceUserPresetMimeData mime(rig.syncer, dragged);
    QCOMPARE(mime.text(), QStringLiteral("Presets on \"Stage\":\nHat\nKick\n"));
    QVERIFY(mime.hasText());

    // The remaining values are read through the base class, so the answers hold for code that
    // knows only UserPresetMimeData.
    const UserPresetMimeData &base = mime;
    // Presets dragged from a device are not local: the list of local ids is empty, and the syncer
    // and the indexes identify them instead.
    QCOMPARE(base.isLocal(), false);
    QCOMPARE(base.sourceDevice(), Pxa::DeviceIdentity(4, 176, {0x0012}));
    // The device type appears in hex, 176 being 0xb0.
    QCOMPARE(base.sourceText(), QStringLiteral("PLS::\"Stage\" (uid=0x42, dti=0xb0, fw=1.2.3.4)"));
    QCOMPARE(base.localPresetIds(), QList<int>());
    QCOMPARE(base.presetListSyncer(), rig.syncer);
    QCOMPARE(base.devicePresetIndexes(), dragged);

    // A position the list does not hold gives an empty line.
    DeviceUserPresetMimeData unknown(rig.syncer, {Index(9, true, 0), Index(1, true, 0)});
    QCOMPARE(unknown.text(), QStringLiteral("Presets on \"Stage\":\n\nSnare\n"));
}

void TestUserPresetNames::dragDataWithoutDevice()
{
    // This syncer has no device and has read no list. It is declared before the mime data, which
    // hands the same pointer back at the end and must not outlive it.
    Pxa::PresetListSyncerUserBase syncer(nullptr);
    DeviceUserPresetMimeData mime(&syncer, {Index(1, true, 0)});
    // The device name is empty, but the dragged index still gets its own line, which is empty as
    // well.
    QCOMPARE(mime.text(), QStringLiteral("Presets on \"\":\n\n"));
    QCOMPARE(mime.sourceDevice(), Pxa::DeviceIdentity());
    QCOMPARE(mime.sourceText(), QStringLiteral("PLS::"));
    QCOMPARE(mime.presetListSyncer(), &syncer);
}

HALCYRA_TEST_MAIN(TestUserPresetNames)
#include "tst_userpresetnames.moc"

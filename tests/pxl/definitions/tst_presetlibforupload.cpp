/*
 * Checks how a preset library file is turned into the content uploaded to a device: which presets
 * go to which index, which old indexes are replaced, and which version word and manufacturer table
 * go along. A definition with the presets p1 and p2 is installed once in initTestCase, and
 * plibFacade then writes a library file per case, loads it into a library of its own and puts a
 * facade over both. The facade takes extra presets from the file and looks up the presets named in
 * the file's description in the installed definition. Signature mismatches, absent presets and
 * devices without a matching library must end in the right exception.
 */
#include <QtTest>

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/registry/dcruniversal.h"
#include "support/presetlibfiles.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

using namespace Pxl;
using Index = Pxa::PresetInfoList::Index;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

// The identity that the default library file has presets for; deviceWithoutExtraLibraryIsRefused
// changes one of its three parts at a time.
const Pxa::DeviceIdentity presetLibUploadTarget(4, 176, {9});

// Spells out expected indexes for short lists, which do not leave bank 16.
QVector<Index> presetLibBank16(std::initializer_list<int> indexes, bool up)
{
    QVector<Index> result;
    for (int i : indexes)
        result.append(Index(quint8(i), up, 16));
    return result;
}

// The description of the installed library's presets, as the generator
// writes it, with its signature list replaced when given.
QJsonObject presetLibDescribed(const SpeakerLibrary &installed, const std::optional<QJsonArray> &signatures = {})
{
    // Passing an empty array differs from passing nothing: the empty array overwrites the
    // generated signature list, while no value leaves it as it is.
    QJsonObject object = xovPresetLibJson(installed);
    if (signatures)
        object.insert(QStringLiteral("ddd_signatures"), *signatures);
    return object;
}

// E fixes the exception type as well as the text, since other exceptions pass through and fail the
// test. The placeholder for a call that does not throw keeps a silent success from matching an
// expected message.
template <typename E, typename F>
QString presetLibFailure(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("(nothing thrown)");
}

} // namespace

class TestPresetLibForUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void presetsGoToTheReservedBanks_data();
    void presetsGoToTheReservedBanks();
    void reservedBanksEndAtBank31();
    void onlyOrdinaryBanksOfListedPresetsAreReplaced();
    void libraryForADeviceHoldsBothListsAndTheVersionByte();
    void definitionWithoutDescriptionSendsTheExtraLibraryAlone();
    void signaturesAreChecked();
    void deviceWithoutExtraLibraryIsRefused();
    void fileLibraryIsOwnedAndVersioned();

private:
    // Returns null when the file could not be written, so callers check the facade before using
    // it.
    std::unique_ptr<DsdPresetLibFacade> plibFacade(const HalcyraTest::PresetLibSpec &spec);

    QTemporaryDir m_dir;
    // Declared before m_installed, which holds on to it by raw pointer: members are destroyed in
    // reverse order, so the installed library goes first.
    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<SpeakerLibrary> m_installed;
    // Numbers the library files, so that a test which builds several facades writes a new file for
    // each.
    int m_files = 0;
};

void TestPresetLibForUpload::initTestCase()
{
    // Silences debug output from all logging categories for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(m_dir.isValid());
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    const QString installed =
        HalcyraTest::writeInstalledDefinition(*m_registry, m_dir.path(), QStringLiteral("kv.demo"), {"p1", "p2"});
    QVERIFY(!installed.isEmpty());
    m_installed = std::make_unique<SpeakerLibrary>(m_registry.get(), nullptr);
    m_installed->loadDsd(installed);
    // Later tests compare pointers with the presets in this store, so its absence is caught here.
    QVERIFY(m_installed->presetStore(QStringLiteral("kv.demo")));
}

std::unique_ptr<DsdPresetLibFacade> TestPresetLibForUpload::plibFacade(const HalcyraTest::PresetLibSpec &spec)
{
    const QString path = m_dir.filePath(QStringLiteral("lib%1.plib").arg(++m_files));
    if (!HalcyraTest::writePresetLibFile(path, spec))
        return nullptr;
    auto library = std::make_unique<SpeakerLibrary>(m_registry.get(), nullptr);
    // The id is taken in a statement of its own, before the library is moved into the facade.
    // Within one call the order of the two arguments would not be fixed, and the pointer could
    // already be empty.
    const QString id = library->loadDsd(path).id;
    return std::make_unique<DsdPresetLibFacade>(m_installed.get(), id, std::move(library));
}

// Position p counts from 0, and with n = p + 1 the bank is 16 + n / 255 and the place n % 255.
// Place 0 of bank 16 is thus left out, while later banks begin at 0. For the last row n = 4079 =
// 15 * 255 + 254, which gives bank 31, place 254.
void TestPresetLibForUpload::presetsGoToTheReservedBanks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("position");
    QTest::addColumn<Index>("index");

    QTest::newRow("first, up 1") << 3 << true << 0 << Index(1, true, 16);
    QTest::newRow("third, up 1") << 3 << true << 2 << Index(3, true, 16);
    QTest::newRow("first, up 0") << 2 << false << 0 << Index(1, false, 16);
    QTest::newRow("254th ends bank 16") << 254 << false << 253 << Index(254, false, 16);
    QTest::newRow("255th opens bank 17 at 0") << 255 << false << 254 << Index(0, false, 17);
    QTest::newRow("510th opens bank 18 at 0") << 510 << true << 509 << Index(0, true, 18);
    QTest::newRow("last place of bank 31") << 4079 << false << 4078 << Index(254, false, 31);
}

void TestPresetLibForUpload::presetsGoToTheReservedBanks()
{
    QFETCH(int, count);
    QFETCH(bool, up);
    QFETCH(int, position);
    QFETCH(Index, index);
    const QVector<Index> indexes = assignPresetIndexes(count, up);
    // The size is compared first because at() below needs the position to exist.
    QCOMPARE(indexes.size(), count);
    QCOMPARE(indexes.at(position), index);
}

// Bank 16 offers 254 places and banks 17 to 31 offer 255 each, so 254 + 15 * 255 = 4079 presets
// fit. The 4080th would need bank 32 and has to throw, while a count of zero is valid and gives an
// empty list.
void TestPresetLibForUpload::reservedBanksEndAtBank31()
{
    QVERIFY(assignPresetIndexes(0, false).isEmpty());
    QCOMPARE(presetLibFailure<TooManyPresetsError>([] { assignPresetIndexes(4080, true); }),
             QStringLiteral("Number of presets exceeds number of reserved banks on device."));
    // The dialog catches the whole family through its base.
    QCOMPARE(presetLibFailure<InconsistentPresetLibError>([] { assignPresetIndexes(5000, false); }),
             QStringLiteral("Number of presets exceeds number of reserved banks on device."));
}

void TestPresetLibForUpload::onlyOrdinaryBanksOfListedPresetsAreReplaced()
{
    // Each entry but p1 and p6 has one property that rules it out. p6 lies in bank 15, the last
    // one below the reserved banks, and has the other value of the up flag.
    const Pxa::XoverPresetInfoList device = xoverList({
        xoverInfo("kv.line.a", "top", "p1", deviceSlot(4, false, 3)),
        xoverInfo("kv.line.a", "top", "p2", deviceSlot(7, false, 20)),
        xoverInfo("kv.line.a", "top", "p3", deviceSlot(255, false, 0)),
        xoverInfo("kv.line.a", "top", "p4", deviceSlot(2, false, 15), 1, {}),
        xoverInfo("kv.line.a", "top", "p5", storeRow(3)),
        xoverInfo("kv.line.a", "top", "p6", deviceSlot(9, true, 15)),
    });
    // The keys run in the reverse order of the device list. The result follows the keys, which is
    // why p6 comes before p1.
    const QVector<Key> keys{{"p6", "top", "kv.line.a"}, {"p5", "top", "kv.line.a"}, {"p4", "top", "kv.line.a"},
                            {"p3", "top", "kv.line.a"}, {"p2", "top", "kv.line.a"}, {"p1", "top", "kv.line.a"},
                            {"p9", "top", "kv.line.a"}};
    // Bank 20 is reserved, 255/0/0 is no place, p4 has no channel, p5 no
    // device slot, p9 is not on the device.
    QCOMPARE(deviceIndexesOfKeys(device, keys), (QVector<Index>{Index(9, true, 15), Index(4, false, 3)}));
}

void TestPresetLibForUpload::libraryForADeviceHoldsBothListsAndTheVersionByte()
{
    // Version 300 does not fit into one byte and so shows that the version word is cut, while
    // presetLibVersion() still reports it in full.
    HalcyraTest::PresetLibSpec spec;
    spec.version = 300;
    spec.xovPresetLib = presetLibDescribed(*m_installed);
    const auto facade = plibFacade(spec);
    QVERIFY(facade);
    QVERIFY(facade->verifyExtraPresetLibs());
    QVERIFY(facade->requiredSignaturesInstalled());
    QCOMPARE(facade->presetLibVersion(), std::optional<int>(300));

    // p1 sits in an ordinary bank and p2 in a reserved one, so just the first may turn up among
    // the replaced indexes.
    const Pxa::XoverPresetInfoList device = xoverList({xoverInfo("kv.line.a", "top", "p1", deviceSlot(5, false, 2)),
                                                       xoverInfo("kv.line.a", "top", "p2", deviceSlot(1, false, 20))});
    const DsdPresetLibFacade::UploadContent content = facade->buildPresetLibForUpload(device, presetLibUploadTarget);

    QVector<Index> indexes;
    for (const auto &p : content.presets) {
        QVERIFY(p.first);
        indexes.append(p.second);
    }
    // The extra presets take up-indexes and the named ones the others. Both lists count from place
    // 1 of bank 16 on their own, so (1, up) and (1, not up) stand side by side without clashing.
    QCOMPARE(indexes, presetLibBank16({1, 2, 3}, true) + presetLibBank16({1, 2}, false));
    // The extra library's presets first, then the named ones in the
    // description's order, each the installed definition's stored preset.
    const std::vector<Pxa::DPreset *> extra = facade->extraPresetLibFor(presetLibUploadTarget)->presets();
    // These compare addresses: the content points at presets held by the facade's library and by
    // the installed store, not at copies. The facade and the installed library have to outlive any
    // use of the content.
    QCOMPARE(content.presets.at(0).first, extra.at(0));
    QCOMPARE(content.presets.at(2).first, extra.at(2));
    const auto store = m_installed->presetStore(QStringLiteral("kv.demo"));
    QCOMPARE(content.presets.at(3).first, store->presetAt(0));
    QCOMPARE(content.presets.at(4).first, store->presetAt(1));

    QCOMPARE(content.replacedIndexes, QVector<Index>{Index(5, false, 2)});
    // Version 300 goes as its low byte, 300 - 256 = 44.
    QCOMPARE(content.libraryWord, QByteArray::fromHex("042c0000"));
    // The same four bytes read with the lowest first: 0x04 + 0x2c * 256 = 0x2c04.
    QCOMPARE(content.libraryWordValue(), quint32(0x2c04));
    // The manufacturer table, worked out by hand: format 1, one entry, the id
    // in 10 bytes and the name in 32.
    QByteArray table = QByteArray::fromHex("0101") + QByteArray("kv") + QByteArray(8, '\0') + QByteArray("kv")
        + QByteArray(30, '\0');
    // The sum is 2 + (2 + 8) + (2 + 30) = 44 bytes, with id and name each padded with zeros to
    // their fixed width.
    QCOMPARE(content.manufacturerBlock, table);
    QCOMPARE(content.libraryImage(), table);
}

void TestPresetLibForUpload::definitionWithoutDescriptionSendsTheExtraLibraryAlone()
{
    const auto facade = plibFacade(HalcyraTest::PresetLibSpec());
    QVERIFY(facade);
    // With no description there is no signature to demand, so the check passes and the list of
    // named presets is empty.
    QVERIFY(facade->requiredSignaturesInstalled());
    QVERIFY(facade->checkedPresets().empty());
    const Pxa::XoverPresetInfoList device = xoverList({xoverInfo("kv.line.a", "top", "p1", deviceSlot(5, false, 2))});
    const auto content = facade->buildPresetLibForUpload(device, presetLibUploadTarget);
    QCOMPARE(content.presets.size(), 3);
    // p1 occupies an ordinary bank on the device, but nothing in this library names it, so its
    // place is left alone.
    QVERIFY(content.replacedIndexes.isEmpty());
    QVERIFY(content.manufacturerBlock.isEmpty());
    // The device still gets the head of a table: format 1, no manufacturers.
    QCOMPARE(content.libraryImage(), QByteArray::fromHex("0100"));
    // The second byte is again the low byte of the version, here the default one of the spec.
    QCOMPARE(content.libraryWord, QByteArray::fromHex("04050000"));
}

void TestPresetLibForUpload::signaturesAreChecked()
{
    const QJsonArray installedSignatures =
        presetLibDescribed(*m_installed).value(QStringLiteral("ddd_signatures")).toArray();
    QCOMPARE(installedSignatures.size(), 1);
    // Flipping the lowest bit of the first byte gives a signature of the same length that still
    // decodes as Base64 but equals no installed one.
    QByteArray other = QByteArray::fromBase64(installedSignatures.at(0).toString().toLatin1());
    other[0] = char(other.at(0) ^ 0x01);
    const QString otherText = QString::fromLatin1(other.toBase64());

    // The two expectations are separate: installed is the answer of requiredSignaturesInstalled(),
    // and failure is the message from checkedPresets(), empty when it must not throw.
    struct Case
    {
        const char *name;
        QJsonArray signatures;
        bool installed;
        QString failure;
    };
    const QString mismatch = QStringLiteral("Inconsistent preset lib: DDD signature mismatch for kv.line.a.top.p1");
    // The rows show that neither check implies the other. An empty list demands nothing and counts
    // as installed, yet no preset is covered by it. With one foreign signature beside the right
    // one the demand is not met, yet the named presets pass because their own signature is listed.
    const QVector<Case> cases{
        {"no signature listed", QJsonArray(), true, mismatch},
        {"another database's signature", QJsonArray{otherText}, false, mismatch},
        {"the installed signature and another", QJsonArray{otherText, installedSignatures.at(0)}, false, QString()},
        // One installed definition gives its signature once.
        {"the installed signature twice", QJsonArray{installedSignatures.at(0), installedSignatures.at(0)}, false,
         QString()},
    };
    for (const Case &c : cases) {
        HalcyraTest::PresetLibSpec spec;
        spec.xovPresetLib = presetLibDescribed(*m_installed, c.signatures);
        const auto facade = plibFacade(spec);
        QVERIFY2(facade, c.name);
        QVERIFY2(facade->requiredSignaturesInstalled() == c.installed, c.name);
        QString failure;
        // Just the wrong-signature exception is caught; another kind, such as one for an absent
        // preset, would escape and fail the test.
        try {
            facade->checkedPresets();
        } catch (const InconsistentPresetLibErrorWrongSignature &e) {
            failure = e.message();
        }
        QVERIFY2(failure == c.failure, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), failure)));
    }

    // A preset that no installed definition holds.
    HalcyraTest::PresetLibSpec spec;
    // The JSON accessors return copies, so a change deep inside has no effect on the description
    // by itself. The altered component is therefore put back level by level, from the innermost
    // outwards, each time as an array with this single element. The signature list is left as
    // generated, so the failure cannot come from there.
    QJsonObject description = presetLibDescribed(*m_installed);
    QJsonObject manufacturer = description.value(QStringLiteral("manufacturers")).toArray().at(0).toObject();
    QJsonObject line = manufacturer.value(QStringLiteral("product_lines")).toArray().at(0).toObject();
    QJsonObject component = line.value(QStringLiteral("components")).toArray().at(0).toObject();
    component.insert(QStringLiteral("preset_ids"), QJsonArray{"p2", "p7"});
    line.insert(QStringLiteral("components"), QJsonArray{component});
    manufacturer.insert(QStringLiteral("product_lines"), QJsonArray{line});
    description.insert(QStringLiteral("manufacturers"), QJsonArray{manufacturer});
    spec.xovPresetLib = description;
    const auto missing = plibFacade(spec);
    // p2 is listed first and is found, so the message must name p7. The empty device list shows
    // that the check does not depend on what the device holds.
    QCOMPARE(presetLibFailure<InconsistentPresetLibErrorMissingPreset>([&] {
                 missing->buildPresetLibForUpload(Pxa::XoverPresetInfoList(), presetLibUploadTarget);
             }),
             QStringLiteral("Inconsistent preset lib: Preset kv.line.a.top.p7 is missing"));
}

void TestPresetLibForUpload::deviceWithoutExtraLibraryIsRefused()
{
    const auto facade = plibFacade(HalcyraTest::PresetLibSpec());
    // Each identity differs from the upload target in exactly one part: the model id set, the
    // first number or the second. One difference is enough to find no library.
    for (const Pxa::DeviceIdentity &identity :
         {Pxa::DeviceIdentity(4, 176, {3}), Pxa::DeviceIdentity(5, 176, {9}), Pxa::DeviceIdentity(4, 177, {9})}) {
        // The lookup itself answers with null; it is the upload that turns this into an exception
        // naming the device.
        QVERIFY(!facade->extraPresetLibFor(identity));
        QCOMPARE(presetLibFailure<InconsistentPresetLibError>(
                     [&] { facade->buildPresetLibForUpload(Pxa::XoverPresetInfoList(), identity); }),
                 QStringLiteral("The preset library has no presets for this type of device (%1).")
                     .arg(identity.toString()));
    }
}

void TestPresetLibForUpload::fileLibraryIsOwnedAndVersioned()
{
    // Over the installed library alone, a definition it does not hold has no
    // version, no extra library and nothing to upload.
    DsdPresetLibFacade generic(m_installed.get(), QStringLiteral("generic.preset_lib"));
    // Without a library of its own, the facade works directly on the installed one.
    QCOMPARE(generic.workingLibrary(), m_installed.get());
    QCOMPARE(generic.presetLibVersion(), std::nullopt);
    QVERIFY(!generic.extraPresetLibFor(presetLibUploadTarget));
    QVERIFY(generic.requiredSignaturesInstalled());
    DsdPresetLibFacade installedDemo(m_installed.get(), QStringLiteral("kv.demo"));
    // The same kind of facade does report a version for a definition that the installed library
    // holds.
    QCOMPARE(installedDemo.presetLibVersion(), std::optional<int>(3));

    // A QPointer turns null when its object is destroyed, so it can be tested after the block
    // without touching freed memory.
    QPointer<SpeakerLibrary> owned;
    {
        // The facade is the sole owner of the library loaded from the file. Leaving the block
        // destroys the facade, and the library has to go with it, while the installed library is
        // merely borrowed and stays.
        const auto facade = plibFacade(HalcyraTest::PresetLibSpec());
        owned = facade->workingLibrary();
        QVERIFY(owned && owned != m_installed.get());
    }
    QVERIFY(!owned);
}

HALCYRA_TEST_MAIN(TestPresetLibForUpload)
#include "tst_presetlibforupload.moc"

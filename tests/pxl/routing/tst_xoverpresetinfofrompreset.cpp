/*
 * Checks how the crossover information of a preset is read, packed, matched and looked up. The
 * tests of a single preset build it with crossoverPreset(), change at most one part and compare
 * either the Info or the bytes of the record; one of them also feeds the bytes to a list to show
 * that packing and reading agree. Matching works on small lists made from key strings. The channel
 * test writes a reference into a global preset and resolves it through a provider and a row
 * lookup. Qt Test calls initTestCase first, which creates the preset factory the others share.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/routing/xoverpresetrowlookup.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"
#include "xoverlistprovider.h"

using Pxa::TIAddr;
using Info = Pxa::XoverPresetInfoList::Info;
using Key = Pxa::XoverPresetInfoList::Key;
using Index = Pxa::PresetInfoList::Index;

namespace {

const TIAddr SpeakerMeta{"device", "speaker-meta"};

void setMeta(Pxa::DPreset &preset, const QString &tag, const QVariant &value)
{
    preset.item(SpeakerMeta.child(tag))->setValue(value);
}

// Writes the outputs' channel categories, one output per category.
void setCategories(Pxa::DPreset &preset, const QVector<int> &categories)
{
    // The count is set first so that every address in the loop exists.
    preset.deviceItem()->setChildCount(QStringLiteral("output"), categories.size());
    for (int o = 0; o < categories.size(); ++o)
        preset.item(Pxl::outputAddr(o).child("speaker-channel-meta").child("speaker-channel-category"))
            ->setValue(categories.at(o));
}

// Infos of the keys "line/component/preset", in order.
Pxa::XoverPresetInfoList listOf(const QStringList &keys)
{
    // The text gives line, component and preset, while the Key literals in these tests are written
    // preset, component, line. Each text needs both slashes, because at(2) requires a third part.
    // Infos are added in argument order, on which the expected positions in matchLists_data rest.
    Pxa::XoverPresetInfoList list;
    for (const QString &text : keys) {
        const QStringList parts = text.split(QLatin1Char('/'));
        Info info;
        info.productLineId = parts.at(0);
        info.speakerComponentId = parts.at(1);
        info.presetId = parts.at(2);
        list.add(info);
    }
    return list;
}

// Answers every lookup with one library row and records what it was asked.
class RecordingRowLookup : public Pxl::XoverPresetRowLookup
{
public:
    // The override is const, so what it records goes into mutable members. The answer is the same
    // for every key, so a caller's result shows only that the row is passed on; which key was
    // asked must be read from askedKey.
    std::optional<QPair<QString, int>> libraryRowOf(const Key &key, bool librariesFirst) const override
    {
        askedKey = key;
        askedLibrariesFirst = librariesFirst;
        return qMakePair(QStringLiteral("Touring"), 7);
    }

    mutable Key askedKey;
    // Starts as true so that a later check for false can pass only if a call has set it.
    mutable bool askedLibrariesFirst = true;
};

} // namespace

// The crossover information of crossover presets: the list's Info, the packed
// record an amplifier reports, pairing two lists, and the speaker preset that a
// channel of a global preset names.
class TestXoverPresetInfoFromPreset : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void infoFromPreset();
    void infoAtDatabaseRow();
    void categoryOutOfRange_data();
    void categoryOutOfRange();
    void missingSpeakerMeta();

    void record();
    void recordTextFields_data();
    void recordTextFields();

    void matchLists_data();
    void matchLists();

    void speakerPresetOfChannel();

private:
    std::unique_ptr<Pxa::DPreset> crossoverPreset() const;

    std::unique_ptr<DeveloperPresets> m_presets;
    // An item description without a value list, so that a category outside the list can be stored.
    Pxa::TreeItemDescription m_looseCategory{QStringLiteral("Speaker Channel Category"),
                                             QStringLiteral("speaker-channel-category"), QMetaType::Int};
};

void TestXoverPresetInfoFromPreset::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

// A crossover preset with its speaker metadata, four outputs of categories 0 to 3 at 96 kHz.
std::unique_ptr<Pxa::DPreset> TestXoverPresetInfoFromPreset::crossoverPreset() const
{
    auto preset = m_presets->make(4000);
    // All the texts differ from each other, so two swapped fields show up when the Info or the
    // record is compared.
    setMeta(*preset, "product-line-id", QStringLiteral("arc.line"));
    setMeta(*preset, "product-line-name", QStringLiteral("Arc Line"));
    setMeta(*preset, "speaker-component-id", QStringLiteral("arc12"));
    setMeta(*preset, "speaker-component-name", QStringLiteral("Arc 12"));
    setMeta(*preset, "preset-id", QStringLiteral("near.v2"));
    setMeta(*preset, "preset-display-name", QStringLiteral("Near field"));
    // The two band entries become the 16-bit words in bytes 4 to 7 of the record.
    preset->item(SpeakerMeta.child("nominal-band", 0))->setValue(45);
    preset->item(SpeakerMeta.child("nominal-band", 1))->setValue(18000);
    preset->item(TIAddr{"device", "name"})->setValue(QStringLiteral("Arc 12 near"));
    // The rate is set as text here, but the Info and the record carry it as the code 3.
    preset->item(TIAddr{"device", "samplerate"})->setValue(QStringLiteral("96000"));
    setCategories(*preset, {0, 1, 2, 3});
    return preset;
}

void TestXoverPresetInfoFromPreset::infoFromPreset()
{
    const auto preset = crossoverPreset();
    // The location is slot 5 of bank 2; record() expects the same Index as bytes 2 and 5 at the
    // head.
    const Info info = Pxl::xoverPresetInfoFromPreset(*preset, Index(5, false, 2));
    QCOMPARE(info.productLineName, QStringLiteral("Arc Line"));
    QCOMPARE(info.speakerComponentName, QStringLiteral("Arc 12"));
    QCOMPARE(info.productLineId, QStringLiteral("arc.line"));
    QCOMPARE(info.speakerComponentId, QStringLiteral("arc12"));
    QCOMPARE(info.presetId, QStringLiteral("near.v2"));
    QCOMPARE(info.presetDisplayName, QStringLiteral("Near field"));
    QCOMPARE(info.presetName, QStringLiteral("Arc 12 near"));
    QCOMPARE(info.channelCategories, (QVector<int>{0, 1, 2, 3}));
    QCOMPARE(int(info.sampleRate), 3);
    // The tag is checked before the value is taken, because std::get throws when a variant holds
    // another alternative.
    QCOMPARE(info.locationTag(), int(Pxa::XoverPresetInfoList::DeviceSlot));
    QVERIFY(std::get<Index>(info.location) == Index(5, false, 2));
}

void TestXoverPresetInfoFromPreset::infoAtDatabaseRow()
{
    const auto preset = crossoverPreset();
    // A plain int as the location stands for a database row instead of a device slot.
    const Info info = Pxl::xoverPresetInfoFromPreset(*preset, 7);
    QCOMPARE(info.locationTag(), int(Pxa::XoverPresetInfoList::DatabaseRow));
    QCOMPARE(std::get<int>(info.location), 7);
    // The list files it under its key.
    Pxa::XoverPresetInfoList list;
    list.add(info);
    QCOMPARE(list.findInfo(Key{"near.v2", "arc12", "arc.line"}).presetName, QStringLiteral("Arc 12 near"));
}

void TestXoverPresetInfoFromPreset::categoryOutOfRange_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("refused");
    // Categories 0 to 11 are accepted. The rows take the last valid value and the first one beyond
    // each end.
    QTest::newRow("11") << 11 << false;
    QTest::newRow("12") << 12 << true;
    QTest::newRow("-1") << -1 << true;
}

void TestXoverPresetInfoFromPreset::categoryOutOfRange()
{
    QFETCH(int, category);
    QFETCH(bool, refused);

    const auto preset = crossoverPreset();
    Pxa::TreeItem *meta = preset->item(Pxl::outputAddr(2).child("speaker-channel-meta"));
    // The old item goes first, so that output 2 has a single category item and its former value 2
    // cannot be read instead of the new one.
    meta->removeChildren(QStringLiteral("speaker-channel-category"));
    auto *item = new Pxa::TreeItem(&m_looseCategory, false);
    meta->appendChild(item);
    item->setValue(category);

    // Both ways out are checked, so neither a missing nor an unwanted exception passes. Category
    // 11 must give the categories 0, 1, 11, 3; category 12 must throw with "Illegal value 12" in
    // the message.
    try {
        const Info info = Pxl::xoverPresetInfoFromPreset(*preset, Index());
        QVERIFY(!refused);
        QCOMPARE(info.channelCategories, (QVector<int>{0, 1, category, 3}));
    } catch (const Pxa::TreeItemDataOutOfRange &e) {
        QVERIFY(refused);
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Illegal value %1 on item of tag speaker-channel-category").arg(category));
    }
}

void TestXoverPresetInfoFromPreset::missingSpeakerMeta()
{
    const auto preset = crossoverPreset();
    preset->deviceItem()->removeChildren(QStringLiteral("speaker-meta"));
    // Without speaker-meta both functions must throw; neither may return a result with empty
    // texts.
    QVERIFY_EXCEPTION_THROWN(Pxl::xoverPresetInfoFromPreset(*preset, Index()), Pxa::ChildNotFoundError);
    QVERIFY_EXCEPTION_THROWN(Pxl::xoverPresetInfoRecord(*preset, Index()), Pxa::ChildNotFoundError);
}

// Ids have 16 bytes and names 24, so the texts after the 8-byte head end at 8 + 16 + 24 + 16 + 24
// + 16 + 24 + 24 = 152. Four outputs add four words of 4 bytes, which makes 168 bytes.
void TestXoverPresetInfoFromPreset::record()
{
    const auto preset = crossoverPreset();

    // The layout worked out by hand: head, zero-filled texts, one word per output.
    QByteArray expected(152 + 4 * 4, '\0');
    expected[0] = char(2); // bank
    expected[1] = char(5); // slot
    expected[2] = char(4); // outputs
    expected[3] = char(3); // 96 kHz
    // The band limits are stored low byte first: 45 becomes 2D 00 and 18000 becomes 50 46.
    expected[4] = char(45);
    expected[5] = char(0);
    expected[6] = char(0x50); // 18000 = 0x4650
    expected[7] = char(0x46);
    // Each length equals that of the new text, so the array keeps its size. A wrong length would
    // shift every field behind it.
    expected.replace(8, 8, "arc.line");
    expected.replace(24, 8, "Arc Line");
    expected.replace(48, 5, "arc12");
    expected.replace(64, 6, "Arc 12");
    expected.replace(88, 7, "near.v2");
    expected.replace(104, 10, "Near field");
    expected.replace(128, 11, "Arc 12 near");
    // Only the low byte of each word is set. The category 3 of output 3 lands at 152 + 12 = 164,
    // and the three bytes after it stay zero.
    for (int o = 0; o < 4; ++o)
        expected[152 + 4 * o] = char(o);

    const QByteArray record = Pxl::xoverPresetInfoRecord(*preset, Index(5, false, 2));
    // Compared as spaced hex, so that a failure shows the differing bytes.
    QCOMPARE(record.toHex(' '), expected.toHex(' '));

    // The list of a device reads the record back.
    const Pxa::XoverPresetInfoList list(record);
    // Finding the entry by its key needs the three ids back without their zero fill.
    const Info info = list.findInfo(Key{"near.v2", "arc12", "arc.line"});
    QCOMPARE(info.presetName, QStringLiteral("Arc 12 near"));
    QCOMPARE(info.channelCategories, (QVector<int>{0, 1, 2, 3}));
    QVERIFY(std::get<Index>(info.location) == Index(5, false, 2));
}

void TestXoverPresetInfoFromPreset::recordTextFields_data()
{
    QTest::addColumn<QString>("tag"); // a speaker-meta child, or "name" for the device name
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("field");

    // A text as long as its field leaves no terminating zero, so a reader has to stop at the
    // field's width.
    QTest::newRow("preset-id of 16 characters fills its field")
        << "preset-id" << "abcdefghijklmnop" << 88 << QByteArray("abcdefghijklmnop");
    // Of 20 characters the first 16 are kept; the rest must not run into the display name at 104.
    QTest::newRow("longer preset-id is cut at its field")
        << "preset-id" << "abcdefghijklmnopqrst" << 88 << QByteArray("abcdefghijklmnop");
    QTest::newRow("short product-line-id is zero-filled")
        << "product-line-id" << "a.b" << 8 << QByteArray("a.b").leftJustified(16, '\0');
    QTest::newRow("empty component id") << "speaker-component-id" << "" << 48 << QByteArray(16, '\0');
    // In Latin-1 the ü is the single byte 0xFC, where UTF-8 would take two. The name fills 5 of 24
    // bytes and 19 zeros follow. The escape in the literal ends before the h, which is no hex
    // digit.
    QTest::newRow("Latin-1 name") << "speaker-component-name" << QString::fromUtf8("Bühne")
                                  << 64 << QByteArray("B\xfchne").leftJustified(24, '\0');
    QTest::newRow("display name of 24 characters")
        << "preset-display-name" << "ABCDEFGHIJKLMNOPQRSTUVWX" << 104 << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX");
    QTest::newRow("device name of 24 characters")
        << "name" << "abcdefghijklmnopqrstuvwx" << 128 << QByteArray("abcdefghijklmnopqrstuvwx");
}

void TestXoverPresetInfoFromPreset::recordTextFields()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QByteArray, field);

    const auto preset = crossoverPreset();
    const TIAddr address = tag == QLatin1String("name") ? TIAddr{"device", "name"} : SpeakerMeta.child(tag);
    preset->item(address)->setValue(text);
    const QByteArray record = Pxl::xoverPresetInfoRecord(*preset, Index());
    // 152 bytes plus four output words, whatever the length of the text.
    QCOMPARE(record.size(), 152 + 16);
    QCOMPARE(record.mid(offset, field.size()).toHex(' '), field.toHex(' '));
    // The neighbouring fields are untouched.
    const QByteArray untouched = Pxl::xoverPresetInfoRecord(*crossoverPreset(), Index());
    // Both records use a default Index, so bank and slot cannot differ. For a 16-byte field at 88
    // these two lines compare bytes 0 to 87 and 104 to 167.
    QCOMPARE(record.left(offset), untouched.left(offset));
    QCOMPARE(record.mid(offset + field.size()), untouched.mid(offset + field.size()));
}

// Each expected vector holds the position in the first list and then that in the second, each as
// preset within component, component within line, line within list. In the mixed list l1/c2/p3 is
// therefore 0, 1, 0 and l2/c3/p4 is 0, 0, 1.
void TestXoverPresetInfoFromPreset::matchLists_data()
{
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<QList<QVector<int>>>("pairs");

    const QStringList mixed{"l1/c1/p1", "l1/c1/p2", "l1/c2/p3", "l2/c3/p4"};
    QTest::newRow("no common key") << QStringList{"a/x/p1"} << QStringList{"b/y/p2"} << QList<QVector<int>>{};
    QTest::newRow("a list with itself") << mixed << mixed
                                        << QList<QVector<int>>{{0, 0, 0, 0, 0, 0},
                                                               {1, 0, 0, 1, 0, 0},
                                                               {0, 1, 0, 0, 1, 0},
                                                               {0, 0, 1, 0, 0, 1}};
    QTest::newRow("some keys at other positions")
        << QStringList{"l1/c1/p1", "l1/c1/p2", "l2/c2/p3"} << QStringList{"l2/c2/p3", "l1/c1/p2"}
        << QList<QVector<int>>{{1, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0}};
    // The whole key has to agree; an equal preset id alone makes no pair.
    QTest::newRow("same preset id in another component") << QStringList{"l1/c1/p1"} << QStringList{"l1/c2/p1"}
                                                         << QList<QVector<int>>{};
    QTest::newRow("empty first list") << QStringList{} << mixed << QList<QVector<int>>{};
}

void TestXoverPresetInfoFromPreset::matchLists()
{
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(QList<QVector<int>>, pairs);

    QList<QVector<int>> result;
    // Each pair is copied into a plain vector so that it can be compared with the row; the
    // comparison covers the order of the pairs too.
    for (const Pxl::XoverPresetPositionPair &pair : Pxl::matchXoverPresetInfoLists(listOf(a), listOf(b)))
        result.append(QVector<int>(pair.cbegin(), pair.cend()));
    QCOMPARE(result, pairs);
}

void TestXoverPresetInfoFromPreset::speakerPresetOfChannel()
{
    ListProvider library;
    Info known;
    known.productLineId = QStringLiteral("arc.line");
    known.speakerComponentId = QStringLiteral("arc12");
    known.presetId = QStringLiteral("near.v2");
    known.presetDisplayName = QStringLiteral("Near field");
    library.list.add(known);

    const auto global = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    const TIAddr channel = Pxa::inputAddress(1);
    // Only channel 1 gets the reference, which leaves channel 0 for the case without a known
    // preset.
    Pxl::setSpeakerPresetRef(*global, channel.child("speaker-preset-ref"), known.key());

    QCOMPARE(Pxl::speakerPresetInfo(*global, channel, library).presetDisplayName, QStringLiteral("Near field"));
    // Resolving from the reference item must give the same Info as resolving from the channel's
    // address.
    QCOMPARE(Pxl::speakerPresetInfoOfRef(global->item(channel.child("speaker-preset-ref")), library).presetDisplayName,
             QStringLiteral("Near field"));
    // A channel naming no known speaker preset gets the empty Info.
    QVERIFY(Pxl::speakerPresetInfo(*global, Pxa::inputAddress(0), library).presetDisplayName.isEmpty());

    const RecordingRowLookup model;
    // The lookup has to be asked with the channel's key and with librariesFirst false, and its row
    // must come back unchanged.
    const std::optional<QPair<QString, int>> entry = Pxl::speakerPresetListEntry(*global, channel, model);
    QVERIFY(entry.has_value());
    QCOMPARE(*entry, qMakePair(QStringLiteral("Touring"), 7));
    QVERIFY(model.askedKey == known.key());
    QCOMPARE(model.askedLibrariesFirst, false);
}

HALCYRA_TEST_MAIN(TestXoverPresetInfoFromPreset)
#include "tst_xoverpresetinfofrompreset.moc"

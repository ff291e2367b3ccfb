/*
 * Checks the conversion of presets to binary images and back, the files written from those images,
 * and the byte blocks of custom controller values. Small repositories supply what BinaryConverter
 * looks up by preset type id: a description, a mapper and a preprocessor. The image tests build a
 * preset over a description from such a repository, change one thing, and hand preset and
 * repository to the converter or exporter. Failures are compared by exception type and full
 * message text, so a change of wording in the library shows up here. Presets point into
 * descriptions held elsewhere, so those descriptions have to outlive them.
 */
#include <QtTest>

#include "pxa/core/metatypes.h"
#include "pxa/cuscon/cusconerrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/identity/devicedata.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/converter/carraytext.h"
#include "pxa/image/presetvalues.h"
#include "pxa/converter/presetimageexporter.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/image/trivialpresetpreprocessor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/tiaddr.h"
#include "support/testmain.h"
#include "support/zorbinpresets.h"
#include "support/faxdescription.h"

using namespace Pxa;

namespace {

// A repository with the shipped 6500 and 6401 descriptions and their mappers.
class binaryConverterTestRepo : public DeviceConfigRepo
{
public:
    // Keeps the bare pointer without taking ownership, so the descriptions must live longer than
    // the repository. The tests pass the fixture's member d, which does.
    explicit binaryConverterTestRepo(ZorBinDescriptions *d) : m_d(d) {}
    PresetDescription *presetDescriptionForPti(int pti) const override
    {
        // Null for any id other than 6500 and 6401. The tests with id 9999 depend on this to reach
        // the "unsupported" messages.
        return pti == 6500 ? &m_d->zor6500 : pti == 6401 ? &m_d->zor6401 : nullptr;
    }
    BinaryMapperBase *binaryMapperForPti(int pti) const override
    {
        return createPresetImageMapper(pti, presetDescriptionForPti(pti));
    }
    AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override
    {
        // The preprocessor is a member, so the pointer is valid as long as the repository and must
        // not be deleted by the caller. The cast is needed because the method is const while its
        // return type is not.
        return const_cast<TrivialPresetPreprocessor *>(&m_trivial);
    }

private:
    ZorBinDescriptions *m_d;
    TrivialPresetPreprocessor m_trivial;
};

// Splits every preset into two parts with one and two outputs.
class TwoParts : public AbstractPresetPreprocessor
{
public:
    QList<DPreset *> preprocess(const DPreset &preset, const DeviceData &) const override
    {
        QList<DPreset *> parts;
        // The two parts differ in their output count alone, which lets a test tell the resulting
        // images apart. The clones are raw pointers that pass to the caller; the source preset is
        // not touched.
        for (int n : {1, 2}) {
            DPreset *p = preset.clone();
            p->setChildCount(TIAddr{"device"}, "output", n);
            parts << p;
        }
        return parts;
    }
    DPreset *unprocess(const QList<DPreset *> &parts, const DeviceData &) const override { return parts.first(); }
};

// Builds the preset most image tests start from. It refers to d.zor6500, so d must outlive it, and
// the type id set here is what later selects the mapper on export.
std::unique_ptr<DPreset> preset6500(ZorBinDescriptions &d)
{
    auto p = std::make_unique<DPreset>(&d.zor6500);
    p->setPresetTypeId(6500);
    p->deviceItem()->child("xover-type")->setBinaryValue(4);
    p->deviceItem()->child("name")->setValue(QStringLiteral("Converter"));
    return p;
}

// A repository with one description read from a shipped definition file.
class OneFamilyRepo : public DeviceConfigRepo
{
public:
    // Reads the definition file once, during construction. Lookups then hand out that one
    // description, so presets built on it must be destroyed before the repository.
    OneFamilyRepo(const QString &fax, int pti) : m_pti(pti) { readFaxDescription(fax, &m_description); }
    PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == m_pti ? &m_description : nullptr;
    }
    BinaryMapperBase *binaryMapperForPti(int pti) const override
    {
        return createPresetImageMapper(pti, presetDescriptionForPti(pti));
    }
    AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override
    {
        return const_cast<TrivialPresetPreprocessor *>(&m_trivial);
    }

private:
    int m_pti;
    // Mutable because the const lookup has to return a non-const pointer to this member.
    mutable PresetDescription m_description;
    TrivialPresetPreprocessor m_trivial;
};

// Runs f and returns the message of the E it throws, or an empty string if it throws nothing. An
// exception of another type passes through and fails the test, so matching a non-empty text proves
// both the type and the message.
template<typename E>
QString failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestBinaryConverter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void choosesMapperByPresetType();
    void refusesUnknownTypes();
    void splitsIntoParts();
    void exportsFiles();
    void negativeValuesAreRefusedByEveryFamily_data();
    void negativeValuesAreRefusedByEveryFamily();
    void everyExportRefusesANegativeValue_data();
    void everyExportRefusesANegativeValue();
    void carriesCustomControllerValues();

private:
    // Shared by the test functions, whose repositories and presets hold pointers into it. Tests
    // change their own presets, not these descriptions.
    ZorBinDescriptions d;
};

void TestBinaryConverter::initTestCase()
{
    // Points QStandardPaths at test locations, so the run cannot touch the user's real settings or
    // data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestBinaryConverter::choosesMapperByPresetType()
{
    binaryConverterTestRepo repo(&d);
    BinaryConverter c(&repo);
    auto p = preset6500(d);
    const QByteArray img = c.binaryFromPreset(*p);
    // The preset type id is a little-endian 32-bit number at bytes 28 to 31. For 6500, which is
    // 0x1964, the bytes are 64 19 00 00. The import below has nothing but the image to choose a
    // mapper from.
    QCOMPARE(qFromLittleEndian<quint32>(img.constData() + 28), 6500u);
    std::unique_ptr<DPreset> back(c.presetFromBinary(img));
    QCOMPARE(back->presetTypeId(), 6500);
    QCOMPARE(presetDeviceName(*back), QStringLiteral("Converter"));
    // Renaming works on the image bytes directly. Reading the result back through a full import
    // shows that it is still a valid image and not merely one with other name bytes.
    const QByteArray renamed = c.patchPresetName(img, QStringLiteral("Renamed"));
    std::unique_ptr<DPreset> back2(c.presetFromBinary(renamed));
    QCOMPARE(back2->deviceItem()->childValue("name").toString(), QStringLiteral("Renamed"));
}

void TestBinaryConverter::refusesUnknownTypes()
{
    binaryConverterTestRepo repo(&d);
    BinaryConverter c(&repo);
    auto p = preset6500(d);
    QByteArray img = c.binaryFromPreset(*p);
    // 9999 is 0x270F, so its little-endian bytes are 0F 27 00 00. Four bytes replace four, which
    // keeps the image length and every other offset unchanged.
    const char pti9999[4] = {char(0x0F), char(0x27), 0, 0};
    img.replace(28, 4, pti9999, 4);
    QCOMPARE(failure<TreeImportFailure>([&] { c.presetFromBinary(img); }),
             QStringLiteral("Preset has unsupported type id: 9999"));
    // Patching a name also needs a mapper for the id, but reports its absence with a text of its
    // own.
    QCOMPARE(failure<TreeImportFailure>([&] { c.patchPresetName(img, "x"); }),
             QStringLiteral("Patch name failed: PTI 9999 unsupported"));
    // Export takes the id from the preset rather than from an image, so the preset itself has to
    // carry the unknown id here.
    p->setPresetTypeId(9999);
    QCOMPARE(failure<TreeExportFailure>([&] { c.binaryFromPreset(*p); }),
             QStringLiteral("Unsupported PTI for binary export: 9999"));
    // The first 40 bytes still contain the unknown id at byte 28, yet the size is what gets
    // reported. The length is therefore checked before the id is judged.
    QCOMPARE(failure<TreeImportFailure>([&] { c.presetFromBinary(img.left(40)); }),
             QStringLiteral("Filesize too small (40, expected >60)"));
}

void TestBinaryConverter::splitsIntoParts()
{
    binaryConverterTestRepo repo(&d);
    BinaryConverter c(&repo);
    auto p = preset6500(d);
    DeviceData dev;
    dev.append(QByteArray(DeviceData::EntrySize, '\0'));
    // The trivial preprocessor returns an empty list of parts, which means "not split". The
    // converter must then export the preset itself, giving one image equal to that of
    // binaryFromPreset().
    const QVector<QByteArray> one = c.binariesFromPreset(*p, dev, TrivialPresetPreprocessor());
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first(), c.binaryFromPreset(*p));
    const QVector<QByteArray> two = c.binariesFromPreset(*p, dev, TwoParts());
    QCOMPARE(two.size(), 2);
    // Byte 57 is expected to match the output count TwoParts gave each part, 1 and then 2. This
    // shows that the images come from the parts, in their order, and not twice from the source
    // preset.
    QCOMPARE(quint8(two[0][57]), quint8(1));
    QCOMPARE(quint8(two[1][57]), quint8(2));
}

void TestBinaryConverter::exportsFiles()
{
    binaryConverterTestRepo repo(&d);
    PresetImageExporter exporter(&repo);
    auto p = preset6500(d);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString raw = dir.filePath("preset.bin");
    const QString text = dir.filePath("preset.c");
    QVERIFY(exporter.writeImageFile(*p, raw));
    // The last argument is the reverse flag of cArrayText(). The same value has to be used in the
    // comparison below, or the words would differ in byte order.
    QVERIFY(exporter.writeCArrayFile(*p, text, true));
    const QByteArray img = BinaryConverter(&repo).binaryFromPreset(*p);
    QFile f(raw);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), img);
    QFile t(text);
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), cArrayText(img, true));
    // A path that cannot be opened is reported by returning false, whereas a preset that cannot be
    // converted throws, as the next check shows. Callers have to handle both.
    QVERIFY(!exporter.writeImageFile(*p, dir.filePath("missing/folder/preset.bin")));
    p->setPresetTypeId(9999);
    QVERIFY_EXCEPTION_THROWN(exporter.writeImageFile(*p, dir.filePath("other.bin")), TreeExportFailure);
    QVERIFY(!QFile::exists(dir.filePath("other.bin")));
}

// No family stores a negative number: every field of every layout is
// unsigned, so a value below 0 is refused with its field named instead of
// reaching the device as a large one.
void TestBinaryConverter::negativeValuesAreRefusedByEveryFamily_data()
{
    // Each row names a definition file, its preset type id and one item to spoil. The refusal
    // column holds just the part of the message that varies; the test adds the common beginning.
    QTest::addColumn<QString>("fax");
    QTest::addColumn<int>("pti");
    QTest::addColumn<QString>("parent"); // the device's child, one of it
    QTest::addColumn<QString>("item");   // the parent's child that holds -1
    QTest::addColumn<QString>("refusal");
    QTest::newRow("ZorBin output gain") << ":/fax/dsp.fax" << 6500 << "output" << "gain"
                                        << "-1 does not fit the 16-bit field at byte 42 of ZorBin::tOutput";
    QTest::newRow("RqBin output delay") << ":/fax/rq.fax" << 251 << "output" << "delay"
                                        << "-1 does not fit the 16-bit field at byte 18 of RqBin::tOutput";
    // For a nested structure the message names that structure, here Pxa::tHardwareInput, and
    // counts the byte from its start. That is why the offset is 0 although the field belongs to a
    // larger image.
    QTest::newRow("RqBin hardware input gain")
        << ":/fax/rq.fax" << 251 << "xhardwareinput" << "gain"
        << "-1 does not fit the 16-bit field at byte 0 of Pxa::tHardwareInput";
    QTest::newRow("GeskBin output delay") << ":/fax/gesk.fax" << 252 << "output" << "delay"
                                          << "-1 does not fit the 16-bit field at byte 36 of GeskBin::tOutput";
    QTest::newRow("DAXoverBin output gain") << ":/fax/dsp_amp_xover.fax" << 4000 << "output" << "gain"
                                            << "-1 does not fit the 16-bit field at byte 42 of DAXoverBin::tOutput";
    QTest::newRow("DAXoverBin nominal band")
        << ":/fax/dsp_amp_xover.fax" << 4000 << "speaker-meta" << "nominal-band"
        << "-1 does not fit the 16-bit field at byte 0 of Pxa::tSpeakerMeta";
    // The one row with an 8-bit field, so the width in the message is checked too and not just
    // assumed to be 16.
    QTest::newRow("DAGlobalBin output amplifier channel")
        << ":/fax/dsp_amp_global.fax" << 4001 << "output" << "amp-channel"
        << "-1 does not fit the 8-bit field at byte 17 of DAGlobalBin::tOutput";
}

void TestBinaryConverter::negativeValuesAreRefusedByEveryFamily()
{
    QFETCH(QString, fax);
    QFETCH(int, pti);
    QFETCH(QString, parent);
    QFETCH(QString, item);
    QFETCH(QString, refusal);
    OneFamilyRepo repo(fax, pti);
    // The description belongs to repo, so repo has to be declared before preset: locals are
    // destroyed in reverse order, and the preset then goes first.
    DPreset preset(repo.presetDescriptionForPti(pti));
    preset.setPresetTypeId(pti);
    // Some descriptions create the child from the start and others begin with none. One is added
    // just where it is missing, so that a count fixed by the description is left alone.
    if (!preset.deviceItem()->hasChild(parent))
        preset.setChildCount(TIAddr{"device"}, parent, 1);
    // Sets the stored number itself, so -1 arrives at the mapper unscaled and appears as "-1" in
    // the refusal.
    preset.deviceItem()->child(parent)->child(item)->setBinaryValue(-1);
    QCOMPARE(failure<TreeExportFailure>([&] { BinaryConverter(&repo).binaryFromPreset(preset); }),
             QStringLiteral("Preset does not fit the image: ") + refusal);
}

// Every way an image leaves the library refuses the value the same way, and
// no file is left behind.
void TestBinaryConverter::everyExportRefusesANegativeValue_data()
{
    // The door string selects the export call in the test. Strings without a branch of their own
    // run the last one, so a new way of exporting needs a new branch as well as a new row.
    QTest::addColumn<QString>("door");
    QTest::newRow("image") << "image";
    QTest::newRow("images of the parts") << "parts";
    QTest::newRow("image file") << "image file";
    QTest::newRow("C array file") << "C array file";
    QTest::newRow("image and C array files") << "both files";
}

void TestBinaryConverter::everyExportRefusesANegativeValue()
{
    QFETCH(QString, door);
    binaryConverterTestRepo repo(&d);
    auto p = preset6500(d);
    p->setChildCount(TIAddr{"device"}, "output", 1);
    // Output 0 exists because the count was set to 1 just before. TwoParts keeps at least one
    // output in each clone, so the value also reaches the images of the parts.
    p->item(TIAddr{"device", "output", 0})->child("gain")->setBinaryValue(-1);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath("preset.bin");
    const QString source = dir.filePath("preset.c");
    const BinaryConverter converter(&repo);
    PresetImageExporter exporter(&repo);
    // The calls share one lambda so that all doors are held to the same exception type and text.
    // The device data may be empty for the parts, since TwoParts ignores it.
    const QString refusal = failure<TreeExportFailure>([&] {
        if (door == QLatin1String("image"))
            converter.binaryFromPreset(*p);
        else if (door == QLatin1String("parts"))
            converter.binariesFromPreset(*p, DeviceData(), TwoParts());
        else if (door == QLatin1String("image file"))
            exporter.writeImageFile(*p, image);
        else if (door == QLatin1String("C array file"))
            exporter.writeCArrayFile(*p, source, false);
        else
            exporter.writeImageAndCArray(*p, image, source, false, nullptr);
    });
    QCOMPARE(refusal, QStringLiteral("Preset does not fit the image: -1 does not fit the 16-bit field at byte 42 of "
                                     "ZorBin::tOutput"));
    // Both paths are checked on every row. The combined export is the reason: a refusal must leave
    // neither the image nor the C source behind.
    QVERIFY(!QFile::exists(image));
    QVERIFY(!QFile::exists(source));
}

void TestBinaryConverter::carriesCustomControllerValues()
{
    Pxa::registerMetaTypes();
    VirtualMatrixRepo repo;
    const BinaryConverter converter(&repo);

    // A block opens with two bytes. 01 00 and 03 00 differ in the bit worth 2, which is read as
    // the bypass flag; 05 00 is refused, and a refusal is an empty result rather than an
    // exception.
    QCOMPARE(converter.cusConValuesFromBinary(QByteArray::fromHex("0100"))->isBypass, false);
    QVERIFY(converter.cusConValuesFromBinary(QByteArray::fromHex("0100"))->ctlValues.isEmpty());
    QCOMPARE(converter.cusConValuesFromBinary(QByteArray::fromHex("0300"))->isBypass, true);
    QVERIFY(!converter.cusConValuesFromBinary(QByteArray::fromHex("0500")));

    // A muted gain of 0 dB: "gain" is stored times 10 plus 800.
    CusConCtlValue gain;
    gain.type = quint8(Gain);
    gain.value = QVariant::fromValue(CusConGainValue(true, 0.0));
    // The payload is one byte for muted, 01, and the stored gain in little-endian order: 0.0 * 10
    // + 800 = 800 = 0x0320, written 20 03.
    QCOMPARE(converter.ctlValuePayload(gain).toHex(), QByteArray("012003"));
    // The payload does not say what kind of value it holds, so the type has to be passed in beside
    // it.
    QCOMPARE(converter.ctlValueFromPayload(QByteArray::fromHex("012003"), quint8(Gain), 6502)->value<CusConGainValue>(),
             CusConGainValue(true, 0.0));

    CusConValues values;
    values.isBypass = true;
    gain.isBypass = true;
    CusConCtlValue mute;
    mute.type = quint8(Mute);
    mute.value = QVariant::fromValue(PartiallyMuted);
    values.ctlValues = {gain, mute};
    const QByteArray block = converter.cusConValuesToBinary(values);
    // After the header 03 00, each entry is type, bypass flag, payload length and payload. The
    // gain is 00 01 03 with the payload 01 20 03, and the mute is 02 00 01 with the payload 02.
    QCOMPARE(block.toHex(), QByteArray("0300" "000103012003" "02000102"));
    // ctlValuesToBinary() writes the entries without the header, so its result equals the block
    // from byte 2 on. ctlValuesFromBinary() below expects that same form.
    QCOMPARE(converter.ctlValuesToBinary(values.ctlValues), block.mid(2));
    const auto back = converter.cusConValuesFromBinary(block);
    QVERIFY(back);
    QCOMPARE(back->ctlValues.size(), 2);
    QCOMPARE(back->ctlValues.at(1).value.value<CusConMuteValue>(), PartiallyMuted);
    QCOMPARE(converter.ctlValuesFromBinary(block.mid(2))->size(), 2);

    EqBand band;
    band.frequency = 1000;
    band.eqType = 4;
    band.quality = 0.7;
    band.gain = -3;
    band.active = true;
    const CusConEqValue bands({band});
    // One band takes 12 bytes. The decoder is told the number of bands, so the count given must
    // match the one that was encoded.
    QCOMPARE(converter.eqBandsToBinary(bands).size(), 12);
    QCOMPARE(converter.eqBandsFromBinary(converter.eqBandsToBinary(bands), 1)->bandCount(), 1);

    // Without a repository nothing decodes and nothing encodes.
    const BinaryConverter bare(nullptr);
    // These are bytes that decoded correctly above, so the missing repository is the sole reason
    // for the empty results. Encoding has no empty result to return and throws instead.
    QVERIFY(!bare.cusConValuesFromBinary(QByteArray::fromHex("0100")));
    QVERIFY(!bare.ctlValueFromPayload(QByteArray::fromHex("012003"), quint8(Gain), 6502));
    QVERIFY_EXCEPTION_THROWN(bare.ctlValuePayload(gain), IllegalCusConValue);
}

// The class with Q_OBJECT is declared in this source file, so the .moc file has to be included
// here, after the declaration, for its meta-object code to be built.
HALCYRA_TEST_MAIN(TestBinaryConverter)
#include "tst_binaryconverter.moc"

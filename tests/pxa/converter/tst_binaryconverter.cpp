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
    explicit binaryConverterTestRepo(ZorBinDescriptions *d) : m_d(d) {}
    PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == 6500 ? &m_d->zor6500 : pti == 6401 ? &m_d->zor6401 : nullptr;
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
        for (int n : {1, 2}) {
            DPreset *p = preset.clone();
            p->setChildCount(TIAddr{"device"}, "output", n);
            parts << p;
        }
        return parts;
    }
    DPreset *unprocess(const QList<DPreset *> &parts, const DeviceData &) const override { return parts.first(); }
};

std::unique_ptr<DPreset> preset6500(ZorBinDescriptions &d)
{
    auto p = std::make_unique<DPreset>(&d.zor6500);
    p->setPresetTypeId(6500);
    p->deviceItem()->child("xover-type")->setBinaryValue(4);
    p->deviceItem()->child("name")->setValue(QStringLiteral("Converter"));
    return p;
}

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
    void carriesCustomControllerValues();

private:
    ZorBinDescriptions d;
};

void TestBinaryConverter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestBinaryConverter::choosesMapperByPresetType()
{
    binaryConverterTestRepo repo(&d);
    BinaryConverter c(&repo);
    auto p = preset6500(d);
    const QByteArray img = c.binaryFromPreset(*p);
    QCOMPARE(qFromLittleEndian<quint32>(img.constData() + 28), 6500u);
    std::unique_ptr<DPreset> back(c.presetFromBinary(img));
    QCOMPARE(back->presetTypeId(), 6500);
    QCOMPARE(presetDeviceName(*back), QStringLiteral("Converter"));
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
    const char pti9999[4] = {char(0x0F), char(0x27), 0, 0};
    img.replace(28, 4, pti9999, 4);
    QCOMPARE(failure<TreeImportFailure>([&] { c.presetFromBinary(img); }),
             QStringLiteral("Preset has unsupported type id: 9999"));
    QCOMPARE(failure<TreeImportFailure>([&] { c.patchPresetName(img, "x"); }),
             QStringLiteral("Patch name failed: PTI 9999 unsupported"));
    p->setPresetTypeId(9999);
    QCOMPARE(failure<TreeExportFailure>([&] { c.binaryFromPreset(*p); }),
             QStringLiteral("Unsupported PTI for binary export: 9999"));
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
    const QVector<QByteArray> one = c.binariesFromPreset(*p, dev, TrivialPresetPreprocessor());
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first(), c.binaryFromPreset(*p));
    const QVector<QByteArray> two = c.binariesFromPreset(*p, dev, TwoParts());
    QCOMPARE(two.size(), 2);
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
    QVERIFY(exporter.writeCArrayFile(*p, text, true));
    const QByteArray img = BinaryConverter(&repo).binaryFromPreset(*p);
    QFile f(raw);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), img);
    QFile t(text);
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), cArrayText(img, true));
    QVERIFY(!exporter.writeImageFile(*p, dir.filePath("missing/folder/preset.bin")));
    p->setPresetTypeId(9999);
    QVERIFY_EXCEPTION_THROWN(exporter.writeImageFile(*p, dir.filePath("other.bin")), TreeExportFailure);
    QVERIFY(!QFile::exists(dir.filePath("other.bin")));
}

void TestBinaryConverter::carriesCustomControllerValues()
{
    Pxa::registerMetaTypes();
    VirtualMatrixRepo repo;
    const BinaryConverter converter(&repo);

    QCOMPARE(converter.cusConValuesFromBinary(QByteArray::fromHex("0100"))->isBypass, false);
    QVERIFY(converter.cusConValuesFromBinary(QByteArray::fromHex("0100"))->ctlValues.isEmpty());
    QCOMPARE(converter.cusConValuesFromBinary(QByteArray::fromHex("0300"))->isBypass, true);
    QVERIFY(!converter.cusConValuesFromBinary(QByteArray::fromHex("0500")));

    // A muted gain of 0 dB: "gain" is stored times 10 plus 800.
    CusConCtlValue gain;
    gain.type = quint8(Gain);
    gain.value = QVariant::fromValue(CusConGainValue(true, 0.0));
    QCOMPARE(converter.ctlValuePayload(gain).toHex(), QByteArray("012003"));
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
    QCOMPARE(block.toHex(), QByteArray("0300" "000103012003" "02000102"));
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
    QCOMPARE(converter.eqBandsToBinary(bands).size(), 12);
    QCOMPARE(converter.eqBandsFromBinary(converter.eqBandsToBinary(bands), 1)->bandCount(), 1);

    // Without a repository nothing decodes and nothing encodes.
    const BinaryConverter bare(nullptr);
    QVERIFY(!bare.cusConValuesFromBinary(QByteArray::fromHex("0100")));
    QVERIFY(!bare.ctlValueFromPayload(QByteArray::fromHex("012003"), quint8(Gain), 6502));
    QVERIFY_EXCEPTION_THROWN(bare.ctlValuePayload(gain), IllegalCusConValue);
}

HALCYRA_TEST_MAIN(TestBinaryConverter)
#include "tst_binaryconverter.moc"

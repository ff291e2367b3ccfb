#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/daglobalbin/daglobalbinaddressschemer.h"
#include "pxa/daglobalbin/daglobalbindeviceblock.h"
#include "pxa/daglobalbin/daglobalbininputblock.h"
#include "pxa/daglobalbin/daglobalbinoutputblock.h"
#include "pxa/daglobalbin/speakerpresetref.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using DAGlobalBin::AddressSchemer;
using Image = LaidOutImage<DAGlobalBin::DeviceBlock>;

namespace {

// The maxima of the global preset description: 4 inputs, 4 amplifier
// modules, 24 EQs per input; and a speaker preset reference item.
Pxa::PresetDescription *globalDescription()
{
    auto *d = new Pxa::PresetDescription;
    for (const char *tag : {"device", "input", "amp", "eq", "speaker-preset-ref"})
        d->addItemDescription(QLatin1String(tag), QLatin1String(tag), QMetaType::Void);
    for (const char *tag : {"product-line-id", "speaker-component-id", "preset-id"})
        d->addItemDescription(QLatin1String(tag), QLatin1String(tag), QMetaType::QString);
    d->connectChild("device", "input", 0, 4);
    d->connectChild("device", "amp", 0, 4);
    d->connectChild("input", "eq", 0, 24);
    d->connectChild("speaker-preset-ref", "product-line-id", 1, 1);
    d->connectChild("speaker-preset-ref", "speaker-component-id", 1, 1);
    d->connectChild("speaker-preset-ref", "preset-id", 0, 1);
    return d;
}

} // namespace

class TestDAGlobalBinLayout : public QObject
{
    Q_OBJECT

    QScopedPointer<Pxa::PresetDescription> desc;

private slots:
    void initTestCase() { desc.reset(globalDescription()); }

    void sections_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QVector<quint32>>("starts");
        QTest::addColumn<quint32>("size");
        // Input records, outputs, amps, references, EQ slots, names.
        QTest::newRow("four outputs") << 4 << QVector<quint32>{100, 244, 324, 468, 676, 1828} << quint32(1948);
        QTest::newRow("no output") << 0 << QVector<quint32>{100, 244, 244, 388, 596, 1748} << quint32(1868);
    }
    void sections()
    {
        QFETCH(int, outputs);
        QFETCH(QVector<quint32>, starts);
        QFETCH(quint32, size);
        const AddressSchemer s(*desc, 4, outputs);
        QCOMPARE((QVector<quint32>{s.inputsOffset(), s.outputsOffset(), s.ampsOffset(), s.speakerPresetRefOffset(0),
                                   s.inputEqOffset(0), s.namesOffset()}),
                 starts);
        QCOMPARE(s.imageSize(), size);
        QCOMPARE(s.crcLength(), size);
        QCOMPARE(int(s.inputEqCount()), 24);
        QCOMPARE(int(s.ampCount()), 4);
        QCOMPARE(s.inputEqOffset(3), starts[4] + 12 * 24 * 3);
        QCOMPARE(s.channelNameOffset(3), starts[5] + 24 * 4);
    }

    void layoutLinks()
    {
        const AddressSchemer s(*desc, 4, 4);
        const Image image(s);
        QCOMPARE(image.u32At(60), quint32(1828));
        QCOMPARE(image.u32At(64), quint32(100));
        QCOMPARE(image.u32At(68), quint32(244));
        QCOMPARE(image.u32At(72), quint32(324));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(image.u32At(100 + 36 * i + 0), quint32(1828 + 24 * (i + 1)));
            QCOMPARE(image.u32At(100 + 36 * i + 4), quint32(468 + 52 * i));
            QCOMPARE(image.u32At(100 + 36 * i + 8), quint32(676 + 288 * i));
            QCOMPARE(image.u32At(100 + 36 * i + 30) & 0xFFFF, quint32(0)); // no input present yet
        }
        // Output records hold no addresses.
        QCOMPARE(image.bytes.mid(244, 80), QByteArray(80, '\0'));
    }

    void fieldsRoundTrip()
    {
        const AddressSchemer s(*desc, 4, 4);
        Image image(s);
        DAGlobalBin::DeviceBlock dev(image.bounds, quint32(60));
        dev.setName(QStringLiteral("Global"));
        dev.setAnalogGain(1300);
        dev.setAesGain(1100);
        dev.setUltimoGain(1000);
        dev.setStatus(DAGlobalBin::DeviceBlock::FallbackToAes, true);
        dev.setSampleRate(3);
        dev.setAmpCount(2);
        dev.setAmpId(1, QStringLiteral("amp-b"));
        dev.setAmpOpMode(1, 2);
        DAGlobalBin::InputBlock in = dev.input(2);
        in.setName(QStringLiteral("Stage left"));
        in.setColour(0xff112233u);
        in.setDelay192(192000);
        in.setGain(1234);
        in.setInputType(5);
        in.setStatus(DAGlobalBin::InputBlock::Present, true);
        in.setStatus(DAGlobalBin::InputBlock::PhaseInversion, true);
        in.setStatus(DAGlobalBin::InputBlock::Taken, true);
        DAGlobalBin::OutputBlock out = dev.output(3);
        out.setInputRef(2);
        out.setSpeakerComponentChannelId(7);
        out.setAmpRef(1);
        out.setAmpChannel(8);
        out.setStatus(DAGlobalBin::OutputBlock::Solo, true);

        // Bytes by hand.
        QCOMPARE(image.bytes.mid(60 + 28, 10).toHex(), QByteArray("14054c04e80302000302"));
        QCOMPARE(image.bytes.mid(100 + 72 + 12, 8).toHex(), QByteArray("332211ff00ee0200"));
        QCOMPARE(quint8(image.bytes[100 + 72 + 30]), quint8(0x61));
        QCOMPARE(image.bytes.mid(244 + 60 + 12, 6).toHex(), QByteArray("020002070108"));
        QCOMPARE(image.bytes.mid(324 + 36, 33), QByteArray("amp-b") + QByteArray(27, '\0') + '\x02');

        const DAGlobalBin::DeviceBlock back(image.bounds, quint32(60));
        QCOMPARE(back.name(), QStringLiteral("Global"));
        QCOMPARE(int(back.ampCount()), 2);
        QCOMPARE(back.ampId(1), QStringLiteral("amp-b"));
        QCOMPARE(back.ampId(0), QString());
        QCOMPARE(int(back.ampOpMode(1)), 2);
        QCOMPARE(back.input(2).name(), QStringLiteral("Stage left"));
        QCOMPARE(back.input(2).colour(), 0xff112233u);
        QCOMPARE(back.input(2).delay192(), 192000u);
        QVERIFY(back.input(2).status(DAGlobalBin::InputBlock::PhaseInversion));
        QVERIFY(!back.input(2).status(DAGlobalBin::InputBlock::Mute));
        QCOMPARE(int(back.output(3).ampChannel()), 8);
        QVERIFY(back.status(DAGlobalBin::DeviceBlock::FallbackToAes));
        QVERIFY(!back.status(DAGlobalBin::DeviceBlock::FallbackToAnalog));
    }

    void speakerPresetRefs()
    {
        const AddressSchemer s(*desc, 4, 0);
        Image image(s);
        DAGlobalBin::InputBlock in = DAGlobalBin::DeviceBlock(image.bounds, quint32(60)).input(1);
        Pxa::TreeItem ref(desc->itemDescription("speaker-preset-ref"), true);
        ref.setChildValue("product-line-id", QStringLiteral("kv.line"));
        ref.setChildValue("speaker-component-id", QString(16, QLatin1Char('c')));
        QVERIFY_EXCEPTION_THROWN(Pxa::writeSpeakerPresetRef(&ref, in.speakerPresetRef()), Pxa::ChildNotFoundError);
        ref.addChild(QStringLiteral("preset-id"));
        ref.setChildValue("preset-id", QStringLiteral("p1"));
        Pxa::writeSpeakerPresetRef(&ref, in.speakerPresetRef());
        const QByteArray record = image.bytes.mid(388 + 52, 52);
        QCOMPARE(record, QByteArray("kv.line") + QByteArray(9, '\0') + QByteArray(15, 'c') + '\0' + QByteArray("p1")
                     + QByteArray(18, '\0'));
        QCOMPARE(Pxa::readSpeakerPresetRef(in.speakerPresetRef()),
                 (QStringList{"kv.line", QString(15, QLatin1Char('c')), "p1"}));
        image.bytes[388 + 52 + 31] = 'x';
        QVERIFY_EXCEPTION_THROWN(Pxa::readSpeakerPresetRef(in.speakerPresetRef()), Pxa::TreeImportFailure);
    }

    void refusedAccesses()
    {
        const AddressSchemer s(*desc, 4, 0);
        Image image(s);
        DAGlobalBin::DeviceBlock dev(image.bounds, quint32(60));
        try {
            (void)dev.amp(100);
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("pointer<Pxa::tAmp> out of bounds"));
        }
        dev.setAmpId(0, QString(40, QLatin1Char('a')));
        QCOMPARE(dev.ampId(0), QString(31, QLatin1Char('a')));
        for (int i = 0; i < 32; ++i)
            image.bytes[244 + i] = 'a';
        QVERIFY_EXCEPTION_THROWN((void)dev.ampId(0), Pxa::TreeImportFailure);
        putU32(image.bytes, 100 + 8, 1860);
        QVERIFY_EXCEPTION_THROWN((void)dev.input(0).biquad(0).flags(), Pxa::TreeImportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(*desc, 4, 256), Pxa::TreeExportFailure);
    }
};

HALCYRA_TEST_MAIN(TestDAGlobalBinLayout)
#include "tst_daglobalbinlayout.moc"

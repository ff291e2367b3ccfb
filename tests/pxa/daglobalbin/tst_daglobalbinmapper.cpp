#include <QtTest>

#include <memory>

#include "pxa/tree/treeerrors.h"
#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "support/faxdescription.h"
#include "support/recordedimage.h"
#include "support/testmain.h"

using Pxa::TreeItem;

namespace {

void dump(const TreeItem *item, const QString &prefix, QStringList &out)
{
    const QString here =
        prefix + QLatin1Char('/') + item->xmlTag() + QLatin1Char('[') + QString::number(item->indexAmongSiblings()) + ']';
    out.append(here + QLatin1Char('=') + item->valueToString());
    for (const TreeItem *c : item->children())
        dump(c, here, out);
}

QStringList dumpOf(const Pxa::DPreset &preset)
{
    QStringList out;
    dump(preset.item(Pxa::TIAddr{QStringLiteral("device")}), QString(), out);
    return out;
}

} // namespace

class TestDAGlobalBinMapper : public QObject
{
    Q_OBJECT

    Pxa::PresetDescription desc;

    // A global preset with non-default values in every field the image holds:
    // two inputs (the first with three EQs), four outputs, two amplifier modules.
    Pxa::DPreset *makePreset(DAGlobalBin::PresetBinaryFileMapper &mapper)
    {
        Pxa::DPreset *preset = mapper.newPreset();
        preset->setPresetTypeId(4001);
        const Pxa::TIAddr root{QStringLiteral("device")};
        TreeItem *device = preset->item(root);
        device->setChildValue("name", QStringLiteral("Global \xe9"));
        device->setChildValue("analog-gain", 3.5);
        device->setChildValue("aes-gain", -6.0);
        device->setChildValue("ultimo-gain", -12.5);
        device->setChildBinaryValue("samplerate", 1);
        device->setChildValue("fallback-to-aes", true);
        preset->setChildCount(root, "input", 2);
        preset->setChildCount(root, "output", 4);
        preset->setChildCount(root, "amp", 2);
        TreeItem *in0 = device->child("input", 0);
        in0->setChildValue("name", QStringLiteral("Stage L"));
        in0->setChildValue("colour", QColor(0x11, 0x22, 0x33));
        in0->setChildValue("gain", -3.5);
        in0->setChildValue("delay192", 1920);
        in0->setChildBinaryValue("inputtype", 3);
        in0->setChildValue("mute", true);
        in0->setChildValue("bypass-eq", true);
        in0->setChildValue("phase-inversion", true);
        TreeItem *ref = in0->child("speaker-preset-ref");
        ref->setChildValue("product-line-id", QStringLiteral("kv"));
        ref->setChildValue("speaker-component-id", QStringLiteral("top"));
        ref->setChildValue("preset-id", QStringLiteral("p1"));
        in0->setChildCount("eq", 3);
        for (int e = 0; e < 3; ++e) {
            TreeItem *eq = in0->child("eq", e);
            eq->setChildValue("frequency", 100.0 * (e + 1));
            eq->setChildValue("gain", -2.0 * e);
            eq->setChildValue("active", e != 1);
        }
        TreeItem *in1 = device->child("input", 1);
        in1->setChildValue("name", QStringLiteral("Stage R"));
        in1->setChildValue("solo", true);
        in1->setChildValue("bypass-delay", true);
        const int inputRefs[] = {0, 0, 255, 3};
        for (int j = 0; j < 4; ++j) {
            TreeItem *out = device->child("output", j);
            out->setChildValue("input-ref", inputRefs[j]);
            out->setChildValue("speaker-component-channel-id", j + 1);
            out->setChildValue("amp-ref", j / 2);
            out->setChildValue("amp-channel", j % 2 + 1);
            out->setChildValue("mute", j == 1);
            out->setChildValue("solo", j == 2);
        }
        for (int k = 0; k < 2; ++k) {
            TreeItem *amp = device->child("amp", k);
            amp->setChildValue("amp-id", QStringLiteral("module-%1").arg(k));
            amp->setChildBinaryValue("op-mode", k + 1);
        }
        return preset;
    }

private slots:
    void initTestCase()
    {
        readFaxDescription(QStringLiteral(":/fax/dsp_amp_global.fax"), &desc);
    }

    void roundTrip()
    {
        DAGlobalBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QByteArray image = mapper.writeImage(*preset);
        QCOMPARE(image.size(), 1948);
        QCOMPARE(int(quint8(image[60 + 37])), 2);      // module count
        QCOMPARE(int(quint8(image[100 + 30])), 0x01 | 0x02 | 0x10 | 0x20 | 0x40); // input 0, taken
        QCOMPARE(int(quint8(image[136 + 30])), 0x01 | 0x04 | 0x08);             // input 1, not taken
        QCOMPARE(image.mid(172 + 12, 24), QByteArray(24, '\0'));                 // inputs 2 and 3 absent:
        QCOMPARE(image.mid(208 + 12, 24), QByteArray(24, '\0'));                 // links only
        QCOMPARE(int(quint8(image[676 + 4 + 1])) & 0xF0, 0xD0);                 // EQ 0: valid, EQ, active
        QCOMPARE(int(quint8(image[676 + 12 + 4 + 1])) & 0xF0, 0xC0);            // EQ 1: inactive
        QCOMPARE(image.mid(676 + 36, 12), QByteArray(12, '\0'));                // slot 3 unused
        QCOMPARE(image.mid(468, 3), QByteArray("kv\0", 3));
        QCOMPARE(quint16(quint8(image[50]) | quint8(image[51]) << 8) & 0x8000, 0x8000);

        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->presetTypeId(), 4001);
        QCOMPARE(dumpOf(*back), dumpOf(*preset));
        QCOMPARE(mapper.writeImage(*back), image);
    }

    // The image of a fixed preset holds the bytes recorded for it, and the
    // recorded bytes read and written again stay the same.
    void writesTheRecordedImage()
    {
        DAGlobalBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QString difference = HalcyraTest::differenceFromRecordedImage(
            mapper, *preset, QStringLiteral("pxa/daglobalbin/images/global.bin"), true);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void noOutputsIsShorter()
    {
        DAGlobalBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        preset->setChildCount(Pxa::TIAddr{QStringLiteral("device")}, "output", 0);
        const QByteArray image = mapper.writeImage(*preset);
        QCOMPARE(image.size(), 1948 - 80);
        // No output takes an input.
        QCOMPARE(int(quint8(image[100 + 30]) & 0x40), 0);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(dumpOf(*back), dumpOf(*preset));
    }

    void emptyModuleIdsAreSkipped()
    {
        DAGlobalBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        QByteArray image = mapper.writeImage(*preset);
        image[324] = 0; // module 0's id
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        const TreeItem *device = back->item(Pxa::TIAddr{QStringLiteral("device")});
        QCOMPARE(device->childCount("amp"), 1);
        QCOMPARE(device->child("amp")->childValue("amp-id").toString(), QStringLiteral("module-1"));
    }

    void refusedImages()
    {
        DAGlobalBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        QByteArray image = mapper.writeImage(*preset);
        QByteArray unterminated = image;
        for (int i = 0; i < 16; ++i)
            unterminated[468 + 16 + i] = 'c';
        QVERIFY_EXCEPTION_THROWN(mapper.readImage(unterminated), Pxa::TreeImportFailure);
        QVERIFY_EXCEPTION_THROWN(mapper.readImage(image.left(1000)), Pxa::TreeImportFailure);
        // A preset name longer than its field is cut so that it reads back.
        const QByteArray renamed = mapper.patchPresetName(image, QString(30, QLatin1Char('n')));
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(renamed));
        QCOMPARE(back->item(Pxa::TIAddr{QStringLiteral("device")})->childValue("name").toString(),
                 QString(23, QLatin1Char('n')));
    }
};

HALCYRA_TEST_MAIN(TestDAGlobalBinMapper)
#include "tst_daglobalbinmapper.moc"

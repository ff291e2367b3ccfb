/*
 * Takes presets through RqBin::PresetBinaryFileMapper to an image and back. makePreset builds a
 * preset with the wanted numbers of outputs and hardware inputs and lets perturb move its values
 * off their defaults; the tests then compare tree dumps, image bytes or single values. Other cases
 * edit single bytes of a good image to imitate older versions and invalid files. The mappers point
 * to the description member, which initTestCase must have read first.
 */
#include <QtTest>

#include <memory>

#include "pxa/tree/treeerrors.h"
#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/faxdescription.h"
#include "support/recordedimage.h"
#include "support/mappertree.h"
#include "support/testmain.h"

using MapperTree::dumpOf;
using Pxa::TreeItem;

namespace {

// Moves every leaf value off its default by one binary step (flags flipped,
// list indexes moved, texts and taps filled), so that no field can pass a
// round trip by staying zero.
void perturb(TreeItem *item, int salt)
{
    // The order of the cases matters: fir is recognised by its tag, and an item with a value list
    // is moved within that list even if its type is numeric.
    const Pxa::TreeItemDescription *d = item->description();
    const QString tag = item->xmlTag();
    if (tag == QLatin1String("fir")) {
        // The tap counts match the FIR sections of the image, 4096 bytes for an input and 2048 for
        // an output.
        const int n = item->parentItem()->xmlTag() == QLatin1String("input") ? 1024 : 512;
        FloatVector taps(n);
        for (int i = 0; i < n; ++i)
            taps[i] = float(0.001 * (i % 97) - 0.03 * salt);
        item->setValue(QVariant::fromValue(taps));
    } else if (d->valueType() == QMetaType::Bool) {
        item->setValue(!item->value().toBool());
    } else if (d->isEnum() || !d->valueList().isEmpty()) {
        const int n = d->valueList().size();
        const int b = d->binaryValueFromVariant(item->value());
        // Steps back from the last entry: with four entries, 2 becomes 3 and 3 becomes 2.
        item->setBinaryValue(b + 1 < n ? b + 1 : b - 1);
    } else if (d->valueType() == QMetaType::Int || d->valueType() == QMetaType::Double) {
        const int b = d->binaryValueFromVariant(item->value());
        // An odd salt moves by two steps, an even one by one. A value of 10 becomes 8 or 9, and 0
        // becomes 2 or 1.
        item->setBinaryValue(b > 0 ? b - 1 - salt % 2 : b + 1 + salt % 2);
    } else if (d->valueType() == QMetaType::QString) {
        item->setValue(QStringLiteral("%1 %2").arg(tag.left(8)).arg(salt));
    }
    // Siblings get consecutive salts, so the children of the root with salt 1 have 8, 9, 10 and so
    // on. This gives the names and taps of two outputs different values, and an exchange of
    // channels shows up.
    int i = 0;
    for (TreeItem *c : item->children())
        perturb(c, salt * 7 + ++i);
}

} // namespace

class TestRqBinMapper : public QObject
{
    Q_OBJECT

    Pxa::PresetDescription desc;

    // The caller owns the preset. The child counts are set before perturb runs, since items added
    // later would keep their defaults.
    Pxa::DPreset *makePreset(RqBin::PresetBinaryFileMapper &mapper, int outputs, int hardwareInputs)
    {
        Pxa::DPreset *preset = mapper.newPreset();
        preset->setPresetTypeId(251);
        const Pxa::TIAddr root{QStringLiteral("device")};
        preset->setChildCount(root, "output", outputs);
        preset->setChildCount(root, "xhardwareinput", hardwareInputs);
        perturb(preset->item(root), 1);
        return preset;
    }

private slots:
    void initTestCase()
    {
        readFaxDescription(QStringLiteral(":/fax/rq.fax"), &desc);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("size");
        QTest::newRow("one output") << 1 << 6948;
        QTest::newRow("two outputs") << 2 << 9244;
    }
    void roundTrip()
    {
        QFETCH(int, outputs);
        QFETCH(int, size);
        RqBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, outputs, 3));
        const QByteArray image = mapper.writeImage(*preset);
        // The sizes are those AddressSchemer gives for the same number of outputs.
        QCOMPARE(image.size(), size);
        QCOMPARE(quint8(image[44]), quint8(0xFF)); // CRC of no bytes
        QCOMPARE(quint8(image[45]), quint8(0xFF));
        QCOMPARE(quint8(image[51]) & 0xC0, 0x80);  // valid, biquads not calculated
        QCOMPARE(int(quint8(image[56])), 1);
        QCOMPARE(int(quint8(image[57])), outputs);

        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->presetTypeId(), 251);
        QCOMPARE(dumpOf(*back), dumpOf(*preset));
        // Writing again also covers image bytes that the tree dump does not show.
        QCOMPARE(mapper.writeImage(*back), image);
    }

    // The images of fixed presets hold the bytes recorded for them, and the
    // recorded bytes read and written again stay the same.
    void writesTheRecordedImages_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("one output") << 1 << "pxa/rqbin/images/oneoutput.bin";
        QTest::newRow("two outputs") << 2 << "pxa/rqbin/images/twooutputs.bin";
    }
    void writesTheRecordedImages()
    {
        QFETCH(int, outputs);
        QFETCH(QString, recorded);
        RqBin::PresetBinaryFileMapper mapper(&desc);
        // perturb is deterministic, so the same preset arises in each run. A change to its
        // formulas or to the order of children changes the written bytes, and the recorded images
        // no longer match.
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, outputs, 3));
        const QString difference = HalcyraTest::differenceFromRecordedImage(mapper, *preset, recorded, true);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void ignoredByPowerLimiterReadsBack()
    {
        RqBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, 1, 3));
        TreeItem *out = preset->item(Pxa::TIAddr{QStringLiteral("device")})->child("output");
        // Both values are tried because perturb alone leaves the flag in just one of its two
        // states.
        for (bool on : {true, false}) {
            out->setChildValue("ignoredbypowerlimiter", on);
            std::unique_ptr<Pxa::DPreset> back(mapper.readImage(mapper.writeImage(*preset)));
            QCOMPARE(back->item(Pxa::TIAddr{QStringLiteral("device")})->child("output")->childValue(
                         "ignoredbypowerlimiter").toBool(),
                     on);
        }
    }

    void twoHardwareInputsReadBackAsThree()
    {
        RqBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, 1, 2));
        const QByteArray image = mapper.writeImage(*preset);
        // The image has room for three hardware inputs and states that number even if the preset
        // has two. The third record, 8 bytes at 164 + 2 * 8, stays zero and is read back as an
        // item of its own.
        QCOMPARE(int(quint8(image[60 + 33])), 3);
        QCOMPARE(image.mid(164 + 16, 8), QByteArray(8, '\0'));
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(Pxa::TIAddr{QStringLiteral("device")})->childCount("xhardwareinput"), 3);
    }

    void olderVersionsAndRefusals()
    {
        RqBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, 1, 3));
        const QByteArray image = mapper.writeImage(*preset);
        std::unique_ptr<Pxa::DPreset> defaults(mapper.newPreset());
        const TreeItem *def = defaults->item(Pxa::TIAddr{QStringLiteral("device")});

        // Only the version byte changes, the length and the other bytes stay. The checksum covers
        // no bytes, so it needs no update after such an edit.
        QByteArray v1 = image;
        v1[8] = 1;
        std::unique_ptr<Pxa::DPreset> back1(mapper.readImage(v1));
        const TreeItem *in1 = back1->item(Pxa::TIAddr{QStringLiteral("device")})->child("input");
        // In version 1 the pilot frequency is not taken from the image and keeps its default,
        // although the bytes hold a perturbed value.
        QCOMPARE(in1->childValue("pilot-frequency"), def->child("input")->childValue("pilot-frequency"));
        // perturb flipped mute, so a difference from the default proves that the output was still
        // read.
        QVERIFY(back1->item(Pxa::TIAddr{QStringLiteral("device")})->child("output")->childValue("mute")
                != def->child("output")->childValue("mute"));

        QByteArray v0 = image;
        v0[8] = 0;
        std::unique_ptr<Pxa::DPreset> back0(mapper.readImage(v0));
        const TreeItem *lim = back0->item(Pxa::TIAddr{QStringLiteral("device")})->child("output")->child(
            "band-peaklimiter");
        // Version 0 also leaves the attack rate at its default.
        QCOMPARE(lim->childValue("attack-rate"), def->child("output")->child("band-peaklimiter")->childValue("attack-rate"));

        QByteArray invalid = image;
        // Bit 7 marks a valid file. The next case keeps it set and adds bit 6, so the mapper gets
        // as far as the biquad check.
        invalid[51] = char(quint8(invalid[51]) & 0x7F);
        try {
            mapper.readImage(invalid);
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("File not valid"));
        }
        QByteArray calculated = image;
        calculated[51] = char(quint8(calculated[51]) | 0x40);
        try {
            mapper.readImage(calculated);
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Biquads already calculated"));
        }
        // The full image has 6948 bytes; a cut at 5000 falls into the output FIR taps.
        QVERIFY_EXCEPTION_THROWN(mapper.readImage(image.left(5000)), Pxa::TreeImportFailure);
    }
};

HALCYRA_TEST_MAIN(TestRqBinMapper)
#include "tst_rqbinmapper.moc"

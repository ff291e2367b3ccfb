/*
 * Builds preset trees, turns them into byte images with GeskBin::PresetBinaryFileMapper, checks
 * the images at fixed offsets and reads them back to compare the trees. initTestCase fills one
 * preset description that the tests hand to their mappers, and makePreset supplies the example
 * preset, which a test then changes where it needs to. Covered are tap scrambling, CRCs, size
 * limits, refused images, renaming inside an image and the route through Pxa::BinaryConverter.
 * Offsets are written as record start plus field, such as 152 + 32, and rest on the layout that
 * makePreset produces.
 */
#include <QtTest>

#include <cstring>
#include <memory>

#include "pxa/core/crc16.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "support/mappertree.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "support/faxdescription.h"
#include "support/recordedimage.h"
#include "support/testmain.h"
#include "support/testsettings.h"

using Pxa::TreeItem;

namespace {

const Pxa::TIAddr root{QStringLiteral("device")};

// Items the GESK image has no field for.
const QSet<QString> notStored{"powerlimiter", "hardwareoutput"};

} // namespace

using MapperTree::failureOf;

// Each test makes its own mapper and preset; what they share is desc and the application settings.
// Mappers are given the address of desc, so it has to outlive them, which it does as a member.
class TestGeskBinMapper : public QObject
{
    Q_OBJECT

    Pxa::PresetDescription desc;

    // The image example: one output, 512 input and 512 output taps, eight
    // input EQs, one EQ per band limiter, no beam blob; every other value off
    // its default. The output holds three EQs and the three filters: an
    // active 4th-order, an inactive one and an active 3rd-order filter.
    Pxa::DPreset *makePreset(GeskBin::PresetBinaryFileMapper &mapper, int outputs = 1)
    {
        Pxa::DPreset *preset = mapper.newPreset();
        preset->setPresetTypeId(252);
        TreeItem *device = preset->item(root);
        preset->setChildCount(root, "output", outputs);
        TreeItem *spec = device->child("component-spec-mini");
        spec->setChildCount("model-id", 3);
        // Child counts are set before the perturbing so that the added EQs and filters get changed
        // values too. The fixed values follow it, so they are what ends up in the image.
        for (TreeItem *output : device->children("output")) {
            output->setChildCount("eq", 3);
            output->setChildCount("filter", 3);
            for (const char *kind : {"band-peaklimiter", "band-rmslimiter"}) {
                for (TreeItem *limiter : output->children(kind))
                    limiter->setChildCount("eq", 1);
            }
        }
        MapperTree::perturb(device, 1);

        device->setChildValue("beam-blob", QString());
        spec->setChildValue("component-idx", 2);
        device->child("input")->setChildValue("fir", QVariant::fromValue(MapperTree::taps(512, 1)));
        // Salt 1 went to the input, so the outputs get 2, 3 and so on. With different taps in each
        // FIR, two that changed places are noticed.
        int salt = 2;
        for (TreeItem *output : device->children("output")) {
            output->setChildValue("fir", QVariant::fromValue(MapperTree::taps(512, salt++)));
            // An active filter takes one biquad per two orders, rounded up: order 4 takes two,
            // order 3 also two, and the inactive one none. With three EQs that fills 3 + 2 + 2 = 7
            // slots.
            MapperTree::setFilter(output->child("filter", 0), 4, true, 3, 1);
            MapperTree::setFilter(output->child("filter", 1), 2, false, 1, 0);
            MapperTree::setFilter(output->child("filter", 2), 3, true, 2, 0);
        }
        return preset;
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this slot once before the others. Emptying the settings keeps a stored
        // scrambler seed away from the tests that count on the default.
        useEmptyTestSettings(QStringLiteral("HalcyraGeskTest"));
        readFaxDescription(QStringLiteral(":/fax/gesk.fax"), &desc);
    }

    // Both directions scramble with the seed of the settings at the time of
    // the conversion, the program's own value when there is none.
    void tapsUseTheSeedSetting_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("default") << false << quint32(Pxa::BinaryMapperBase::DefaultScramblerSeed);
        QTest::newRow("setting") << true << 0x13572468u;
    }
    void tapsUseTheSeedSetting()
    {
        QFETCH(bool, set);
        QFETCH(quint32, seed);
        const QString key = QStringLiteral("crypto/firScramblerSeed");
        if (set)
            QSettings().setValue(key, seed);
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QByteArray image = mapper.writeImage(*preset);
        // The input's taps at 768, the output's at 2816.
        const FloatVector inputTaps = MapperTree::taps(512, 1);
        const FloatVector outputTaps = MapperTree::taps(512, 2);
        quint32 bits[2];
        // Eight bytes are the first two taps as raw 32-bit patterns; the XOR works on these bits,
        // not on float values.
        std::memcpy(bits, inputTaps.constData(), 8);
        QCOMPARE(u32At(image, 768), bits[0] ^ seed);
        // The second tap uses the next generator state, one multiply and add further, which wraps
        // modulo 2^32 in unsigned arithmetic. Reading has to step in the same order to get the
        // taps back.
        QCOMPARE(u32At(image, 772), bits[1] ^ (seed * 1664525u + 1013904223u));
        // Every FIR starts the generator anew.
        std::memcpy(bits, outputTaps.constData(), 4);
        QCOMPARE(u32At(image, 2816), bits[0] ^ seed);

        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(root)->child("input")->childValue("fir").value<FloatVector>(), inputTaps);
        QCOMPARE(back->item(root)->child("output")->childValue("fir").value<FloatVector>(), outputTaps);
        QSettings().remove(key);
    }

    void exampleRoundTrip()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QByteArray image = mapper.writeImage(*preset);

        // 768 bytes of records, two FIRs of 2048 bytes and 2048 zero bytes at the end make 6912.
        QCOMPARE(image.size(), 6912);
        QCOMPARE(u32At(image, 8), quint32(5));     // format version
        QCOMPARE(u32At(image, 28), quint32(252));  // preset type
        QCOMPARE(u16At(image, 50) & 0x8000, 0x8000);
        // This CRC counts its own two bytes as zero, so they are blanked before computing. The tap
        // CRCs at 140 and 184 lie in the covered range, which ties the taps to it as well.
        QByteArray covered = image.left(768);
        covered[44] = covered[45] = 0;
        QCOMPARE(u16At(image, 44), Pxa::Crc16CcittFalse::compute(covered));
        QCOMPARE(image.right(2048), QByteArray(2048, '\0'));

        // Taps are stored scrambled, each record guarded by the CRC of its
        // stored bytes: the input's at 768, the output's right after.
        const FloatVector inputTaps = MapperTree::taps(512, 1);
        QVERIFY(image.mid(768, 2048) != QByteArray(reinterpret_cast<const char *>(inputTaps.constData()), 2048));
        // Computed over the scrambled bytes, so it can be checked without knowing the seed.
        QCOMPARE(u16At(image, 116 + 24), Pxa::Crc16CcittFalse::compute(image.mid(768, 2048)));
        QCOMPARE(u16At(image, 152 + 32), Pxa::Crc16CcittFalse::compute(image.mid(2816, 2048)));

        // Output biquad slots at 308: three EQs, then the 4th-order filter in
        // slots 3 and 4 and the 3rd-order one in 5 and 6 (valid and active,
        // no EQ mark, high-pass 12, then low-pass 6 and 12); the inactive
        // filter takes none.
        QVector<quint16> flags;
        // Slots are 12 bytes apart, with a 16-bit flag word at byte 4. Eight are read so that the
        // one after the seven in use is seen to be empty.
        for (int k = 0; k < 8; ++k)
            flags << u16At(image, 308 + 12 * k + 4);
        // 0x8000 marks a slot as valid and 0x4000 as an EQ. The filter words below, such as
        // 0x9300, have the first bit without the second.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(flags[k] & 0xC000, 0xC000);
        // The outer parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(flags.mid(3), (QVector<quint16>{0x9300, 0x9300, 0x9000, 0x9100, 0x0000}));
        // Filter records at 500: all three in use.
        for (int f = 0; f < 3; ++f)
            QCOMPARE(quint8(image[500 + 8 * f + 7]) & 0x02, 0x02);
        // Component specification at 636: three model ids, index 2.
        QCOMPARE(int(quint8(image[636 + 67])), 3);
        QCOMPARE(int(quint8(image[636 + 68])), 2);

        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->presetTypeId(), 252);
        // The items in notStored are left out on both sides, because the image cannot carry them
        // and the trees may differ there.
        QCOMPARE(MapperTree::dumpOf(*back, notStored), MapperTree::dumpOf(*preset, notStored));
        QCOMPARE(mapper.writeImage(*back), image);
    }

    // The images of fixed presets hold the bytes recorded for them, and the
    // recorded bytes read and written again stay the same.
    void writesTheRecordedImages_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("one output") << 1 << "pxa/geskbin/images/oneoutput.bin";
        QTest::newRow("two outputs") << 2 << "pxa/geskbin/images/twooutputs.bin";
    }
    void writesTheRecordedImages()
    {
        QFETCH(int, outputs);
        QFETCH(QString, recorded);
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, outputs));
        const QString difference = HalcyraTest::differenceFromRecordedImage(mapper, *preset, recorded, true);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void secondOutput()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, 2));
        preset->item(root)->child("output", 1)->setChildValue("fir", QVariant::fromValue(MapperTree::taps(256, 9)));
        const QByteArray image = mapper.writeImage(*preset);
        // The second output adds 1404 bytes: 256 taps of 4 bytes are 1024, and the other 380 hold
        // the rest of what it needs.
        QCOMPARE(image.size(), 6912 + 1404);
        // The tap total over all FIRs: 512 + 512 + 256.
        QCOMPARE(u16At(image, 60 + 48), quint16(1280));
        // Addresses are compared by their distance, which leaves the base they count from out of
        // the check. 4096 bytes are the two 512-tap FIRs that come before the second output's
        // taps.
        const quint32 fir = u32At(image, 60 + 16);
        QCOMPARE(u32At(image, 152 + 52), fir + 4096);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(MapperTree::dumpOf(*back, notStored), MapperTree::dumpOf(*preset, notStored));
    }

    void biquadsPerOutput_data()
    {
        QTest::addColumn<QVector<int>>("orders");
        QTest::addColumn<QString>("failure");
        // Six EQs plus half of each filter order: 6 + 2 + 2 + 1 = 11 biquads fit, while orders 8,
        // 8 and 6 give 17, one too many. The limit of 16 matches the room from 308 to 500, 16 * 12
        // = 192 bytes.
        QTest::newRow("6 + 2 + 2 + 1") << QVector<int>{4, 4, 2} << QString();
        QTest::newRow("6 + 4 + 4 + 3") << QVector<int>{8, 8, 6}
                                       << QStringLiteral("Max number of biquads per output (16) exceeded: 17");
    }
    void biquadsPerOutput()
    {
        QFETCH(QVector<int>, orders);
        QFETCH(QString, failure);
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        TreeItem *output = preset->item(root)->child("output");
        output->setChildCount("eq", 6);
        for (int f = 0; f < 3; ++f)
            MapperTree::setFilter(output->child("filter", f), orders[f], true);
        if (failure.isEmpty()) {
            const QByteArray image = mapper.writeImage(*preset);
            // Slot 10 is the last of the 11. The mask picks the valid, EQ and active bits, and
            // 0x9000 is valid and active without the EQ mark.
            QCOMPARE(u16At(image, 308 + 12 * 10 + 4) & 0xD000, 0x9000);  // last section
            QCOMPARE(u16At(image, 308 + 12 * 11 + 4), quint16(0));
            std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
            QCOMPARE(back->item(root)->child("output")->childCount("eq"), 6);
        } else {
            // The limit is met while writing, yet it is reported as a TreeImportFailure, whereas
            // componentIndex expects a TreeExportFailure. Code that catches failures of writeImage
            // meets both types.
            QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { mapper.writeImage(*preset); }), failure);
        }
    }

    void beamBlob_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        // The stored length counts a terminator: 4095 characters take 4096 bytes and still fit,
        // 4096 characters take 4097 and do not.
        QTest::newRow("4095 characters") << 4095 << true;
        QTest::newRow("4096 characters") << 4096 << false;
    }
    void beamBlob()
    {
        QFETCH(int, length);
        QFETCH(bool, kept);
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QString blob(length, QLatin1Char('b'));
        preset->item(root)->setChildValue("beam-blob", blob);
        // The message has to be announced before the write that causes it, and QtTest fails the
        // test if it does not arrive.
        if (!kept)
            QTest::ignoreMessage(QtWarningMsg, "beamBlobLength 4097 exceeds max size 4096 : omitting blob");
        const QByteArray image = mapper.writeImage(*preset);
        // The example image spends 4 bytes on its empty blob, and they go in both cases. A kept
        // blob puts 4096 bytes in their place, which gives 11004; an omitted one leaves 6908.
        QCOMPARE(image.size(), 6912 + (kept ? 4096 - 4 : -4));
        QCOMPARE(u16At(image, 60 + 40), quint16(kept ? 4096 : 0));
        // An image without blob reads back with an empty one.
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(root)->childValue("beam-blob").toString(), kept ? blob : QString());
    }

    void outputThatIsOff()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        // The tree keeps the output's EQs, filters and taps, so the zeros checked below come from
        // the writer and not from an empty preset.
        preset->item(root)->child("output")->child("inputtype")->setBinaryValue(GeskBin::PresetBinaryFileMapper::InputTypeOff);
        const QByteArray image = mapper.writeImage(*preset);
        // Only the mute bit and the input type; its limiters claim no biquads.
        QCOMPARE(image.mid(152 + 32, 14), QByteArray(14, '\0'));
        QCOMPARE(u16At(image, 152 + 48), quint16(1));
        QCOMPARE(int(quint8(image[152 + 50])), 16);
        for (int j = 0; j < 4; ++j)
            QCOMPARE(int(quint8(image[540 + 12 * j + 11])), 0);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        const TreeItem *output = back->item(root)->child("output");
        // Three EQs, the limiter EQs and 512 taps are gone from the tree that was read: an output
        // that is off does not survive a round trip.
        QCOMPARE(output->childValue("mute").toBool(), true);
        QCOMPARE(output->child("inputtype")->value().toInt(), 16);
        QCOMPARE(output->childValue("delay").toInt(), 0);
        QCOMPARE(output->childCount("eq"), 0);
        QCOMPARE(output->child("band-peaklimiter")->childCount("eq"), 0);
        QCOMPARE(Pxa::floatVectorOf(output->child("fir")->value()).size(), 0);
    }

    void oneModelIdWritesIndexZero()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        TreeItem *spec = preset->item(root)->child("component-spec-mini");
        // Only the number of ids changes. The tree still holds index 2 from makePreset, and the
        // writer has to store 0 in its place.
        spec->setChildCount("model-id", 1);
        const QByteArray image = mapper.writeImage(*preset);
        QCOMPARE(int(quint8(image[636 + 67])), 1);
        QCOMPARE(int(quint8(image[636 + 68])), 0);
    }

    // The component index byte holds 0 to 254; 0xFF is "no component",
    // the index -1, and reads back as -1. An index the byte cannot hold is
    // refused, not cut to eight bits.
    void componentIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no component") << -1 << 0xFF << QString();
        QTest::newRow("first") << 0 << 0 << QString();
        QTest::newRow("last") << 254 << 254 << QString();
        // Stored as a byte, 255 would be 0xFF and read back as -1.
        QTest::newRow("255") << 255 << 0
                             << QStringLiteral("Preset does not fit the image: 255 does not fit the component index "
                                               "at byte 68 of Pxa::tComponentSpecMini");
        // Cut to eight bits, -2 would be 0xFE and read back as index 254.
        QTest::newRow("-2") << -2 << 0
                            << QStringLiteral("Preset does not fit the image: -2 does not fit the component index "
                                              "at byte 68 of Pxa::tComponentSpecMini");
    }
    void componentIndex()
    {
        QFETCH(int, index);
        QFETCH(int, stored);
        QFETCH(QString, failure);
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        // The example has three model ids, so the row with 254 also shows that the index is not
        // held against their number.
        preset->item(root)->child("component-spec-mini")->child("component-idx")->setBinaryValue(index);
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf<Pxa::TreeExportFailure>([&] { mapper.writeImage(*preset); }), failure);
            return;
        }
        const QByteArray image = mapper.writeImage(*preset);
        QCOMPARE(int(quint8(image[636 + 68])), stored);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(root)->child("component-spec-mini")->childValue("component-idx").toInt(), index);
        QCOMPARE(mapper.writeImage(*back), image);
    }

    void malformedImages()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        // Each case damages its own copy of this image. The CRC at 44 is not renewed; the failures
        // expected here come from the checks on the content.
        const QByteArray image = mapper.writeImage(*preset);

        QByteArray components = image;
        components[636 + 67] = char(33);
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(components)); }),
                 QStringLiteral("Max number of components exceeded: 33 > 32"));

        // A band limiter biquad that is valid but not an EQ.
        QByteArray limiter = image;
        const int biquad = int(u32At(image, 540));
        // Byte 5 is the high byte of the flag word, so the word gets 0x80 on top: valid, but
        // without the EQ mark 0x4000.
        limiter[biquad + 5] = char(0x80);
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(limiter)); }),
                 QStringLiteral("EQ is not marked as an EQ"));

        // 2000 bytes end inside the input's taps, which run from 768 to 2816.
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(image.left(2000))); }),
                 QStringLiteral("arrayPointer<float> out of bounds"));

        // A name field reaching past the end: read as an array, written as one object.
        QByteArray name = image;
        // The address at byte 24 counts from the base stored at byte 0; the difference is the
        // offset of the device record in the image.
        const int device = int(u32At(image, 24) - u32At(image, 0));
        // The record begins with the address of the name. The new one lies 4 bytes before the end,
        // so the field starts inside the image and only its length runs over.
        qToLittleEndian<quint32>(u32At(image, 0) + quint32(image.size()) - 4, name.data() + device);
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(name)); }),
                 QStringLiteral("arrayPointer<char> out of bounds"));
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { mapper.patchPresetName(name, QStringLiteral("x")); }),
                 QStringLiteral("pointer<char> out of bounds"));

        // Version 2: no component specification and no filter set id are read.
        QByteArray v2 = image;
        v2[8] = 2;
        // In the first case 33 components are refused; here the same byte has to go unnoticed.
        v2[636 + 67] = char(33);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(v2));
        std::unique_ptr<Pxa::DPreset> defaults(mapper.newPreset());
        QCOMPARE(back->item(root)->childValue("filterset-id"), defaults->item(root)->childValue("filterset-id"));
    }

    void nameAndCrcPatch()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const QByteArray image = mapper.writeImage(*preset);
        const QByteArray patched = mapper.patchPresetName(image, QStringLiteral("Renamed"));
        // Eight bytes take in the terminator, so no rest of the former name can run on behind the
        // new one.
        QCOMPARE(patched.mid(708, 8), QByteArray("Renamed\0", 8));
        QByteArray covered = patched.left(768);
        covered[44] = covered[45] = 0;
        QCOMPARE(u16At(patched, 44), Pxa::Crc16CcittFalse::compute(covered));
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(patched));
        QCOMPARE(back->item(root)->childValue("name").toString(), QStringLiteral("Renamed"));
    }

    void throughTheConverter()
    {
        GeskBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper));
        const MapperTree::OneTypeRepo repo(252, &desc);
        // The converter is handed no mapper, just a repository that knows type 252. It has to
        // settle on the format itself and arrive at the same bytes as the mapper used directly.
        const Pxa::BinaryConverter converter(&repo);
        const QByteArray image = converter.binaryFromPreset(*preset);
        QCOMPARE(image, mapper.writeImage(*preset));
        std::unique_ptr<Pxa::DPreset> back(converter.presetFromBinary(image));
        QCOMPARE(back->presetTypeId(), 252);
        QCOMPARE(MapperTree::dumpOf(*back, notStored), MapperTree::dumpOf(*preset, notStored));
        const QByteArray renamed = converter.patchPresetName(image, QStringLiteral("Other"));
        std::unique_ptr<Pxa::DPreset> other(converter.presetFromBinary(renamed));
        QCOMPARE(other->item(root)->childValue("name").toString(), QStringLiteral("Other"));
    }
};

HALCYRA_TEST_MAIN(TestGeskBinMapper)
#include "tst_geskbinmapper.moc"

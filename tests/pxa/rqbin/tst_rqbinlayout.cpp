/*
 * Checks the RqBin image layout at fixed offsets. AddressSchemer turns the counts of a description
 * and a number of outputs into section offsets; an Image is a buffer laid out from them, and a
 * DeviceBlock at offset 60 hands out input and output blocks that work on that same buffer. The
 * tests set values through the blocks and look at the raw bytes, or damage bytes and expect the
 * blocks to refuse them. They share one description, made in initTestCase.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/rqbin/rqbinaddressschemer.h"
#include "pxa/rqbin/rqbindeviceblock.h"
#include "pxa/rqbin/rqbininputblock.h"
#include "pxa/rqbin/rqbinoutputblock.h"
#include "pxa/tree/presetdescription.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using RqBin::AddressSchemer;
using Image = LaidOutImage<RqBin::DeviceBlock>;

namespace {

// The counts of the shipped RQ description: one input, three extended hardware
// inputs, eight EQ biquads per input and output, no beam parameters or mount angles.
Pxa::PresetDescription *rqDescription()
{
    // The caller owns the result; desc takes it over in initTestCase.
    auto *d = new Pxa::PresetDescription;
    for (const char *tag : {"device", "input", "output", "eq", "xhardwareinput"})
        d->addItemDescription(QLatin1String(tag), QLatin1String(tag), QMetaType::Void);
    d->connectChild("device", "input", 1, 1);
    // One to four outputs are described, but the schemer gets the actual number as its own
    // argument. The one input, three hardware inputs and eight biquads come from the description.
    d->connectChild("device", "output", 1, 4);
    d->connectChild("device", "xhardwareinput", 0, 3);
    d->connectChild("input", "eq", 0, 8);
    d->connectChild("output", "eq", 0, 8);
    return d;
}

// Lists the offsets in the order of the starts column in sections_data. Sections divided by
// channel are represented by index 0, where their first part begins.
QVector<quint32> sectionStarts(const AddressSchemer &s)
{
    return {0,
            s.deviceBlockOffset(),
            s.inputsOffset(),
            s.outputsOffset(),
            s.powerLimiterOffset(),
            s.hardwareInputsOffset(),
            s.inputEqOffset(0),
            s.outputEqOffset(0),
            s.limiterBiquadOffset(0, 0),
            s.bandLimiterOffset(0),
            s.beamBlobOffset(),
            s.mountAnglesOffset(),
            s.inputFirOffset(0),
            s.outputFirOffset(0),
            s.namesOffset()};
}

} // namespace

class TestRqBinLayout : public QObject
{
    Q_OBJECT

    QScopedPointer<Pxa::PresetDescription> desc;

private slots:
    void initTestCase() { desc.reset(rqDescription()); }

    // Neighbouring starts differ by the section size. With one output the device record takes 96 -
    // 60 = 36 bytes, the input record 28, the output record 32, hardware inputs 3 * 8, each EQ 8 *
    // 12 = 96, the input FIR 4096 (1024 floats), the output FIR 2048 (512 floats) and the names 3
    // * 24. The mount angles are empty, so 732 appears twice.
    void sections_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QVector<quint32>>("starts");
        QTest::addColumn<quint32>("size");
        QTest::newRow("one output") << 1
                                    << QVector<quint32>{0, 60, 96, 124, 156, 164, 188, 284, 380, 428, 476, 732, 732,
                                                        4828, 6876}
                                    << quint32(6948);
        QTest::newRow("two outputs") << 2
                                     << QVector<quint32>{0, 60, 96, 124, 188, 196, 220, 316, 508, 604, 700, 956, 956,
                                                         5052, 9148}
                                     << quint32(9244);
        // One more output adds 2296 bytes: 32 for the record, 96 EQ, 48 limiter biquads, 48 band
        // limiters, 2048 FIR and 24 name. The same step leads from 6948 to 9244.
        QTest::newRow("three outputs") << 3
                                       << QVector<quint32>{0, 60, 96, 124, 220, 228, 252, 348, 636, 780, 924, 1180,
                                                           1180, 5276, 11420}
                                       << quint32(9244 + 2296);
    }
    void sections()
    {
        QFETCH(int, outputs);
        QFETCH(QVector<quint32>, starts);
        QFETCH(quint32, size);
        const AddressSchemer s(*desc, outputs);
        QCOMPARE(sectionStarts(s), starts);
        QCOMPARE(s.imageSize(), size);
        QCOMPARE(int(s.inputCount()), 1);
        QCOMPARE(int(s.outputCount()), outputs);
        QCOMPARE(int(s.inputEqCount()), 8);
        QCOMPARE(int(s.outputEqCount()), 8);
        // The description has no limiter item, so this four does not come from it. Four biquads of
        // 12 bytes make the 48 bytes from 380 to 428.
        QCOMPARE(int(s.limiterCount()), 4);
        QCOMPARE(s.crcLength(), quint32(0));
    }

    // Links are absolute image offsets. Band limiters take 12 bytes each, so those of output 1
    // start at 604 + 48 = 652 and the third lies at 676. Its biquad has index 1 * 4 + 2 = 6, hence
    // offset 508 + 72 = 580.
    void layoutLinks()
    {
        const AddressSchemer s(*desc, 2);
        const Image image(s);
        // Device record.
        QCOMPARE(image.u32At(60 + 0), quint32(956));
        QCOMPARE(image.u32At(60 + 4), quint32(9148));
        QCOMPARE(image.u32At(60 + 8), quint32(96));
        QCOMPARE(image.u32At(60 + 12), quint32(124));
        QCOMPARE(image.u32At(60 + 16), quint32(700));
        QCOMPARE(image.u32At(60 + 20), quint32(188));
        QCOMPARE(image.u32At(60 + 24), quint32(196));
        QCOMPARE(int(image.bytes[60 + 31]), 0);
        QCOMPARE(int(image.bytes[60 + 33]), 3);
        QCOMPARE(int(image.bytes[60 + 34]), 1);
        // The input: EQ, band-limiter section, FIR.
        QCOMPARE(image.u32At(96 + 4), quint32(220));
        QCOMPARE(image.u32At(96 + 8), quint32(604));
        QCOMPARE(image.u32At(96 + 12), quint32(956));
        // Output 1: name record, EQ, band limiters, FIR.
        QCOMPARE(image.u32At(124 + 32 + 0), quint32(9148 + 24 * 3));
        // Output 1 lies one output's share after the section start: 96 bytes of EQ, 48 of band
        // limiters, 2048 of FIR.
        QCOMPARE(image.u32At(124 + 32 + 4), quint32(316 + 96));
        QCOMPARE(image.u32At(124 + 32 + 8), quint32(604 + 48));
        QCOMPARE(image.u32At(124 + 32 + 12), quint32(5052 + 2048));
        // Its third band limiter points at the limiter biquad of output 1, limiter 2.
        QCOMPARE(image.u32At(676), quint32(508 + 12 * 6));
        // Bytes no link covers stay zero.
        QCOMPARE(image.u32At(124 + 16), quint32(0));
        QCOMPARE(image.u32At(604 + 4), quint32(0));
    }

    void fieldsRoundTrip()
    {
        const AddressSchemer s(*desc, 2);
        Image image(s);
        RqBin::DeviceBlock dev(image.bounds, quint32(60));
        dev.setName(QStringLiteral("Preset \xe4"));
        // 255 characters and the terminator fill the 256 bytes of the blob exactly.
        dev.setBeamBlob(QString(255, QLatin1Char('b')));
        dev.setSampleRate(2);
        dev.setAlgorithmId(7);
        dev.setAlgorithmVersion(9);
        RqBin::InputBlock in = dev.input(0);
        in.setPilotFrequency(40000);
        in.setPilotThreshold(60);
        in.setGain(1234);
        in.setDelay(4321);
        in.setStatus(RqBin::InputBlock::PhantomPower, true);
        in.setStatus(RqBin::InputBlock::Highpass, true);
        in.setFirTaps({1.0f, -0.5f});
        RqBin::OutputBlock out = dev.output(1);
        out.setName(QStringLiteral("Right"));
        out.setGain(11);
        out.setDelay(22);
        out.setExtGain(33);
        out.setMaxV(44);
        out.setImpedance(55);
        out.setMaxW(66);
        out.setStatus(RqBin::OutputBlock::IgnoredByPowerLimiter, true);
        out.setFirTaps(QVector<float>(512, 0.25f));

        QCOMPARE(image.bytes.mid(9148, 24), QByteArray("Preset \xe4") + QByteArray(16, '\0'));
        QCOMPARE(image.bytes.mid(9220, 6), QByteArray("Right\0", 6));
        // Phantom power and high-pass share this byte, together 0x18; the other bits stay clear.
        QCOMPARE(quint8(image.bytes[96 + 21]), quint8(0x18));
        // Taps are little-endian floats: 1.0 is 3F800000 and -0.5 is BF000000.
        QCOMPARE(image.bytes.mid(956, 8), QByteArray::fromHex("0000803f000000bf"));
        QCOMPARE(quint8(image.bytes[124 + 32 + 29]), quint8(0x10));

        // A second block on the same bounds gets the values from the image, not from anything held
        // in dev.
        const RqBin::DeviceBlock back(image.bounds, quint32(60));
        QCOMPARE(back.name(), QStringLiteral("Preset \xe4"));
        QCOMPARE(back.beamBlob(), QString(255, QLatin1Char('b')));
        QCOMPARE(int(back.sampleRate()), 2);
        QCOMPARE(int(back.algorithmId()), 7);
        QCOMPARE(int(back.algorithmVersion()), 9);
        QCOMPARE(int(back.input(0).pilotFrequency()), 40000);
        QCOMPARE(int(back.input(0).pilotThreshold()), 60);
        QCOMPARE(int(back.input(0).gain()), 1234);
        QCOMPARE(int(back.input(0).delay()), 4321);
        QVERIFY(back.input(0).status(RqBin::InputBlock::PhantomPower));
        QVERIFY(!back.input(0).status(RqBin::InputBlock::Mute));
        const QVector<float> taps = back.input(0).firTaps();
        QCOMPARE(taps.size(), 1024);
        QCOMPARE(taps.mid(0, 3), (QVector<float>{1.0f, -0.5f, 0.0f}));
        QCOMPARE(back.output(1).name(), QStringLiteral("Right"));
        QCOMPARE(int(back.output(1).maxW()), 66);
        QVERIFY(back.output(1).status(RqBin::OutputBlock::IgnoredByPowerLimiter));
        QCOMPARE(back.output(1).firTaps(), QVector<float>(512, 0.25f));
        // Output 0 got no taps, so zeros here show that the write to output 1 stayed within its
        // own 2048 bytes.
        QCOMPARE(back.output(0).firTaps(), QVector<float>(512, 0.0f));
    }

    void textsKeepTheirTerminator()
    {
        const AddressSchemer s(*desc, 1);
        Image image(s);
        RqBin::DeviceBlock dev(image.bounds, quint32(60));
        // A name field has 24 bytes including the terminator, so 30 characters are cut to 23
        // without an error.
        dev.setName(QString(30, QLatin1Char('n')));
        QCOMPARE(dev.name(), QString(23, QLatin1Char('n')));
        dev.setBeamBlob(QString(300, QLatin1Char('b')));
        QCOMPARE(dev.beamBlob(), QString(255, QLatin1Char('b')));

        // An image whose name fills its field is refused.
        for (int i = 0; i < 24; ++i)
            image.bytes[6876 + i] = 'x';
        // The 24 bytes just overwritten include the terminator, so the name has no end inside its
        // field.
        try {
            (void)dev.name();
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Name misses 0 termination"));
        }
    }

    void refusedAccesses()
    {
        const AddressSchemer s(*desc, 1);
        Image image(s);
        RqBin::DeviceBlock dev(image.bounds, quint32(60));
        // One tap too many is refused, unlike a long text, which is cut.
        QVERIFY_EXCEPTION_THROWN(dev.output(0).setFirTaps(QVector<float>(513, 1.0f)), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(dev.input(0).setFirTaps(QVector<float>(1025, 1.0f)), Pxa::TreeExportFailure);
        // An output record past the image end.
        try {
            (void)dev.output(300);
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            // Record 300 would start at 124 + 300 * 32 = 9724, while the image ends at 6948.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("pointer<RqBin::tOutput> out of bounds"));
        }
        // FIR taps whose address was corrupted to lie near the end.
        putU32(image.bytes, 96 + 12, 6900);
        // The 1024 taps take 4096 bytes, and 6900 + 4096 is beyond 6948.
        QVERIFY_EXCEPTION_THROWN((void)dev.input(0).firTaps(), Pxa::TreeImportFailure);
        // A device record of 36 bytes at 6940 would end at 6976.
        QVERIFY_EXCEPTION_THROWN(RqBin::DeviceBlock(image.bounds, quint32(6940)), Pxa::TreeImportFailure);

        AddressSchemer::Counts counts = AddressSchemer::countsOf(*desc);
        // The image stores the output count in one byte, which cannot hold 256. The counts are
        // still unchanged here, so each of the two throws has a single cause.
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(counts, 256), Pxa::TreeExportFailure);
        counts.eqOut = 300;
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(counts, 1), Pxa::TreeExportFailure);
    }
};

HALCYRA_TEST_MAIN(TestRqBinLayout)
#include "tst_rqbinlayout.moc"

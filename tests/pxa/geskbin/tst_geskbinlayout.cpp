#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/geskbin/geskbinaddressschemer.h"
#include "pxa/geskbin/geskbindeviceblock.h"
#include "pxa/geskbin/geskbininputblock.h"
#include "pxa/geskbin/geskbinoutputblock.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using GeskBin::AddressSchemer;
using Image = LaidOutImage<GeskBin::DeviceBlock>;

namespace {

// eqIn 8, 3 filters, 2 peak and 2 RMS limiters per output.
const AddressSchemer::Maxima maxima{8, 3, 2, 2};

QVector<quint32> sectionStarts(const AddressSchemer &s)
{
    return {0,
            s.deviceBlockOffset(),
            s.inputOffset(),
            s.outputsOffset(),
            s.spareOffset(),
            s.emptyOffset(),
            s.inputEqOffset(0),
            s.outputBiquadsOffset(0),
            s.outputFiltersOffset(0),
            s.reservedAreaOffset(),
            s.peakLimitersOffset(0),
            s.rmsLimitersOffset(0),
            s.peakBiquadsOffset(0),
            s.rmsBiquadsOffset(0),
            s.componentSpecOffset(),
            s.namesOffset(),
            s.filterSetIdOffset(),
            s.beamBlobOffset(),
            s.firOffset()};
}

} // namespace

class TestGeskBinLayout : public QObject
{
    Q_OBJECT

private slots:
    void exampleImage()
    {
        const AddressSchemer s(maxima, {512}, 512, 1, {1, 1}, {1, 1});
        QCOMPARE(sectionStarts(s), (QVector<quint32>{0, 60, 116, 152, 204, 212, 212, 308, 500, 524, 540, 564, 588,
                                                     612, 636, 708, 732, 764, 768}));
        QCOMPARE(s.imageSize(), quint32(6912));
        QCOMPARE(s.crcLength(), quint32(768));
        QCOMPARE(int(s.limiterCount()), 4);
        QCOMPARE(int(s.outputEqCount()), 16);
        const Image image(s);
        QCOMPARE(image.bytes.right(2048), QByteArray(2048, '\0'));
        // Device record links.
        QCOMPARE((QVector<quint32>{image.u32At(60), image.u32At(64), image.u32At(68), image.u32At(72), image.u32At(76),
                                   image.u32At(80), image.u32At(84), image.u32At(88), image.u32At(92)}),
                 (QVector<quint32>{708, 116, 152, 204, 768, 212, 764, 732, 636}));
        QCOMPARE(image.u16At(100), quint16(1));
        QCOMPARE(image.u16At(108), quint16(1024));
        // Input: FIR, EQ, tap count.
        QCOMPARE(image.u32At(116), quint32(768));
        QCOMPARE(image.u32At(120), quint32(212));
        QCOMPARE(image.u16At(146), quint16(512));
        // Output 0: FIR after the input's taps, slots, filters, limiters, tap count.
        QCOMPARE((QVector<quint32>{image.u32At(152), image.u32At(156), image.u32At(160), image.u32At(164),
                                   image.u32At(168)}),
                 (QVector<quint32>{768 + 2048, 308, 500, 540, 564}));
        QCOMPARE(image.u16At(152 + 46), quint16(512));
        // Band limiters: biquad address and count.
        QCOMPARE(image.u32At(540), quint32(588));
        QCOMPARE(int(image.bytes[540 + 11]), 1);
        QCOMPARE(image.u32At(552), quint32(600));
        QCOMPARE(image.u32At(576), quint32(624));
    }

    void growthAndTapOffsets()
    {
        const AddressSchemer one(maxima, {512}, 512, 1, {1, 1}, {1, 1});
        const AddressSchemer two(maxima, {512, 256}, 512, 1, {1, 1, 1, 1}, {1, 1, 1, 1});
        QCOMPARE(two.imageSize() - one.imageSize(), quint32(1404));
        QCOMPARE(two.outputFirOffset(1), two.firOffset() + 4096);
        QCOMPARE(two.totalTapCount(), quint16(1280));
        const Image image(two);
        QCOMPARE(image.u16At(108), quint16(1280));
        QCOMPARE(image.u32At(152 + 52), two.firOffset() + 4096);

        // A band peak limiter without biquads shares the next one's address.
        const AddressSchemer gap(maxima, {0}, 0, 0, {0, 2}, {});
        QCOMPARE(gap.peakBiquadsOffset(0), gap.peakBiquadsOffset(1));
        QCOMPARE(gap.rmsBiquadsOffset(1), gap.rmsBiquadsOffset(0));
        QCOMPARE(int(gap.peakBiquadCount(0)), 0);
    }

    void fieldsRoundTrip()
    {
        const AddressSchemer s(maxima, {4, 2}, 3, 12, {1, 1, 1, 1}, {1, 1, 1, 1});
        Image image(s);
        GeskBin::DeviceBlock dev(image.bounds, quint32(60));
        dev.setName(QStringLiteral("Gesk"));
        dev.setFilterSetId(QString(40, QLatin1Char('f')));
        dev.setBeamBlob(QStringLiteral("beam:1,2,3"));
        dev.setAnalogGain(1);
        dev.setAesGain(2);
        dev.setUltimoGain(3);
        dev.setStatus(GeskBin::DeviceBlock::FallbackToAnalog, true);
        dev.setSampleRate(1);
        dev.setAlgorithmId(4);
        dev.setAlgorithmVersion(5);
        dev.setComponentSpec({{0x11, 0x22}, 273, 4, 1});
        GeskBin::InputBlock in = dev.input();
        in.setFirWords({1, 2, 3});
        in.setInputType(9);
        in.setStatus(GeskBin::InputBlock::PhaseInversion, true);
        GeskBin::OutputBlock out = dev.output(1);
        out.setFirWords({0xaabbccddu, 7});
        out.setMaxW(600);
        out.setExtGain(44);
        out.setStatus(GeskBin::OutputBlock::IgnoredByPowerLimiter, true);
        out.peakLimiter(1).setPowerThreshold(99);
        out.rmsLimiter(0).setReleaseRate(77);

        QCOMPARE(image.bytes.mid(int(s.componentSpecOffset()), 6).toHex(), QByteArray("110022000000"));
        QCOMPARE(image.bytes.mid(int(s.componentSpecOffset()) + 64, 5).toHex(), QByteArray("1101040201"));
        QCOMPARE(image.bytes.mid(int(s.firOffset()) + 4 * 7, 8).toHex(), QByteArray("ddccbbaa07000000"));
        QCOMPARE(image.bytes.mid(60 + 42, 13).toHex(), QByteArray("01000200030009000100010405"));

        const GeskBin::DeviceBlock back(image.bounds, quint32(60));
        QCOMPARE(back.name(), QStringLiteral("Gesk"));
        QCOMPARE(back.filterSetId(), QString(31, QLatin1Char('f')));
        QCOMPARE(back.beamBlob(), QStringLiteral("beam:1,2,3"));
        const GeskBin::DeviceBlock::ComponentSpec spec = back.componentSpec();
        QCOMPARE(spec.modelIds, (QVector<quint16>{0x11, 0x22}));
        QCOMPARE(int(spec.deviceTypeId), 273);
        QCOMPARE(int(spec.componentIndex), 1);
        QCOMPARE(back.input().firWords(), (QVector<quint32>{1, 2, 3}));
        QVERIFY(back.input().status(GeskBin::InputBlock::PhaseInversion));
        QCOMPARE(back.output(1).firWords(), (QVector<quint32>{0xaabbccddu, 7}));
        QCOMPARE(back.output(0).firWords(), QVector<quint32>(4, 0));
        QCOMPARE(int(back.output(1).maxW()), 600);
        QVERIFY(back.output(1).status(GeskBin::OutputBlock::IgnoredByPowerLimiter));
        QCOMPARE(int(back.output(1).peakLimiter(1).powerThreshold()), 99);
        QCOMPARE(int(back.output(1).rmsLimiter(0).releaseRate()), 77);
        QCOMPARE(int(back.output(1).rmsLimiter(0).biquadCount()), 1);
    }

    void withoutBeamBlob()
    {
        const AddressSchemer s(maxima, {2}, 2, 0, {}, {});
        Image image(s);
        GeskBin::DeviceBlock dev(image.bounds, quint32(60));
        QCOMPARE(s.beamBlobOffset(), s.firOffset());
        dev.setBeamBlob(QStringLiteral("ignored"));
        QCOMPARE(dev.beamBlob(), QString());
        QCOMPARE(image.bytes.mid(int(s.firOffset())), QByteArray(int(s.imageSize() - s.firOffset()), '\0'));
    }

    void refusals()
    {
        const AddressSchemer s(maxima, {4}, 2, 4, {}, {});
        Image image(s);
        GeskBin::DeviceBlock dev(image.bounds, quint32(60));
        // More words than an output's tap count would run into the next taps.
        QVERIFY_EXCEPTION_THROWN(dev.output(0).setFirWords(QVector<quint32>(5, 1u)), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(dev.input().setFirWords(QVector<quint32>(3, 1u)), Pxa::TreeExportFailure);
        image.bytes[int(s.componentSpecOffset()) + 67] = char(33);
        try {
            (void)dev.componentSpec();
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Max number of components exceeded: 33 > 32"));
        }
        for (int i = 0; i < 4; ++i)
            image.bytes[int(s.beamBlobOffset()) + i] = 'b';
        QVERIFY_EXCEPTION_THROWN((void)dev.beamBlob(), Pxa::TreeImportFailure);
        // A tap count claimed beyond the image end.
        image.bytes[152 + 47] = char(0x40);
        QVERIFY_EXCEPTION_THROWN((void)dev.output(0).firWords(), Pxa::TreeImportFailure);

        QVERIFY_EXCEPTION_THROWN(AddressSchemer(maxima, {40000}, 30000, 0, {}, {}), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(maxima, {0}, 0, 70000, {}, {}), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(maxima, {0}, 0, 0, {256}, {}), Pxa::TreeExportFailure);
    }
};

HALCYRA_TEST_MAIN(TestGeskBinLayout)
#include "tst_geskbinlayout.moc"

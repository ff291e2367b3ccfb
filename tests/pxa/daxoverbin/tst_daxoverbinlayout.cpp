#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/daxoverbin/daxoverbinaddressschemer.h"
#include "pxa/daxoverbin/daxoverbindeviceblock.h"
#include "pxa/daxoverbin/daxoverbinoutputblock.h"
#include "pxa/tree/presetdescription.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using DAXoverBin::AddressSchemer;
using Image = LaidOutImage<DAXoverBin::DeviceBlock>;

namespace {

// The maxima of the crossover description: 3 filters, 2 peak and 2 RMS band limiters per output.
Pxa::PresetDescription *xoverDescription()
{
    auto *d = new Pxa::PresetDescription;
    for (const char *tag : {"device", "output", "filter", "band-peaklimiter", "band-rmslimiter"})
        d->addItemDescription(QLatin1String(tag), QLatin1String(tag), QMetaType::Void);
    d->connectChild("device", "output", 1, 6);
    d->connectChild("output", "filter", 0, 3);
    d->connectChild("output", "band-peaklimiter", 2, 2);
    d->connectChild("output", "band-rmslimiter", 2, 2);
    return d;
}

} // namespace

class TestDAXoverBinLayout : public QObject
{
    Q_OBJECT

    QScopedPointer<Pxa::PresetDescription> desc;

private slots:
    void initTestCase() { desc.reset(xoverDescription()); }

    void sections_data()
    {
        QTest::addColumn<QVector<int>>("taps");
        QTest::addColumn<QVector<quint32>>("starts");
        QTest::addColumn<quint32>("size");
        // S1 .. S10 worked out from the section sizes.
        QTest::newRow("two outputs, 768 taps")
            << QVector<int>{512, 256}
            << QVector<quint32>{204, 612, 620, 644, 1412, 1460, 1508, 1556, 1748, 1940} << quint32(1940 + 4 * 768);
        QTest::newRow("six outputs, no taps")
            << QVector<int>(6, 0) << QVector<quint32>{412, 820, 844, 868, 3172, 3316, 3460, 3604, 4180, 4756}
            << quint32(4756);
    }
    void sections()
    {
        QFETCH(QVector<int>, taps);
        QFETCH(QVector<quint32>, starts);
        QFETCH(quint32, size);
        const AddressSchemer s(*desc, taps);
        QCOMPARE((QVector<quint32>{s.speakerMetaOffset(), s.channelMetaOffset(0), s.namesOffset(), s.outputEqOffset(0),
                                   s.outputFilterOffset(0), s.peakLimiterOffset(0), s.rmsLimiterOffset(0),
                                   s.peakLimiterBiquadOffset(0), s.rmsLimiterBiquadOffset(0), s.firOffset()}),
                 starts);
        QCOMPARE(s.imageSize(), size);
        QCOMPARE(s.crcLength(), starts.last());
        QCOMPARE(int(s.outputEqCount()), 32);
        QCOMPARE(int(s.limiterCount()), 4);
    }

    void layoutLinks()
    {
        const AddressSchemer s(*desc, {512, 256});
        const Image image(s);
        QCOMPARE(image.u32At(60), quint32(620));
        QCOMPARE(image.u32At(64), quint32(204));
        QCOMPARE(image.u32At(68), quint32(100));
        QCOMPARE(image.u32At(72), quint32(1940));
        QCOMPARE(image.u16At(92), quint16(768));
        // Output 1.
        const int o = 100 + 52;
        QCOMPARE(image.u32At(o + 0), quint32(1940 + 4 * 512));
        QCOMPARE(image.u32At(o + 4), quint32(612 + 4));
        QCOMPARE(image.u32At(o + 8), quint32(644 + 384));
        QCOMPARE(image.u32At(o + 12), quint32(1412 + 24));
        QCOMPARE(image.u32At(o + 16), quint32(1460 + 24));
        QCOMPARE(image.u32At(o + 20), quint32(1508 + 24));
        QCOMPARE(image.u16At(o + 46), quint16(256));
        // Its second peak limiter is limiter 3: biquads at S8 + 48 * 3; its second RMS limiter likewise.
        QCOMPARE(image.u32At(1460 + 36), quint32(1556 + 144));
        QCOMPARE(image.u32At(1508 + 36), quint32(1748 + 144));
        QCOMPARE(image.u32At(1460), quint32(1556));
    }

    void fieldsRoundTrip()
    {
        const AddressSchemer s(*desc, {4, 2});
        Image image(s);
        DAXoverBin::DeviceBlock dev(image.bounds, quint32(60));
        dev.setName(QStringLiteral("Xover"));
        dev.setSampleRate(1);
        dev.setAutoPreDelay(true);
        dev.orXoverType(3);
        dev.setNominalBand(0, 45);
        dev.setNominalBand(1, 18000);
        dev.setSpeakerMetaText("product-line-id", QStringLiteral("kv"));
        dev.setSpeakerMetaText("description", QString(300, QLatin1Char('d')));
        DAXoverBin::OutputBlock out = dev.output(1);
        out.setDelay(96);
        out.setFirLatency(12);
        out.setGain(1210);
        out.setImpedance(800);
        out.setStatus(DAXoverBin::OutputBlock::PhaseInversion, true);
        out.setChannelCategory(7);
        out.setFirTaps({0xdeadbeefu, 0x01020304u});
        auto peak = out.peakLimiter(1);
        peak.setAttackRate(5);
        peak.setHoldTime(9);
        peak.setLookahead(true);
        auto rms = out.rmsLimiter(0);
        rms.setTimeConstant(300);
        rms.setActive(true);

        QCOMPARE(image.bytes.mid(60 + 34, 3).toHex(), QByteArray("070001"));
        QCOMPARE(image.bytes.mid(204, 6).toHex(), QByteArray("2d0050466b76"));
        QCOMPARE(image.bytes.mid(204 + 124 + 279, 4).toHex(), QByteArray("64000000"));
        QCOMPARE(quint8(image.bytes[612 + 4]), quint8(7));
        QCOMPARE(image.bytes.mid(s.firTapsOffset(1), 8).toHex(), QByteArray("efbeadde04030201"));
        QCOMPARE(image.bytes.mid(1460 + 36 + 4, 8).toHex(), QByteArray("0500000000000209"));

        const DAXoverBin::DeviceBlock back(image.bounds, quint32(60));
        QCOMPARE(back.name(), QStringLiteral("Xover"));
        QCOMPARE(back.xoverType(), 3);
        QVERIFY(back.autoPreDelay());
        QCOMPARE(int(back.nominalBand(1)), 18000);
        QCOMPARE(back.speakerMetaText("product-line-id"), QStringLiteral("kv"));
        QCOMPARE(back.speakerMetaText("description"), QString(280, QLatin1Char('d')));
        QCOMPARE(back.speakerMetaText("preset-id"), QString());
        const DAXoverBin::OutputBlock o = back.output(1);
        QCOMPARE(o.firTaps(), (QVector<quint32>{0xdeadbeefu, 0x01020304u}));
        QCOMPARE(back.output(0).firTaps().size(), 4);
        QCOMPARE(int(o.channelCategory()), 7);
        QCOMPARE(int(o.gain()), 1210);
        QVERIFY(o.status(DAXoverBin::OutputBlock::PhaseInversion));
        QVERIFY(!o.status(DAXoverBin::OutputBlock::Mute));
        QCOMPARE(int(o.peakLimiter(1).holdTime()), 9);
        QVERIFY(o.peakLimiter(1).lookahead());
        QVERIFY(o.rmsLimiter(0).active());
        QCOMPARE(int(o.rmsLimiter(0).timeConstant()), 300);
    }

    void refusals()
    {
        const AddressSchemer s(*desc, {4, 2});
        Image image(s);
        DAXoverBin::DeviceBlock dev(image.bounds, quint32(60));
        // Three words more than the coefficient area holds: nothing is written.
        const QByteArray before(image.bytes.constData(), image.bytes.size()); // a deep copy: the views keep the buffer
        QVERIFY_EXCEPTION_THROWN(dev.output(1).setFirTaps(QVector<quint32>(5, 1u)), Pxa::TreeImportFailure);
        QCOMPARE(image.bytes, before);
        // A description text that fills its field is refused on reading.
        for (int i = 0; i < 281; ++i)
            image.bytes[204 + 124 + i] = 'x';
        try {
            (void)dev.speakerMetaText("description");
            QFAIL("no exception");
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Name misses 0 termination"));
        }
        // A tap count claimed beyond the image end.
        image.bytes[100 + 46] = char(0xff);
        QVERIFY_EXCEPTION_THROWN((void)dev.output(0).firTaps(), Pxa::TreeImportFailure);

        QVERIFY_EXCEPTION_THROWN(AddressSchemer(*desc, {40000, 30000}), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(*desc, {70000}), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(*desc, QVector<int>(256, 0)), Pxa::TreeExportFailure);
        QVERIFY_EXCEPTION_THROWN(AddressSchemer(3, 200, 0, {0, 0}), Pxa::TreeExportFailure);
    }
};

HALCYRA_TEST_MAIN(TestDAXoverBinLayout)
#include "tst_daxoverbinlayout.moc"

/*
 * Pins the ZorBin image layout from three sides: the offsets the address schemer computes from
 * counts, the bytes writeLayout stores for them, and what the block accessors read back or refuse.
 * Expected values are literal byte positions, so a changed record size shifts them and shows up
 * here. Except for the count limits, the tests start from laidOut and then read, patch or cut its
 * bytes. Slots ending in _data supply the rows for the slot of the same name without that ending.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "pxa/zorbin/zorbindeviceblock.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

using ZorBinImage = ExtendedBinaryFile<ZorBin::AddressSchemer, ZorBin::DeviceBlock>;

// The argument order matches the four-element maxima vectors in the data rows, which are unpacked
// by position.
ZorBin::AddressSchemer::Maxima maxima(int eqIn, int filt, int peak, int rms)
{
    ZorBin::AddressSchemer::Maxima m;
    m.eqIn = eqIn;
    m.filters = filt;
    m.peak = peak;
    m.rms = rms;
    return m;
}

// A laid-out image as the writer creates it before any value is filled.
QByteArray laidOut(const ZorBin::AddressSchemer &s)
{
    // The same schemer has to size the image and fill both blocks, since the addresses written
    // below are valid only for that size.
    ZorBinImage image(s.imageSize());
    image.fileBlock().writeLayout(s);
    image.deviceBlock().writeLayout(s);
    return image.bytes();
}

} // namespace

class TestZorBinLayout : public QObject
{
    Q_OBJECT
private slots:
    void workedExamples_data();
    void workedExamples();
    void addressFill();
    void refusesCountsBeyondFields_data();
    void refusesCountsBeyondFields();
    void nameField_data();
    void nameField();
    void nameWithoutTerminator();
    void truncatedImages_data();
    void truncatedImages();
    void hardwareOutputNone();
};

void TestZorBinLayout::workedExamples_data()
{
    QTest::addColumn<int>("nIn");
    QTest::addColumn<int>("nOut");
    QTest::addColumn<int>("nHw");
    QTest::addColumn<QVector<int>>("maxima"); // eqIn, filt, peak, rms
    QTest::addColumn<QVector<int>>("taps");
    // Oout Opl Ohw OeqIn OeqOut Oflt Oxf Opk Orms OpkBq OrmsBq Oname Ofir size
    QTest::addColumn<QVector<int>>("offsets");
    // Each area starts where the one before ends. Inputs take 28 bytes from 112, so outputs start
    // at 112 + 2 * 28 = 168; outputs take 60, giving 168 + 2 * 60 = 288. Input biquads take 2 * 20
    // * 12 = 480 bytes, which leads from 304 to 784. The 512 taps of 4 bytes end the image at 1848
    // + 2048 = 3896.
    QTest::newRow("two in, two out")
        << 2 << 2 << 2 << QVector<int>{20, 3, 2, 2} << QVector<int>{512, 0}
        << QVector<int>{168, 288, 296, 304, 784, 1552, 1600, 1632, 1680, 1728, 1776, 1824, 1848, 3896};
    // Areas with a zero count take no room, so neighbours share an offset such as 208 or 608. The
    // output EQ still takes 384 bytes, from 208 to 592.
    QTest::newRow("minimal")
        << 1 << 1 << 0 << QVector<int>{0, 0, 0, 0} << QVector<int>{0}
        << QVector<int>{140, 200, 208, 208, 208, 592, 592, 608, 608, 608, 608, 608, 632, 632};
}

void TestZorBinLayout::workedExamples()
{
    QFETCH(int, nIn);
    QFETCH(int, nOut);
    QFETCH(int, nHw);
    QFETCH(QVector<int>, maxima);
    QFETCH(QVector<int>, taps);
    QFETCH(QVector<int>, offsets);
    // The leading :: is needed because the fetched local vector hides the helper function of the
    // same name.
    const ZorBin::AddressSchemer s(::maxima(maxima[0], maxima[1], maxima[2], maxima[3]), nIn, nOut, nHw, taps);
    const QVector<quint32> got{s.outputsOffset(),
                               s.powerLimiterOffset(),
                               s.hardwareOutputsOffset(),
                               s.inputEqOffset(0),
                               s.outputEqOffset(0),
                               s.outputFilterOffset(0),
                               s.crossoverFirOffset(0),
                               s.peakLimiterOffset(0),
                               s.rmsLimiterOffset(0),
                               s.peakLimiterBiquadOffset(0),
                               s.rmsLimiterBiquadOffset(0),
                               s.namesOffset(),
                               s.firOffset(),
                               s.imageSize()};
    QVector<quint32> want;
    // The schemer returns unsigned offsets, so the signed column values are converted before the
    // vectors can be compared.
    for (int o : offsets)
        want.append(quint32(o));
    QCOMPARE(got, want);
    // The CRC length ends where the FIR taps begin, so the taps lie outside it.
    QCOMPARE(s.crcLength(), s.firOffset());
    QCOMPARE(s.deviceBlockOffset(), 60u);
    // This count does not follow the maxima: it is 32 in the minimal row too, which at 12 bytes
    // per biquad makes the 384 bytes per output.
    QCOMPARE(s.outputEqCount(), quint8(32));
    QCOMPARE(s.limiterCount(), quint8(maxima[2] + maxima[3]));

    const QByteArray b = laidOut(s);
    QCOMPARE(b.size(), offsets.last());
    QCOMPARE(u32At(b, 16), quint32(offsets[11]));         // names offset in the header
    QCOMPARE(u32At(b, 60 + 0), quint32(offsets[11]));     // device: name area
    QCOMPARE(u32At(b, 60 + 4), 112u);                     // device: inputs
    QCOMPARE(u32At(b, 60 + 8), quint32(offsets[0]));      // device: outputs
    QCOMPARE(u32At(b, 60 + 12), quint32(offsets[1]));     // device: power limiter
    QCOMPARE(u32At(b, 60 + 16), quint32(offsets[12]));    // device: FIR taps
    QCOMPARE(u32At(b, 60 + 20), quint32(offsets[2]));     // device: hardware outputs
}

void TestZorBinLayout::addressFill()
{
    const ZorBin::AddressSchemer s(maxima(20, 3, 2, 2), 2, 2, 2, {512, 0});
    const QByteArray b = laidOut(s);
    // inputs: first biquads
    QCOMPARE(u32At(b, 112 + 0), 304u);
    // The second input record is 28 bytes on, and its biquads follow the 20 * 12 = 240 bytes
    // reserved for the first input.
    QCOMPARE(u32At(b, 112 + 28), 304u + 240u);
    // output 0
    const int o0 = 168, o1 = 168 + 60;
    // An output record begins with its tap address and keeps the 16-bit tap count at byte 54.
    QCOMPARE(u32At(b, o0 + 0), 1848u);
    QCOMPARE(u16At(b, o0 + 54), quint16(512));
    QCOMPARE(u32At(b, o0 + 4), 784u);
    QCOMPARE(u32At(b, o0 + 8), 1552u);
    QCOMPARE(u32At(b, o0 + 12), 1600u);
    QCOMPARE(u32At(b, o0 + 16), 1632u);
    QCOMPARE(u32At(b, o0 + 20), 1680u);
    // output 1: no taps, FIR address at the image end
    QCOMPARE(u32At(b, o1 + 0), 3896u);
    QCOMPARE(u16At(b, o1 + 54), quint16(0));
    // Each step is the room reserved per output: 32 biquads of 12 bytes make 384, three filters of
    // 8 make 24, the crossover takes 16, and two limiters of 12 make 24.
    QCOMPARE(u32At(b, o1 + 4), 784u + 384u);
    QCOMPARE(u32At(b, o1 + 8), 1552u + 24u);
    QCOMPARE(u32At(b, o1 + 12), 1616u);
    QCOMPARE(u32At(b, o1 + 16), 1632u + 24u);
    QCOMPARE(u32At(b, o1 + 20), 1680u + 24u);
    // peak limiter 1 of output 1: biquad at OpkBq + 36
    QCOMPARE(u32At(b, 1632 + 24 + 12), 1728u + 36u);
    QCOMPARE(u32At(b, 1680 + 24 + 12), 1776u + 36u);
    QCOMPARE(u16At(b, 60 + 44), quint16(512));

    // From here the stored addresses are followed through the accessors, which shows that reading
    // agrees with the layout just checked byte by byte.
    ZorBinImage image(b);
    ZorBin::DeviceBlock dev = image.deviceBlock();
    QCOMPARE(dev.output(1).peakLimiter(1).biquad().offset(), qint64(1728 + 36));
    QCOMPARE(dev.output(0).firTaps().size(), 512);
    QCOMPARE(dev.output(1).firTaps().size(), 0);
    QCOMPARE(dev.crcLength(), qint64(1848));
}

void TestZorBinLayout::refusesCountsBeyondFields_data()
{
    QTest::addColumn<int>("nIn");
    QTest::addColumn<int>("nOut");
    QTest::addColumn<int>("nHw");
    QTest::addColumn<QVector<int>>("maxima");
    QTest::addColumn<QVector<int>>("taps");
    QTest::addColumn<QString>("failure");
    // Rows that fail push one count past its limit and keep the others low enough that the message
    // can only come from that count.
    QTest::newRow("256 inputs") << 256 << 1 << 0 << QVector<int>{0, 0, 0, 0} << QVector<int>{0}
                                << "Preset does not fit the image: input count is 256, at most 255 possible";
    QTest::newRow("256 hardware outputs") << 1 << 1 << 256 << QVector<int>{0, 0, 0, 0} << QVector<int>{0}
                                          << "Preset does not fit the image: hardware output count is 256, at most 255 possible";
    QTest::newRow("taps per output") << 1 << 1 << 0 << QVector<int>{0, 0, 0, 0} << QVector<int>{65536}
                                     << "Preset does not fit the image: FIR tap count of an output is 65536, at most 65535 possible";
    // Each output fits its own 16-bit count here; only the sum 40000 + 30000 is too large.
    QTest::newRow("tap total") << 1 << 2 << 0 << QVector<int>{0, 0, 0, 0} << QVector<int>{40000, 30000}
                               << "Preset does not fit the image: total FIR tap count is 70000, at most 65535 possible";
    // The limit applies to the sum over outputs: 129 * 2 = 258, although two limiters per output
    // are fine.
    QTest::newRow("limiter biquads wrap") << 1 << 129 << 0 << QVector<int>{0, 0, 2, 0} << QVector<int>()
                                          << "Preset does not fit the image: peak limiter count is 258, at most 256 possible";
    // Peak and RMS limiters share one count per output, so 200 + 100 is refused though each number
    // alone is below 255.
    QTest::newRow("limiters per output") << 1 << 1 << 0 << QVector<int>{0, 0, 200, 100} << QVector<int>{0}
                                         << "Preset does not fit the image: limiter count per output is 300, at most 255 possible";
    // The taps add up to 5 * 10000 + 15535 = 65535, exactly the highest total accepted.
    QTest::newRow("fits") << 8 << 6 << 6 << QVector<int>{20, 3, 2, 2} << QVector<int>{10000, 10000, 10000, 10000, 10000, 15535}
                          << QString();
}

void TestZorBinLayout::refusesCountsBeyondFields()
{
    QFETCH(int, nIn);
    QFETCH(int, nOut);
    QFETCH(int, nHw);
    QFETCH(QVector<int>, maxima);
    QFETCH(QVector<int>, taps);
    QFETCH(QString, failure);
    QString got;
    try {
        // Constructing the schemer is the whole check, so the object is dropped; without an
        // exception the message stays empty, as the fitting row expects.
        ZorBin::AddressSchemer(::maxima(maxima[0], maxima[1], maxima[2], maxima[3]), nIn, nOut, nHw, taps);
    } catch (const TreeExportFailure &e) {
        got = e.message();
    }
    QCOMPARE(got, failure);
}

void TestZorBinLayout::nameField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("readBack");
    // The last letter is outside ASCII but takes one byte in Latin-1, so 22 characters leave two
    // zero bytes in the 24-byte field.
    const QString n22 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTU\u00e9");
    QTest::newRow("22 Latin-1 characters") << n22 << (n22.toLatin1() + QByteArray(2, '\0')) << n22;
    QTest::newRow("empty") << QString() << QByteArray(24, '\0') << QString();
    // A field filled completely could not be read back: keep the terminator.
    const QString n24 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    QTest::newRow("24 characters cut to 23") << n24 << (n24.left(23).toLatin1() + QByteArray(1, '\0')) << n24.left(23);
}

void TestZorBinLayout::nameField()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    QFETCH(QString, readBack);
    const ZorBin::AddressSchemer s(maxima(0, 0, 0, 0), 1, 1, 0, {0});
    ZorBinImage image(laidOut(s));
    ZorBin::DeviceBlock dev = image.deviceBlock();
    // A longer name goes in first, so bytes left over from it would show up in the field if the
    // second call did not clear the rest.
    dev.setName(QStringLiteral("previous long name....."));
    dev.setName(name);
    QCOMPARE(image.bytes().mid(608, 24), field);
    QCOMPARE(dev.name(), readBack);
}

void TestZorBinLayout::nameWithoutTerminator()
{
    const ZorBin::AddressSchemer s(maxima(0, 0, 0, 0), 1, 1, 0, {0});
    QByteArray b = laidOut(s);
    // The minimal layout keeps its name area at 608; filling all 24 bytes leaves no zero inside
    // the field.
    b.replace(608, 24, QByteArray(24, 'x'));
    ZorBinImage image(b);
    try {
        image.deviceBlock().name();
        QFAIL("read a name without terminator");
    } catch (const TreeImportFailure &e) {
        QCOMPARE(e.message(), QStringLiteral("Name misses 0 termination"));
    }
}

void TestZorBinLayout::truncatedImages_data()
{
    QTest::addColumn<int>("cut");          // bytes kept of the 632-byte image
    QTest::addColumn<int>("patchAt");      // a u32 to overwrite, or -1
    QTest::addColumn<quint32>("patchValue");
    QTest::addColumn<QString>("whatFails"); // "name", "device", "output", "input", "taps"
    QTest::addColumn<QString>("failure");
    // The name area needs bytes 608 to 631, so keeping 620 cuts it in half while the device block
    // stays complete.
    QTest::newRow("name cut off") << 620 << -1 << 0u << "name" << "arrayPointer<char> out of bounds";
    QTest::newRow("device cut off") << 100 << -1 << 0u << "device" << "pointer<char> out of bounds";
    // The address is far above the image size and would be -256 as a signed 32-bit number, so it
    // must not pass as a small offset.
    QTest::newRow("output address out") << 632 << 60 + 8 << 0xFFFFFF00u << "output" << "pointer<ZorBin::tOutput> out of bounds";
    // The address itself lies inside the image, but a 28-byte input record starting at 630 would
    // run past 632.
    QTest::newRow("input address out") << 632 << 60 + 4 << 630u << "input" << "pointer<ZorBin::tInput> out of bounds";
    QTest::newRow("taps beyond end") << 632 << 140 + 0 << 600u << "taps" << "arrayPointer<float> out of bounds";
    QTest::newRow("name address out") << 632 << 60 + 0 << 620u << "name" << "arrayPointer<char> out of bounds";
}

void TestZorBinLayout::truncatedImages()
{
    QFETCH(int, cut);
    QFETCH(int, patchAt);
    QFETCH(quint32, patchValue);
    QFETCH(QString, whatFails);
    QFETCH(QString, failure);
    const ZorBin::AddressSchemer s(maxima(0, 0, 0, 0), 1, 1, 0, {0});
    QByteArray b = laidOut(s).left(cut);
    if (patchAt >= 0) {
        char v[4];
        qToLittleEndian(patchValue, v);
        // Four bytes replace four, so everything behind the patched address keeps its place.
        b.replace(patchAt, 4, v, 4);
    }
    // Stores a little-endian tap count of 10, so the taps need 40 bytes and 600 + 40 = 640 passes
    // the end at 632.
    if (whatFails == QLatin1String("taps"))
        b.replace(140 + 54, 2, QByteArray("\x0a\x00", 2));
    // The image is built outside the try: damaged bytes must be accepted here and refused only on
    // access.
    ZorBinImage image(b);
    QString got;
    try {
        // The "device" row has no branch below because this call alone must throw for it.
        ZorBin::DeviceBlock dev = image.deviceBlock();
        if (whatFails == QLatin1String("name"))
            dev.name();
        else if (whatFails == QLatin1String("output"))
            dev.output(0);
        else if (whatFails == QLatin1String("input"))
            dev.input(0);
        else if (whatFails == QLatin1String("taps"))
            dev.output(0).firTaps();
    } catch (const TreeImportFailure &e) {
        got = e.message();
    }
    QCOMPARE(got, failure);
}

void TestZorBinLayout::hardwareOutputNone()
{
    const ZorBin::AddressSchemer s(maxima(0, 0, 0, 0), 1, 1, 2, {0});
    ZorBinImage image(laidOut(s));
    ZorBin::DeviceBlock dev = image.deviceBlock();
    dev.hardwareOutput(1).setOutputMap(-1);
    dev.hardwareOutput(1).setPhaseInversion(true);
    // Hardware output records take 4 bytes, so the second one starts at 208 + 4; its first byte is
    // the map, where -1 is stored as 255, and the next holds the phase inversion.
    QCOMPARE(quint8(image.bytes()[208 + 4]), quint8(255));
    QCOMPARE(quint8(image.bytes()[208 + 5]), quint8(1));
    QCOMPARE(dev.hardwareOutput(1).outputMap(), quint8(255));
}

HALCYRA_TEST_MAIN(TestZorBinLayout)
#include "tst_zorbinlayout.moc"

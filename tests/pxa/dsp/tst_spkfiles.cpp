// SPK spectrum files: the reader against byte layouts built by hand, its
// refusals of short and hostile input, and the writer's header and failures.
#include "pxa/core/exception.h"
#include "pxa/dsp/spkreader.h"
#include "pxa/dsp/spkwriter.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace Pxa;

namespace {

// A header as the format lays it out: N at 0, rate at 4, channels at 14.
QByteArray spkHeaderBytes(quint32 n, double rate, quint8 channels, char filler = 0)
{
    QByteArray h(256, filler);
    qToLittleEndian<quint32>(n, h.data());
    quint64 bits;
    std::memcpy(&bits, &rate, 8);
    qToLittleEndian<quint64>(bits, h.data() + 4);
    h[14] = char(channels);
    return h;
}

void appendSpkFloats(QByteArray &bytes, const QVector<float> &values)
{
    for (float v : values) {
        quint32 b;
        std::memcpy(&b, &v, 4);
        char le[4];
        qToLittleEndian<quint32>(b, le);
        bytes.append(le, 4);
    }
}

std::unique_ptr<std::istream> spkStream(const QByteArray &bytes)
{
    return std::make_unique<std::istringstream>(bytes.toStdString());
}

QString spkReadFailure(const QByteArray &bytes, int channelsToRead)
{
    try {
        SpkReader r(spkStream(bytes));
        for (int i = 0; i < channelsToRead; ++i)
            r.readChannel();
    } catch (const SpkReadError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestSpkFiles : public QObject
{
    Q_OBJECT

private slots:
    void roundTripOnTheStandardGrid();
    void readsHandBuiltChannels();
    void refusesBadInput_data();
    void refusesBadInput();
    void writerHeaderBytes();
    void writerRefusals();
    void failedWriteIsReported();
    void unfinishedWriteLeavesTarget();
};

// 8193 points at 48 kHz, one channel: grid, count and values come back exactly.
void TestSpkFiles::roundTripOnTheStandardGrid()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("one.spk");
    arma::cx_fvec values(8193);
    for (arma::uword i = 0; i < values.n_elem; ++i)
        values[i] = std::complex<float>(std::sin(0.001f * float(i)) + 0.1f, -1.0f / float(i + 3));
    {
        SpkWriter w(path, SpectrumGrid::standard(), 1);
        w.writeChannel(values);
        w.finish();
    }
    QCOMPARE(QFileInfo(path).size(), qint64(256 + 8 * 8193));
    SpkReader r(std::make_unique<std::ifstream>(path.toStdString(), std::ios::binary));
    QCOMPARE(r.channelCount(), 1);
    QCOMPARE(r.grid().pointCount, 8193u);
    QCOMPARE(r.grid().sampleRate, 48000.0);
    QCOMPARE(r.grid().angularStep, 48000.0 * M_PI / 8192.0);
    QVERIFY(std::abs(r.grid().angularStep - 18.4078) < 1e-4);
    QCOMPARE(r.grid().delayMs, 0.0);
    const arma::cx_fvec back = r.readChannel();
    QVERIFY(arma::all(back == values));
}

// Two channels of three points, header padding full of junk (not checked).
void TestSpkFiles::readsHandBuiltChannels()
{
    QByteArray bytes = spkHeaderBytes(3, 44100.0, 2, char(0x5a));
    appendSpkFloats(bytes, {1, 2, 3, 0.5f, 0, -0.5f});
    appendSpkFloats(bytes, {-1, -2, -3, 4, 5, 6});
    SpkReader r(spkStream(bytes));
    QCOMPARE(r.channelCount(), 2);
    QCOMPARE(r.grid().angularStep, 44100.0 * M_PI / 2.0);
    const arma::cx_fvec a = r.readChannel();
    const arma::cx_fvec b = r.readChannel();
    QCOMPARE(a[0], std::complex<float>(1, 0.5f));
    QCOMPARE(a[2], std::complex<float>(3, -0.5f));
    QCOMPARE(b[1], std::complex<float>(-2, 5));
    QVERIFY_EXCEPTION_THROWN(r.readChannel(), SpkReadError);

    // 10,000,000 points are accepted by the header (no channel read).
    SpkReader big(spkStream(spkHeaderBytes(10000000, 48000.0, 0)));
    QCOMPARE(big.grid().pointCount, 10000000u);
}

void TestSpkFiles::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("channelsToRead");
    QTest::addColumn<QString>("message");
    const QString header = "Could not read spk header.";
    const QString channel = "Could not read channel.";

    QTest::newRow("empty") << QByteArray() << 0 << header;
    QTest::newRow("header cut at 255 bytes") << spkHeaderBytes(4, 48000.0, 1).left(255) << 0 << header;
    QTest::newRow("10,000,001 points") << spkHeaderBytes(10000001, 48000.0, 1) << 0 << header;
    QTest::newRow("rate NaN") << spkHeaderBytes(4, std::nan(""), 1) << 0 << header;
    QTest::newRow("rate infinite") << spkHeaderBytes(4, HUGE_VAL, 1) << 0 << header;
    QTest::newRow("rate 0") << spkHeaderBytes(4, 0.0, 1) << 0 << header;
    QTest::newRow("rate negative") << spkHeaderBytes(4, -48000.0, 1) << 0 << header;
    // A spectrum needs two points for its frequency step.
    QTest::newRow("no points") << spkHeaderBytes(0, 48000.0, 1) << 0 << header;
    QByteArray single = spkHeaderBytes(1, 48000.0, 1);
    appendSpkFloats(single, {1, 0});
    QTest::newRow("one point") << single << 0 << header;

    QByteArray cut = spkHeaderBytes(4, 48000.0, 1);
    appendSpkFloats(cut, {1, 2, 3, 4, 5, 6, 7});
    QTest::newRow("ends inside the imaginary block") << cut << 1 << channel;

    // 10 million points x 255 channels claimed by a file of 300 bytes: the
    // reader fails once the bytes run out, without allocating the claim.
    QByteArray hostile = spkHeaderBytes(10000000, 48000.0, 255);
    hostile.append(QByteArray(44, '\x7f'));
    QTest::newRow("hostile claim") << hostile << 1 << channel;

    QByteArray one = spkHeaderBytes(2, 48000.0, 1);
    appendSpkFloats(one, {1, 2, 3, 4});
    appendSpkFloats(one, {1, 2, 3, 4}); // bytes beyond the header's channel count
    QTest::newRow("beyond the channel count") << one << 2 << channel;
}

void TestSpkFiles::refusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, channelsToRead);
    QFETCH(QString, message);
    QCOMPARE(spkReadFailure(bytes, channelsToRead), message);
}

// The header is the fixed layout of the format, byte for byte.
void TestSpkFiles::writerHeaderBytes()
{
    std::ostringstream out;
    SpkWriter w(out, SpectrumGrid::withPoints(96000.0, 2), 3);
    w.writeChannel(arma::cx_fvec{{1.0f, -1.0f}, {2.0f, 0.25f}});
    w.finish();
    const QByteArray bytes = QByteArray::fromStdString(out.str());
    QCOMPARE(bytes.size(), 256 + 16);

    QByteArray expected = spkHeaderBytes(2, 96000.0, 3);
    expected[16] = 1;
    expected[27] = 1;
    expected[28] = 1;
    auto putDouble = [&](int at, double v) {
        quint64 b;
        std::memcpy(&b, &v, 8);
        qToLittleEndian<quint64>(b, expected.data() + at);
    };
    putDouble(31, 1.0);
    putDouble(135, 100.0);
    putDouble(143, 100.0);
    putDouble(151, 1.0);
    appendSpkFloats(expected, {1.0f, 2.0f, -1.0f, 0.25f});
    QCOMPARE(bytes.toHex(), expected.toHex());
}

void TestSpkFiles::writerRefusals()
{
    std::ostringstream out;
    QVERIFY_EXCEPTION_THROWN(SpkWriter(out, SpectrumGrid::standard(), 256), SpkWriteError);
    QVERIFY_EXCEPTION_THROWN(SpkWriter(out, SpectrumGrid::standard(), -1), SpkWriteError);
    SpkWriter w(out, SpectrumGrid::withPoints(48000.0, 4), 255);
    QVERIFY_EXCEPTION_THROWN(w.writeChannel(arma::cx_fvec(3, arma::fill::zeros)), SpkWriteError);

    // A stream that fails is reported, not lost.
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    QVERIFY_EXCEPTION_THROWN(SpkWriter(broken, SpectrumGrid::standard(), 1), SpkWriteError);
}

// The target lies below a regular file: no folder can be made there, even for
// root, so the writer must report it.
void TestSpkFiles::failedWriteIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = dir.filePath("plain/curve.spk");
    try {
        SpkWriter w(target, SpectrumGrid::standard(), 1);
        w.writeChannel(arma::cx_fvec(8193, arma::fill::zeros));
        w.finish();
        QFAIL("the write was reported as done");
    } catch (const SpkWriteError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith("Could not write spk file " + target), e.what());
    }
    QVERIFY(!QFileInfo::exists(target));
}

// The target changes only when the writer finishes.
void TestSpkFiles::unfinishedWriteLeavesTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("keep.spk");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write("old"), qint64(3));
    old.close();
    {
        SpkWriter w(path, SpectrumGrid::withPoints(48000.0, 2), 1);
        w.writeChannel(arma::cx_fvec(2, arma::fill::ones));
    }
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.spk"});
}

HALCYRA_TEST_MAIN(TestSpkFiles)
#include "tst_spkfiles.moc"

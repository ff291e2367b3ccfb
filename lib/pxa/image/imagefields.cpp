/*
 * Reads and writes text, float taps and 32-bit words at stored addresses of an image, the taps
 * also in scrambled form. The functions that touch the image first have the view check the whole
 * range and turn the address into an offset, then work on the bytes there. Numbers are stored
 * little-endian and floats travel as their bit patterns. The scrambled forms exist in two versions
 * that must give the same bytes: one through word vectors and one directly on the image.
 */
#include "pxa/image/imagefields.h"

#include <QVector>
#include <QtEndian>
#include <cstring>

#include "pxa/tree/treeerrors.h"

namespace Pxa {

QString readImageText(const ImageView &view, quint32 address, qint64 width)
{
    const qint64 at = view.arrayPointer<char>(address, width);
    const char *field = view.bounds().data + at;
    // The search stops at the field's width, so a missing terminator is reported instead of
    // running on into the next field.
    const void *nul = std::memchr(field, 0, size_t(width));
    if (!nul)
        throw TreeImportFailure(QStringLiteral("Name misses 0 termination"));
    return QString::fromLatin1(field, int(static_cast<const char *>(nul) - field));
}

void writeImageText(ImageView &view, quint32 address, qint64 width, const QString &text)
{
    const qint64 at = view.checkedPointer(address, width, ImageRecord<char>::name());
    // With width 8 at most 7 characters are kept; longer text is cut silently.
    const QByteArray bytes = text.toLatin1().left(int(width - 1));
    char *field = view.bounds().data + at;
    // Clearing the whole field first supplies the terminator and removes the tail of a longer
    // earlier text.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QVector<float> readImageTaps(const ImageView &view, quint32 address, int count)
{
    const qint64 at = view.arrayPointer<float>(address, count);
    QVector<float> taps(count);
    const char *src = view.bounds().data + at;
    for (int i = 0; i < count; ++i) {
        // The value is assembled as an integer and copied bit for bit, which works on hosts of
        // either byte order and needs no aligned address.
        const quint32 bits = qFromLittleEndian<quint32>(src + 4 * i);
        std::memcpy(&taps[i], &bits, 4);
    }
    return taps;
}

void writeImageTaps(ImageView &view, quint32 address, int count, const QVector<float> &taps)
{
    // The count is tested before anything is written, so a refused preset leaves the field
    // unchanged.
    if (taps.size() > count)
        throw TreeExportFailure(
            QStringLiteral("Preset does not fit the image: %1 FIR taps, at most %2 possible").arg(taps.size()).arg(count));
    const qint64 at = view.arrayPointer<float>(address, count);
    char *dst = view.bounds().data + at;
    // With fewer taps than count, the remaining places keep the bytes they had.
    for (int i = 0; i < taps.size(); ++i) {
        quint32 bits;
        std::memcpy(&bits, &taps[i], 4);
        qToLittleEndian(bits, dst + 4 * i);
    }
}

QVector<quint32> readImageWords(const ImageView &view, quint32 address, int count)
{
    // The words are checked as floats, which have the same 4-byte size, so errors name
    // arrayPointer<float>.
    const qint64 at = view.arrayPointer<float>(address, count);
    QVector<quint32> words(count);
    for (int i = 0; i < count; ++i)
        words[i] = qFromLittleEndian<quint32>(view.bounds().data + at + 4 * i);
    return words;
}

void writeImageWords(ImageView &view, quint32 address, const QVector<quint32> &words)
{
    // This tests the image's end, not the field's: the caller must know that the field has room
    // for all the words.
    const qint64 at = view.arrayPointer<float>(address, words.size());
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian<quint32>(words.at(i), view.bounds().data + at + 4 * i);
}

} // namespace Pxa

#include "pxa/core/crc16.h"
#include "pxa/image/binarymapperbase.h"

namespace Pxa {

QVector<quint32> scrambledTapWords(const QVector<float> &taps, quint32 seed)
{
    QVector<quint32> words(taps.size());
    if (!taps.isEmpty())
        std::memcpy(words.data(), taps.constData(), std::size_t(taps.size()) * 4);
    // The words are changed in place, after the float bits were copied, so the caller's taps stay
    // as they are.
    BinaryMapperBase::scrambleWords(words, seed);
    return words;
}

QVector<float> unscrambledTaps(QVector<quint32> words, quint32 seed)
{
    // XOR with the same key stream undoes itself, so the same call scrambles and unscrambles. A
    // different seed is not noticed here and yields other values.
    BinaryMapperBase::scrambleWords(words, seed);
    QVector<float> taps(words.size());
    if (!words.isEmpty())
        std::memcpy(taps.data(), words.constData(), std::size_t(words.size()) * 4);
    return taps;
}

quint16 tapWordsCrc(const QVector<quint32> &words)
{
    return Crc16CcittFalse::computeWords(words.constData(), std::size_t(words.size()));
}

namespace {

// The scrambler's key stream (BinaryMapperBase::scrambleWords): key k is
// the k-th state of the LCG state = state * 1664525 + 1013904223 that starts
// at the seed. Each key depends on the one before, so the stream is walked
// in four interleaved lanes, each jumping four states at a time (the LCG
// applied four times is again an LCG), which lets the processor work on
// four keys at once; f(k, key) is called for k = 0 .. count - 1 in order.
constexpr quint32 kScramblerA = 1664525u;
constexpr quint32 kScramblerC = 1013904223u;
// Two steps in one: A * (A * s + C) + C = A * A * s + C * (A + 1). Unsigned arithmetic wraps
// modulo 2^32, so the combined constants give exactly the same states as single steps.
constexpr quint32 kScramblerA2 = kScramblerA * kScramblerA;
constexpr quint32 kScramblerC2 = kScramblerC * (kScramblerA + 1u);
// The same rule applied to the two-step constants gives four steps: the factor is A2 * A2 and the
// addend C2 * (A2 + 1).
constexpr quint32 kScramblerA4 = kScramblerA2 * kScramblerA2;
constexpr quint32 kScramblerC4 = kScramblerC2 * (kScramblerA2 + 1u);

template<typename F>
void forEachScramblerKey(qint64 count, quint32 seed, F &&f)
{
    // The lanes start at states 0 to 3. k2 is reached from k0 by a double step, so it does not
    // have to wait for k1.
    quint32 k0 = seed;
    quint32 k1 = k0 * kScramblerA + kScramblerC;
    quint32 k2 = k0 * kScramblerA2 + kScramblerC2;
    quint32 k3 = k2 * kScramblerA + kScramblerC;
    qint64 i = 0;
    // For count 6 this runs once for keys 0 to 3; the jump then leaves k0 at key 4.
    for (; i + 4 <= count; i += 4) {
        f(i, k0);
        f(i + 1, k1);
        f(i + 2, k2);
        f(i + 3, k3);
        k0 = k0 * kScramblerA4 + kScramblerC4;
        k1 = k1 * kScramblerA4 + kScramblerC4;
        k2 = k2 * kScramblerA4 + kScramblerC4;
        k3 = k3 * kScramblerA4 + kScramblerC4;
    }
    // At most three keys remain, and k0 already holds the next one, so single steps finish the
    // stream: keys 4 and 5 in the example of count 6.
    for (; i < count; ++i) {
        f(i, k0);
        k0 = k0 * kScramblerA + kScramblerC;
    }
}

} // namespace

quint16 writeScrambledTaps(ImageView &view, quint32 address, const QVector<float> &taps, quint32 seed)
{
    // Only the image's bounds are tested, so the caller must make sure that the field takes all
    // the taps.
    const qint64 at = view.arrayPointer<float>(address, taps.size());
    char *dst = view.bounds().data + at;
    const float *in = taps.constData();
    forEachScramblerKey(taps.size(), seed, [in, dst](qint64 i, quint32 key) {
        quint32 bits;
        std::memcpy(&bits, in + i, 4);
        // The key is applied to the number before the byte order is fixed, which keeps the stored
        // bytes equal to those of scrambledTapWords followed by writeImageWords.
        qToLittleEndian<quint32>(bits ^ key, dst + 4 * i);
    });
    // The checksum covers the scrambled bytes as stored, so it can be verified without the seed.
    return Crc16CcittFalse::compute(dst, std::size_t(taps.size()) * 4);
}

QVector<float> readScrambledTaps(const ImageView &view, quint32 address, int count, quint32 seed)
{
    const qint64 at = view.arrayPointer<float>(address, count);
    const char *src = view.bounds().data + at;
    QVector<float> taps(count);
    // data() is taken once before the loop, so the vector must not be resized while the keys are
    // walked.
    float *out = taps.data();
    forEachScramblerKey(count, seed, [src, out](qint64 i, quint32 key) {
        const quint32 bits = qFromLittleEndian<quint32>(src + 4 * i) ^ key;
        std::memcpy(out + i, &bits, 4);
    });
    return taps;
}

} // namespace Pxa

#pragma once

#include <QString>
#include <QVector>

#include "pxa/image/imageview.h"

namespace Pxa {

// A Latin-1 text field at a stored address: read up to its zero byte
// ("Name misses 0 termination" without one); written with at most width - 1
// bytes so that the terminator stays, the rest zero. The whole field must
// lie inside the image: "arrayPointer<char> out of bounds" when it is read,
// "pointer<char> out of bounds" when it is written.
QString readImageText(const ImageView &view, quint32 address, qint64 width);
void writeImageText(ImageView &view, quint32 address, qint64 width, const QString &text);

// Single-precision taps at a stored address: exactly count values are read;
// writing refuses more than count values with Pxa::TreeExportFailure.
QVector<float> readImageTaps(const ImageView &view, quint32 address, int count);
void writeImageTaps(ImageView &view, quint32 address, int count, const QVector<float> &taps);

// 32-bit words at a stored address, as stored (for instance scrambled
// coefficients); the whole range is bound-tested before anything is read or
// written ("arrayPointer<float> out of bounds").
QVector<quint32> readImageWords(const ImageView &view, quint32 address, int count);
void writeImageWords(ImageView &view, quint32 address, const QVector<quint32> &words);

} // namespace Pxa

namespace Pxa {

// FIR coefficients as the GESK and crossover images store them: the float
// bits of each tap, scrambled with the given seed (BinaryMapperBase::
// scrambleWords; a conversion reads BinaryMapperBase::scramblerSeed() once
// and passes it to every FIR); and back.
QVector<quint32> scrambledTapWords(const QVector<float> &taps, quint32 seed);
QVector<float> unscrambledTaps(QVector<quint32> words, quint32 seed);
// CRC-16/CCITT-FALSE over the words' stored (little-endian) bytes.
quint16 tapWordsCrc(const QVector<quint32> &words);

// The same in one pass over the image, without intermediate word vectors:
// writeScrambledTaps stores scrambledTapWords(taps, seed) at a stored
// address (as writeImageWords does) and returns their tapWordsCrc;
// readScrambledTaps gives unscrambledTaps(readImageWords(view, address,
// count), seed).
quint16 writeScrambledTaps(ImageView &view, quint32 address, const QVector<float> &taps, quint32 seed);
QVector<float> readScrambledTaps(const ImageView &view, quint32 address, int count, quint32 seed);

} // namespace Pxa

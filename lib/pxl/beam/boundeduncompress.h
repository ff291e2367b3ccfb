#pragma once

#include <QByteArray>

namespace Pxl {

// Inflates data in the form qCompress writes (a 4-byte big-endian length of
// the uncompressed data, then a zlib stream), never producing more than cap
// bytes: a stated length above cap is refused before anything is inflated,
// and the output stops at cap whatever the stated length says (a stated
// length that is too small only makes the buffer grow, up to cap). Bytes
// after the end of the zlib stream are ignored, as qUncompress does. Throws
// Pxl::BeamBlobUnreadable on damaged data or when the output would pass cap.
QByteArray boundedUncompress(const QByteArray &data, int cap);

} // namespace Pxl

#pragma once

#include <QByteArray>

namespace Pxa {

// C source text of an image for firmware builds: the bytes as 32-bit words,
// four to a line, then the word count. With reverse set each word's bytes
// are reversed, so its digits read as the little-endian value.
QByteArray cArrayText(const QByteArray &image, bool reverse);

} // namespace Pxa

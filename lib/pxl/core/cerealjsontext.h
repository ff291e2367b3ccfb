#pragma once

#include <QByteArray>

#include <string>

namespace Pxl {

// The text of a JSON document as cereal's JSON input archive is to parse it.
// The parser recurses once per level of objects and arrays, so a document
// nested more than maxNesting levels deep is refused (Pxa::Exception) before
// it is parsed. RapidJSON 1.1.0, in the full-precision mode that cereal
// switches on, reads some numbers wrongly: digits that are all zero under a
// large exponent ("0e100") give arbitrary values, a first digit far behind
// the decimal point indexes past its table of powers, and more than 19
// significant digits may round to the wrong double. Integers that fit 64 bits
// it reads exactly, and so every double written in its shortest form with an
// exponent; every other number is therefore rewritten in that form (Qt rounds
// correctly), still a floating-point number. A number too small for a double
// is 0, one too large for a double is refused, and so is a number-like token
// that is not a number ("0.000.0", "1e", "--1"): the parser would read its
// prefix with the faults above. Strings are copied as they are; anything else
// that is not JSON is left to the parser to refuse.
std::string jsonTextForCereal(const QByteArray &document, int maxNesting);

} // namespace Pxl

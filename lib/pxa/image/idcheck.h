#pragma once

#include <QString>

namespace Pxa {

// Checks a dotted id (sections separated by "."): 0 when valid, else the code
// of the first rule it breaks: 1 too long (32 or more characters), 2 empty,
// 3 characters outside [A-Za-z0-9_.+-], 4 a section of 16 or more characters,
// 5 an empty section (4 or 5, whichever section comes first), 6 a first
// section of 10 or more characters (a message for code 6 states this limit:
// at most 9 characters), 7 not beginning with prefix + "." when a
// prefix is given.
int idCheck(const QString &id, const QString &prefix);

} // namespace Pxa

#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/json/jsonpathobject.h"

namespace Pxa {

// Opens a JSON configuration file (resource paths included) and reads its top
// object. Throws ConfigFileNotFoundError when the file cannot be opened, and
// ConfigurationErrorJP as parseJsonObject does.
JsonPathObject loadJsonFile(const QString &fileName);

// Parses bytes whose top level must be an object, rooted at the path of the
// file name. Invalid JSON and a top level that is not an object throw
// ConfigurationErrorJP at the empty path "::$".
JsonPathObject parseJsonObject(const QByteArray &bytes, const QString &fileName);

} // namespace Pxa

#pragma once

#include <QString>
#include <QStringList>

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

// Ids inside speaker definitions: 1 to 31 characters of [a-zA-Z0-9_.+-] in
// sections separated by "." of 1 to 15 characters, the first section (the
// brand id) at most 9. A global id begins with its definition's id and ".";
// written "~." + rest in a definition it stands for definition id + "." + rest
// (expandLocalId).

enum DefinitionIdMode {
    DefinitionIdUnchecked = 0,   // taken as written
    DefinitionIdForm = 1,        // the form is checked
    DefinitionIdGlobal = 2,      // the form and the definition's prefix
};

// The message of an id check's code (1 to 7), %1 being the id; empty for 0.
QString definitionIdMessage(int code, const QString &id);

// The string at key, expanded, checked as the mode says. Throws the JSON
// reader's error for a missing or non-string value and
// Pxa::ConfigurationErrorJP at the key's path for an id that fails its check.
QString readDefinitionId(const Pxa::JsonPathObject &object, const QString &key, const QString &dsdId,
                         int mode);

// The string array at key with every entry expanded; "Expected an array of
// strings." at the array for an entry that is not a string.
QStringList readDefinitionIdList(const Pxa::JsonPathObject &object, const QString &key, const QString &dsdId);

} // namespace Pxl

#pragma once

#include <QString>
#include <QtGlobal>

namespace Pxa {

class TreeItem;

// Refuses, with TreeExportFailure, a preset whose count does not fit the
// field or the records the image has for it.
[[noreturn]] void refuseImageLimit(const char *what, qint64 value, qint64 limit);

// The value when it lies in 0..limit; refused as above otherwise.
qint64 requireImageLimit(const char *what, qint64 value, qint64 limit);

// A new child while an image is read; TreeImportFailure when the preset
// description allows no further child of that tag.
TreeItem *addChildOrFail(TreeItem *parent, const QString &tag);

} // namespace Pxa

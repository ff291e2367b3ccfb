#pragma once

#include <QString>

#include "pxa/core/exception.h"

namespace Pxl {

// Errors of the uploads of project presets and preset libraries.

// A crossover preset entry names a place on a device where a project row was
// expected.
class XoverEntryWithoutRow : public Pxa::Exception
{
public:
    XoverEntryWithoutRow(int entry, int group, int productLine);
};

// A project preset row that does not fit the one-byte slot field of a device.
class PresetRowOutOfRange : public Pxa::Exception
{
public:
    explicit PresetRowOutOfRange(int row);
};

// A project preset could not be prepared for its upload; carries the text of
// the failure below.
class PresetRowFailed : public Pxa::Exception
{
public:
    PresetRowFailed(int row, const QString &detail);
};

} // namespace Pxl

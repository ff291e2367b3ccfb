#pragma once

#include "pxa/core/exception.h"

namespace Pxl {

// A folder of installed definitions that is missing and cannot be made: the
// program cannot start without it.
class DefinitionFolderError : public Pxa::Exception
{
public:
    using Pxa::Exception::Exception;
};

} // namespace Pxl

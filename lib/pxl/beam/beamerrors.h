#pragma once

#include "pxa/core/exception.h"

namespace Pxl {

// Stored beam-steering settings that cannot be read: the text, its compressed
// form or its archive is damaged, cut short or out of bounds.
class BeamBlobUnreadable : public Pxa::Exception
{
public:
    explicit BeamBlobUnreadable(const QString &reason);
};

} // namespace Pxl

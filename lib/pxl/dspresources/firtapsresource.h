#pragma once

#include "pxl/dspresources/abstractresource.h"

namespace Pxl {

// FIR taps of the output groups, the largest of each group, against the
// preset's FIR tap capacity.
class FirTapsResource : public AbstractResource
{
public:
    using AbstractResource::AbstractResource;

    int required() const override;
    int available() const override;
};

} // namespace Pxl

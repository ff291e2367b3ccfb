#pragma once

#include "pxl/dspresources/abstractresource.h"

namespace Pxl {

// Biquad sections of the busiest counted output against the 32 of an output.
class BiquadsResource : public AbstractResource
{
public:
    using AbstractResource::AbstractResource;

    int required() const override;
    int available() const override;
};

} // namespace Pxl

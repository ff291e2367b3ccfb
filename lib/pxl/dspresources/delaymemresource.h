#pragma once

#include "pxl/dspresources/abstractresource.h"

namespace Pxl {

// Delay memory in samples: the output delays and the FIR taps of the outputs
// that share an input source, the largest per source, plus the input delays;
// 32304 on an amplifier of the main family with the large delay memory
// (hardware feature bit 8), else 9548.
class DelayMemResource : public AbstractResource
{
public:
    using AbstractResource::AbstractResource;

    int required() const override;
    int available() const override;
};

} // namespace Pxl

#pragma once

#include "pxl/dspresources/abstractresource.h"

namespace Pxl {

// Inputs of the preset against the 4 of the device.
class InputsResource : public AbstractResource
{
public:
    using AbstractResource::AbstractResource;

    int required() const override;
    int available() const override;
};

} // namespace Pxl

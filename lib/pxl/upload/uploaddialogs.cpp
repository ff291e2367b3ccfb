/*
 * Defines the virtual destructor, so deleting through the interface destroys the implementation.
 */
#include "pxl/upload/uploaddialogs.h"

namespace Pxl {

UploadDialogs::~UploadDialogs() = default;

} // namespace Pxl

#pragma once

#include "pxl/core/itemroles.h"

namespace PxaGui {

// The item roles through which models tell the shared delegates how to edit
// and paint a cell are the library's (pxl/core/itemroles.h); the widgets name
// them in their own namespace.
using Pxl::ItemRole;
using Pxl::EditorTypeRole;
using Pxl::EditorItemsRole;
using Pxl::EditorValuesRole;
using Pxl::ButtonActionRole;
using Pxl::ProgressRole;
using Pxl::RowCommandsRole;
using Pxl::MinimumRole;
using Pxl::MaximumRole;
using Pxl::ResolutionRole;
using Pxl::SuffixRole;
using Pxl::AlertWhenSelectedRole;
using Pxl::RunRowCommandRole;

} // namespace PxaGui

#pragma once

#include "common/containers/glassoverlay.h"

namespace TarnixCon {

// Covers the dashboard with a hint while the device has no logical channel to show.
class EmptyPresetOverlay : public GlassOverlay
{
    Q_OBJECT

public:
    explicit EmptyPresetOverlay(QWidget *dashboard);
};

} // namespace TarnixCon

#pragma once

#include "common/containers/glassoverlay.h"

class QLabel;

namespace TarnixCon {

// Covers the dashboard with a hint while the device has no logical channel to
// show. The hint names only what the user can do: recall a device preset when
// the device holds one, add a channel when an output is free for it.
class EmptyPresetOverlay : public GlassOverlay
{
    Q_OBJECT

public:
    explicit EmptyPresetOverlay(QWidget *dashboard);

    void setChoices(bool devicePresets, bool freeOutputs);
    QString hintText() const;

private:
    QLabel *m_label;
};

} // namespace TarnixCon

#pragma once

#include <QPointer>

#include "common/containers/glassoverlay.h"

class QLabel;
class QPushButton;

namespace Pxl {
class DeviceObject;
}

// Covers the audio page of the device editor while the shown device's DSP
// preset conflicts with its speaker definition (only beam loudspeaker
// systems can), and offers to rebuild the preset from the definition.
class DeviceDspGlassOverlay : public GlassOverlay
{
    Q_OBJECT
public:
    explicit DeviceDspGlassOverlay(QWidget *parent);
    ~DeviceDspGlassOverlay() override;

    void setObject(Pxl::DeviceObject *object);
    void updateActive();
    void resetDspParameters();

    QPushButton *resetButton() const { return m_reset; }

private:
    QLabel *m_message;
    QPushButton *m_reset;
    QPointer<Pxl::DeviceObject> m_object;
};

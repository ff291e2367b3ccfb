#pragma once

#include <QPointer>

#include "common/containers/glassoverlay.h"

class QLabel;
class QPushButton;

namespace Pxl {
namespace Cus {
class DeviceSyncer;
}
} // namespace Pxl

// Covers the control panel of a custom controller while it cannot be
// operated, says why and offers the one action that can mend it: reading the
// values again, or resolving a conflict between the devices. Once the
// controller is gone it changes no more and its button does nothing.
class CusConGlassOverlay : public GlassOverlay
{
    Q_OBJECT
public:
    CusConGlassOverlay(Pxl::Cus::DeviceSyncer *customController, QWidget *parent);

    QLabel *label() const { return m_label; }
    QPushButton *button() const { return m_button; }

private:
    void onStateChanged();
    void onButtonClicked();

    QPointer<Pxl::Cus::DeviceSyncer> m_cusCon;
    QLabel *m_label;
    QPushButton *m_button;
};

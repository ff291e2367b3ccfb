#pragma once

#include <QPointer>

#include "common/containers/glassoverlay.h"

namespace Pxa {
class Device;
}
namespace Pxl {
class AbstractSyncManager;
}
class QLabel;
class QProgressBar;
class QPushButton;

// Dims and blocks the controller window while its device is not in step with
// the application: during a preset synchronisation (with its progress), when
// the device is out of sync, engaged by another control unit, unreadable or
// offline. Its button starts the resynchronisation or takes the connection
// over.
class PcGlassOverlay : public GlassOverlay
{
    Q_OBJECT

public:
    PcGlassOverlay(Pxa::Device *device, Pxl::AbstractSyncManager *syncManager, QWidget *parent);

    QLabel *label() const { return m_label; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *button() const { return m_button; }

private:
    void onLinkStateChanged();
    void onButtonClicked();
    void showProblem(const QString &text, const QString &buttonText);

    QPointer<Pxa::Device> device;
    QPointer<Pxl::AbstractSyncManager> syncManager;
    QLabel *m_label;
    QProgressBar *m_progressBar;
    QPushButton *m_button;
};

#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

namespace Pxl {
namespace Cus {
class DeviceSyncer;
}
} // namespace Pxl

// Explains in rich text the state of a custom controller: how many of its
// devices are ready, which are online or offline, and how many are still
// unknown. Rebuilt on every state change of the controller.
class CusConDetailedStatusDisplay : public QDialog
{
    Q_OBJECT
public:
    CusConDetailedStatusDisplay(Pxl::Cus::DeviceSyncer *customController, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_label; }
    // The text for the controller's current state.
    QString statusText() const;

private:
    void rebuild();

    QPointer<Pxl::Cus::DeviceSyncer> m_cusCon;
    QLabel *m_label;
};

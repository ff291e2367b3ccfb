#pragma once

#include <QDialog>

namespace Pxa {
class DeviceConfigRepo;
}

namespace Pxl {
namespace Cus {
class VirtualCusCon;
} // namespace Cus
} // namespace Pxl

namespace CusConUI {

class TabWidget;

// The control panel of the controller being designed, over its virtual
// controller: what the user sets here becomes the controller's initial
// values. Closes itself when the design changes, as the panel then no
// longer matches it.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    PreviewWindow(Pxl::Cus::VirtualCusCon *virtualCusCon, const Pxa::DeviceConfigRepo *deviceConfigRepo,
                  QWidget *parent = nullptr);

    TabWidget *panel() const { return m_panel; }

private:
    TabWidget *m_panel;
};

} // namespace CusConUI

/*
 * Puts a TabWidget over the given virtual controller into a dialog.
 */
#include "cuscon/editors/previewwindow.h"

#include <QVBoxLayout>

#include "cuscon/controls/tabwidget.h"
#include "pxl/cuscon/virtualcuscon.h"

namespace CusConUI {

PreviewWindow::PreviewWindow(Pxl::Cus::VirtualCusCon *virtualCusCon, const Pxa::DeviceConfigRepo *deviceConfigRepo,
                             QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Controller Preview / Initial Value Editor"));
    auto *layout = new QVBoxLayout(this);
    // Ties the dialog's size limits to those of the layout, so the panel's 300 to 500 pixel width
    // range also bounds the window.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_panel = new TabWidget(this);
    m_panel->setMinimumWidth(300);
    m_panel->setMaximumWidth(500);
    m_panel->setCusCon(virtualCusCon, deviceConfigRepo);
    layout->addWidget(m_panel);
    // Closing does not delete the dialog here, since WA_DeleteOnClose isn't set.
    connect(virtualCusCon, &Pxl::Cus::VirtualCusCon::definitionChanged, this, &QDialog::close);
}

} // namespace CusConUI

#pragma once

#include <QPointer>

#include "common/modules/abstractcontrollerwindow.h"

class CusConGlassOverlay;
class DetailsButton;
class LedIndicator;
class QLabel;
class QListView;
class QPushButton;

namespace Pxa {
class DeviceConfigRepo;
}

namespace Pxl {
class DeviceManager;
namespace Cus {
class DeviceSyncer;
class DevicesContainedModel;
} // namespace Cus
} // namespace Pxl

namespace CusConUI {
class TabWidget;
}

// The window in which the user operates one custom controller installed on
// devices: its name and colour, a sync-state LED, the devices that hold it and
// the panel of its controls. An overlay blocks the panel while the controller
// cannot be operated; a details column tells which device channels the
// focused control drives. Closing only hides the window.
class CusConMainWindow : public AbstractControllerWindow
{
    Q_OBJECT
public:
    CusConMainWindow(Pxl::Cus::DeviceSyncer *customController, Pxl::DeviceManager *deviceManager,
                     const Pxa::DeviceConfigRepo *deviceConfigRepo, int connectionInfoOption, bool developerMode,
                     QWidget *parent = nullptr);
    ~CusConMainWindow() override;

    CusConUI::TabWidget *panel() const { return m_panel; }
    LedIndicator *syncStateLed() const { return m_led; }
    QListView *deviceList() const { return m_deviceList; }
    QLabel *colourLabel() const { return m_colourLabel; }
    QPushButton *sabotageButton() const { return m_sabotageButton; }
    CusConGlassOverlay *overlay() const { return m_overlay; }
    DetailsButton *detailsButton() const { return m_detailsButton; }
    QWidget *connectionInfoColumn() const { return m_infoColumn; }
    // The control whose connections the details column shows; -1 before any.
    int shownControl() const { return m_shownControl; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildForm();
    void onSyncerStateChanged();
    void updateSyncStateLed();
    void showDetails(bool shown);
    void followFocus();
    void showControl(int index);

    QPointer<Pxl::Cus::DeviceSyncer> m_cusCon;
    Pxl::DeviceManager *m_deviceManager;
    int m_connectionInfoOption;
    CusConUI::TabWidget *m_panel = nullptr;
    LedIndicator *m_led = nullptr;
    QListView *m_deviceList = nullptr;
    Pxl::Cus::DevicesContainedModel *m_devicesModel = nullptr;
    QLabel *m_colourLabel = nullptr;
    QPushButton *m_sabotageButton = nullptr;
    QWidget *m_infoColumn = nullptr;
    CusConGlassOverlay *m_overlay = nullptr;
    DetailsButton *m_detailsButton = nullptr;
    int m_shownControl = -1;
};

#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTabWidget>
#include <memory>
#include <vector>

namespace Pxa {
class Device;
class DeviceConfigRepo;
class MonitoringData;
struct CusConCtlDefinition;
} // namespace Pxa

namespace Pxl {
class DeviceManager;
class SyncCategoryDemand;
namespace Cus {
class AbstractCusCon;
}
} // namespace Pxl

class CusConMeterWidget;
class OverflowWarningLabel;
class QGridLayout;
class QPushButton;

namespace CusConUI {

class AbstractControl;

// The control panel of a custom controller: gain, delay, mute and level-meter
// controls one per row on the "Gain / Delay" tab, each parametric EQ on a tab
// of its own. It shows the controller's values and hands every edit of the
// user to the controller; it never talks to a device itself, except that
// level meters listen to their devices' monitoring data.
class TabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent = nullptr);
    ~TabWidget() override;

    void setCusCon(Pxl::Cus::AbstractCusCon *customController, const Pxa::DeviceConfigRepo *deviceConfigRepo);
    // True when the control went onto the "Gain / Delay" grid, false for a tab.
    bool addControl(const Pxa::CusConCtlDefinition &control, int index);

    void refreshValues();
    void updateEnabled();
    void refreshOverflowWarnings();
    // Keeps the controller's data (and the level meters' monitoring) of its
    // devices coming while the panel is shown; again while held does nothing.
    void addSyncDemands(Pxl::DeviceManager *deviceManager);
    void removeSyncDemands();
    bool holdsSyncDemands() const { return !m_demands.empty(); }

    // Binds the meter to the device of the control's single connection.
    bool setupMeter(const Pxa::CusConCtlDefinition &levelMeterControl, CusConMeterWidget *meterWidget);

    AbstractControl *control(int index) const;
    QPushButton *bypassButton(int index) const;
    OverflowWarningLabel *overflowLabel(int index) const;
    CusConMeterWidget *meter(int index) const;
    // The controls' values may be changed by the user.
    bool controlsEnabled() const { return m_controlsEnabled; }
    // The explanation of the control's missing resources; empty when none lack.
    QString overflowExplanation(int index) const;

private:
    enum class Placement { GridRow, Tab };
    struct Record
    {
        AbstractControl *control = nullptr;
        OverflowWarningLabel *label = nullptr;
        QWidget *page = nullptr;
        Placement placement = Placement::GridRow;
        QPushButton *bypassButton = nullptr;
    };

    void ensureGridTab();
    void addMeterRow(const Pxa::CusConCtlDefinition &control, int index);
    void connectBypass(QPushButton *button, int index);
    void applyBypassLook(int index, bool bypass);
    void updateOverflow(int index);
    void retryWaitingMeters();
    void onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data);
    QList<QWidget *> widgetsOf(int index) const;

    QPointer<Pxl::Cus::AbstractCusCon> m_cusCon;
    const Pxa::DeviceConfigRepo *m_repo = nullptr;
    QGridLayout *m_grid = nullptr;
    QMap<int, Record> m_records;
    QHash<int, CusConMeterWidget *> m_meters;
    QMap<int, CusConMeterWidget *> m_waitingMeters;
    QMultiHash<Pxa::Device *, QPointer<CusConMeterWidget>> m_metersByDevice;
    std::vector<std::unique_ptr<Pxl::SyncCategoryDemand>> m_demands;
    bool m_controlsEnabled = false;
};

} // namespace CusConUI

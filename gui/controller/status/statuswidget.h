#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Pxa {
class MonitoringData;
}

namespace Pxl {
class SyncManagerAmp2;
}

class LedIndicator;

namespace TarnixCon {

class SystemInfoDialog;

// The controller window's status line: the sync state of the amplifier, a
// summary of its system state from the monitoring data and a button that
// brings up the system information.
class StatusWidget : public QWidget
{
    Q_OBJECT
public:
    StatusWidget(Pxl::SyncManagerAmp2 *syncManager, QWidget *parent = nullptr);
    ~StatusWidget() override;

    // Takes every monitoring message of the device.
    void updateSystemState(const Pxa::MonitoringData &data);

    SystemInfoDialog *systemInfoDialog() const { return m_dialog; }

private:
    void updateLinkState();

    // The form.
    LedIndicator *m_linkIndicator = nullptr;
    QLabel *m_linkLabel = nullptr;
    LedIndicator *m_systemStateIndicator = nullptr;
    QLabel *m_systemStateLabel = nullptr;
    QPushButton *m_moreDetailsButton = nullptr;

    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    SystemInfoDialog *m_dialog = nullptr;
};

} // namespace TarnixCon

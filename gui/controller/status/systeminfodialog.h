#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QLabel;
class QStackedWidget;

namespace Pxa {
class Device;
class MonitoringData;
} // namespace Pxa

namespace Pxl {
class SyncManagerAmp2;
}

class LedIndicator;

namespace TarnixCon {

// The amplifier's system information: temperatures, voltages, protection and
// fans per output, the lock state of the digital inputs, Dante, runtimes,
// serial number, firmware and network data. Created by the status widget.
class SystemInfoDialog : public QDialog
{
    Q_OBJECT
public:
    SystemInfoDialog(Pxl::SyncManagerAmp2 *syncManager, QWidget *parent = nullptr);
    ~SystemInfoDialog() override;

    // Takes one monitoring message of the device; ignored while hidden.
    void updateMonitoring(const Pxa::MonitoringData &data);

    // "<h> h <m> m", the minutes right-aligned in two characters.
    static QString runtimeText(qint64 seconds);

    QStackedWidget *pages() const { return m_stack; }
    QTimer *runtimeTimer() const { return m_timer; }

private:
    void buildForm();
    void updateDeviceInfo();
    void updateLinkState();
    void updateRuntimes();

    // The form.
    QStackedWidget *m_stack = nullptr;
    QWidget *m_placeholderPage = nullptr;
    QWidget *m_mainPage = nullptr;
    LedIndicator *m_linkIndicator = nullptr;
    QLabel *m_linkLabel = nullptr;
    QLabel *m_ipLabel = nullptr;
    QLabel *m_macAddrLabel = nullptr;
    QLabel *m_outTempLabels[4] = {};
    QLabel *m_outVLabels[4] = {};
    QLabel *m_outProtectLabels[4] = {};
    QLabel *m_leftFanLabel = nullptr;
    QLabel *m_rightFanLabel = nullptr;
    QLabel *m_aes12Label = nullptr;
    QLabel *m_aes34Label = nullptr;
    QLabel *m_danteLabel = nullptr;
    QLabel *m_uptimeLabel = nullptr;
    QLabel *m_uptimeTotalLabel = nullptr;
    QLabel *m_serialLabel = nullptr;
    QLabel *m_fwVersionLabel = nullptr;

    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    QPointer<Pxa::Device> m_device;
    QTimer *m_timer = nullptr;
};

} // namespace TarnixCon

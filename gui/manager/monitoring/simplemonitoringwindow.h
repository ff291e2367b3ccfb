#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "pxl/sync/abstractsyncmanager.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTextBrowser;
class LedIndicator;
class DeviceMeterWidget;

namespace Pxa {
class Device;
}

namespace PxaGui {
class ContentScrollArea;
}

namespace Pxl {
class DCRUniversal;
class SyncCategoryDemand;
} // namespace Pxl

// The live view of one device: its meters, model, firmware and DSP
// components, its self-diagnostic messages and the state of its link. While
// it is visible it demands the monitoring category of the device's sync
// manager, so the device keeps sending monitoring data.
class SimpleMonitoringWindow : public QDialog
{
    Q_OBJECT
public:
    SimpleMonitoringWindow(Pxl::AbstractSyncManager *syncManager, Pxl::DCRUniversal *registry,
                           QWidget *parent = nullptr);
    ~SimpleMonitoringWindow() override;

    Pxl::AbstractSyncManager *syncManager() const { return m_syncManager; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildForm();
    // Gives the meters the height they ask for, as far as the window's
    // screen has room for it.
    void fitMetersWithinScreen();
    void updateTitle();
    void updateDiagnostics();
    // Shows the DSP report; the window widens, up to the screen, until its
    // lines need no wrapping.
    void showDspReport();
    QString deviceReport(const Pxa::Device *device) const;
    void updateLinkState();
    Pxa::Device *device() const;

    QPointer<Pxl::AbstractSyncManager> m_syncManager;
    Pxl::DCRUniversal *m_registry;
    std::unique_ptr<Pxl::SyncCategoryDemand> m_demand;
    bool m_fittedOnce = false;

    QLabel *m_heading = nullptr;
    PxaGui::ContentScrollArea *m_metersArea = nullptr;
    DeviceMeterWidget *m_meteringWidget = nullptr;
    QTextBrowser *m_dspReportDisplay = nullptr;
    LedIndicator *m_linkStateLed = nullptr;
    QLineEdit *m_linkStateDisplay = nullptr;
    QTextBrowser *m_diagnosticDisplay = nullptr;
};

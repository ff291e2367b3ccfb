#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <memory>
#include <unordered_map>

#include "pxa/deviceinterface/device.h"
#include "pxa/deviceinterface/monitoringdata.h"

class QFile;
class QLabel;
class QLineEdit;
class QPushButton;
class DeviceLogClock;

namespace Pxl {
class DeviceManager;
class SyncCategoryDemand;
} // namespace Pxl

// "Device Logger": while logging is switched on, appends one JSON record every
// five seconds to its log file with, for each online device, the highest
// temperature of each of its four channels and the channels that went into
// protection since the previous record.
class DeviceLoggingWindow : public QDialog
{
    Q_OBJECT
public:
    // The window takes the clock (null: the five-second clock of the system).
    DeviceLoggingWindow(Pxl::DeviceManager *deviceManager, QWidget *parent = nullptr,
                        DeviceLogClock *clock = nullptr);
    ~DeviceLoggingWindow() override;

    static QString defaultLogFilePath();
    bool isLogging() const;

public slots:
    void reject() override;

private:
    struct Statistics
    {
        int temperatures[4] = {-1000, -1000, -1000, -1000};
        quint8 protection = 0; // bit i: channel i + 1
    };

    void buildForm();
    void browse();
    void validatePath();
    void startLogging();
    void stopLogging();
    void watchDevice(Pxa::Device *device);
    void onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data, int component);
    void writeRecord();
    void failLogging();

    Pxl::DeviceManager *m_deviceManager;
    DeviceLogClock *m_clock;
    QHash<Pxa::Device *, Statistics> m_statistics;
    // At most one monitoring demand per device, held while logging.
    std::unordered_map<Pxa::Device *, std::unique_ptr<Pxl::SyncCategoryDemand>> m_demands;
    QList<QPointer<Pxa::Device>> m_watched;
    std::unique_ptr<QFile> m_file;

    QLineEdit *m_filePathEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
    QPushButton *m_logButton = nullptr;
    QLabel *m_closeWarning = nullptr;
    QPushButton *m_closeButton = nullptr;
};

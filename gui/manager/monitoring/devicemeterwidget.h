#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "pxa/deviceinterface/device.h"
#include "pxa/deviceinterface/monitoringdata.h"

class QGridLayout;
class QLabel;
class ScaleLevelMeter;

namespace Pxl {
class DCRUniversal;
}

// Level and limiter meters of one device, fed by the monitoring data that the
// device sends unasked: the input meter, and per component (up to 20) the
// speaker and power-supply RMS limiters, the limiter gain reduction and the
// output level.
class DeviceMeterWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxComponents = 20;

    explicit DeviceMeterWidget(QWidget *parent = nullptr);

    void setRegistry(Pxl::DCRUniversal *registry) { m_registry = registry; }
    // Follows the device (null: none); nothing happens for the device followed now.
    void setDevice(Pxa::Device *device);
    Pxa::Device *device() const { return m_device; }
    // Shows the columns of the first count components; the input meter always stays.
    void showComponents(int count);

    ScaleLevelMeter *inputMeter() const { return m_inputMeter; }
    const QList<ScaleLevelMeter *> &outputMeters() const { return m_outputMeters; }
    const QList<ScaleLevelMeter *> &gainReductionMeters() const { return m_gainReductionMeters; }
    const QList<ScaleLevelMeter *> &speakerMeters() const { return m_speakerMeters; }
    const QList<ScaleLevelMeter *> &powerSupplyMeters() const { return m_powerSupplyMeters; }

private:
    void onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data, int component);
    ScaleLevelMeter *addMeter(int row, int column, double minimum, double maximum, int steps,
                              const QString &toolTip);
    QLabel *addLabel(int row, int column, const QString &text);

    Pxl::DCRUniversal *m_registry = nullptr;
    QPointer<Pxa::Device> m_device;
    QGridLayout *m_layout;
    ScaleLevelMeter *m_inputMeter = nullptr;
    QList<ScaleLevelMeter *> m_outputMeters;
    QList<ScaleLevelMeter *> m_gainReductionMeters;
    QList<ScaleLevelMeter *> m_speakerMeters;
    QList<ScaleLevelMeter *> m_powerSupplyMeters;
    QList<QList<QLabel *>> m_labels;
};

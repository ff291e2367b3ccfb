#include "manager/monitoring/devicemeterwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "common/core/logcategories.h"
#include "common/plots/scalelevelmeter.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/registry/dcruniversal.h"

namespace {

// The block that summarises the speaker limiters of a component.
constexpr int SpeakerSummaryBlock = 2;

double decibels(double linear)
{
    return 20.0 * std::log10(linear);
}

} // namespace

DeviceMeterWidget::DeviceMeterWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_inputMeter = new ScaleLevelMeter(this);
    m_inputMeter->setScaleRange(-60, 0, 8);
    m_inputMeter->setToolTip(tr("Input Level [dBFS]"));
    m_layout->addWidget(m_inputMeter, 0, 0, 7, 1, Qt::AlignRight);
    addLabel(7, 0, tr("In [dBFS]"));

    const GlobalStyleParams *style = GlobalStyleParams::instance();
    for (int c = 0; c < MaxComponents; ++c) {
        const int column = c + 1;
        QList<QLabel *> labels;

        ScaleLevelMeter *speaker = addMeter(0, column, 0, 100, 0, tr("Speaker RMS Thermal Limiter [%]"));
        labels << addLabel(1, column, tr("Speaker RMS Lim [%]"));
        ScaleLevelMeter *psu = addMeter(2, column, 0, 100, 0, tr("Power Supply RMS Limiter [%]"));
        labels << addLabel(3, column, tr("PSU RMS Lim [%]"));
        for (ScaleLevelMeter *m : {speaker, psu}) {
            m->setPeakHold(LevelMeter::NoHold);
            if (style)
                m->setColorScheme(style->meterLevelLow(), style->meterLevelMid(), style->meterLevelLimit(), 0.5);
        }

        ScaleLevelMeter *reduction = addMeter(4, column, -12, 0, 8, tr("Limiter Gain Reduction [dB]"));
        reduction->setInverted(true);
        if (style)
            reduction->setColorScheme(style->meterLevelLimiterLow(), style->meterLevelLimiterMid(),
                                      style->meterLevelLimit(), 0.0);
        labels << addLabel(5, column, tr("Limiter GR [dB]"));

        ScaleLevelMeter *output = addMeter(6, column, -60, 0, 8, tr("Output Level [dBFS]"));
        labels << addLabel(7, column, tr("Out [dBFS]"));

        m_speakerMeters << speaker;
        m_powerSupplyMeters << psu;
        m_gainReductionMeters << reduction;
        m_outputMeters << output;
        m_labels << labels;
    }
    m_layout->setRowStretch(0, 1);
    m_layout->setRowStretch(2, 1);
    m_layout->setRowStretch(4, 3);
    m_layout->setRowStretch(6, 8);
}

ScaleLevelMeter *DeviceMeterWidget::addMeter(int row, int column, double minimum, double maximum, int steps,
                                             const QString &toolTip)
{
    auto *meter = new ScaleLevelMeter(this);
    meter->setScaleRange(minimum, maximum, steps);
    meter->setToolTip(toolTip);
    m_layout->addWidget(meter, row, column, Qt::AlignRight);
    return meter;
}

QLabel *DeviceMeterWidget::addLabel(int row, int column, const QString &text)
{
    auto *label = new QLabel(text, this);
    m_layout->addWidget(label, row, column, Qt::AlignRight);
    return label;
}

void DeviceMeterWidget::setDevice(Pxa::Device *device)
{
    if (device == m_device)
        return;
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = device;
    if (!device)
        return;
    showComponents(m_registry ? m_registry->ddeCount(device->deviceData()) : device->deviceData().count());
    setEnabled(true);
    connect(device, &Pxa::Device::receivedMonitoringData, this, &DeviceMeterWidget::onMonitoringData);
}

void DeviceMeterWidget::showComponents(int count)
{
    for (int c = 0; c < MaxComponents; ++c) {
        const bool visible = c < count;
        m_speakerMeters.at(c)->setVisible(visible);
        m_powerSupplyMeters.at(c)->setVisible(visible);
        m_gainReductionMeters.at(c)->setVisible(visible);
        m_outputMeters.at(c)->setVisible(visible);
        for (QLabel *label : m_labels.at(c))
            label->setVisible(visible);
    }
    m_inputMeter->setVisible(true);
    // The layouts above hold the size of every column until told.
    updateGeometry();
}

void DeviceMeterWidget::onMonitoringData(Pxa::Device *, const Pxa::MonitoringData &data, int component)
{
    const QVector<float> inputs = data.firstValues();
    const QVector<float> outputs = data.secondValues();
    if (inputs.isEmpty() || outputs.isEmpty()) {
        qCWarning(PxaGui::lcMeters) << "Received Pxa::MonitoringData has no input or output levels. Ignoring.";
        return;
    }
    if (!data.hasBlock(SpeakerSummaryBlock)) {
        qCWarning(PxaGui::lcMeters) << "Received Pxa::MonitoringData has no SpeakerSummary extension.";
        return;
    }
    if (component < 0 || component >= m_outputMeters.size()) {
        qCWarning(PxaGui::lcMeters) << "Received Pxa::MonitoringData for component out of range:" << component;
        return;
    }
    const float maxIn = *std::max_element(inputs.cbegin(), inputs.cend());
    const float maxOut = *std::max_element(outputs.cbegin(), outputs.cend());
    // A block too short for the gain factors reads them as -1: the meter
    // then shows no reduction rather than the logarithm of a negative number.
    const float a = data.block2Float4();
    const float b = data.block2Float8();
    const float c = data.block2Float12();
    const float gain = (a < 0.0f || b < 0.0f || c < 0.0f) ? 1.0f : a * b * c;

    m_inputMeter->setLevel(decibels(maxIn));
    m_outputMeters.at(component)->setLevel(decibels(maxOut));
    m_gainReductionMeters.at(component)->setLevel(decibels(gain));
    m_speakerMeters.at(component)->setLevel(data.block2Byte0() / 2.55);
    m_powerSupplyMeters.at(component)->setLevel(data.block2Byte1() / 2.55);
}

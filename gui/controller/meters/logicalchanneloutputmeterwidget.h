#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "pxa/tree/tiaddr.h"

class LedIndicator;
class LevelMeter;
class QLabel;

namespace Pxa {
class MonitoringData;
}

namespace TarnixCon {

class LogicalChannelOutputMeterScaleWidget;

// The meters of one amplifier output: output level, limiter gain reduction
// ("PEAK") and RMS, with a lamp above each limiter meter that lights while its
// limiter works. The meters are laid over the axes of a scale widget beside
// them, which they follow when it is resized or shown. The widget is enabled
// only while it has an output.
class LogicalChannelOutputMeterWidget : public QWidget
{
    Q_OBJECT
public:
    // One output's record of the limiter area; the neutral record shows no
    // limiting.
    struct LimiterRecord
    {
        float peakFactor = 1.0f;
        float rmsFactor = 1.0f;
        quint8 rmsValue = 0;
    };

    explicit LogicalChannelOutputMeterWidget(QWidget *parent = nullptr);

    // /device/output[i]; an empty address disables the widget and rests its meters.
    void setOutputAddress(const Pxa::TIAddr &address);
    const Pxa::TIAddr &outputAddress() const { return m_outputAddress; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    void setInlineText(const QString &text);
    // The scale widget is not owned; the meter widget watches its events.
    void attachScale(LogicalChannelOutputMeterScaleWidget *scaleWidget);
    void updateMonitoring(const Pxa::MonitoringData &data);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLevels(float level, const LimiterRecord &record);
    void applyColours();
    void relayout();

    Pxa::TIAddr m_outputAddress;
    LevelMeter *m_levelMeter;
    LevelMeter *m_gainReductionMeter;
    LevelMeter *m_rmsMeter;
    LedIndicator *m_peakLamp;
    LedIndicator *m_rmsLamp;
    QLabel *m_peakLabel;
    QLabel *m_rmsLabel;
    bool m_muted = false;
    QPointer<LogicalChannelOutputMeterScaleWidget> m_scaleWidget;
};

} // namespace TarnixCon

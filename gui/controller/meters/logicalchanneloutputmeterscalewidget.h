#pragma once

#include <QWidget>

class QwtScaleWidget;

namespace TarnixCon {

// The three scales beside a row of output meters, top to bottom: limiter gain
// reduction (-12 to 0), RMS (0 to 100) and output level (-60 to 0 dB). The
// gaps between them leave room for the meters' lamps and labels.
class LogicalChannelOutputMeterScaleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LogicalChannelOutputMeterScaleWidget(QWidget *parent = nullptr);

    QwtScaleWidget *gainReductionScale;
    QwtScaleWidget *rmsScale;
    QwtScaleWidget *levelScale;
};

} // namespace TarnixCon

#pragma once

#include <QWidget>

#include "common/meters/levelmeter.h"
#include "common/meters/levelmeterinterface.h"

class QwtScaleDraw;
class QwtScaleWidget;

// A level meter with a scale beside (vertical) or above it (horizontal), the
// scale's ends aligned with the meter's bar.
class ScaleLevelMeter : public QWidget, public LevelMeterInterface
{
    Q_OBJECT

public:
    explicit ScaleLevelMeter(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical,
                             int spacing = 0, bool centred = false);

    void setScaleRange(double minimum, double maximum, int maxMajorSteps);
    // The scale widget takes over the draw.
    void setScaleDraw(QwtScaleDraw *draw);
    double emptyLevel() const;

    void setWidth(int width);
    void setCornerRadius(double radius);
    void setInverted(bool inverted);
    void setPeakHold(LevelMeter::PeakHoldMode mode);

    void setColorScheme(QColor low, QColor mid, QColor limit, double section) override;
    void setLevel(double value) override;
    double currentLevel() const override;

    LevelMeter *meter() const { return m_meter; }
    QwtScaleWidget *scaleWidget() const { return m_scale; }

signals:
    void clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Orientation m_orientation;
    bool m_inverted = false;
    QwtScaleWidget *m_scale;
    LevelMeter *m_meter;
};

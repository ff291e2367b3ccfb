#pragma once

#include <QColor>

// The operations by which owners feed any level meter.
struct LevelMeterInterface
{
    virtual void setColorScheme(QColor low, QColor mid, QColor limit, double section) = 0;
    virtual void setLevel(double value) = 0;
    // The displayed level in range units.
    virtual double currentLevel() const = 0;

protected:
    ~LevelMeterInterface() = default;
};

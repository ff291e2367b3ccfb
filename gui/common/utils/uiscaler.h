#pragma once

#include <QSize>

class QWidget;

namespace PxaGui {

// Lengths that follow the screen's logical DPI and the application font: one
// scale factor for the process (1.0 until initScaleFactor sets it).
class UiScaler
{
public:
    explicit UiScaler(const QWidget *widget = nullptr)
        : m_widget(widget)
    {
    }

    // (logical DPI of the primary screen / 96) × min(application font size, maxPointSize) / 8.25.
    static void initScaleFactor(double maxPointSize);
    // The factor initScaleFactor sets on a screen of that logical DPI with an
    // application font of that point size.
    static double scaleFactorFor(double logicalDpi, double pointSize, double maxPointSize);
    static double scaleFactor();
    // Sets the factor directly (tests and tools).
    static void setScaleFactor(double factor);

    // pixels × factor, rounded half away from zero.
    static int px(int pixels);
    static double pxF(int pixels);
    static QSize size(const QSize &size);
    // n average character widths of the application font for the held widget.
    int charWidths(int n) const;

private:
    const QWidget *m_widget;
};

inline int px(int pixels)
{
    return UiScaler::px(pixels);
}

} // namespace PxaGui

/*
 * Keeps one scale factor for the process and multiplies pixel lengths by it. initScaleFactor reads
 * the primary screen and the application font, so it has to run once the application object
 * exists. Lengths already computed do not follow a later change of the factor.
 */
#include "common/utils/uiscaler.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace PxaGui {

namespace {
double g_scaleFactor = 1.0;
}

void UiScaler::initScaleFactor(double maxPointSize)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    g_scaleFactor = scaleFactorFor(dpi, QApplication::font().pointSizeF(), maxPointSize);
}

double UiScaler::scaleFactorFor(double logicalDpi, double pointSize, double maxPointSize)
{
    // At 96 DPI and 8.25 points the factor is 1.0; at 120 DPI with 9.9 points and a maximum of 12
    // it is 1.25 × 1.2 = 1.5.
    return (logicalDpi / 96.0) * std::min(pointSize, maxPointSize) / 8.25;
}

double UiScaler::scaleFactor()
{
    return g_scaleFactor;
}

void UiScaler::setScaleFactor(double factor)
{
    g_scaleFactor = factor;
}

int UiScaler::px(int pixels)
{
    return int(std::round(pixels * g_scaleFactor));
}

double UiScaler::pxF(int pixels)
{
    return pixels * g_scaleFactor;
}

QSize UiScaler::size(const QSize &size)
{
    return QSize(px(size.width()), px(size.height()));
}

int UiScaler::charWidths(int n) const
{
    // The result is not multiplied by the factor, since the font's metrics already carry its size.
    const QFont font = m_widget ? QApplication::font(m_widget) : QApplication::font();
    return n * QFontMetrics(font).averageCharWidth();
}

} // namespace PxaGui

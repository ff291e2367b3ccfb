#pragma once

// Blank bands in a window's drawing: room a layout left between two rows of
// its fields, as a user sees it.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace HalcyraTest {

// The tallest run of rows of the widget's drawing, between its first and its
// last drawn row, that hold nothing but its window colour.
inline int tallestBlankBand(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QColor background = widget->palette().color(QPalette::Window);
    QVector<bool> blank(image.height(), true);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() && blank[y]; ++x) {
            const QColor c = image.pixelColor(x, y);
            blank[y] = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                           + std::abs(c.blue() - background.blue())
                       <= 6;
        }
    }
    const int first = blank.indexOf(false);
    const int last = blank.lastIndexOf(false);
    int tallest = 0;
    int run = 0;
    for (int y = first; y >= 0 && y <= last; ++y) {
        run = blank[y] ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    return tallest;
}

} // namespace HalcyraTest

#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace PxaGui {

// The image with every pixel in the colour, each keeping its own alpha, so that
// monochrome icons with transparency take the style's colours.
QPixmap tintedPixmap(const QImage &image, const QColor &colour);

} // namespace PxaGui

#pragma once

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Pixmaps and cursors of the venue views. An icon or cursor image that the
// resources do not hold gives a plain drawn stand-in, so the views stay usable
// (and their items hittable) before the artwork is installed.
namespace VenuePixmaps {

// The icon's pixmap in mode Selected or Normal, state Off; a filled rounded
// square (or, with pin set, a pin whose tip is the bottom centre) in the
// colour when the icon has none.
QPixmap iconPixmap(const QIcon &icon, const QSize &size, bool selected, const QColor &fallback, bool pin);
// The cursor of the image with its hot spot; the fallback shape when the
// image is missing.
QCursor cursor(const QString &image, int hotX, int hotY, Qt::CursorShape fallback);

} // namespace VenuePixmaps

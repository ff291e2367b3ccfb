#pragma once

#include <QSize>

class QWidget;

namespace PxaGui {

// The room a window has on its screen: the available geometry of the screen
// it is on (the primary screen before it has one), less the frame the window
// system draws around it.
QSize availableWindowSize(const QWidget *window);

// As availableWindowSize, for a window that sizes itself while it is first
// shown, before the window system has framed it (and before the frame it
// will get can be measured): its frame counts as at least the usual one, so
// that the framed window fits.
QSize availableFirstShowSize(const QWidget *window);

// Resizes the window to the wanted size, as far as its screen has room for it.
void resizeWithinScreen(QWidget *window, const QSize &wanted);

// The available screen size that availableWindowSize takes instead of the
// screens' own (tests and tools); an invalid size goes back to the screens.
void setAvailableScreenSize(const QSize &size);

} // namespace PxaGui

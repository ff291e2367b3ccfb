#pragma once

#include <QSize>

class QWidget;

namespace PxaGui {

// The room a window has on its screen: the available geometry of the screen
// it is on (the primary screen before it has one), less the frame the window
// system draws around it.
QSize availableWindowSize(const QWidget *window);

// Resizes the window to the wanted size, as far as its screen has room for it.
void resizeWithinScreen(QWidget *window, const QSize &wanted);

// The available screen size that availableWindowSize takes instead of the
// screens' own (tests and tools); an invalid size goes back to the screens.
void setAvailableScreenSize(const QSize &size);

} // namespace PxaGui

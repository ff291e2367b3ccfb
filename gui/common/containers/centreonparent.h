#pragma once

class QWidget;

namespace PxaGui {

// Moves the widget to the centre of its parent (nothing without a parent).
void centreOnParent(QWidget *widget);

} // namespace PxaGui

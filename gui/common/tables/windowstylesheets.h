#pragma once

#include <QString>

namespace PxaGui {

// Style sheets of single widgets of the windows, as shipped, used verbatim.
namespace WindowStyleSheets {

// Measurement clean-up dialog and plot groups: a dark translucent overlay.
QString overlay();
// Phase plot control: a dark label.
QString darkLabel();
// EQ editor: a frame around the table cell under the mouse.
QString tableHover();
// Designer progress display.
QString progressYellow();
QString progressBlue();
QString progressRed();
// Designer views: the accent text colour.
QString accentText();
// The designer window, selected by the dynamic properties isEdited,
// isRangeViolated, acceptableInput and muteButton.
QString designerWindow();

} // namespace WindowStyleSheets

} // namespace PxaGui

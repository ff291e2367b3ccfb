#pragma once

class QHeaderView;

namespace PxaGui {

// The width of a horizontal header's section in which the header paints the
// section's title whole: the title, the insets of the style's label
// rectangle, the margin the header keeps on either side of the title, the
// room of the sort arrow where a click on the section may show it beside
// the title, and the icon's.
int headerTitleWidth(const QHeaderView *header, int section);

} // namespace PxaGui

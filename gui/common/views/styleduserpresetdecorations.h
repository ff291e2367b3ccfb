#pragma once

#include "pxl/libraries/userpresetlistdecorations.h"

namespace PxaGui {

// The user preset lists as the windows show them: row actions are QActions
// (so that menu cells and context menus can hold them), icons and the weak
// text colour come from the application style, sizes from the item font.
class StyledUserPresetListDecorations : public Pxl::UserPresetListDecorations
{
public:
    QObject *createAction(const QString &text, const QString &iconName, bool separator) const override;
    QIcon icon(const QString &name) const override;
    QColor weakTextColour() const override;
    QSize sizeHintForChars(int chars) const override;
};

} // namespace PxaGui
